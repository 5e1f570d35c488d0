// LookUpHost: host codes from names.
#include "framework/HostLookup.h"

#include <gtest/gtest.h>

#include <string>

using namespace iplug;

// A known name is found inside a longer string and whatever its case; an unknown name, an empty
// string and a null pointer all give kHostUnknown.
TEST(HostLookup, FindsKnownNamesCaseInsensitively) {
  struct Case {
    const char* name;
    EHost code;
  };
  const Case cases[] = {
      {"Cubase Pro 13", kHostCubase}, {"NUENDO", kHostNuendo}, {"REAPER", kHostReaper},
      {"Bitwig Studio", kHostBitwig}, {"Ardour", kHostArdour}, {"Mixbus32C", kHostMixbus},
      {"Some Host", kHostUnknown},   {"", kHostUnknown},        {nullptr, kHostUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(LookUpHost(c.name), c.code) << (c.name ? c.name : "null");
}

// Only the first 255 bytes are searched: "cubase" after 300 filler bytes lies past the bound,
// while "Nuendo" after 200 ends at byte 206 and is found.
TEST(HostLookup, LongNamesAreReadOnlyToABound) {
  std::string name(10000, 'x');
  EXPECT_EQ(LookUpHost(name.c_str()), kHostUnknown);
  // A known name beyond the first 255 bytes is not looked at.
  name = std::string(300, 'x') + "cubase";
  EXPECT_EQ(LookUpHost(name.c_str()), kHostUnknown);
  name = std::string(200, 'x') + "Nuendo";
  EXPECT_EQ(LookUpHost(name.c_str()), kHostNuendo);
}
