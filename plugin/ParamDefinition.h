// ParamDefinition: hands the framework each parameter's name, range, step, label and shape.
//
// [main-thread & constructing]: called once per parameter before the instance is shared.
#pragma once

#include "framework/IParam.h"

namespace quillimore {

// Defines framework parameter `index` (0..28) from kParamSpecs: enumerations with their value
// texts ("String".."Tine", "Breath".."Square", "x1".."x8"), "Voices" as an integer, the rest as
// doubles with their shape. No flags, empty group. Indexes outside 0..28 are ignored.
void defineParam(iplug::IParam& param, int index);

}  // namespace quillimore
