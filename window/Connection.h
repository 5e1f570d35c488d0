// Connection: a private Xlib connection, opened and used by one editor thread only, so nothing
// depends on the host having called XInitThreads. X errors on it (a parent window the host
// destroyed, shared memory the server cannot attach) are swallowed and counted, never fatal.
#pragma once

#include <cstdint>
#include <memory>

typedef struct _XDisplay Display;

namespace quillimore::window {

class Connection {
public:
    // Opens the display named by `name` (null: $DISPLAY). Null when there is no display or it
    // cannot be reached.
    static std::unique_ptr<Connection> open(const char* name = nullptr);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* display() const { return display_; }
    int fd() const;
    // The screen's scale factor: Xft.dpi from the server's resource string / 96; 1 when absent.
    float scaleFactor() const { return scaleFactor_; }
    // Whether the server offers shared-memory images (a local server; a remote one does not).
    bool hasShm() const { return shm_; }
    // Waits at most `seconds` for input on the connection; true when events may be pending.
    bool wait(double seconds) const;
    // Round trip to the server; the X errors seen so far (counted since the connection opened).
    uint32_t sync();
    uint32_t errorCount() const;
    // The server went away (or the connection broke): nothing more can be shown.
    bool lost() const;

private:
    Connection() = default;
    Display* display_ = nullptr;
    float scaleFactor_ = 1;
    bool shm_ = false;
};

// Xft.dpi / 96 from an X resource string ("Xft.dpi:\t144\n..."); 1 when absent or unusable.
float scaleFactorFromResources(const char* resources);

}  // namespace quillimore::window
