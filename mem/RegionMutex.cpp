// The region mutex: the word at offset 64, guarded by the kernel's lock on that byte.
#include "mem/RegionMutex.h"

#include "mem/MachineRegion.h"
#include "mem/SharedAccess.h"
#include "platform/OwnedFile.h"

namespace quillimore::mem {

RegionMutex::RegionMutex(MachineRegion& region, platform::OwnedFile& file) noexcept : region_(&region), file_(&file)
{
}

RegionMutex::Result RegionMutex::tryLock() noexcept
{
    // The kernel lock first and the word second (and the reverse on release), so a live holder
    // always holds both: the word alone held means its holder is gone.
    if (!file_->tryLockByte(kMutexLockByte))
        return Result::Busy;
    uint32_t expected = 0;
    if (sharedCompareExchange(region_->mutex, expected, uint32_t{1}))
        return Result::Taken;
    return Result::TakenOver; // the word stays 1: ours now
}

void RegionMutex::unlock() noexcept
{
    uint32_t held = 1;
    sharedCompareExchange(region_->mutex, held, uint32_t{0});
    file_->unlockByte(kMutexLockByte);
}

void RegionLock::unlock() noexcept
{
    if (owns_ && region_ != nullptr && file_ != nullptr)
        RegionMutex(*region_, *file_).unlock();
    owns_ = false;
    file_ = nullptr;
}

} // namespace quillimore::mem
