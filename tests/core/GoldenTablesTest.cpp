// The parameter and factory preset tables checked against golden files written out by hand
// (tests/core/golden/), so a wrong range, default, step, label, shape or preset value in the code
// cannot hide behind a test that compares the code with itself.
#include "plugin/FactoryPreset.h"
#include "plugin/ParamId.h"
#include "plugin/ParamSpec.h"
#include "tests/support/PluginFixture.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace quillimore::test {
namespace {

// Splits at every separator and keeps empty fields, so "a||b" gives three fields and an empty line
// gives none.
std::vector<std::string> splitFields(const std::string& line, char sep) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, sep)) fields.push_back(field);
    // getline yields nothing after a final separator, so "a|b|" would give two fields; this adds
    // the empty third field so a row whose last column is empty still has its full column count.
    if (!line.empty() && line.back() == sep) fields.emplace_back();
    return fields;
}

// The data lines of a golden file, each split at '|'; comment lines start with '#'.
std::vector<std::vector<std::string>> readGolden(const std::string& file) {
    // The folder comes from the QUILLIMORE_GOLDEN_DIR macro, which the build must define.
    const std::string path = std::string(QUILLIMORE_GOLDEN_DIR) + "/" + file;
    std::ifstream in(path);
    // A missing file fails the test but still returns no rows, so each caller's row-count check
    // fails as well.
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        rows.push_back(splitFields(line, '|'));
    }
    return rows;
}

// A number as written in a golden file; anything else fails the test.
double number(const std::string& text) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text must be used up: "2.5 " fails because end stops at the space, and an empty
    // text fails too; the value parsed so far (0 for an empty text) is still returned, so the test
    // runs on.
    EXPECT_TRUE(!text.empty() && *end == '\0') << "not a number: '" << text << "'";
    return v;
}

// Stringising the enumerator gives its name as spelled in the golden file (e.g. "kCutoff"), so a
// golden row names its parameter and its index column is checked against the code's enumerator
// value.
#define QM_ID(id) {#id, id}
const std::map<std::string, int> kIdByEnumerator = {
    QM_ID(kImprint),  QM_ID(kBare),     QM_ID(kCarve),    QM_ID(kSource),   QM_ID(kBody),
    QM_ID(kExciter),  QM_ID(kBodyDecay), QM_ID(kDamper),  QM_ID(kInharm),   QM_ID(kSympathy),
    QM_ID(kAttack),   QM_ID(kEnvDecay), QM_ID(kSustain),  QM_ID(kRelease),  QM_ID(kCutoff),
    QM_ID(kResonance), QM_ID(kEnvAmt),  QM_ID(kLfoRate),  QM_ID(kLfoAmt),   QM_ID(kGlide),
    QM_ID(kVoices),   QM_ID(kDelay),    QM_ID(kDelayMix), QM_ID(kVerbSize), QM_ID(kVerbMix),
    QM_ID(kLevel),    QM_ID(kQuality),  QM_ID(kForget),   QM_ID(kEngrave),
};
#undef QM_ID

// One parameter row of parameters.txt; a non-zero enumCount marks an enum, and integer comes from
// a " (integer)" suffix on the range.
struct GoldenParam {
    int index = -1;
    std::string name, label, shape;  // shape: linear, exponential or enum
    double min = 0, max = 0, def = 0, step = 0;
    bool integer = false;
    int enumCount = 0;
    std::vector<std::string> texts;
};

