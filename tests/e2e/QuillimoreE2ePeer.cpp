// quillimore-e2e-peer: a second host process for the end-to-end tests. It loads the test build
// of the module (store folder and region from its environment), plays two intervals, lets the
// idle tick engrave them, and exits 0 when all of that worked.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tools/host/vst3/HostApplication.h"
#include "tools/host/vst3/RunLoop.h"
#include "tools/host/vst3/Vst3Instance.h"
#include "tools/host/vst3/Vst3Module.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::string error;
    auto module = qhost::Vst3Module::load(argv[1], error);
    if (!module) {
        std::fprintf(stderr, "cannot load: %s\n", error.c_str());
        return 1;
    }
    qhost::HostApplication app("Quillimore e2e peer", true);
    {
        auto inst = qhost::Vst3Instance::create(*module, 0, error);
        if (!inst || !inst->initialize(&app) || !inst->useOutputBuses(1)) return 1;
        inst->reserveFrames(512);
        if (!inst->setup(48000, 512, true) || !inst->start()) return 1;
        for (int pitch : {60, 67, 64}) {
            inst->events().noteOn(0, 0, pitch, 0.9f);
            for (int b = 0; b < 48; ++b) inst->process(512);  // about half a second each
        }
        for (int t = 0; t < 5; ++t) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            app.runLoop().fireTimers();
        }
        inst->stop();
        inst->terminate();
    }
    return 0;
}
