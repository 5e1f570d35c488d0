// The hot loops for any x86-64 processor (SSE2).
#define QUILLIMORE_KERNEL_NAMESPACE kernels_x86_64
#define QUILLIMORE_KERNEL_NAME "x86-64"
#define QUILLIMORE_KERNEL_BANK_GROUPS 0
#include "dsp/kernels/KernelBody.h"
