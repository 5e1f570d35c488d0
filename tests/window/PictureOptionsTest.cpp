// The picture command's options, shared by both test hosts.
#include <gtest/gtest.h>

#include <vector>

#include "tools/editor-shot/HostWindow.h"

namespace quillimore::test {
namespace {

// Each case is a command line that must parse, then be accepted by pictureRequest with the
// expected size or refused. Without --size the size is 960x660, and --size may come before the
// command word. A size of one number, a zero or negative side, three parts, 9000 wide, or a number
// too large for an int is refused.
TEST(PictureOptions, SizeAndFile) {
    struct Case {
        std::vector<const char*> argv;
        bool ok;
        int w, h;
    } cases[] = {
        {{"tool", "editor", "m", "--png", "a.png"}, true, 960, 660},
        {{"tool", "editor", "m", "--png", "a.png", "--size", "1920x1320"}, true, 1920, 1320},
        {{"tool", "--size", "672x462", "editor", "m", "--png", "a.png"}, true, 672, 462},
        {{"tool", "editor", "m"}, false, 0, 0},
        {{"tool", "editor", "--png", "a.png"}, false, 0, 0},  // no module
        {{"tool", "editor", "m", "--png", "a.png", "--size", "1920"}, false, 0, 0},
        {{"tool", "editor", "m", "--png", "a.png", "--size", "0x10"}, false, 0, 0},
        {{"tool", "editor", "m", "--png", "a.png", "--size", "9000x10"}, false, 0, 0},
        {{"tool", "editor", "m", "--png", "a.png", "--size", "-5x10"}, false, 0, 0},
        {{"tool", "editor", "m", "--png", "a.png", "--size", "10x10x10"}, false, 0, 0},
        {{"tool", "editor", "m", "--png", "a.png", "--size", "99999999999x1"}, false, 0, 0},
    };
    static constexpr cli::OptionSpec kOptions[] = {{"--png", true}, {"--size", true}};
    static const cli::Tool kTool{"test-host", "usage: test-host editor MODULE --png FILE [--size WxH]\n"};
    for (const Case& c : cases) {
        std::string error;
        // Every case must get past the parser, so each refusal checked below comes from
        // pictureRequest and not from parsing.
        const auto line = cli::parseCommandLine(static_cast<int>(c.argv.size()), c.argv.data(), kOptions, error);
        ASSERT_TRUE(line) << error;
        int status = 0;
        const auto picture = tools::pictureRequest(kTool, *line, "a module", status);
        // The last argument is printed so that a failing case can be told apart.
        EXPECT_EQ(picture.has_value(), c.ok) << c.argv.back();
        if (picture && c.ok) {
            EXPECT_EQ(picture->module, "m");
            EXPECT_EQ(picture->png, "a.png");
            EXPECT_EQ(picture->width, c.w);
            EXPECT_EQ(picture->height, c.h);
        } else {
            // Every refused case must set status to 2.
            EXPECT_EQ(status, 2);  // a line that cannot run
        }
    }
}

}  // namespace
}  // namespace quillimore::test
