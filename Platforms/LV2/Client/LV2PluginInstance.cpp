/*
 * Runs the processor between a host's ports and its saved state. connectPort only stores pointers;
 * run takes the control ports through applyControls, copies input to output and has the processor
 * work on the output in pieces. appliedControls joins the two halves: applyControls records each
 * port's last value there, and processorDiffersFromPorts compares those records with the
 * parameters, so that save can tell whether the ports alone describe the settings. restore loads a
 * state and sets adoptControls, which changes how the next applyControls treats the ports.
 */
#include "LV2PluginInstance.h"

#include "LV2HostOptions.h"

#include <lv2/atom/atom.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    const juce::String legacyStateKey = juce::String (JucePlugin_LV2URI) + LV2Ports::legacyStateKeySuffix;
}

// No port is connected yet when the constructor activates, so that first applyControls changes
// nothing and the processor is prepared on its own values.
LV2PluginInstance::LV2PluginInstance (double rate, const LV2_Feature* const* features)
    : processor (std::make_unique<TAMSELAudioProcessor>()),
      sampleRate (rate),
      blockLength (LV2HostOptions::readBlockLength (features)),
      map (static_cast<const LV2_URID_Map*> (LV2HostOptions::findFeature (features, LV2_URID__map)))
{
    for (uint32_t slot = 0; slot < LV2Ports::numParameters; ++slot)
    {
        parameters[slot] = processor->valueTreeState.getParameter (juce::String (LV2Ports::parameterId (slot).data()));
        jassert (parameters[slot] != nullptr);
        // NaN marks a port not taken yet. It equals no number, so the first value a host supplies
        // is applied, even a 0.
        appliedControls[slot] = std::numeric_limits<float>::quiet_NaN();
        adoptControls[slot] = false;
    }

    // Prepared here as well as on activation, so that a host that runs
    // without activating gets sound instead of a processor without records.
    activate();
}

// Members are destroyed in reverse order of declaration, so the processor goes while
// juceInitialiser still stands.
LV2PluginInstance::~LV2PluginInstance() = default;

void LV2PluginInstance::connectPort (uint32_t port, void* data) noexcept
{
    // Each test relies on those before it: ports 0 and 1 are inputs, 2 and 3 outputs, and port 4
    // is control slot 0. An index beyond the meter is ignored.
    if (port < LV2Ports::firstAudioOutput)
        audioInputs[port - LV2Ports::firstAudioInput] = static_cast<const float*> (data);
    else if (port < LV2Ports::firstParameter)
        audioOutputs[port - LV2Ports::firstAudioOutput] = static_cast<float*> (data);
    else if (port < LV2Ports::reduction)
        controls[port - LV2Ports::firstParameter] = static_cast<const float*> (data);
    else if (port == LV2Ports::reduction)
        reduction = static_cast<float*> (data);
}

void LV2PluginInstance::activate()
{
    // Ports connected by now are taken before the processor prepares, so that
    // it starts on the host's settings instead of gliding to them.
    applyControls();
    // prepareToPlay does not itself record the rate and block size that JUCE's getters return, so
    // they are set first.
    processor->setRateAndBufferSizeDetails (sampleRate, blockLength);
    processor->prepareToPlay (sampleRate, blockLength);
}

void LV2PluginInstance::deactivate()
{
    processor->releaseResources();
}

