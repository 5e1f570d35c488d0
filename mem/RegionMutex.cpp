// The region mutex with its owner record.
#include "mem/RegionMutex.h"

#include "mem/MachineRegion.h"
#include "mem/SharedAccess.h"
#include "platform/ProcessIdentity.h"

namespace quillimore::mem {

RegionMutex::RegionMutex(MachineRegion& region) noexcept : region_(&region) {}

bool RegionMutex::tryLock() noexcept
{
    uint32_t expected = 0;
    if (!sharedCompareExchange(region_->mutex, expected, uint32_t{1}))
        return false;
    uint64_t noOwner = 0;
    return sharedCompareExchange(region_->lockOwner, noOwner, platform::currentProcessTag());
}

void RegionMutex::unlock() noexcept
{
    uint64_t me = platform::currentProcessTag();
    if (!sharedCompareExchange(region_->lockOwner, me, uint64_t{0}))
        return;
    uint32_t held = 1;
    sharedCompareExchange(region_->mutex, held, uint32_t{0});
}

bool RegionMutex::takeOverFromDead(bool ownerlessForLong) noexcept
{
    if (sharedLoad(region_->mutex, std::memory_order_acquire) == 0)
        return false;
    uint64_t owner = sharedLoad(region_->lockOwner, std::memory_order_acquire);
    if (owner == 0 ? !ownerlessForLong : platform::processTagAlive(owner))
        return false;
    // The word stays 1: whoever wins this exchange simply becomes the holder.
    return sharedCompareExchange(region_->lockOwner, owner, platform::currentProcessTag());
}

bool RegionMutex::heldWithoutOwner() const noexcept
{
    return sharedLoad(region_->mutex, std::memory_order_acquire) != 0 &&
           sharedLoad(region_->lockOwner, std::memory_order_acquire) == 0;
}

void RegionLock::unlock() noexcept
{
    if (owns_ && region_ != nullptr)
        RegionMutex(*region_).unlock();
    owns_ = false;
}

} // namespace quillimore::mem
