// ParamSpec: the definition of each of the 29 host parameters, as one table in index order.
#pragma once

#include <array>
#include <cstdint>

namespace quillimore {

struct ParamSpec {
    enum class Kind : uint8_t { Double, Int, Enum };
    enum class Shape : uint8_t { Linear, Exp };

    const char* name;
    double min;
    double max;
    double defaultValue;
    double step;
    const char* label;
    Kind kind;
    Shape shape;
    const char* const* enumTexts;  // Enum only: one text per value
    int enumCount;
};

inline constexpr int kParamSpecCount = 29;

// Row i defines the parameter with index (and host id) i.
extern const std::array<ParamSpec, kParamSpecCount> kParamSpecs;

}  // namespace quillimore
