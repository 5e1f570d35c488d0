// IdlePacer: the host's main-thread service during an offline render: the module's idle tick
// about every 20 ms of wall time, whatever speed the audio is rendered at.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace quillimore::render {

// [main-thread] The render loop is the host's main thread and its audio thread in turn, so the
// tick never runs during a process call.
class IdlePacer {
public:
    explicit IdlePacer(std::function<void()> tick) : tick_(std::move(tick)), last_(Clock::now()) {}

    // Ticks when 20 ms have passed since the last tick.
    void poll()
    {
        const auto now = Clock::now();
        if (now - last_ < kPeriod) return;
        last_ = now;
        tick_();
    }

    // A few more ticks, 25 ms apart, after the last block: what was played reaches the module's
    // idle work (the machine memory) before the instance goes.
    void settle(int ticks = 5)
    {
        for (int i = 0; i < ticks; ++i) {
            std::this_thread::sleep_for(kPeriod + std::chrono::milliseconds(5));
            last_ = Clock::now();
            tick_();
        }
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kPeriod = std::chrono::milliseconds(20);
    std::function<void()> tick_;
    Clock::time_point last_;
};

} // namespace quillimore::render
