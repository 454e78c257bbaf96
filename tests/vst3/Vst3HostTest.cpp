/*
 * Loads the built or installed VST3 bundle as a host does and checks what it reports: identity,
 * parameters, buses, units, saved state and editor. The fixture goes from module to factory to a
 * fresh instance for each of its tests, and releases them in the opposite order. Expected values
 * come partly from build definitions and partly from literals written here, so a changed setting
 * cannot silently change both sides of a comparison. The state tests change parameters through the
 * controller and then compare the component's saved bytes.
 */
#include "HostContract.h"
#include "Vst3BundleUnderTest.h"
#include "Vst3Instance.h"
#include "Vst3MemoryStream.h"
#include "Vst3Module.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Steinberg;

namespace
{
    // The SDK's UTF-16 character: char16_t, or wchar_t on Windows.
    std::string toUtf8 (const char16* text)
    {
        std::string result;

        for (; *text != 0; ++text)
        {
            // Each UTF-16 unit is encoded by itself: 0xE9 becomes 0xC3 0xA9, since 0xE9 >> 6 is 3
            // and the low six bits are 0x29. The text must end with a zero unit.
            const auto c = (unsigned) *text;

            if (c < 0x80)
                result += (char) c;
            else if (c < 0x800)
                result += { (char) (0xc0 | (c >> 6)), (char) (0x80 | (c & 0x3f)) };
            else
                result += { (char) (0xe0 | (c >> 12)), (char) (0x80 | ((c >> 6) & 0x3f)), (char) (0x80 | (c & 0x3f)) };
        }

        return result;
    }

    // Widens char by char, which is right for ASCII only.
    std::basic_string<char16> toUtf16 (const std::string& ascii) { return { ascii.begin(), ascii.end() }; }

    std::string guidOf (const TUID cid)
    {
        // A registry string is 38 characters with its braces, plus the closing zero, so 40 are
        // enough.
        char text[40] {};
        FUID::fromTUID (cid).toRegistryString (text);
        return text;
    }

    uint32 fourCharCode (const char* code)
    {
        // The first character lands in the top byte, so "prst" is 0x70727374. Going through uint8
        // keeps a negative char from filling the upper bits.
        return (uint32 (uint8 (code[0])) << 24) | (uint32 (uint8 (code[1])) << 16)
             | (uint32 (uint8 (code[2])) << 8) | uint32 (uint8 (code[3]));
    }

    using HostContract::position;

    // Hosts store automation and sessions under these ids, so they are fixed as literals: a
    // changed id would cut existing projects off from their parameter.
    constexpr Vst::ParamID thresholdId = 602006635;
    constexpr Vst::ParamID frequencyId = 2077459804;
    constexpr Vst::ParamID attackId = 740224584;
    constexpr Vst::ParamID releaseId = 1090594823;
    constexpr Vst::ParamID ratioId = 108285963;
    constexpr Vst::ParamID bypassId = 773352680;
    constexpr Vst::ParamID filterModeId = 594214203;
    constexpr Vst::ParamID hostBypassId = 1652125811;

    // The VST3 ids of the contract's parameters, in its order.
    constexpr std::array<Vst::ParamID, HostContract::parameters.size()> contractIds {
        thresholdId, frequencyId, attackId, releaseId, ratioId, bypassId, filterModeId
    };

    // The member order carries the lifetimes: members are destroyed in reverse, so the factory is
    // released before the module unloads the code behind it. TearDown drops the instance earlier
    // still.
    struct HostedPlugin : public ::testing::Test
    {
        void SetUp() override
        {
            ASSERT_TRUE (module.isEntered()) << module.getError();
            // owned takes over the reference that getFactory hands out without adding another, so
            // the pointer's release balances the count.
            factory = owned (module.getFactory());
            ASSERT_TRUE (factory);
            instance = std::make_unique<Vst3Instance> (*factory);
            ASSERT_TRUE (instance->isValid());
        }

