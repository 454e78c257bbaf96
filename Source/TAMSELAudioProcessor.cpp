#include "TAMSELAudioProcessor.h"

#include "ParameterTable.h"
#include "TAMSELAudioProcessorEditor.h"

namespace
{
    const juce::Identifier stateType { "TAMSELParameters" };
}

TAMSELAudioProcessor::TAMSELAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, stateType, createParameterLayout()),
      bypass (valueTreeState.getRawParameterValue (ParameterIds::bypass))
{
}

TAMSELAudioProcessor::FloatValue::FloatValue (juce::AudioProcessorValueTreeState& state, const char* id)
    : value (state.getRawParameterValue (id)), spec (*findFloatParameterSpec (id))
{
}

float TAMSELAudioProcessor::FloatValue::read() const noexcept
{
    const auto v = value->load (std::memory_order_relaxed);
    return std::isnan (v) ? spec.defaultValue : juce::jlimit (spec.minimum, spec.maximum, v);
}

TAMSELAudioProcessor::~TAMSELAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout TAMSELAudioProcessor::createParameterLayout()
{
    return makeParameterLayout();
}

const juce::String TAMSELAudioProcessor::getName() const { return JucePlugin_Name; }

void TAMSELAudioProcessor::prepareToPlay (double sampleRate, int)
{
    const auto numRecords = std::max (2, getTotalNumInputChannels());

    // Records are made here, never while processing; existing ones keep their place.
    while (channelStates.size() < numRecords)
        channelStates.add (new ChannelState());

    channelStates.removeLast (channelStates.size() - numRecords);

    for (auto* state : channelStates)
        state->reset();

    engine.prepare (sampleRate, frequency.read());
    publishMeterGain();
}

void TAMSELAudioProcessor::releaseResources()
{
    for (auto* state : channelStates)
        state->reset();

    publishMeterGain();
}

void TAMSELAudioProcessor::publishMeterGain() noexcept
{
    meterGainDb.store (channelStates.isEmpty() ? 0.0f : channelStates.getUnchecked (0)->gainDb.load (std::memory_order_relaxed),
                       std::memory_order_relaxed);
}

void TAMSELAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numChannels = buffer.getNumChannels();
    const auto numInputs = std::min (getTotalNumInputChannels(), numChannels);
    const auto numOutputs = std::min (getTotalNumOutputChannels(), numChannels);

    for (int ch = numInputs; ch < numOutputs; ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    if (numInputs == 0)
        return;

    if (bypass->load() > 0.5f)
    {
        for (auto* state : channelStates)
            state->gainDb.store (0.0f, std::memory_order_relaxed);

        publishMeterGain();
        return;
    }

    DeEsserEngine::Settings settings;
    settings.thresholdDb = threshold.read();
    settings.frequencyHz = frequency.read();
    settings.attackMs = attack.read();
    settings.releaseMs = release.read();
    settings.ratio = ratio.read();

    const auto present = engine.process (buffer.getArrayOfWritePointers(), numInputs, buffer.getNumSamples(),
                                         settings, channelStates.data(), channelStates.size());
    signalPresent.store (present, std::memory_order_relaxed);
    publishMeterGain();
}

double TAMSELAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool TAMSELAudioProcessor::acceptsMidi() const { return false; }
bool TAMSELAudioProcessor::producesMidi() const { return false; }
bool TAMSELAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* TAMSELAudioProcessor::createEditor()
{
    return new TAMSELAudioProcessorEditor (*this);
}

bool TAMSELAudioProcessor::hasEditor() const { return true; }

int TAMSELAudioProcessor::getNumPrograms() { return 1; }
int TAMSELAudioProcessor::getCurrentProgram() { return 0; }
void TAMSELAudioProcessor::setCurrentProgram (int) {}
const juce::String TAMSELAudioProcessor::getProgramName (int) { return {}; }
void TAMSELAudioProcessor::changeProgramName (int, const juce::String&) {}

void TAMSELAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = valueTreeState.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

namespace
{
    // JUCE's XML reader runs past the end of text that is not valid UTF-8,
    // so such a state is refused before it is parsed.
    bool holdsValidText (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= 8)
            return false;

        const auto count = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
        return juce::CharPointer_UTF8::isValidString (static_cast<const char*> (data) + 8, std::min (count, sizeInBytes - 8));
    }
}

void TAMSELAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! holdsValidText (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString()))
        return;

    // A value the state cannot give (NaN) leaves that parameter as it was.
    std::vector<float> before;
    for (auto* parameter : getParameters())
        before.push_back (parameter->getValue());

    valueTreeState.replaceState (juce::ValueTree::fromXml (*xml));

    for (auto* parameter : getParameters())
        if (std::isnan (parameter->getValue()))
            parameter->setValueNotifyingHost (before[(size_t) parameter->getParameterIndex()]);
}

bool TAMSELAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    return input == output
        && (input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo());
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TAMSELAudioProcessor();
}
