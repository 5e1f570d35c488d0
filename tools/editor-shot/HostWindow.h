// HostWindow: the window a host gives a plug-in's editor, made on the display DISPLAY names, and
// the picture of what it shows once the editor has drawn.
#pragma once

#include <optional>
#include <string>

#include "tools/cli/CommandLine.h"
#include "tools/cli/Tool.h"

namespace quillimore::tools {

class HostWindow {
public:
    HostWindow() = default;
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // A mapped window of width × height at the screen's top left; false with a sentence.
    bool open(int width, int height, std::string& error);
    unsigned long id() const { return window_; }
    // Waits (at most `seconds`) until an editor has drawn into the window and the picture stays
    // the same for a moment, then writes it as a PNG; false with a sentence.
    bool writePng(const std::string& path, double seconds, std::string& error);

private:
    void* display_ = nullptr;
    unsigned long window_ = 0;
    int width_ = 0, height_ = 0;
};

// "WxH" with both sides 1..8192; false for anything else.
bool parseSize(const std::string& text, int& width, int& height);

// What the hosts' editor command draws: the module after the command's name, --png FILE
// (required) and --size WxH (960x660 unless given). Null when the line is wrong; `exitStatus` is
// then what the tool ends with, after the tool said why. `noun` names the module ("a bundle").
struct PictureRequest {
    std::string module;
    std::string png;
    int width = 960, height = 660;
};
std::optional<PictureRequest> pictureRequest(const cli::Tool& tool, const cli::CommandLine& line, const char* noun,
                                             int& exitStatus);

}  // namespace quillimore::tools
