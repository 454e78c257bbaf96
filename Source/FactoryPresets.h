#pragma once

#include "ParameterTable.h"

#include <array>
#include <cstddef>
#include <string_view>

// A factory preset: a frequency and a threshold, every other parameter at
// its default. The editor's preset button, the LV2's presets and the VST3's
// preset files all read the table below.
struct FactoryPreset
{
    const char* name;
    float frequencyHz;
    float thresholdDb;

    // Every parameter's value, in host order.
    constexpr std::array<float, parameterSpecs.size()> values() const
    {
        std::array<float, parameterSpecs.size()> result {};

        for (std::size_t i = 0; i < parameterSpecs.size(); ++i)
            result[i] = parameterSpecs[i].defaultValue;

        result[(std::size_t) parameterIndex (ParameterIds::frequency)] = frequencyHz;
        result[(std::size_t) parameterIndex (ParameterIds::threshold)] = thresholdDb;
        return result;
    }
};

namespace FactoryPresets
{
    // The voicings, in the order the button steps through them, named as it shows them.
    inline constexpr std::array<FactoryPreset, 4> voicings {{
        { "LM", 6700.0f, -44.0f },
        { "L", 5500.0f, -40.0f },
        { "H", 12000.0f, -42.0f },
        { "HM", 7500.0f, -43.0f },
    }};

    // -1 for a name that is no voicing.
    constexpr int voicingIndex (std::string_view name)
    {
        for (std::size_t i = 0; i < voicings.size(); ++i)
            if (name == voicings[i].name)
                return (int) i;

        return -1;
    }

    // What the button shows whenever the window opens, before any click;
    // opening applies nothing.
    inline constexpr int voicingShownAtOpening = voicingIndex ("H");

    inline constexpr FactoryPreset defaults { "Default", ParameterDefaults::frequencyHz, ParameterDefaults::thresholdDb };

    // What hosts list, in this order: the defaults, then the voicings.
    inline constexpr auto all = []
    {
        std::array<FactoryPreset, voicings.size() + 1> result { defaults };

        for (std::size_t i = 0; i < voicings.size(); ++i)
            result[i + 1] = voicings[i];

        return result;
    }();
}
