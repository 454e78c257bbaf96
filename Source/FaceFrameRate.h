#pragma once

#include <algorithm>

// How often the face moves. The editor's repaint, the meter's easing and the
// glow's animation each keep a timer of their own at this rate; their easing
// factors are steps per tick, so they are tuned to it.
namespace FaceFrameRate
{
    inline constexpr int framesPerSecond = 30;

    // The timer interval for a rate, never below 1 ms: 33 ms at 30 a second.
    constexpr int intervalMs (int ticksPerSecond) { return std::max (1, 1000 / ticksPerSecond); }

    inline constexpr int timerIntervalMs = intervalMs (framesPerSecond);
}