        void TearDown() override { instance.reset(); }

        Vst3Module module { vst3BundleUnderTest() };
        IPtr<IPluginFactory> factory;
        std::unique_ptr<Vst3Instance> instance;
    };
}

TEST (Vst3Bundle, BinarySitsWhereHostsLookForIt)
{
    const std::filesystem::path bundle (vst3BundleUnderTest());
    EXPECT_EQ (bundle.filename(), std::string (TAMSEL_EXPECTED_NAME) + ".vst3");

    // The folder that VST3 hosts on this processor and system read.
   #if defined (_WIN32)
    const auto binary = bundle / "Contents" / "x86_64-win" / (std::string (TAMSEL_EXPECTED_NAME) + ".vst3");
   #elif defined (__aarch64__)
    const auto binary = bundle / "Contents" / "aarch64-linux" / (std::string (TAMSEL_EXPECTED_NAME) + ".so");
   #else
    const auto binary = bundle / "Contents" / "x86_64-linux" / (std::string (TAMSEL_EXPECTED_NAME) + ".so");
   #endif
    // The path is built here without Vst3Module::binaryPathInBundle, so a mistake in that helper
    // cannot hide a misplaced binary.
    EXPECT_TRUE (std::filesystem::is_regular_file (binary)) << binary;
}

TEST (Vst3Module, EntersAndLeavesAndHandsOutFactories)
{
    Vst3Module module (vst3BundleUnderTest());
    ASSERT_TRUE (module.isEntered()) << module.getError();

    // A host may enter a module it already holds; the counts must balance.
    EXPECT_TRUE (module.callModuleEntry());
    // This leaves only the extra entry; the module's destructor makes the exit that belongs to its
    // constructor.
    EXPECT_TRUE (module.callModuleExit());

    // JUCE's client shares one counted factory between the calls made while
    // one is held: each call hands out a reference of its own.
    auto first = owned (module.getFactory());
    auto second = owned (module.getFactory());
    ASSERT_TRUE (first);
    ASSERT_TRUE (second);
    EXPECT_EQ (first.get(), second.get());

    // Dropping one reference must leave the other usable, or the factory was handed out without
    // being counted.
    first = nullptr;
    EXPECT_EQ (second->countClasses(), 2);
    second = nullptr;

    // With both references gone, the module must still be able to offer a working factory again.
    auto later = owned (module.getFactory());
    ASSERT_TRUE (later);
    EXPECT_EQ (later->countClasses(), 2);
}

TEST_F (HostedPlugin, FactoryInfoNamesTheVendor)
{
    PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    // The literal fixes the text itself; the comparison with the build definition then shows that
    // the setting really reached the binary.
    EXPECT_STREQ (info.vendor, "ORVANE AUDIO");
    EXPECT_STREQ (info.vendor, TAMSEL_EXPECTED_VENDOR);
    EXPECT_STREQ (info.url, TAMSEL_EXPECTED_WEBSITE);
    EXPECT_STREQ (info.email, TAMSEL_EXPECTED_EMAIL);
    EXPECT_EQ (info.flags, 16);
}