std::vector<GoldenParam> goldenParams() {
    std::vector<GoldenParam> params;
    std::map<std::string, std::vector<std::string>> texts;
    // Lines starting "texts" hold an enum's display texts keyed by enumerator name; they may come
    // before or after their parameter row, so they are attached after the loop.
    for (const auto& f : readGolden("parameters.txt")) {
        if (f.size() >= 2 && f[0] == "texts") {
            texts[f[1]] = std::vector<std::string>(f.begin() + 2, f.end());
            continue;
        }
        EXPECT_EQ(f.size(), 8u) << "bad parameter line starting " << (f.empty() ? "" : f[0]);
        // A malformed row is reported and dropped, which also makes the callers' count of 29 fail.
        if (f.size() != 8) continue;
        GoldenParam g;
        g.index = static_cast<int>(number(f[0]));
        EXPECT_EQ(kIdByEnumerator.count(f[1]), 1u) << f[1];
        if (kIdByEnumerator.count(f[1])) {
            EXPECT_EQ(kIdByEnumerator.at(f[1]), g.index) << f[1];
        }
        g.name = f[2];
        const std::string& range = f[3];
        // "enum of 11" gives min 0 and max 10; substr(8) skips the prefix "enum of ".
        if (range.rfind("enum of ", 0) == 0) {
            g.enumCount = static_cast<int>(number(range.substr(8)));
            g.min = 0;
            g.max = g.enumCount - 1;
        } else {
            // Otherwise the range reads "lo .. hi", e.g. "1 .. 16 (integer)" gives min 1, max 16
            // and integer true once the suffix is erased.
            const auto dots = range.find(" .. ");
            EXPECT_NE(dots, std::string::npos) << range;
            std::string hi = range.substr(dots + 4);
            const auto integer = hi.find(" (integer)");
            g.integer = integer != std::string::npos;
            if (g.integer) hi.erase(integer);
            g.min = number(range.substr(0, dots));
            g.max = number(hi);
        }
        g.def = number(f[4]);
        g.step = number(f[5]);
        g.label = f[6];
        g.shape = f[7];
        params.push_back(g);
    }
    // Texts are matched by enumerator value against the row's index; texts naming an unknown
    // enumerator attach to nothing, and an enum left without texts fails the size check further
    // down.
    for (auto& g : params) {
        for (const auto& [enumerator, list] : texts) {
            if (kIdByEnumerator.count(enumerator) && kIdByEnumerator.at(enumerator) == g.index) g.texts = list;
        }
    }
    return params;
}

using GoldenTables = PluginFixture;

TEST_F(GoldenTables, EveryParameterMatchesTheGoldenTable) {
    const std::vector<GoldenParam> golden = goldenParams();
    // Rows are compared by position, so they must appear in index order, which the check on
    // g.index enforces.
    ASSERT_EQ(golden.size(), 29u);
    TestPlug& p = makePlug();
    ASSERT_EQ(p.NParams(), kParamCount);
    for (int i = 0; i < kParamCount; ++i) {
        const GoldenParam& g = golden[static_cast<size_t>(i)];
        SCOPED_TRACE("parameter " + std::to_string(i) + " " + g.name);
        ASSERT_EQ(g.index, i);

        // What the host sees: the framework's parameter of a live instance.
        const iplug::IParam& param = *p.GetParam(i);
        EXPECT_STREQ(param.GetName(), g.name.c_str());
        EXPECT_EQ(param.GetMin(), g.min);
        EXPECT_EQ(param.GetMax(), g.max);
        EXPECT_EQ(param.GetDefault(), g.def);
        EXPECT_EQ(param.Value(), g.def);
        EXPECT_EQ(param.GetStep(), g.step);
        EXPECT_STREQ(param.GetLabel(), g.label.c_str());
        // The expected framework type is derived from the golden row: enum if it has a count,
        // integer if marked so, otherwise double.
        const iplug::IParam::EParamType type = g.enumCount ? iplug::IParam::kTypeEnum
                                               : g.integer ? iplug::IParam::kTypeInt
                                                           : iplug::IParam::kTypeDouble;
        EXPECT_EQ(param.Type(), type);
        EXPECT_EQ(param.GetShape() == iplug::IParam::Shape::kExp, g.shape == "exponential");
        EXPECT_EQ(param.NDisplayTexts(), g.enumCount);
        ASSERT_EQ(g.texts.size(), static_cast<size_t>(g.enumCount));
        for (int t = 0; t < g.enumCount; ++t) EXPECT_STREQ(param.GetDisplayText(t), g.texts[t].c_str()) << t;

        // The mapping between the host's normalised value and the value, by the table's formula.
        for (double n : {0.0, 0.1, 0.5, 0.9, 1.0}) {
            // Exponential maps as min·(max/min)^n, e.g. min 20, max 20000, n 0.5 gives 20·√1000 ≈
            // 632.5; linear maps as min + n·(max − min); enum and integer values are then rounded.
            double v = g.shape == "exponential" ? g.min * std::pow(g.max / g.min, n) : g.min + n * (g.max - g.min);
            if (g.enumCount || g.integer) v = std::round(v);
            EXPECT_NEAR(param.FromNormalized(n), v, 1e-9 * std::max(1.0, std::fabs(v))) << "n=" << n;
            // The inverse is checked only for continuous parameters, since rounding loses the
            // exact normalised value.
            if (!g.enumCount && !g.integer) {
                EXPECT_NEAR(param.ToNormalized(v), n, 1e-9) << "n=" << n;
            }
        }

        // The table the editor and the preset code read.
        const ParamSpec& s = kParamSpecs[static_cast<size_t>(i)];
        EXPECT_STREQ(s.name, g.name.c_str());
        EXPECT_EQ(s.min, g.min);
        EXPECT_EQ(s.max, g.max);
        EXPECT_EQ(s.defaultValue, g.def);
        // paramDefault is checked on its own, as it need not read the same field as the table.
        EXPECT_EQ(paramDefault(i), g.def);
        EXPECT_EQ(s.step, g.step);
        EXPECT_STREQ(s.label, g.label.c_str());
        const ParamShape shape = g.shape == "exponential" ? ParamShape::kExponential
                                 : g.shape == "enum"      ? ParamShape::kEnum
                                                          : ParamShape::kLinear;
        EXPECT_EQ(s.shape, shape);
        EXPECT_EQ(s.enumCount, g.enumCount);
    }
}

