#pragma once

#include "ParameterTable.h"

#include <cstdint>
#include <string_view>

// The plug-in's ports in index order: stereo audio in and out, one input
// control per parameter in host order, and the reduction meter. The
// Turtle description and the plug-in both read this, so they cannot disagree.
namespace LV2Ports
{
    inline constexpr uint32_t numAudioChannels = 2;
    inline constexpr uint32_t firstAudioInput = 0;
    inline constexpr uint32_t firstAudioOutput = firstAudioInput + numAudioChannels;
    inline constexpr uint32_t firstParameter = firstAudioOutput + numAudioChannels;
    inline constexpr uint32_t numParameters = (uint32_t) parameterSpecs.size();
    inline constexpr uint32_t reduction = firstParameter + numParameters;
    inline constexpr uint32_t count = reduction + 1;

    // The parameter identifier of control slot i (port firstParameter + i),
    // which is also the port's symbol.
    inline constexpr std::string_view parameterId (uint32_t slot)
    {
        return parameterSpecs[slot].id;
    }

    // The meter shows the reduction (the engine's gain in dB, negated) from
    // 0 up to this, where it stays for any more.
    inline constexpr float reductionMaximumDb = 60.0f;

    // Where the wrapper of earlier releases kept the processor's state.
    inline constexpr const char* legacyStateKeySuffix = ":StateString";
}