TEST_F (HostedPlugin, FactoryOffersComponentAndControllerClasses)
{
    struct ExpectedClass { const char* category; const char* guid; };
    // The order counts: the loop uses the same index for this table and for the factory's classes.
    const ExpectedClass expected[] {
        { "Audio Module Class",         "{ABCDEF01-9182-FAEB-4F72-766E546D736C}" },
        { "Component Controller Class", "{ABCDEF01-1234-ABCD-4F72-766E546D736C}" },
    };

    // FUnknownPtr asks the factory for the newer interface and stays empty if it is refused, hence
    // the asserts before use.
    FUnknownPtr<IPluginFactory2> factory2 (factory);
    FUnknownPtr<IPluginFactory3> factory3 (factory);
    ASSERT_TRUE (factory2);
    ASSERT_TRUE (factory3);
    ASSERT_EQ (factory->countClasses(), 2);

    for (int32 i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (expected[i].category);

        PClassInfo2 info {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), kResultOk);
        EXPECT_EQ (guidOf (info.cid), expected[i].guid);
        // The last two of the ID's four 32-bit words are the manufacturer and plugin codes. They
        // are the final sixteen digits of both GUIDs above, 4F72766E and 546D736C; the classes
        // differ only in the words before.
        EXPECT_EQ (FUID::fromTUID (info.cid).getLong3(), fourCharCode (TAMSEL_EXPECTED_MANUFACTURER_CODE));
        EXPECT_EQ (FUID::fromTUID (info.cid).getLong4(), fourCharCode (TAMSEL_EXPECTED_PLUGIN_CODE));
        EXPECT_STREQ (info.category, expected[i].category);
        EXPECT_EQ (info.cardinality, 0x7fffffff);
        EXPECT_STREQ (info.name, TAMSEL_EXPECTED_NAME);
        EXPECT_EQ (info.classFlags, 0u);
        EXPECT_STREQ (info.subCategories, TAMSEL_EXPECTED_VST3_CATEGORIES);
        EXPECT_STREQ (info.vendor, TAMSEL_EXPECTED_VENDOR);
        EXPECT_STREQ (info.version, TAMSEL_EXPECTED_VERSION);
        // The SDK that this JUCE release bundles.
        EXPECT_STREQ (info.sdkVersion, "VST 3.7.2");

        // The same facts again through the UTF-16 query. A host may use either one, so both must
        // give the same identity.
        PClassInfoW wide {};
        ASSERT_EQ (factory3->getClassInfoUnicode (i, &wide), kResultOk);
        EXPECT_EQ (guidOf (wide.cid), expected[i].guid);
        EXPECT_STREQ (wide.category, expected[i].category);
        EXPECT_EQ (wide.cardinality, 0x7fffffff);
        EXPECT_EQ (toUtf8 (wide.name), TAMSEL_EXPECTED_NAME);
        EXPECT_EQ (wide.classFlags, 0u);
        EXPECT_STREQ (wide.subCategories, TAMSEL_EXPECTED_VST3_CATEGORIES);
        EXPECT_EQ (toUtf8 (wide.vendor), TAMSEL_EXPECTED_VENDOR);
        EXPECT_EQ (toUtf8 (wide.version), TAMSEL_EXPECTED_VERSION);
        EXPECT_EQ (toUtf8 (wide.sdkVersion), "VST 3.7.2");
    }
}

TEST (Vst3Identity, SettingsCarryTheProductsOwnTexts)
{
    // The other tests compare the plugin with these definitions and would accept whatever name the
    // build sets; here the definitions themselves are held to fixed texts.
    EXPECT_STREQ (TAMSEL_EXPECTED_NAME, "TAMSEL");
    EXPECT_STREQ (TAMSEL_EXPECTED_VST3_CATEGORIES, "Fx|Dynamics");
}

