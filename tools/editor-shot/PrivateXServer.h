// PrivateXServer: an Xvfb of the tool's own on the first free display number, stopped when the
// object goes; DISPLAY names it meanwhile. The picture tools open editors there, so a person's
// desktop never sees a window come and go.
#pragma once

#include <string>
#include <sys/types.h>

namespace quillimore::tools {

class PrivateXServer {
public:
    PrivateXServer() = default;
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Starts Xvfb with one 24-bit screen of width × height and waits (at most 10 s) until it
    // accepts clients; false with a sentence in `error` when it cannot.
    bool start(int width, int height, std::string& error);

private:
    pid_t pid_ = -1;
    std::string oldDisplay_;
    bool hadDisplay_ = false;
};

}  // namespace quillimore::tools
