/*
 * Builds the description of one effect into the collection that the host passes in.
 * GetEffectDescriptions hands the collection to describe, which makes a temporary processor, lets
 * describeEffect read names, meters and layouts from it, and then registers the descriptor.
 * describeEffect calls describeComponent for each layout pair the processor accepts, and
 * AAXLayouts supplies the stem formats and plug-in IDs. Each level gathers its results in a
 * FirstFailure, so a refused call does not stop the description; only a null object does.
 */
#include "AAXEffectDescription.h"

#include "AAXEffectInstance.h"
#include "AAXIdentity.h"
#include "AAXLayouts.h"
#include "AAX_ACF.h"

namespace
{
    // Context fields of the algorithm that a side-chain and MIDI nodes take.
    enum Field : AAX_CFieldIndex
    {
        // Counting starts at 1, so the MIDI fields are 2 and 3 whether or not the component has a
        // side-chain.
        sideChainField = 1,
        midiInputField,
        midiOutputField
    };

    // Keeps the first failure while the rest of the description goes on.
    struct FirstFailure
    {
        // Results of success, A, B leave A in value; B is dropped.
        void operator() (AAX_Result result) noexcept
        {
            if (value == AAX_SUCCESS)
                value = result;
        }

        AAX_Result value = AAX_SUCCESS;
    };
}