// The contract's parameters, continuous numbers and two-position switches,
// then the host's own bypass switch.
TEST_F (HostedPlugin, ParametersInHostOrder)
{
    struct ExpectedParameter { Vst::ParamID id; std::string title; int32 stepCount; double defaultValue; bool isBypass; };
    std::vector<ExpectedParameter> expected;

    for (size_t i = 0; i < HostContract::parameters.size(); ++i)
    {
        const auto& p = HostContract::parameters[i];
        // VST3 counts steps between positions, not positions: a switch from 0 to 1 has one step,
        // and 0 means continuous.
        const auto stepCount = p.kind == HostContract::Kind::number ? 0 : (int32) (p.maximum - p.minimum);
        expected.push_back ({ contractIds[i], p.name, stepCount, HostContract::defaultPosition (p), false });
    }

    expected.push_back ({ hostBypassId, "Bypass", 1, 0.0, true });

    // An assert, because the loop below asks for every index up to this count.
    ASSERT_EQ (instance->controller->getParameterCount(), (int32) expected.size());

    for (int32 i = 0; i < (int32) expected.size(); ++i)
    {
        const auto& e = expected[(size_t) i];
        SCOPED_TRACE (testing::Message() << "parameter " << i << " " << e.title);

        Vst::ParameterInfo info {};
        ASSERT_EQ (instance->controller->getParameterInfo (i, info), kResultOk);
        EXPECT_EQ (info.id, e.id);
        EXPECT_EQ (toUtf8 (info.title), e.title);
        EXPECT_EQ (toUtf8 (info.units), "");
        EXPECT_EQ (info.stepCount, e.stepCount);
        // JUCE keeps parameter values as float while VST3 passes double, so exact equality would
        // fail on rounding alone.
        EXPECT_NEAR (info.defaultNormalizedValue, e.defaultValue, 1e-6);
        // A new instance must also stand at the default, not merely announce it.
        EXPECT_NEAR (instance->controller->getParamNormalized (e.id), e.defaultValue, 1e-6);
        EXPECT_EQ (info.unitId, Vst::kRootUnitId);
        EXPECT_TRUE ((info.flags & Vst::ParameterInfo::kCanAutomate) != 0);
        // Only the last entry may carry this flag. The plugin's own bypass parameter is an
        // ordinary switch to the host.
        EXPECT_EQ ((info.flags & Vst::ParameterInfo::kIsBypass) != 0, e.isBypass);
        EXPECT_EQ (info.flags & Vst::ParameterInfo::kIsProgramChange, 0);
        EXPECT_EQ (info.flags & Vst::ParameterInfo::kIsReadOnly, 0);
    }
}

TEST_F (HostedPlugin, ValueTextsAsTheHostShowsThem)
{
    struct Case { Vst::ParamID id; double value; const char* text; };
    // Threshold and ratio run linearly: 0.6 is -80 + 0.6 * 70 = -38 dB, and 0.5 is 1 + 0.5 * 49 =
    // 25.5. Frequency, attack and release are skewed: halfway from 1000 to 20000 Hz reads 2890 Hz,
    // not 10500.
    const Case cases[] {
        { thresholdId, 0.6, "-38.0 dB" },   { thresholdId, 1.0, "-10.0 dB" },    { thresholdId, 0.5, "-45.0 dB" },
        { frequencyId, 0.5, "2890 Hz" },    { frequencyId, 1.0, "20000 Hz" },    { frequencyId, 0.0, "1000 Hz" },
        { frequencyId, position ("frequency", 12000.0), "12000 Hz" },
        { attackId, 0.5, "10.0 ms" },       { attackId, 0.0, "0.1 ms" },
        { releaseId, 0.5, "100 ms" },       { releaseId, 1.0, "1000 ms" },
        { ratioId, 0.5, "25.5:1" },         { ratioId, 1.0, "50.0:1" },
        { bypassId, 0.0, "Off" },           { bypassId, 1.0, "On" },
        { filterModeId, 0.0, "Bandpass" },  { filterModeId, 1.0, "Highpass" },
        { hostBypassId, 0.0, "Off" },       { hostBypassId, 1.0, "On" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "parameter " << c.id << " at " << c.value);
        Vst::String128 text {};
        ASSERT_EQ (instance->controller->getParamStringByValue (c.id, c.value, text), kResultOk);
        EXPECT_EQ (toUtf8 (text), c.text);
    }
}

