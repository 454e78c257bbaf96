#pragma once

#include "ParameterDefaults.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstddef>
#include <string_view>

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

struct ParameterSpec
{
    enum class Kind { number, toggle, choice };

    const char* id;
    const char* name;
    Kind kind;
    // In the parameter's own units; a toggle runs from 0 to 1, a choice over
    // its items' indices.
    float minimum, maximum, step, skew, defaultValue;
    int decimals = 0;                      // numbers: 0 prints like a stream with six significant digits
    const char* suffix = "";               // numbers: the unit is part of the value text, not a label
    std::array<const char*, 2> choices {}; // choices: the items in index order
};

// The plug-in's seven parameters, one row each, in host order: the row's
// position is the parameter's index in every host. Everything that creates,
// reads or binds a parameter takes its identifier, name and range from here.
inline constexpr std::array<ParameterSpec, 7> parameterSpecs {{
    { ParameterIds::threshold,  "Threshold",   ParameterSpec::Kind::number,   -80.0f,   -10.0f,  0.1f, 1.0f, ParameterDefaults::thresholdDb, 1, " dB" },
    { ParameterIds::frequency,  "Frequency",   ParameterSpec::Kind::number,  1000.0f, 20000.0f, 10.0f, 0.3f, ParameterDefaults::frequencyHz, 0, " Hz" },
    { ParameterIds::attack,     "Attack",      ParameterSpec::Kind::number,     0.1f,   100.0f,  0.1f, 0.3f, ParameterDefaults::attackMs,    1, " ms" },
    { ParameterIds::release,    "Release",     ParameterSpec::Kind::number,     1.0f,  1000.0f,  1.0f, 0.3f, ParameterDefaults::releaseMs,   0, " ms" },
    { ParameterIds::ratio,      "Ratio",       ParameterSpec::Kind::number,     1.0f,    50.0f,  0.1f, 1.0f, ParameterDefaults::ratio,       1, ":1"  },
    { ParameterIds::bypass,     "Bypass",      ParameterSpec::Kind::toggle,     0.0f,     1.0f,  1.0f, 1.0f, ParameterDefaults::bypass ? 1.0f : 0.0f },
    { ParameterIds::filterMode, "Filter Mode", ParameterSpec::Kind::choice,     0.0f,     1.0f,  1.0f, 1.0f, (float) ParameterDefaults::filterMode,
      0, "", { "Bandpass", "Highpass" } },
}};

static_assert ([]
{
    for (const auto& spec : parameterSpecs)
        if (spec.kind == ParameterSpec::Kind::choice && spec.maximum != (float) (spec.choices.size() - 1))
            return false;

    return true;
}(), "a choice's range is its items' indices");

// A run of rows of the table.
struct ParameterRows
{
    const ParameterSpec* first;
    const ParameterSpec* last;

    constexpr const ParameterSpec* begin() const { return first; }
    constexpr const ParameterSpec* end() const { return last; }
    constexpr std::size_t size() const { return (std::size_t) (last - first); }
};

// The float parameters, which come first in host order.
inline constexpr ParameterRows floatParameterSpecs = []
{
    std::size_t n = 0;

    while (n < parameterSpecs.size() && parameterSpecs[n].kind == ParameterSpec::Kind::number)
        ++n;

    return ParameterRows { parameterSpecs.data(), parameterSpecs.data() + n };
}();

// Returns nullptr for an identifier that is not in the table.
constexpr const ParameterSpec* findParameterSpec (std::string_view id)
{
    for (auto& spec : parameterSpecs)
        if (id == spec.id)
            return &spec;

    return nullptr;
}

// The parameter's index in every host; -1 for an identifier not in the table.
constexpr int parameterIndex (std::string_view id)
{
    const auto* spec = findParameterSpec (id);
    return spec != nullptr ? (int) (spec - parameterSpecs.data()) : -1;
}

// Returns nullptr for an identifier that is not a float parameter.
constexpr const ParameterSpec* findFloatParameterSpec (std::string_view id)
{
    const auto* spec = findParameterSpec (id);
    return spec != nullptr && spec->kind == ParameterSpec::Kind::number ? spec : nullptr;
}

// The seven parameters as JUCE objects, in host order.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
