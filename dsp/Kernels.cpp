// Kernels: choosing the build of the hot loops once, when the module loads.
#include "dsp/Kernels.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace quillimore::dsp {

namespace kernels_x86_64 {
extern const Kernels kTable;
}
namespace kernels_x86_64_v3 {
extern const Kernels kTable;
}

namespace {

bool processorRunsV3() noexcept
{
#if defined(__x86_64__)
    __builtin_cpu_init(); // may run before the library's own constructors
    // libgcc also checks that the system saves the AVX registers.
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

const Kernels* chosenAtLoad() noexcept
{
    static const Kernels* const chosen = [] {
        const char* forced = std::getenv("QUILLIMORE_KERNELS");
        if (forced != nullptr && std::strcmp(forced, "baseline") == 0) return &kernels_x86_64::kTable;
        return fastKernels() != nullptr ? &kernels_x86_64_v3::kTable : &kernels_x86_64::kTable;
    }();
    return chosen;
}

// Set during the module's static initialisation, so that the audio thread only ever loads it.
std::atomic<const Kernels*> active{chosenAtLoad()};

} // namespace

const Kernels& activeKernels() noexcept
{
    const Kernels* k = active.load(std::memory_order_relaxed);
    return k != nullptr ? *k : kernels_x86_64::kTable;
}

const Kernels& baselineKernels() noexcept { return kernels_x86_64::kTable; }

const Kernels* fastKernels() noexcept
{
    static const bool runs = processorRunsV3();
    return runs ? &kernels_x86_64_v3::kTable : nullptr;
}

void forceBaselineKernels(bool on) noexcept
{
    active.store(on ? &kernels_x86_64::kTable : chosenAtLoad(), std::memory_order_relaxed);
}

} // namespace quillimore::dsp