TEST_F (HostedPlugin, TypedTextsBecomeValues)
{
    struct Case { Vst::ParamID id; const char* text; double value; };
    // The unit may be left out, as "12000" shows. A text without a number does not fail: "loud"
    // ends at position 0.0, the 1000 Hz end of the range.
    const Case cases[] {
        { thresholdId, "-38.0 dB", 0.6 },
        { frequencyId, "12000 Hz", position ("frequency", 12000.0) },
        { frequencyId, "12000",    position ("frequency", 12000.0) },
        { ratioId,     "8.0:1",    position ("ratio", 8.0) },
        { attackId,    "500 ms",   1.0 },
        { frequencyId, "loud",     0.0 },
        { filterModeId, "Highpass", 1.0 },
        { filterModeId, "Bandpass", 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "parameter " << c.id << " from " << c.text);
        // A named copy, because the call takes a pointer to writable characters.
        auto text = toUtf16 (c.text);
        // Starts outside the normalised range, so a call that reports success without writing a
        // value fails the comparison.
        Vst::ParamValue value = -1.0;
        ASSERT_EQ (instance->controller->getParamValueByString (c.id, text.data(), value), kResultOk);
        EXPECT_NEAR (value, c.value, 1e-6);
    }
}

TEST_F (HostedPlugin, OneStereoMainBusEachWayAndNoEventBuses)
{
    struct Case { Vst::BusDirection direction; const char* name; };

    for (const auto& c : { Case { Vst::kInput, "Input" }, Case { Vst::kOutput, "Output" } })
    {
        SCOPED_TRACE (c.name);
        // Must hold before bus 0 is queried below.
        ASSERT_EQ (instance->component->getBusCount (Vst::kAudio, c.direction), 1);
        EXPECT_EQ (instance->component->getBusCount (Vst::kEvent, c.direction), 0);

        Vst::BusInfo info {};
        ASSERT_EQ (instance->component->getBusInfo (Vst::kAudio, c.direction, 0, info), kResultOk);
        EXPECT_EQ (toUtf8 (info.name), c.name);
        EXPECT_EQ (info.channelCount, 2);
        EXPECT_EQ (info.busType, Vst::kMain);
        EXPECT_TRUE ((info.flags & Vst::BusInfo::kDefaultActive) != 0);

        // Zero is not the stereo arrangement, so a value that was never written cannot pass.
        Vst::SpeakerArrangement arrangement = 0;
        ASSERT_EQ (instance->processor->getBusArrangement (c.direction, 0, arrangement), kResultOk);
        EXPECT_EQ (arrangement, Vst::SpeakerArr::kStereo);
    }
}

TEST_F (HostedPlugin, BusArrangementsMatchInAndOutInMonoOrStereoOnly)
{
    struct Case { const char* name; Vst::SpeakerArrangement in, out; bool accepted; };
    // Mono comes first on purpose of order: the instance starts in stereo, so the stereo case that
    // follows is a real change back and not a repeat of the initial layout.
    const Case cases[] {
        { "mono to mono",     Vst::SpeakerArr::kMono,   Vst::SpeakerArr::kMono,   true  },
        { "stereo to stereo", Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo, true  },
        { "mono to stereo",   Vst::SpeakerArr::kMono,   Vst::SpeakerArr::kStereo, false },
        { "stereo to mono",   Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kMono,   false },
        { "5.1 to 5.1",       Vst::SpeakerArr::k51,     Vst::SpeakerArr::k51,     false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The call takes pointers to non-const arrangements, so it gets copies and the table stays
        // intact for the comparison below.
        auto in = c.in;
        auto out = c.out;
        const auto result = instance->processor->setBusArrangements (&in, 1, &out, 1);
        EXPECT_EQ (result == kResultTrue, c.accepted);

        // Accepting is not enough: the new layout must also be readable on both sides.
        if (c.accepted)
        {
            Vst::SpeakerArrangement current = 0;
            ASSERT_EQ (instance->processor->getBusArrangement (Vst::kInput, 0, current), kResultOk);
            EXPECT_EQ (current, c.in);
            ASSERT_EQ (instance->processor->getBusArrangement (Vst::kOutput, 0, current), kResultOk);
            EXPECT_EQ (current, c.out);
        }
    }
}

TEST_F (HostedPlugin, OneRootUnitWithOneUnnamedFactoryProgram)
{
    // The unit interface is optional in VST3, so the controller is asked for it and the result
    // checked first.
    FUnknownPtr<Vst::IUnitInfo> units (instance->controller);
    ASSERT_TRUE (units);

    ASSERT_EQ (units->getUnitCount(), 1);
    Vst::UnitInfo unit {};
    ASSERT_EQ (units->getUnitInfo (0, unit), kResultOk);
    EXPECT_EQ (unit.id, Vst::kRootUnitId);
    EXPECT_EQ (toUtf8 (unit.name), "Root Unit");

    // The list is known by the number made from four characters, here 0x70727374. The unit and the
    // list must both carry it, since that is how a host connects them.
    const auto presetListId = (Vst::ProgramListID) fourCharCode ("prst");
    EXPECT_EQ (unit.programListId, presetListId);

    ASSERT_EQ (units->getProgramListCount(), 1);
    Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultOk);
    EXPECT_EQ (list.id, presetListId);
    EXPECT_EQ (toUtf8 (list.name), "Factory Presets");
    EXPECT_EQ (list.programCount, 1);

    // The buffer starts with an x so that the empty name below has to be written by the call.
    Vst::String128 name { u'x', 0 };
    ASSERT_EQ (units->getProgramName (presetListId, 0, name), kResultOk);
    EXPECT_EQ (toUtf8 (name), "");
}

