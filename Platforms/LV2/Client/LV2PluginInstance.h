#pragma once

#include "LV2Ports.h"
#include "TAMSELAudioProcessor.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <memory>

// One LV2 instance of the plug-in: the processor, fed from the control
// ports. The ports are the state a host keeps; the processor's own state is
// read from the key where earlier releases kept it, and written there only
// while the processor holds values its ports do not show.
class LV2PluginInstance final
{
public:
    LV2PluginInstance (double sampleRate, const LV2_Feature* const* features);
    ~LV2PluginInstance();

    void connectPort (uint32_t port, void* data) noexcept;
    void activate();
    void run (uint32_t numSamples) noexcept;
    void deactivate();

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    TAMSELAudioProcessor& getProcessor() noexcept { return *processor; }
    int getBlockLength() const noexcept { return blockLength; }

    // The parameter behind control slot i, in port order.
    juce::RangedAudioParameter& getParameter (uint32_t slot) const noexcept { return *parameters[slot]; }

private:
    void applyControls() noexcept;
    bool processorDiffersFromPorts() const;

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const std::unique_ptr<TAMSELAudioProcessor> processor;
    std::array<juce::RangedAudioParameter*, LV2Ports::numParameters> parameters {};
    const double sampleRate;
    const int blockLength;

    std::array<const float*, LV2Ports::numAudioChannels> audioInputs {};
    std::array<float*, LV2Ports::numAudioChannels> audioOutputs {};
    std::array<const float*, LV2Ports::numParameters> controls {};
    float* reduction = nullptr;

    // The value last taken from each control port, read by save on another
    // thread. After a restore the ports' next values are taken as they stand
    // without being applied, so that a state's values outlive ports that a
    // host left at their defaults.
    std::array<std::atomic<float>, LV2Ports::numParameters> appliedControls;
    std::array<std::atomic<bool>, LV2Ports::numParameters> adoptControls;

    const LV2_URID_Map* map = nullptr;
    juce::MidiBuffer noMidi;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LV2PluginInstance)
};
