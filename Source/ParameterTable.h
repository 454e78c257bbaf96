#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <string_view>

// The plug-in's seven parameters in host order. Everything that creates,
// reads or binds a parameter takes its identifier and range from here.
namespace ParameterIds
{
    inline constexpr const char* threshold  = "threshold";
    inline constexpr const char* frequency  = "frequency";
    inline constexpr const char* attack     = "attack";
    inline constexpr const char* release    = "release";
    inline constexpr const char* ratio      = "ratio";
    inline constexpr const char* bypass     = "bypass";
    inline constexpr const char* filterMode = "filterMode";
}

struct FloatParameterSpec
{
    const char* id;
    const char* name;
    float minimum, maximum, step, skew, defaultValue;
    int decimals;       // 0 prints like a stream with six significant digits
    const char* suffix; // the unit is part of the value text, not a label
};

// Floats come first, then the switch, then the choice: host indices 0 to 6.
inline constexpr std::array<FloatParameterSpec, 5> floatParameterSpecs {{
    { ParameterIds::threshold, "Threshold",   -80.0f,   -10.0f,  0.1f, 1.0f,   -38.0f, 1, " dB" },
    { ParameterIds::frequency, "Frequency",  1000.0f, 20000.0f, 10.0f, 0.3f, 12000.0f, 0, " Hz" },
    { ParameterIds::attack,    "Attack",        0.1f,   100.0f,  0.1f, 0.3f,     1.0f, 1, " ms" },
    { ParameterIds::release,   "Release",       1.0f,  1000.0f,  1.0f, 0.3f,    50.0f, 0, " ms" },
    { ParameterIds::ratio,     "Ratio",         1.0f,    50.0f,  0.1f, 1.0f,     8.0f, 1, ":1"  },
}};

inline constexpr const char* bypassName = "Bypass";
inline constexpr const char* filterModeName = "Filter Mode";
inline constexpr std::array<const char*, 2> filterModeChoices { "Bandpass", "Highpass" };

// Returns nullptr for an identifier that is not a float parameter.
inline const FloatParameterSpec* findFloatParameterSpec (std::string_view id)
{
    for (auto& spec : floatParameterSpecs)
        if (id == spec.id)
            return &spec;

    return nullptr;
}

// The seven parameters as JUCE objects, in host order.
juce::AudioProcessorValueTreeState::ParameterLayout makeParameterLayout();