TEST_F (HostedPlugin, NoLatencyAndNoTail)
{
    // Hosts shift other tracks by the reported latency, so a wrong number here would put them out
    // of time.
    EXPECT_EQ (instance->processor->getLatencySamples(), 0u);
    EXPECT_EQ (instance->processor->getTailSamples(), 0u);
}

TEST_F (HostedPlugin, ComponentStateIsTheProcessorBlockThenJucePrivateData)
{
    const auto state = instance->getComponentState();
    ASSERT_GT (state.size(), 8u);
    ASSERT_EQ (std::string (state.data(), 4), "VC2!");

    // The four bytes after the tag hold the text's length. They are copied with memcpy because a
    // char buffer promises no alignment for an int32.
    int32 xmlSize = 0;
    std::memcpy (&xmlSize, state.data() + 4, 4);
    ASSERT_GT (xmlSize, 0);
    // Tag and length take 8 bytes and the closing zero 1, so a text of 600 bytes makes a block of
    // 609, and JUCE's part starts at offset 609.
    const auto processorBlockSize = 8 + (std::size_t) xmlSize + 1;
    ASSERT_LT (processorBlockSize, state.size());

    const std::string xml (state.data() + 8, (std::size_t) xmlSize);
    EXPECT_EQ (state[processorBlockSize - 1], 0);
    EXPECT_NE (xml.find ("<TAMSELParameters>"), std::string::npos) << xml;

    for (const auto& p : HostContract::parameters)
        EXPECT_NE (xml.find (std::string ("<PARAM id=\"") + p.id + "\""), std::string::npos) << p.id;

    const std::string magic = "JUCEPrivateData";
    const std::string tail (state.end() - (long) magic.size(), state.end());
    ASSERT_EQ (tail, magic);

    // JUCE's part is read from the back: the closing word is the last 15 bytes, and the 8 before
    // it give the private block's size.
    int64 privateSize = 0;
    std::memcpy (&privateSize, state.data() + state.size() - magic.size() - 8, 8);
    // All parts must add up with nothing left over: 609 + 8 + 200 + 8 + 15 = 840 for a private
    // block of 200 bytes.
    EXPECT_EQ (processorBlockSize + 8 + (std::size_t) privateSize + 8 + magic.size(), state.size());

    // Starts at -1 so that the zero has to come from the state.
    int64 separator = -1;
    std::memcpy (&separator, state.data() + processorBlockSize, 8);
    EXPECT_EQ (separator, 0);

    const std::string privateBlock (state.data() + processorBlockSize + 8, (std::size_t) privateSize);
    EXPECT_NE (privateBlock.find (magic), std::string::npos);
    // The host's bypass switch is stored in this private block, not in the processor's XML.
    EXPECT_NE (privateBlock.find ("Bypass"), std::string::npos);
}

