// AllocationCounter: counts heap allocations made by the test binary (global operator new is
// replaced in AllocationCounter.cpp), so tests can prove a call allocates nothing.
#pragma once

#include <cstddef>

namespace dsptest {

// Allocations made on any thread since the program started.
std::size_t allocationCount() noexcept;

// Counts the allocations made while it lives.
class AllocationScope {
public:
    AllocationScope() noexcept : start_(allocationCount()) {}
    std::size_t count() const noexcept { return allocationCount() - start_; }

private:
    std::size_t start_;
};

} // namespace dsptest
