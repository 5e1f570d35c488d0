// MakePlug: the module-wide construction lock.
#include "framework/MakePlug.h"

namespace iplug {

std::mutex& constructionLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace iplug
