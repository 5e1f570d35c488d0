// The hot loops for x86-64-v3 processors (AVX2 and FMA); CMake compiles this file with
// -march=x86-64-v3 and lets multiply-adds fuse. Only ever called after the processor check.
#define QUILLIMORE_KERNEL_NAMESPACE kernels_x86_64_v3
#define QUILLIMORE_KERNEL_NAME "x86-64-v3"
#define QUILLIMORE_KERNEL_BANK_GROUPS 5
#include "dsp/kernels/KernelBody.h"
