#pragma once

#include <chrono>
#include <thread>

// Polls `condition` every 50 ms until it holds or `seconds` pass: how the
// tests wait for another process (a file it writes, a window, its end)
// without a fixed sleep. False when the time ran out.
template <typename Condition>
bool pollUntil(Condition condition, double seconds = 60.0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}
