// The factory presets' .vstpreset files as a VST3 host uses them: read by
// the tests' own parser, their component chunk handed to the built plug-in's
// component through its VST3 interfaces, the result read back from the
// plug-in. Only the preset table is taken from the plug-in's code, as what
// the files must hold.

#include "FactoryPresets.h"
#include "Vst3Instance.h"
#include "Vst3MemoryStream.h"
#include "Vst3Module.h"
#include "Vst3PresetFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

using namespace Steinberg;

namespace
{
    // The build's files, or installed ones named by TAMSEL_VST3_PRESETS (the
    // package stage checks the installed package's), beside the VST3 the
    // host test loads.
    std::string fromEnvironment (const char* name, const char* fallback)
    {
        const auto* value = std::getenv (name);
        return value != nullptr && *value != 0 ? value : fallback;
    }

    const std::filesystem::path presetFolder = fromEnvironment ("TAMSEL_VST3_PRESETS", TAMSEL_VST3_PRESETS_DIR);

    std::vector<char> fileBytes (const std::filesystem::path& path)
    {
        std::ifstream file (path, std::ios::binary);
        return { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
    }

    // The plug-in's processor block at the front of a component state:
    // "VC2!", the XML's length, the XML and its terminating zero.
    std::vector<char> processorBlock (const std::vector<char>& state)
    {
        juce::uint32 length = 0;
        if (state.size() < 8)
            return {};
        std::memcpy (&length, state.data() + 4, 4);
        return { state.begin(), state.begin() + (long) std::min<std::size_t> (state.size(), 8 + (std::size_t) length + 1) };
    }

    // Each parameter's plain value as the plug-in writes it in its state.
    std::vector<double> savedValues (const std::vector<char>& state)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.data(), (int) state.size());
        std::vector<double> values;
        if (xml == nullptr)
            return values;

        for (const auto& spec : parameterSpecs)
            if (auto* entry = xml->getChildByAttribute ("id", spec.id))
                values.push_back (entry->getDoubleAttribute ("value", std::nan ("")));

        return values;
    }

    struct PresetFiles : public ::testing::Test
    {
        void SetUp() override
        {
            ASSERT_TRUE (module.isEntered()) << module.getError();
            factory = owned (module.getFactory());
            ASSERT_TRUE (factory);

            for (int32 i = 0; i < factory->countClasses(); ++i)
            {
                PClassInfo info {};
                if (factory->getClassInfo (i, &info) == kResultOk && std::string (info.category) == kVstAudioEffectClass)
                {
                    char text[33] {};
                    FUID::fromTUID (info.cid).toString (text);
                    componentClassId = text;
                }
            }
            ASSERT_EQ (componentClassId.size(), 32u);
        }

        // The file's contents, or a failure naming what is wrong with it.
        std::optional<Vst3PresetFile> read (const FactoryPreset& preset)
        {
            const auto path = presetFolder / (std::string (preset.name) + ".vstpreset");
            std::string error;
            auto file = Vst3PresetFile::read (fileBytes (path), error);
            EXPECT_TRUE (file.has_value()) << path << ": " << error;
            return file;
        }

        Vst3Module module { fromEnvironment ("TAMSEL_VST3_BUNDLE", TAMSEL_VST3_BUNDLE) };
        IPtr<IPluginFactory> factory;
        std::string componentClassId;
    };
}

TEST_F (PresetFiles, OneFilePerFactoryPresetNamedAfterIt)
{
    std::set<std::string> expected, found;
    for (const auto& preset : FactoryPresets::all)
        expected.insert (std::string (preset.name) + ".vstpreset");

    for (const auto& entry : std::filesystem::directory_iterator (presetFolder))
        found.insert (entry.path().filename().string());

    EXPECT_EQ (found, expected) << presetFolder;
}

TEST_F (PresetFiles, EachIsForThisComponentAndNamesItsPreset)
{
    for (const auto& preset : FactoryPresets::all)
    {
        SCOPED_TRACE (preset.name);
        const auto file = read (preset);
        ASSERT_TRUE (file);
        EXPECT_EQ (file->version, 1);
        EXPECT_EQ (file->classId, componentClassId);
        EXPECT_EQ (file->chunkOrder, (std::vector<std::string> { "Comp", "Info" }));

        const auto& info = file->chunks.at ("Info");
        const auto xml = juce::parseXML (juce::String::fromUTF8 (info.data(), (int) info.size()));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "MetaInfo");
        const auto attribute = [&xml] (const char* id) { auto* e = xml->getChildByAttribute ("id", id); return e != nullptr ? e->getStringAttribute ("value") : juce::String ("(none)"); };
        EXPECT_EQ (attribute ("Name"), preset.name);
        EXPECT_EQ (attribute ("PlugInName"), JucePlugin_Name);
        EXPECT_EQ (attribute ("MediaType"), "VstPreset");
    }
}

TEST_F (PresetFiles, EachRestoresItsValuesExactlyAndLeavesTheHostBypassAlone)
{
    for (const auto& preset : FactoryPresets::all)
    {
        SCOPED_TRACE (preset.name);
        const auto file = read (preset);
        ASSERT_TRUE (file);
        const auto& chunk = file->chunks.at ("Comp");

        // An instance moved off every default first, host bypass on, so that
        // whatever the preset does not set would show.
        Vst3Instance instance (*factory);
        ASSERT_TRUE (instance.isValid());
        const auto numParameters = instance.controller->getParameterCount();
        ASSERT_EQ (numParameters, (int32) parameterSpecs.size() + 1) << "the parameters, then the host's bypass";
        std::vector<Vst::ParamID> ids;
        for (int32 i = 0; i < numParameters; ++i)
        {
            Vst::ParameterInfo info {};
            ASSERT_EQ (instance.controller->getParameterInfo (i, info), kResultOk);
            ids.push_back (info.id);
            instance.controller->setParamNormalized (info.id, i == numParameters - 1 ? 1.0 : 0.77);
        }

        ASSERT_TRUE (instance.setComponentState (chunk));

        const auto values = preset.values();
        const auto state = instance.getComponentState();
        EXPECT_EQ (savedValues (state), std::vector<double> (values.begin(), values.end()));
        EXPECT_EQ (processorBlock (state), chunk) << "the plug-in writes back the very bytes it was given";

        for (size_t i = 0; i < parameterSpecs.size(); ++i)
        {
            const auto& spec = parameterSpecs[i];
            const juce::NormalisableRange<double> range (spec.minimum, spec.maximum, 0.0, spec.skew);
            EXPECT_NEAR (instance.controller->getParamNormalized (ids[i]), range.convertTo0to1 (values[i]), 1.0e-6) << spec.id;
        }
        EXPECT_EQ (instance.controller->getParamNormalized (ids.back()), 1.0) << "the host's bypass";
    }
}
