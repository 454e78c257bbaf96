/*
 * Puts one JUCE processor behind AAX's parameter and chunk calls. EffectInit builds two tables
 * that translate between AAX's string IDs and JUCE's parameters, one for each direction. Host
 * values reach the processor through UpdateParameterNormalizedValue, and the processor's own
 * changes return through audioProcessorParameterChanged, with a thread-local flag to break the
 * circle. The processor's state travels as one extra chunk, while other chunk IDs go to the base
 * class.
 */
#include "AAXEffectInstance.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
    // Set while a change that came from the host (or from a restored state) is
    // handed to the processor, so that it is not sent back as the plug-in's own.
    thread_local bool applyingOutsideChange = false;
}

// Listening starts before EffectInit has filled the tables; a change reported in between falls
// outside the empty index table and is dropped.
AAXEffectInstance::AAXEffectInstance()
    : processor (createProcessor())
{
    processor->addListener (this);
}

AAXEffectInstance::~AAXEffectInstance()
{
    processor->removeListener (this);
}

// The new instance belongs to the caller.
AAX_IEffectParameters* AAXEffectInstance::create()
{
    return new AAXEffectInstance();
}

std::unique_ptr<juce::AudioProcessor> AAXEffectInstance::createProcessor()
{
    // JUCE processors take their wrapper type while they are being constructed, so it has to be
    // set before createPluginFilter. Resetting it afterwards keeps a processor made later for
    // another purpose from being marked as AAX.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_AAX;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
    std::unique_ptr<juce::AudioProcessor> made (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return made;
}

bool AAXEffectInstance::isMeter (const juce::AudioProcessorParameter& parameter)
{
    // JUCE keeps a category's group in the upper 16 bits: outputMeter is 0x20001, which shifts to
    // 2, while inputGain is 0x10000, which shifts to 1.
    return ((unsigned) parameter.getCategory() >> 16) == 2;
}

AAX_Result AAXEffectInstance::EffectInit()
{
    // Once parameters are bound, a repeated call does not add them a second time.
    if (bound.empty())
        addParameters();

    return Controller()->SetSignalLatency (processor->getLatencySamples());
}

// Settles on a bypass parameter, gives every parameter an ID, then declares the bound ones to the
// library in the order of bound.
void AAXEffectInstance::addParameters()
{
    bypassParameter = processor->getBypassParameter();

    if (bypassParameter == nullptr)
    {
        // This parameter is not one of the processor's, so it has no slot in idsByProcessorIndex
        // and joins bound separately after the loop.
        ownedBypass = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { masterBypassID }, masterBypassName, false);
        bypassParameter = ownedBypass.get();
    }

    auto all = processor->getParameters();

    for (int index = 0; index < all.size(); ++index)
    {
        auto* parameter = all.getUnchecked (index);
        std::string id;

        // The bypass gets the fixed ID even if it has one of its own. A parameter without an ID
        // goes by its position, the third being "2", so reordering such parameters changes their
        // IDs.
        if (parameter == bypassParameter)
            id = masterBypassID;
        else if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            id = withID->paramID.toStdString();
        else
            id = std::to_string (index);

        // A meter still takes a slot, so that positions match JUCE's parameter indices. For gain,
        // meter, pan this table has three entries with the middle one empty, while bound has two.
        idsByProcessorIndex.push_back (isMeter (*parameter) ? std::string() : id);

        if (! isMeter (*parameter))
            bound.push_back ({ id, parameter });
    }

    if (ownedBypass != nullptr)
        bound.push_back ({ masterBypassID, ownedBypass.get() });

    // Some control surfaces cannot cope with more steps than this.
    constexpr int maximumSteps = 2048;

    for (const auto& entry : bound)
    {
        const auto& parameter = *entry.parameter;

        AAX_ParameterDescription description;
        description.id = entry.id;
        description.name = parameter.getName (31).toStdString();
        description.shortenedNames = { parameter.getName (4).toStdString() };
        description.defaultValue = parameter.getDefaultValue();
        // A continuous parameter left at JUCE's default reports 0x7fffffff steps and is declared
        // with 2048; a switch with 2 keeps 2.
        description.numberOfSteps = (uint32_t) std::clamp (parameter.getNumSteps(), 0, maximumSteps);
        description.type = parameter.isDiscrete() ? AAX_eParameterType_Discrete : AAX_eParameterType_Continuous;
        description.automatable = parameter.isAutomatable();
        description.orientation = parameter.isOrientationInverted() ? AAX_eParameterOrientation_Inverted
                                                                    : AAX_eParameterOrientation_Default;
        description.drivesBypassPort = entry.parameter == bypassParameter;
        AddParameter (description);
    }
}

// The result points into bound, so it holds only while bound is not changed. A null or unknown ID
// gives null, and so does a meter's, since meters are not bound.
const AAXEffectInstance::BoundParameter* AAXEffectInstance::findBound (AAX_CParamID parameterID) const
{
    if (parameterID == nullptr)
        return nullptr;

    const auto found = std::find_if (bound.begin(), bound.end(), [parameterID] (const BoundParameter& b) { return b.id == parameterID; });
    return found == bound.end() ? nullptr : &*found;
}