TEST_F (HostedPlugin, SavedStateRestoresEveryParameterInAFreshInstance)
{
    struct Setting { Vst::ParamID id; double value; };
    const Setting settings[] {
        { thresholdId,  position ("threshold", -59.0) },
        { frequencyId,  position ("frequency", 5000.0) },
        { attackId,     position ("attack", 20.0) },
        { releaseId,    position ("release", 200.0) },
        { ratioId,      position ("ratio", 25.5) },
        { bypassId,     1.0 },
        { filterModeId, 1.0 },
        { hostBypassId, 1.0 },
    };

    // Set through the controller but saved through the component below, so the changes have to
    // cross from one to the other.
    for (const auto& s : settings)
        ASSERT_EQ (instance->controller->setParamNormalized (s.id, s.value), kResultOk);

    const auto saved = instance->getComponentState();
    const std::string xml (saved.data() + 8, saved.size() - 8);
    // The XML holds the value in its own unit, not the normalised position.
    EXPECT_NE (xml.find ("<PARAM id=\"frequency\" value=\"5000.0\"/>"), std::string::npos) << xml;

    Vst3Instance fresh (*factory);
    ASSERT_TRUE (fresh.isValid());
    // Shows that the saved state differs from a new instance's; otherwise the restore below would
    // prove nothing.
    EXPECT_NE (fresh.getComponentState(), saved);

    ASSERT_TRUE (fresh.setComponentState (saved));

    // The tolerance is wider than for direct reads, because each value went from position to unit,
    // into text and back.
    for (const auto& s : settings)
        EXPECT_NEAR (fresh.controller->getParamNormalized (s.id), s.value, 1e-5) << "parameter " << s.id;

    // Saving again must give the same bytes, so repeated saving and loading does not drift.
    EXPECT_EQ (fresh.getComponentState(), saved);
}

TEST_F (HostedPlugin, ForeignStateLeavesTheParametersAlone)
{
    ASSERT_EQ (instance->controller->setParamNormalized (ratioId, 0.5), kResultOk);
    const auto before = instance->getComponentState();

    // Three kinds of junk: the tag alone without a length, bytes without the tag, and a tagged
    // block whose XML has another root element.
    for (const auto& junk : { std::vector<char> { 'V', 'C', '2', '!' }, std::vector<char> (64, '\x7f'),
                              std::vector<char> { 'V', 'C', '2', '!', 9, 0, 0, 0, '<', 'o', 't', 'h', 'e', 'r', '/', '>', 0 } })
    {
        Vst3MemoryStream stream (junk);
        // The return value is left unchecked; what counts is that the saved bytes stay the same.
        // The cases run on one instance, so damage from an earlier one would still show later.
        instance->component->setState (&stream);
        EXPECT_EQ (instance->getComponentState(), before);
    }
}

