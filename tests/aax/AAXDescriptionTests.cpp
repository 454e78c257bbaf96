/*
 * Checks the finished description that a host reads from the plug-in. Both tests take the
 * collection and its effect from the AAXTestHost fixture: the first compares what belongs to the
 * effect as a whole, the second walks the components and compares the complete property map of
 * each channel layout.
 */
#include "AAXTestHost.h"

#include <map>

using AAXDescription = AAXTestHost;

TEST_F (AAXDescription, HoldsOneEffectWithThePluginsIdentity)
{
    const auto& entry = collection.GetEffects().front();

    EXPECT_EQ (entry.id, "com.ORVANEAUDIO.TAMSEL");
    EXPECT_EQ (collection.GetManufacturerName(), "ORVANE AUDIO");
    // The vector comparison covers count and order, so the same name must be there twice.
    EXPECT_EQ (collection.GetPackageNames(), (std::vector<std::string> { "TAMSEL", "TAMSEL" }));
    EXPECT_EQ (collection.GetPackageVersion(), 66816u);

    EXPECT_EQ (entry.descriptor->GetNames(), std::vector<std::string> { "TAMSEL" });
    EXPECT_EQ (entry.descriptor->GetCategories(), 2u) << "Dynamics";
    EXPECT_TRUE (entry.descriptor->GetMeters().empty());
    EXPECT_NE (entry.descriptor->GetProcPtr (AAX_eProcPtrID_Create_EffectParameters), nullptr);
}

TEST_F (AAXDescription, HasOneComponentPerAcceptedLayoutWithExactlyItsProperties)
{
    struct Expected
    {
        const char* layout;
        AAX_EStemFormat stemFormat;
        AAX_CPropertyValue nativeID, audioSuiteID;
    };

    // Cases are matched to components by index, so the mono component has to be described before
    // the stereo one.
    const Expected cases[] {
        { "mono to mono",     AAX_eStemFormat_Mono,   0x6A636262 /* jcbb */, 0x6A796262 /* jybb */ },
        { "stereo to stereo", AAX_eStemFormat_Stereo, 0x6A636363 /* jccc */, 0x6A796363 /* jycc */ },
    };

    const auto& components = effect().GetComponents();
    // This stops the test on a mismatch, because the loop below indexes cases with the component's
    // index and one component more would read past the array.
    ASSERT_EQ (components.size(), std::size (cases));

    for (size_t i = 0; i < components.size(); ++i)
    {
        const auto& expected = cases[i];
        const auto& component = *components[i];
        ASSERT_NE (component.GetPropertyMap(), nullptr) << expected.layout;

        // The whole map is compared, so a property that is added, dropped or changed fails the
        // test. Input and output share one stem format because each layout keeps its channel
        // count.
        const std::map<AAX_EProperty, AAX_CPropertyValue> properties {
            { AAX_eProperty_ManufacturerID, 0x4F72766E }, // Orvn
            { AAX_eProperty_ProductID, 0x546D736C },      // Tmsl
            { AAX_eProperty_CanBypass, 1 },
            { AAX_eProperty_InputStemFormat, expected.stemFormat },
            { AAX_eProperty_OutputStemFormat, expected.stemFormat },
            { AAX_eProperty_UsesClientGUI, 0 },
            { AAX_eProperty_PlugInID_Native, expected.nativeID },
            { AAX_eProperty_PlugInID_AudioSuite, expected.audioSuiteID },
            { AAX_eProperty_Constraint_MultiMonoSupport, 1 },
            { AAX_eProperty_ObservesTransportState, 1 },
        };

        EXPECT_EQ (component.GetPropertyMap()->GetProperties(), properties) << expected.layout;
        EXPECT_TRUE (component.GetSideChainInputs().empty()) << expected.layout;
        EXPECT_TRUE (component.GetMIDINodes().empty()) << expected.layout;
    }
}