void AAXEffectInstance::UpdateParameterNormalizedValue (AAX_CParamID parameterID, double value)
{
    if (const auto* entry = findBound (parameterID))
    {
        // The listeners are called synchronously on this thread, so the flag must be up before the
        // value is sent. The setter restores the earlier value on leaving the scope. Being
        // thread-local, the flag does not hold back a change made on another thread meanwhile.
        const juce::ScopedValueSetter<bool> outside (applyingOutsideChange, true);
        entry->parameter->setValue ((float) value);
        entry->parameter->sendValueChangedMessageToListeners ((float) value);
    }
}

void AAXEffectInstance::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    if (applyingOutsideChange || parameterIndex < 0 || parameterIndex >= (int) idsByProcessorIndex.size())
        return;

    const auto& id = idsByProcessorIndex[(size_t) parameterIndex];

    // An empty ID marks a meter, which has no AAX parameter to post to.
    if (! id.empty())
        PostParameterValue (id.c_str(), newValue);
}

AAX_Result AAXEffectInstance::GetParameterValueString (AAX_CParamID parameterID, double value, int32_t maxLength, std::string* text) const
{
    if (text == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    const auto* entry = findBound (parameterID);

    if (entry == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;

    *text = entry->parameter->getText ((float) std::clamp (value, 0.0, 1.0), std::max (0, (int) maxLength)).toStdString();
    return AAX_SUCCESS;
}

// The juce chunk follows the library's chunks.
AAX_Result AAXEffectInstance::GetNumberOfChunks (int32_t* count) const
{
    const auto result = AAX_EffectParameters::GetNumberOfChunks (count);

    // Counted up only on success, since otherwise count need not hold a valid number.
    if (result == AAX_SUCCESS)
        ++*count;

    return result;
}

AAX_Result AAXEffectInstance::GetChunkIDFromIndex (int32_t index, AAX_CTypeID* chunkID) const
{
    // The library's own count is the index of the juce chunk. If it reports 1, index 0 goes to the
    // library and index 1 is answered here; 2 goes to the library again, which decides how to
    // answer.
    int32_t libraryChunks = 0;
    AAX_EffectParameters::GetNumberOfChunks (&libraryChunks);

    if (index != libraryChunks)
        return AAX_EffectParameters::GetChunkIDFromIndex (index, chunkID);

    if (chunkID == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    *chunkID = juceChunkID;
    return AAX_SUCCESS;
}

AAX_Result AAXEffectInstance::GetChunkName (AAX_CTypeID chunkID, std::string* name) const
{
    if (chunkID != juceChunkID)
        return AAX_EffectParameters::GetChunkName (chunkID, name);

    if (name == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    *name = processor->getName().toStdString();
    return AAX_SUCCESS;
}

// Serialises the processor afresh on every call; nothing is cached between GetChunkSize and
// GetChunk.
juce::MemoryBlock AAXEffectInstance::getProcessorState() const
{
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    return state;
}

AAX_Result AAXEffectInstance::GetChunkSize (AAX_CTypeID chunkID, uint32_t* size) const
{
    if (chunkID != juceChunkID)
        return AAX_EffectParameters::GetChunkSize (chunkID, size);

    if (size == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    *size = (uint32_t) getProcessorState().getSize();
    return AAX_SUCCESS;
}

AAX_Result AAXEffectInstance::GetChunk (AAX_CTypeID chunkID, void* data, uint32_t capacity, uint32_t* size) const
{
    if (chunkID != juceChunkID)
        return AAX_EffectParameters::GetChunk (chunkID, data, capacity, size);

    if (data == nullptr || size == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    // The state is made again here: a parameter may have moved since the host
    // asked for the size.
    const auto state = getProcessorState();

    // Tested before anything is written, so data and size stay untouched on failure. A state that
    // was 100 bytes when measured and is 120 now is refused if the buffer holds only 100.
    if (state.getSize() > capacity)
        return AAX_ERROR_CHUNK_TOO_SMALL;

    std::memcpy (data, state.getData(), state.getSize());
    *size = (uint32_t) state.getSize();
    return AAX_SUCCESS;
}

AAX_Result AAXEffectInstance::SetChunk (AAX_CTypeID chunkID, const void* data, uint32_t size)
{
    if (chunkID != juceChunkID)
        return AAX_EffectParameters::SetChunk (chunkID, data, size);

    if (data == nullptr && size > 0)
        return AAX_ERROR_NULL_ARGUMENT;

    // The processor ignores a state it cannot read, so does this chunk.
    if (size > 0 && size <= (uint32_t) INT_MAX)
    {
        // Changes reported on this thread during the restore are held back; the loop below posts
        // the values once the whole state is in place. That loop also runs when the chunk was
        // empty and nothing was restored.
        const juce::ScopedValueSetter<bool> outside (applyingOutsideChange, true);
        processor->setStateInformation (data, (int) size);
    }

    // The host keeps its own copy of every parameter: bring all of them up to
    // the restored values, except its own master bypass, which is no part of
    // the processor's state.
    for (const auto& entry : bound)
        if (entry.parameter != ownedBypass.get())
            PostParameterValue (entry.id.c_str(), entry.parameter->getValue());

    return AAX_SUCCESS;
}