// A processor block cut short, handed over alone or framed by JUCE's private
// block as the client writes it, restores nothing: not one parameter moves.
TEST_F (HostedPlugin, CutStateLeavesTheParametersAlone)
{
    ASSERT_EQ (instance->controller->setParamNormalized (ratioId, 0.5), kResultOk);
    const auto saved = instance->getComponentState();

    int32 xmlSize = 0;
    std::memcpy (&xmlSize, saved.data() + 4, 4);
    const auto processorBlockSize = 8 + (std::size_t) xmlSize + 1;
    ASSERT_LT (processorBlockSize, saved.size());

    Vst3Instance fresh (*factory);
    ASSERT_TRUE (fresh.isValid());
    // Gives this instance a state unlike the saved one, so that a single value leaking out of a
    // cut block would change its bytes.
    ASSERT_EQ (fresh.controller->setParamNormalized (thresholdId, 0.25), kResultOk);
    const auto before = fresh.getComponentState();

    // Two bytes take the closing zero and the last character of the text; half the block leaves
    // the XML broken off far from its end.
    for (const std::size_t cut : { (std::size_t) 16, (std::size_t) 2, processorBlockSize / 2 })
    {
        const std::vector<char> alone (saved.begin(), saved.begin() + (long) (processorBlockSize - cut));
        auto framed = alone;
        // The header still states the full length. Of a 609-byte block cut by 16, 593 bytes remain
        // while 600 of text are announced, so in the framed form the announced length reaches into
        // JUCE's part.
        framed.insert (framed.end(), saved.begin() + (long) processorBlockSize, saved.end());

        // Pointers avoid copying the blobs and let the trace message tell by address which form is
        // being tried.
        for (const auto* blob : std::array<const std::vector<char>*, 2> { &alone, &framed })
        {
            SCOPED_TRACE (std::to_string (cut) + " bytes cut" + (blob == &framed ? ", framed" : ", alone"));
            Vst3MemoryStream stream (*blob);
            fresh.component->setState (&stream);
            EXPECT_EQ (fresh.getComponentState(), before);
        }
    }

    // The counter-check: the same instance takes the whole state, so the refusals above were due
    // to the cuts.
    ASSERT_TRUE (fresh.setComponentState (saved));
    // Exact comparison works here because position 0.5 is a ratio of 25.5, and both numbers are
    // exact in binary.
    EXPECT_DOUBLE_EQ (fresh.controller->getParamNormalized (ratioId), 0.5);
}

TEST_F (HostedPlugin, ControllerKeepsNoStateOfItsOwn)
{
    // Everything lives in the component state; the controller declines both
    // directions, and a controller state handed to it changes nothing.
    ASSERT_EQ (instance->controller->setParamNormalized (ratioId, 0.5), kResultOk);
    const auto before = instance->getComponentState();

    Vst3MemoryStream saved;
    EXPECT_EQ (instance->controller->getState (&saved), kNotImplemented);
    // Declining must also leave the stream untouched, so that a host does not store stray bytes.
    EXPECT_TRUE (saved.getBytes().empty());

    Vst3MemoryStream foreign (std::vector<char> (32, 'x'));
    EXPECT_EQ (instance->controller->setState (&foreign), kNotImplemented);
    EXPECT_DOUBLE_EQ (instance->controller->getParamNormalized (ratioId), 0.5);
    EXPECT_EQ (instance->getComponentState(), before);
}

TEST_F (HostedPlugin, EditorViewHasAFixedSize)
{
    // The view is released at the end of the test body, before TearDown destroys the instance it
    // belongs to.
    auto view = owned (instance->controller->createView (Vst::ViewType::kEditor));
    ASSERT_TRUE (view);
   #if defined (_WIN32)
    EXPECT_EQ (view->isPlatformTypeSupported (kPlatformTypeHWND), kResultTrue);
   #else
    EXPECT_EQ (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);
   #endif

    ViewRect size {};
    ASSERT_EQ (view->getSize (&size), kResultTrue);

    EXPECT_EQ (size.getWidth(), 400);
    EXPECT_EQ (size.getHeight(), 400);
    EXPECT_EQ (view->canResize(), kResultFalse);

    // A host that asks for another size anyway is given the fixed one back.
    ViewRect wish { 0, 0, 123, 456 };
    // The call succeeds by rewriting the rectangle it is given, so the answer is read from wish
    // itself.
    EXPECT_EQ (view->checkSizeConstraint (&wish), kResultTrue);
    EXPECT_EQ (wish.getWidth(), 400);
    EXPECT_EQ (wish.getHeight(), 400);

    // An unknown view name must give no view at all, not the editor as a fallback.
    EXPECT_EQ (instance->controller->createView ("no such view"), nullptr);
}