// Columns of a preset row after row, name, subtitle, category, body and exciter, with the
// parameter each one sets.
constexpr int kPresetValueParams[12] = {kBodyDecay, kCutoff,  kResonance, kEnvAmt, kSympathy, kDamper,
                                        kAttack,    kEnvDecay, kSustain,  kRelease, kLfoRate,  kLfoAmt};

TEST_F(GoldenTables, EveryFactoryPresetMatchesTheGoldenTableAndRecallsAsWritten) {
    const std::vector<GoldenParam> params = goldenParams();
    ASSERT_EQ(params.size(), 29u);
    const auto rows = readGolden("factory_presets.txt");
    // Each row has 19 columns: index, name, subtitle, category, body, exciter, the 12 values in
    // kPresetValueParams order, and the character as one space-separated field.
    ASSERT_EQ(rows.size(), 85u);
    TestPlug& p = makePlug();
    for (size_t r = 0; r < rows.size(); ++r) {
        const auto& f = rows[r];
        ASSERT_EQ(f.size(), 19u) << "golden row " << r;
        const int row = static_cast<int>(number(f[0]));
        // Row numbers must run 0, 1, 2… because golden row r is compared with code preset r.
        ASSERT_EQ(row, static_cast<int>(r));
        SCOPED_TRACE("preset " + f[0] + " " + f[1]);
        const FactoryPreset& code = kFactoryPresets[r];

        // The constant table the menu reads.
        EXPECT_STREQ(code.name, f[1].c_str());
        EXPECT_STREQ(code.subtitle, f[2].c_str());
        EXPECT_EQ(presetCategoryIndex(code), static_cast<int>(number(f[3])));
        EXPECT_EQ(code.body, static_cast<int>(number(f[4])));
        EXPECT_EQ(code.exciter, static_cast<int>(number(f[5])));
        // This order must match kPresetValueParams and golden columns 6 to 17, or a value is
        // checked against the wrong column.
        const double got[12] = {code.bodyDecay, code.cutoff,  code.resonance, code.envAmt,
                                code.sympathy,  code.damper,  code.attack,    code.envDecay,
                                code.sustain,   code.release, code.lfoRate,   code.lfoAmt};
        std::vector<double> values;
        for (int c = 0; c < 12; ++c) {
            values.push_back(number(f[static_cast<size_t>(6 + c)]));
            EXPECT_EQ(got[c], values.back()) << params[static_cast<size_t>(kPresetValueParams[c])].name;
        }
        // The last column holds the four character values separated by spaces.
        const auto character = splitFields(f[18], ' ');
        ASSERT_EQ(character.size(), 4u);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(code.character[c], number(character[c])) << "character " << c;

        // What a recall leaves in the instance: the row's values, every other sound parameter at
        // its golden default, the row's character and name.
        p.recallPreset(row, false);
        std::vector<double> expected(kSoundParamCount);
        for (int i = 0; i < kSoundParamCount; ++i) expected[i] = params[static_cast<size_t>(i)].def;
        // Body and exciter come from columns 4 and 5, not from the 12 value columns.
        expected[kBody] = number(f[4]);
        expected[kExciter] = number(f[5]);
        for (int c = 0; c < 12; ++c) expected[kPresetValueParams[c]] = values[static_cast<size_t>(c)];
        for (int i = 0; i < kSoundParamCount; ++i) {
            EXPECT_NEAR(p.GetParam(i)->Value(), expected[i], 1e-9) << params[static_cast<size_t>(i)].name;
        }
        for (int c = 0; c < 4; ++c) EXPECT_EQ(p.character[c].load(), number(character[c])) << "character " << c;
        EXPECT_EQ(p.uiPresetName(), f[1]);
        EXPECT_FALSE(p.presetEdited());
    }
}

}  // namespace
}  // namespace quillimore::test