AAX_Result GetEffectDescriptions (AAX_ICollection* collection)
{
    if (collection == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    return AAXEffectDescription::describe (*collection);
}

AAX_Result AAXEffectDescription::describe (AAX_ICollection& collection)
{
    auto* descriptor = collection.NewDescriptor();

    if (descriptor == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    FirstFailure check;

    {
        // Locals die in reverse order, so the processor is gone before JUCE is shut down again.
        // Both end before the effect is registered, which needs only the descriptor.
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        const auto processor = AAXEffectInstance::createProcessor();
        check (describeEffect (*descriptor, *processor));
    }

    // Reached even when describeEffect failed: the effect is still registered, and the caller
    // learns of the failure from the returned value.
    check (collection.AddEffect (AAXIdentity::effectID, descriptor));
    check (collection.SetManufacturerName (AAXIdentity::manufacturerName));
    check (collection.AddPackageName (AAXIdentity::description));
    check (collection.AddPackageName (AAXIdentity::productName));
    check (collection.SetPackageVersion (AAXIdentity::versionCode));
    return check.value;
}

AAX_Result AAXEffectDescription::describeEffect (AAX_IEffectDescriptor& descriptor, juce::AudioProcessor& processor)
{
    FirstFailure check;

    auto names = processor.getAlternateDisplayNames();
    // The product name goes in first because removeDuplicates keeps the first of equal strings.
    // The comparison heeds case, so an alternate name that differs only in case stays.
    names.insert (0, AAXIdentity::productName);
    names.removeDuplicates (false);

    for (const auto& name : names)
        check (descriptor.AddName (name.toRawUTF8()));

    check (descriptor.AddCategory (AAXIdentity::category));

    // Meters take consecutive IDs in the order of the processor's parameters, so a meter inserted
    // before others shifts the IDs of those after it.
    AAX_CTypeID meterID = AAX_MakeFourCC ("Metr");

    for (auto* parameter : processor.getParameters())
        if (AAXEffectInstance::isMeter (*parameter))
            check (descriptor.AddMeterDescription (meterID++, parameter->getName (1024).toRawUTF8()));

    check (descriptor.AddProcPtr (reinterpret_cast<void*> (&AAXEffectInstance::create), AAX_eProcPtrID_Create_EffectParameters));

    // Every pair of main layouts AAX knows, each offered to the processor: the
    // ones it accepts become the components. A direction without a bus only
    // ever has the disabled set.
    const auto& layouts = AAXLayouts::getAll();
    // With a bus there are 19 choices and the loop starts at 1, past the disabled set. Without one
    // there is a single choice, and the loop runs once at 0.
    const auto inputChoices = processor.getBusCount (true) > 0 ? layouts.size() : 1;
    const auto outputChoices = processor.getBusCount (false) > 0 ? layouts.size() : 1;
    const auto firstChoice = [] (size_t choices) { return choices > 1 ? size_t (1) : size_t (0); };

    for (auto in = firstChoice (inputChoices); in < inputChoices; ++in)
    {
        for (auto out = firstChoice (outputChoices); out < outputChoices; ++out)
        {
            // Starting from the processor's own layout means that only bus 0 of each direction
            // varies; a side-chain or other extra bus keeps its present set.
            auto layout = processor.getBusesLayout();

            if (! layout.inputBuses.isEmpty())
                layout.inputBuses.getReference (0) = layouts[in].channels;

            if (! layout.outputBuses.isEmpty())
                layout.outputBuses.getReference (0) = layouts[out].channels;

            if (! processor.checkBusesLayoutSupported (layout))
                continue;

            auto* component = descriptor.NewComponentDescriptor();

            if (component == nullptr)
                return AAX_ERROR_NULL_OBJECT;

            check (describeComponent (*component, processor, layout));
            check (descriptor.AddComponent (component));
        }
    }

    return check.value;
}

AAX_Result AAXEffectDescription::describeComponent (AAX_IComponentDescriptor& component, const juce::AudioProcessor& processor,
                                                    const juce::AudioProcessor::BusesLayout& layout)
{
    FirstFailure check;
    const juce::String name (AAXIdentity::productName);

    // A MIDI effect gets both nodes, whatever acceptsMidi and producesMidi answer. The mask 0xffff
    // sets 16 bits, one per MIDI channel.
    if (processor.acceptsMidi() || processor.isMidiEffect())
        check (component.AddMIDINode (midiInputField, AAX_eMIDINodeType_LocalInput, name.toRawUTF8(), 0xffff));

    if (processor.producesMidi() || processor.isMidiEffect())
        check (component.AddMIDINode (midiOutputField, AAX_eMIDINodeType_LocalOutput, (name + " Out").toRawUTF8(), 0xffff));

    auto* properties = component.NewPropertyMap();

    if (properties == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    const auto input = layout.getMainInputChannelSet();
    const auto output = layout.getMainOutputChannelSet();
    // The set must be in the list, because indexOf answers -1 for others. describeEffect takes the
    // main sets from that list, and a direction without a bus reads as the disabled set at
    // position 0.
    const auto stemFormat = [] (const juce::AudioChannelSet& set) { return AAXLayouts::getAll()[(size_t) AAXLayouts::indexOf (set)].stemFormat; };

    check (properties->AddProperty (AAX_eProperty_ManufacturerID, (AAX_CPropertyValue) AAXIdentity::manufacturerID));
    check (properties->AddProperty (AAX_eProperty_ProductID, (AAX_CPropertyValue) AAXIdentity::productID));
    check (properties->AddProperty (AAX_eProperty_CanBypass, true));
    check (properties->AddProperty (AAX_eProperty_InputStemFormat, stemFormat (input)));
    check (properties->AddProperty (AAX_eProperty_OutputStemFormat, stemFormat (output)));

    // The plug-in draws its own editor; the host's generic GUI is not used.
    check (properties->AddProperty (AAX_eProperty_UsesClientGUI, false));
    check (properties->AddProperty (AAX_eProperty_PlugInID_Native, (AAX_CPropertyValue) AAXLayouts::getPluginID (input, output, false)));
    check (properties->AddProperty (AAX_eProperty_PlugInID_AudioSuite, (AAX_CPropertyValue) AAXLayouts::getPluginID (input, output, true)));
    check (properties->AddProperty (AAX_eProperty_Constraint_MultiMonoSupport, true));
    check (properties->AddProperty (AAX_eProperty_ObservesTransportState, true));

    // Bus 1 is the second input bus. Where there is none the set reads as disabled, so no
    // side-chain is declared; a second bus with any set but mono gets none either.
    if (layout.getChannelSet (true, 1) == juce::AudioChannelSet::mono())
    {
        check (component.AddSideChainIn (sideChainField));
        check (properties->AddProperty (AAX_eProperty_SupportsSideChainInput, true));
    }

    return check.value;
}
