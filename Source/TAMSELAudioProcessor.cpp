#include "TAMSELAudioProcessor.h"

#include "TAMSELAudioProcessorEditor.h"

#include <string_view>

namespace
{
    const juce::Identifier stateType { "TAMSELParameters" };

    // JUCE's reader accepts a root element whose closing tag is cut short
    // ("</TAM" or just "</"), so a document cut at its very end would still
    // restore. A whole one ends with the root's closing tag, or with "/>"
    // when the root is one empty element (a document cut after a child's
    // "/>" JUCE refuses itself). Older writers left whitespace after it.
    bool endsWithClosingTag (std::string_view document, const juce::String& tag)
    {
        const auto last = document.find_last_not_of (" \t\r\n");
        if (last == std::string_view::npos || document[last] != '>')
            return false;

        auto body = document.substr (0, last);
        if (! body.empty() && body.back() == '/')
            return true;

        body = body.substr (0, body.find_last_not_of (" \t\r\n") + 1);
        const auto closing = "</" + tag.toStdString();
        return body.size() >= closing.size() && body.substr (body.size() - closing.size()) == closing;
    }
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
    startPending.store (true, std::memory_order_relaxed);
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
        {
            state->gainDb.store (0.0f, std::memory_order_relaxed);
            state->lastBlock = {};
        }

        publishMeterGain();
        return;
    }

    DeEsserEngine::Settings settings;
    settings.thresholdDb = threshold.read();
    settings.frequencyHz = frequency.read();
    settings.attackMs = attack.read();
    settings.releaseMs = release.read();
    settings.ratio = ratio.read();

    // Hosts may set the parameters after preparing (lv2file activates before
    // it connects its ports, VST3 hosts send values with the first block):
    // the engine's first block starts on the frequency it is given, as a
    // prepare with it would, instead of gliding there from the one before.
    if (startPending.load (std::memory_order_relaxed))
    {
        startPending.store (false, std::memory_order_relaxed);
        engine.prepare (engine.getSampleRate(), settings.frequencyHz);
    }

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

std::unique_ptr<juce::XmlElement> TAMSELAudioProcessor::parseState (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    // A count past the bytes that are there means the blob was cut. JUCE's
    // XML reader runs past the end of text that is not valid UTF-8, so such
    // a state is refused before it is parsed.
    const auto count = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto* text = static_cast<const char*> (data) + 8;
    if (count <= 0 || count > sizeInBytes - 8 || ! juce::CharPointer_UTF8::isValidString (text, count))
        return {};

    // It also loops for ever on a processing instruction that follows text
    // inside an element. A saved state has none but its declaration.
    std::string_view document (text, (size_t) count);
    document = document.substr (0, document.find ('\0'));
    auto rest = document.substr (std::min (document.find_first_not_of (" \t\r\n"), document.size()));
    if (rest.substr (0, 2) == "<?")
        rest = rest.substr (std::min (rest.find ("?>"), rest.size()));
    if (rest.find ("<?") != std::string_view::npos)
        return {};

    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString())
        || ! endsWithClosingTag (document, xml->getTagName()))
        return {};

    return xml;
}

void TAMSELAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = parseState (data, sizeInBytes);
    if (xml == nullptr)
        return;

    // Only the parameters' values are taken, into the tree as it stands (one
    // entry per parameter), so that whatever else a damaged state carries
    // cannot make it restore differently the next time. Of repeated entries
    // the last wins, as in JUCE's own reading. A parameter without an entry
    // or without a value goes to its default; a value that is not a number
    // leaves the parameter as it is.
    auto tree = valueTreeState.copyState();

    for (auto child : tree)
    {
        const auto id = child.getProperty ("id").toString();
        auto* parameter = valueTreeState.getParameter (id);
        if (parameter == nullptr)
            continue;

        const juce::XmlElement* entry = nullptr;
        for (auto* element : xml->getChildIterator())
            if (element->getStringAttribute ("id") == id)
                entry = element;

        auto value = (entry != nullptr && entry->hasAttribute ("value")) ? entry->getDoubleAttribute ("value")
                                                                         : (double) parameter->convertFrom0to1 (parameter->getDefaultValue());
        if (std::isnan (value))
            value = parameter->convertFrom0to1 (parameter->getValue());

        child.setProperty ("value", value, nullptr);
    }

    valueTreeState.replaceState (tree);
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
