#pragma once

#include "ChannelState.h"
#include "DeEsserEngine.h"
#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class TAMSELAudioProcessor : public juce::AudioProcessor
{
public:
    TAMSELAudioProcessor();
    ~TAMSELAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The XML of a saved state if this processor restores it, else nullptr.
    static std::unique_ptr<juce::XmlElement> parseState (const void* data, int sizeInBytes);

    // Record 0's gainDb as the editor's meter reads it. Unlike channelStates,
    // which prepare may resize on another thread, this never moves.
    float getMeterGainDb() const noexcept { return meterGainDb.load (std::memory_order_relaxed); }

    const DeEsserEngine& getEngine() const noexcept { return engine; }

    std::atomic<bool> signalPresent { false };
    juce::AudioProcessorValueTreeState valueTreeState;
    juce::OwnedArray<ChannelState> channelStates;

private:
    void publishMeterGain() noexcept;

    DeEsserEngine engine;
    std::atomic<float> meterGainDb { 0.0f };
    std::atomic<bool> startPending { false }; // from prepare until the engine's first block

    // A float parameter's raw value, looked up once: the audio thread never
    // searches by name. read() hands the engine a value inside the range
    // whatever a host stored (NaN included).
    struct FloatValue
    {
        FloatValue (juce::AudioProcessorValueTreeState&, const char* id);
        float read() const noexcept;

        const std::atomic<float>* value;
        const ParameterSpec& spec;
    };

    FloatValue threshold { valueTreeState, ParameterIds::threshold };
    FloatValue frequency { valueTreeState, ParameterIds::frequency };
    FloatValue attack { valueTreeState, ParameterIds::attack };
    FloatValue release { valueTreeState, ParameterIds::release };
    FloatValue ratio { valueTreeState, ParameterIds::ratio };
    const std::atomic<float>* bypass; // the filter mode has none: both modes split and reduce alike

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TAMSELAudioProcessor)
};
