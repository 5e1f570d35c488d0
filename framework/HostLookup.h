// HostLookup: a host code from the name a host reports.
#pragma once

#include "framework/Constants.h"

namespace iplug {

// Case-insensitive; the first known name the host's name contains wins. Null or unknown names
// give kHostUnknown.
EHost LookUpHost(const char* name);

}  // namespace iplug
