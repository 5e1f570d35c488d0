// EmbeddedFonts: the three panel fonts (Fira, OFL), compiled into the program as byte arrays.
// The arrays are generated at build time from third_party_fonts/, which scripts/fonts.sh fills.
#pragma once

#include <cstddef>

namespace quillimore::gfx {

extern const unsigned char kFiraSansCondensedMedium[];
extern const size_t kFiraSansCondensedMediumSize;
extern const unsigned char kFiraSansCondensedSemiBold[];
extern const size_t kFiraSansCondensedSemiBoldSize;
extern const unsigned char kFiraMonoMedium[];
extern const size_t kFiraMonoMediumSize;

}  // namespace quillimore::gfx
