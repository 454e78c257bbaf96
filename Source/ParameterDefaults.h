#pragma once

// Where every parameter starts. Free of JUCE so that the engine's settings
// can start from the same values that the parameter table gives the host.
namespace ParameterDefaults
{
    inline constexpr float thresholdDb = -38.0f;
    inline constexpr float frequencyHz = 12000.0f;
    inline constexpr float attackMs = 1.0f;
    inline constexpr float releaseMs = 50.0f;
    inline constexpr float ratio = 8.0f;
    inline constexpr bool bypass = false;
    inline constexpr int filterMode = 0; // index of "Bandpass"
}