void LV2PluginInstance::applyControls() noexcept
{
    for (uint32_t slot = 0; slot < LV2Ports::numParameters; ++slot)
    {
        if (controls[slot] == nullptr)
            continue;

        const auto value = *controls[slot];

        // The exchange clears the flag, so one restore spares one value per port. Say a state sets
        // a parameter to -30 while its port stands at -20: the -20 is recorded, the parameter
        // keeps -30, and a later port value of -25 is applied. An unconnected port was skipped
        // above and keeps its flag until it has a value.
        if (adoptControls[slot].exchange (false))
        {
            appliedControls[slot] = value;
            continue;
        }

        // Only a port that moved touches its parameter, so that a value the
        // editor set stays until the host writes the port.
        if (std::isnan (value) || value == appliedControls[slot].load (std::memory_order_relaxed))
            continue;

        appliedControls[slot] = value;
        auto& parameter = *parameters[slot];
        // Ports carry plain units; the setter takes 0 to 1.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    }
}

void LV2PluginInstance::run (uint32_t numSamples) noexcept
{
    applyControls();

    for (auto* port : audioInputs)
        if (port == nullptr)
            return;

    for (auto* port : audioOutputs)
        if (port == nullptr)
            return;

    // The processor works in place; hosts may or may not hand one buffer as
    // both input and output.
    for (uint32_t ch = 0; ch < LV2Ports::numAudioChannels; ++ch)
        if (audioOutputs[ch] != audioInputs[ch])
            std::copy (audioInputs[ch], audioInputs[ch] + numSamples, audioOutputs[ch]);

    // With a block length of 4096, a run of 10000 samples goes through as 4096, 4096 and 1808, so
    // no piece is longer than the processor was prepared for.
    for (uint32_t start = 0; start < numSamples; start += (uint32_t) blockLength)
    {
        const auto length = std::min (numSamples - start, (uint32_t) blockLength);
        float* channels[LV2Ports::numAudioChannels] { audioOutputs[0] + start, audioOutputs[1] + start };
        juce::AudioBuffer<float> piece (channels, (int) LV2Ports::numAudioChannels, (int) length);
        processor->processBlock (piece, noMidi);
    }

    if (reduction != nullptr)
        *reduction = std::min (std::abs (processor->getMeterGainDb()), LV2Ports::reductionMaximumDb);
}

bool LV2PluginInstance::processorDiffersFromPorts() const
{
    for (uint32_t slot = 0; slot < LV2Ports::numParameters; ++slot)
    {
        // Both sides are compared on the 0 to 1 scale, where the tolerance absorbs the rounding of
        // the conversion. A port not taken yet has no value to compare, so the parameter's default
        // stands in for it.
        const auto& parameter = *parameters[slot];
        const auto port = appliedControls[slot].load();

        if (std::isnan (port))
        {
            if (parameter.getValue() != parameter.getDefaultValue())
                return true;
        }
        else if (std::abs (parameter.getValue() - parameter.convertTo0to1 (port)) > 1.0e-6f)
        {
            return true;
        }
    }

    return false;
}

LV2_State_Status LV2PluginInstance::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (map == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;

    if (! processorDiffersFromPorts())
        return LV2_STATE_SUCCESS;

    juce::MemoryBlock block;
    processor->getStateInformation (block);
    const auto text = block.toBase64Encoding();
    // The byte count leaves out the terminating zero, hence the 1 added. The text is JUCE's own
    // form of base64, which fromBase64Encoding in restore reads back.
    return store (handle, map->map (map->handle, legacyStateKey.toRawUTF8()), text.toRawUTF8(), text.getNumBytesAsUTF8() + 1,
                  map->map (map->handle, LV2_ATOM__String), LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status LV2PluginInstance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (map == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;

    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    const auto* data = retrieve (handle, map->map (map->handle, legacyStateKey.toRawUTF8()), &size, &type, &flags);

    // A state without the key is all ports, which the host restores itself.
    if (data == nullptr)
        return LV2_STATE_SUCCESS;

    if (type != map->map (map->handle, LV2_ATOM__String))
        return LV2_STATE_ERR_BAD_TYPE;

    juce::MemoryBlock block;
    // strnlen stops at size, so a stored string without a terminating zero is not read past its
    // end.
    if (! block.fromBase64Encoding (juce::String::fromUTF8 (static_cast<const char*> (data), (int) strnlen (static_cast<const char*> (data), size))))
        return LV2_STATE_SUCCESS;

    // A state the processor refuses leaves everything, ports included, as it was.
    if (TAMSELAudioProcessor::parseState (block.getData(), (int) block.getSize()) == nullptr)
        return LV2_STATE_SUCCESS;

    processor->setStateInformation (block.getData(), (int) block.getSize());

    for (auto& adopt : adoptControls)
        adopt = true;

    return LV2_STATE_SUCCESS;
}
