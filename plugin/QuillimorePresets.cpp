// Quillimore: preset recall for program changes and the shared user-preset list.
#include "plugin/Quillimore.h"

namespace quillimore {

void Quillimore::recallProgram(int program) {
    lastProgram.store(program);
}

void Quillimore::loadUserPresetsLocked() {}

}  // namespace quillimore
