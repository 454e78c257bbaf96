// The built LV2 bundle as a host meets it: found, described, instantiated,
// run and its state saved and restored through lilv, the library most Linux
// hosts load LV2 plug-ins with. The bundle's module carries its own copy of
// the processor; what it outputs is checked against the processor built here.

#include "FactoryPresets.h"
#include "HostContract.h"
#include "ParameterTable.h"
#include "TAMSELAudioProcessor.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int numPorts = 12;
    // Ports 0 to 3 carry audio, 4 to 10 the seven parameters and 11 the meter, which makes twelve.
    constexpr int firstControl = 4;
    constexpr int reductionPort = 11;

    // Settings in port order: the five floats, bypass, filter mode.
    using Settings = std::vector<float>;

    // The settings follow the order of parameterSpecs, and reference() relies on the same order
    // when it looks up parameters by slot.
    Settings defaults()
    {
        Settings s;
        for (auto& spec : parameterSpecs)
            s.push_back (spec.defaultValue);
        return s;
    }

    // The values that the saved state in the fixture file is expected to restore. The tests
    // compare sound made with them, so they must change together with that file.
    const Settings legacySettings { -52.3f, 6500.0f, 4.2f, 180.0f, 12.5f, 0.0f, 1.0f };

    // Bursts of a 9 kHz tone (sibilance) over a 200 Hz one, the right channel
    // at half the left's level.
    std::vector<std::vector<float>> voice (int numSamples)
    {
        std::vector<std::vector<float>> channels (2, std::vector<float> ((size_t) numSamples));
        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = i / sampleRate;
            // 2400 samples are 50 ms at 48 kHz: the tone sounds for samples 0 to 2399, rests for
            // 2400 to 4799 and so on. The sum peaks at 0.9 at most, below full scale.
            const auto burst = (i / 2400) % 2 == 0 ? 0.6 * std::sin (2.0 * M_PI * 9000.0 * t) : 0.0;
            const auto body = 0.3 * std::sin (2.0 * M_PI * 200.0 * t);
            channels[0][(size_t) i] = (float) (burst + body);
            channels[1][(size_t) i] = 0.5f * channels[0][(size_t) i];
        }
        return channels;
    }

    // What the processor makes of the voice at the given settings.
    std::vector<std::vector<float>> reference (const Settings& settings, int numSamples)
    {
        // A new processor for each call, so no filter or envelope state carries over from an
        // earlier reference.
        TAMSELAudioProcessor processor;
        for (size_t slot = 0; slot < settings.size(); ++slot)
        {
            auto* parameter = processor.valueTreeState.getParameter (parameterSpecs[slot].id);
            // The settings are in real units while setValueNotifyingHost takes 0 to 1, hence the
            // conversion.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (settings[slot]));
        }

        processor.prepareToPlay (sampleRate, 512);
        auto channels = voice (numSamples);
        for (int start = 0; start < numSamples; start += 512)
        {
            // The last block may be short: 24000 samples make 46 blocks of 512 and one of 448.
            const auto length = std::min (512, numSamples - start);
            float* pointers[] { channels[0].data() + start, channels[1].data() + start };
            // The buffer refers to the channels' own memory, so processBlock turns the input into
            // the result in place and nothing needs copying back.
            juce::AudioBuffer<float> buffer (pointers, 2, length);
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
        }
        return channels;
    }

    bool allFinite (const std::vector<std::vector<float>>& channels)
    {
        for (auto& channel : channels)
            for (auto sample : channel)
                if (! std::isfinite (sample))
                    return false;
        return true;
    }

    // Returns the largest absolute difference between samples. The output under test goes in as a,
    // since its sizes set the loops and its samples are the ones checked for being finite; b must
    // be at least as large.
    float largestDifference (const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
    {
        float largest = 0.0f;
        for (size_t ch = 0; ch < a.size(); ++ch)
            for (size_t i = 0; i < a[ch].size(); ++i)
                largest = std::max (largest, std::isfinite (a[ch][i]) ? std::abs (a[ch][i] - b[ch][i]) : INFINITY);
        return largest;
    }

    // A host's URID map: one per process, as a saved state's keys are the
    // host's numbers for them.
    struct UridMap
    {
        // The two tables mirror each other: the number of a URI is its index in uris plus one.
        std::map<std::string, LV2_URID> ids;
        std::vector<std::string> uris;
        // LV2 takes plain C function pointers, so the lambdas capture nothing and get the object
        // back from the handle. That handle is this object's address, so the map must not be
        // copied or moved.
        LV2_URID_Map map { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->idOf (uri); } };
        LV2_URID_Unmap unmap { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*> (h)->uriOf (id); } };

        LV2_URID idOf (const char* uri)
        {
            // For the first URI the list is empty, so it gets 1 and lands in uris[0]. The list
            // grows only when the insertion took place; otherwise a repeated URI would shift the
            // numbers after it.
            auto [it, added] = ids.emplace (uri, (LV2_URID) uris.size() + 1);
            if (added)
                uris.emplace_back (uri);
            return it->second;
        }

        // 0 and numbers not yet handed out give null, and the range check keeps id - 1 from
        // wrapping round.
        const char* uriOf (LV2_URID id) const { return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr; }
    };

    // The lilv world, the plug-in found in it, and the nodes made for queries. The plugin pointer
    // belongs to the world and is null when the bundle was not found.
    struct World
    {
        World()
        {
            // Must be set before lilv_world_load_all, which reads the path. The build's own
            // bundles come first in it, and the last argument replaces any path set in the
            // environment.
            setenv ("LV2_PATH", TAMSEL_LV2_BUNDLES_DIR ":/usr/lib/lv2", 1);
            world = lilv_world_new();
            lilv_world_load_all (world);
            auto* uri = lilv_new_uri (world, JucePlugin_LV2URI);
            plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
            lilv_node_free (uri);
        }

        ~World()
        {
            // Nodes must be freed while their world exists. The vector would otherwise be
            // destroyed after this body, when the world is already gone.
            owned.clear();
            lilv_world_free (world);
        }

        // The node stays in owned until the world ends, so callers can write the call straight
        // into a lilv query and must not free the result.
        LilvNode* uri (const char* text) { return owned.emplace_back (lilv_new_uri (world, text), &lilv_node_free).get(); }

        LilvWorld* world;
        const LilvPlugin* plugin;
        std::vector<std::unique_ptr<LilvNode, decltype (&lilv_node_free)>> owned;
    };

    World& world()
    {
        // Loaded on first use and shared by the tests, as reading the bundles is needed once per
        // process.
        static World w;
        return w;
    }

    // How a host hands over its block length, or does not.
    enum class BlockLengthOption { noFeature, none, int32, int64, long64, float32, badSize };

    // One instance with its port buffers, as a host keeps them.
    struct Host
    {
        // Builds the options, then the feature list, then the instance, and last connects the
        // control and meter ports; the audio ports wait for process(). With activate false the
        // caller must activate the instance before running it.
        explicit Host (BlockLengthOption form = BlockLengthOption::int32, int blockLength = 512, bool activate = true)
        {
            const auto key = urids.idOf (LV2_BUF_SIZE__maxBlockLength);
            // The same length in three types. They are members because the options store only
            // pointers to them.
            length32 = blockLength;
            length64 = blockLength;
            lengthFloat = (float) blockLength;

            switch (form)
            {
                case BlockLengthOption::noFeature:
                // Both send no length, but not in the same way: none passes an options list
                // holding just its end mark, while noFeature leaves the options feature out below.
                case BlockLengthOption::none: break;
                case BlockLengthOption::int32: options.push_back ({ LV2_OPTIONS_INSTANCE, 0, key, 4, urids.idOf (LV2_ATOM__Int), &length32 }); break;
                case BlockLengthOption::int64: options.push_back ({ LV2_OPTIONS_INSTANCE, 0, key, 8, urids.idOf (LV2_ATOM__Int), &length64 }); break;
                case BlockLengthOption::long64: options.push_back ({ LV2_OPTIONS_INSTANCE, 0, key, 8, urids.idOf (LV2_ATOM__Long), &length64 }); break;
                case BlockLengthOption::float32: options.push_back ({ LV2_OPTIONS_INSTANCE, 0, key, 4, urids.idOf (LV2_ATOM__Float), &lengthFloat }); break;
                // Declares 2 bytes, which fits no integer type the plug-in reads, although the
                // value behind the pointer is whole.
                case BlockLengthOption::badSize: options.push_back ({ LV2_OPTIONS_INSTANCE, 0, key, 2, urids.idOf (LV2_ATOM__Int), &length32 }); break;
            }
            // The end mark comes after the options, and data() is taken after the last push_back,
            // since growth may move the vector and leave the feature with a stale pointer.
            options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
            optionsFeature.data = options.data();

            features = { &mapFeature, &unmapFeature };
            if (form != BlockLengthOption::noFeature)
                features.push_back (&optionsFeature);
            // LV2 feature lists end with a null pointer.
            features.push_back (nullptr);
            instance = lilv_plugin_instantiate (world().plugin, sampleRate, features.data());
            // Instance stays null and controls stays empty here, so tests check the instance
            // before they use the host.
            if (instance == nullptr)
                return;

            // Filled before connecting, because each port keeps the address of its element. Later
            // changes must write into this storage: copying in seven values does, while a resize
            // or a move would leave the ports pointing at freed memory.
            controls = defaults();
            for (uint32_t slot = 0; slot < controls.size(); ++slot)
                lilv_instance_connect_port (instance, firstControl + slot, &controls[slot]);
            lilv_instance_connect_port (instance, reductionPort, &reduction);
            if (activate)
                lilv_instance_activate (instance);
        }

        ~Host()
        {
            if (instance != nullptr)
            {
                lilv_instance_deactivate (instance);
                lilv_instance_free (instance);
            }
        }

        // As a host stops and starts again: the processor starts afresh with
        // what the ports hold.
        void reset()
        {
            lilv_instance_deactivate (instance);
            lilv_instance_activate (instance);
        }

        // Runs the voice through in runs of the given length; output only.
        std::vector<std::vector<float>> process (int numSamples, int runLength = 512)
        {
            // The voice starts from its first sample on each call, so after a reset() two calls
            // can be compared sample by sample.
            auto in = voice (numSamples);
            std::vector<std::vector<float>> out (2, std::vector<float> ((size_t) numSamples));
            for (int start = 0; start < numSamples; start += runLength)
            {
                const auto length = std::min (runLength, numSamples - start);
                for (uint32_t ch = 0; ch < 2; ++ch)
                {
                    // The audio ports are moved along before each run. Input and output are
                    // separate buffers here, unlike in reference(), so the plug-in is also shown
                    // to work when not processing in place.
                    lilv_instance_connect_port (instance, ch, in[ch].data() + start);
                    lilv_instance_connect_port (instance, 2 + ch, out[ch].data() + start);
                }
                // The run may be longer than the length announced at instantiation; one test
                // passes 4000 samples after announcing 64.
                lilv_instance_run (instance, (uint32_t) length);
            }
            return out;
        }

        LilvState* save()
        {
            // lilv collects the port values through getPortValue and asks the instance for what
            // else it wants saved. The four nulls are directories for files, which are not used
            // here. The caller frees the state.
            return lilv_state_new_from_instance (world().plugin, instance, &urids.map, nullptr, nullptr, nullptr, nullptr,
                                                 &Host::getPortValue, this, 0, features.data());
        }

        void restore (const LilvState* state)
        {
            // Port values arrive through setPortValue and so land in controls; the other
            // properties go to the instance itself.
            lilv_state_restore (state, instance, &Host::setPortValue, this, 0, features.data());
        }

        static const void* getPortValue (const char* symbol, void* self, uint32_t* size, uint32_t* type)
        {
            auto* host = static_cast<Host*> (self);
            auto* port = lilv_plugin_get_port_by_symbol (world().plugin, world().owned.emplace_back (lilv_new_string (world().world, symbol), &lilv_node_free).get());
            const auto index = lilv_port_get_index (world().plugin, port);
            // Only ports 4 to 10 have a value to save. Symbol to index to slot: a symbol found at
            // port 5 gives controls[1]. Null tells lilv that there is no value.
            if (index < firstControl || index >= firstControl + host->controls.size())
                return nullptr;
            *size = sizeof (float);
            *type = host->urids.idOf (LV2_ATOM__Float);
            return &host->controls[index - firstControl];
        }

        static void setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
        {
            auto* host = static_cast<Host*> (self);
            auto* port = lilv_plugin_get_port_by_symbol (world().plugin, world().owned.emplace_back (lilv_new_string (world().world, symbol), &lilv_node_free).get());
            const auto index = lilv_port_get_index (world().plugin, port);
            // A value of another size or type, or for a port outside the controls, is dropped
            // without a message. What is accepted changes only the host's buffer; the processor
            // learns of it when it next reads its ports.
            if (index >= firstControl && index < firstControl + host->controls.size() && size == sizeof (float)
                && type == host->urids.idOf (LV2_ATOM__Float))
                std::memcpy (&host->controls[index - firstControl], value, sizeof (float));
        }

        // Shared by all hosts in the process: a state keeps keys as numbers, so one saved from one
        // instance can be restored into another only if both use the same numbering.
        static inline UridMap urids;
        int32_t length32 = 0;
        int64_t length64 = 0;
        float lengthFloat = 0.0f;
        std::vector<LV2_Options_Option> options;
        LV2_Feature mapFeature { LV2_URID__map, &urids.map };
        LV2_Feature unmapFeature { LV2_URID__unmap, &urids.unmap };
        // The data pointer is filled in by the constructor once the options are complete. The
        // feature list points at these members, so a Host must not be copied or moved.
        LV2_Feature optionsFeature { LV2_OPTIONS__options, nullptr };
        std::vector<const LV2_Feature*> features;
        LilvInstance* instance = nullptr;
        Settings controls;
        // Lies below the meter's range, so a reading of 0 shows that the plug-in wrote the port.
        float reduction = -1.0f;

    };

    struct PortRange
    {
        float defaultValue, minimum, maximum;
    };

    // Empty when the port lacks any of the three.
    std::optional<PortRange> rangeOf (const LilvPort* port)
    {
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        // lilv makes new nodes for the three values and leaves a pointer null where the port lacks
        // one. They are freed below in either case, as lilv_node_free accepts null.
        lilv_port_get_range (world().plugin, port, &def, &min, &max);
        std::optional<PortRange> range;
        if (def && min && max)
            range = PortRange { lilv_node_as_float (def), lilv_node_as_float (min), lilv_node_as_float (max) };
        lilv_node_free (def);
        lilv_node_free (min);
        lilv_node_free (max);
        return range;
    }

    LilvState* stateFromFile (Host& host, const std::string& path)
    {
        // The host supplies only its URI numbering; nothing is applied to its instance until
        // restore(). The caller frees the result.
        return lilv_state_new_from_file (world().world, &host.urids.map, nullptr, path.c_str());
    }

    // A state in Turtle with a single property, the one earlier releases saved under. The text
    // goes in as it stands, so a string has to bring its own quotes, while a bare 42 becomes a
    // number.
    std::string legacyStateWith (const std::string& text)
    {
        return "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
               "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
               "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
               "<urn:tamsel:test> a pset:Preset ;\n"
               "\tlv2:appliesTo <" JucePlugin_LV2URI "> ;\n"
               "\tstate:state [ <" JucePlugin_LV2URI ":StateString> " + text + " ] .\n";
    }

    std::string fixtureStateString()
    {
        const auto text = juce::File (TAMSEL_LV2_FIXTURES_DIR "/juce-wrapper-state.ttl").loadFileAsString();
        // Takes what stands between the marker and the next quote. If the marker is not found the
        // result is empty, which the caller checks.
        return text.fromFirstOccurrenceOf ("StateString> \"", false, false).upToFirstOccurrenceOf ("\"", false, false).toStdString();
    }

    // Half a second at 48 kHz, or ten stretches of 2400 samples: five with the 9 kHz tone and five
    // without.
    constexpr int numSamples = 24000;
}

TEST (LV2Bundle, DescribesThePluginAsACompressorWithOneControlPortPerParameter)
{
    auto& w = world();
    ASSERT_NE (w.plugin, nullptr) << "not found in " TAMSEL_LV2_BUNDLES_DIR;

    auto* cls = lilv_plugin_class_get_uri (lilv_plugin_get_class (w.plugin));
    EXPECT_STREQ (lilv_node_as_uri (cls), LV2_CORE__CompressorPlugin);
    EXPECT_EQ (lilv_plugin_get_num_ports (w.plugin), (uint32_t) numPorts);
    EXPECT_EQ (lilv_nodes_size (lilv_plugin_get_required_features (w.plugin)), 0u) << "a host lacking a feature could not load it";

    // Takes over the node and frees it, so it suits only lilv calls that return a new one. A null
    // node reads as an empty string and fails the comparison instead of crashing.
    const auto text = [] (LilvNode* node)
    {
        std::string result = node != nullptr ? lilv_node_as_string (node) : "";
        lilv_node_free (node);
        return result;
    };
    EXPECT_EQ (text (lilv_plugin_get_name (w.plugin)), JucePlugin_Name);
    EXPECT_EQ (text (lilv_plugin_get_author_name (w.plugin)), JucePlugin_Manufacturer);
    EXPECT_EQ (text (lilv_plugin_get_author_homepage (w.plugin)), JucePlugin_ManufacturerWebsite);
    EXPECT_EQ (text (lilv_plugin_get_author_email (w.plugin)), "mailto:" JucePlugin_ManufacturerEmail);

    // Counts the ports that belong to every class listed, up to the closing null: audio and input,
    // then audio and output.
    for (auto* direction : { LV2_CORE__InputPort, LV2_CORE__OutputPort })
        EXPECT_EQ (lilv_plugin_get_num_ports_of_class (w.plugin, w.uri (LV2_CORE__AudioPort), w.uri (direction), nullptr), 2u) << direction;

    auto* comment = lilv_world_get (w.world, lilv_plugin_get_uri (w.plugin), w.uri ("http://www.w3.org/2000/01/rdf-schema#comment"), nullptr);
    ASSERT_NE (comment, nullptr);
    const std::string sentence = lilv_node_as_string (comment);
    EXPECT_GT (sentence.size(), 20u);
    EXPECT_EQ (sentence.back(), '.');
    lilv_node_free (comment);

    // Maps a parameter's suffix to LV2's standard unit. No result means that LV2's units listed
    // here do not cover it and the plug-in has to describe its own.
    const auto unitFor = [] (const std::string& suffix) -> std::optional<std::string>
    {
        if (suffix == " dB") return std::string (LV2_UNITS__db);
        if (suffix == " Hz") return std::string (LV2_UNITS__hz);
        if (suffix == " ms") return std::string (LV2_UNITS__ms);
        return std::nullopt;
    };

    for (uint32_t slot = 0; slot < (uint32_t) HostContract::parameters.size(); ++slot)
    {
        auto* port = lilv_plugin_get_port_by_index (w.plugin, firstControl + slot);
        // The symbol belongs to the port, so unlike the nodes given to text() it must not be
        // freed.
        const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (w.plugin, port));
        SCOPED_TRACE (symbol);
        EXPECT_TRUE (lilv_port_is_a (w.plugin, port, w.uri (LV2_CORE__ControlPort)));
        EXPECT_TRUE (lilv_port_is_a (w.plugin, port, w.uri (LV2_CORE__InputPort)));

        const auto range = rangeOf (port);
        ASSERT_TRUE (range);

        const auto& p = HostContract::parameters[slot];
        EXPECT_EQ (symbol, p.id);

        if (p.kind == HostContract::Kind::number)
        {
            EXPECT_FLOAT_EQ (range->defaultValue, (float) p.defaultValue);
            EXPECT_FLOAT_EQ (range->minimum, (float) p.minimum);
            EXPECT_FLOAT_EQ (range->maximum, (float) p.maximum);
            // The logarithmic hint has to be there exactly when the parameter's range is skewed; a
            // missing hint and a surplus one both fail.
            EXPECT_EQ (lilv_port_has_property (w.plugin, port, w.uri (LV2_PORT_PROPS__logarithmic)), p.skew != 1.0);

            auto* units = lilv_port_get_value (w.plugin, port, w.uri (LV2_UNITS__unit));
            ASSERT_EQ (lilv_nodes_size (units), 1u);
            const auto* unit = lilv_nodes_get_first (units);
            if (auto expected = unitFor (p.suffix))
                EXPECT_EQ (lilv_node_as_uri (unit), *expected);
            else
                EXPECT_TRUE (lilv_node_is_blank (unit)) << "a unit of its own for " << p.suffix;
            lilv_nodes_free (units);
        }
        else
        {
            EXPECT_FLOAT_EQ (range->defaultValue, (float) p.defaultValue);
            EXPECT_FLOAT_EQ (range->minimum, (float) p.minimum);
            EXPECT_FLOAT_EQ (range->maximum, (float) p.maximum);
        }
    }

    // Slot 5 is port 9 and slot 6 is port 10. The symbols are checked first, so a changed
    // parameter order fails there and not in the property checks alone.
    auto* bypass = lilv_plugin_get_port_by_index (w.plugin, firstControl + 5);
    EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (w.plugin, bypass)), ParameterIds::bypass);
    EXPECT_TRUE (lilv_port_has_property (w.plugin, bypass, w.uri (LV2_CORE__toggled)));

    auto* mode = lilv_plugin_get_port_by_index (w.plugin, firstControl + 6);
    EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (w.plugin, mode)), ParameterIds::filterMode);
    EXPECT_TRUE (lilv_port_has_property (w.plugin, mode, w.uri (LV2_CORE__enumeration)));
    auto* points = lilv_port_get_scale_points (w.plugin, mode);
    std::map<float, std::string> labels;
    LILV_FOREACH (scale_points, i, points)
    {
        auto* point = lilv_scale_points_get (points, i);
        labels[lilv_node_as_float (lilv_scale_point_get_value (point))] = lilv_node_as_string (lilv_scale_point_get_label (point));
    }
    lilv_scale_points_free (points);
    const auto& choices = HostContract::parameter (ParameterIds::filterMode).choices;
    // Comparing whole maps also catches a surplus or missing scale point, not just a wrong label.
    EXPECT_EQ (labels, (std::map<float, std::string> { { 0.0f, choices[0] }, { 1.0f, choices[1] } }));

    // The meter runs upwards from 0, so that a host's generic bar is empty
    // while nothing is reduced; its name says what it measures.
    auto* meter = lilv_plugin_get_port_by_index (w.plugin, reductionPort);
    EXPECT_TRUE (lilv_port_is_a (w.plugin, meter, w.uri (LV2_CORE__ControlPort)));
    EXPECT_TRUE (lilv_port_is_a (w.plugin, meter, w.uri (LV2_CORE__OutputPort)));
    EXPECT_EQ (text (lilv_port_get_name (w.plugin, meter)), "High-Band Reduction");
    const auto meterRange = rangeOf (meter);
    ASSERT_TRUE (meterRange);
    EXPECT_EQ (meterRange->defaultValue, 0.0f);
    EXPECT_EQ (meterRange->minimum, 0.0f);
    EXPECT_GE (meterRange->maximum, 40.0f);

    // No host bypass port beside the plug-in's own Bypass.
    EXPECT_EQ (lilv_plugin_get_port_by_designation (w.plugin, w.uri (LV2_CORE__InputPort), w.uri (LV2_CORE__enabled)), nullptr);
}

TEST (LV2Bundle, AudioPortsAreLeftAndRightOfAStereoGroupEachWay)
{
    auto& w = world();
    ASSERT_NE (w.plugin, nullptr);

    const struct { uint32_t index; const char* name; const char* direction; const char* designation; const char* group; } ports[] = {
        { 0, "Left In", LV2_CORE__InputPort, LV2_PORT_GROUPS__left, LV2_PORT_GROUPS__mainInput },
        { 1, "Right In", LV2_CORE__InputPort, LV2_PORT_GROUPS__right, LV2_PORT_GROUPS__mainInput },
        { 2, "Left Out", LV2_CORE__OutputPort, LV2_PORT_GROUPS__left, LV2_PORT_GROUPS__mainOutput },
        { 3, "Right Out", LV2_CORE__OutputPort, LV2_PORT_GROUPS__right, LV2_PORT_GROUPS__mainOutput },
    };

    for (const auto& p : ports)
    {
        SCOPED_TRACE (p.name);
        // How a host finds the port: by its direction and designation.
        const auto* port = lilv_plugin_get_port_by_designation (w.plugin, w.uri (p.direction), w.uri (p.designation));
        ASSERT_EQ (port, lilv_plugin_get_port_by_index (w.plugin, p.index));
        auto* name = lilv_port_get_name (w.plugin, port);
        EXPECT_STREQ (lilv_node_as_string (name), p.name);
        lilv_node_free (name);

        auto* group = lilv_port_get (w.plugin, port, w.uri (LV2_PORT_GROUPS__group));
        // The plug-in names its main group through this property, and the port names its group by
        // itself; both must lead to the same node, or a host would not see the port as part of the
        // main input or output.
        auto* main = lilv_world_get (w.world, lilv_plugin_get_uri (w.plugin), w.uri (p.group), nullptr);
        ASSERT_TRUE (group && main);
        EXPECT_TRUE (lilv_node_equals (group, main));
        EXPECT_TRUE (lilv_world_ask (w.world, group, w.uri (LILV_NS_RDF "type"), w.uri (LV2_PORT_GROUPS__StereoGroup)));
        lilv_node_free (group);
        lilv_node_free (main);
    }

    auto* output = lilv_world_get (w.world, lilv_plugin_get_uri (w.plugin), w.uri (LV2_PORT_GROUPS__mainOutput), nullptr);
    auto* input = lilv_world_get (w.world, lilv_plugin_get_uri (w.plugin), w.uri (LV2_PORT_GROUPS__mainInput), nullptr);
    ASSERT_TRUE (input && output);
    // States that the output group is made from the input group, which lets a host pair the two.
    EXPECT_TRUE (lilv_world_ask (w.world, output, w.uri (LV2_PORT_GROUPS__source), input));
    lilv_node_free (input);
    lilv_node_free (output);
}

TEST (LV2Instance, AMonoSourceFedToBothInputsComesOutOnBoth)
{
    // A mono track's host feeds its one channel to both inputs.
    Host host;
    ASSERT_NE (host.instance, nullptr);
    auto in = voice (numSamples);
    std::vector<std::vector<float>> out (2, std::vector<float> ((size_t) numSamples));
    for (int start = 0; start < numSamples; start += 512)
    {
        // Ports 0 and 1 get the same buffer, in[0]; port 2 gets out[0] and port 3 out[1].
        for (uint32_t port = 0; port < 4; ++port)
            lilv_instance_connect_port (host.instance, port, (port < 2 ? in[0].data() : out[port - 2].data()) + start);
        lilv_instance_run (host.instance, (uint32_t) std::min (512, numSamples - start));
    }

    TAMSELAudioProcessor processor;
    // The comparison runs a true mono layout, set before prepareToPlay so that the processor is
    // prepared for one channel.
    processor.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } });
    processor.prepareToPlay (sampleRate, 512);
    auto mono = in[0];
    for (int start = 0; start < numSamples; start += 512)
    {
        float* pointers[] { mono.data() + start };
        juce::AudioBuffer<float> buffer (pointers, 1, std::min (512, numSamples - start));
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    EXPECT_LT (largestDifference ({ out[0] }, { mono }), 1.0e-6f);
    // Equal bit for bit, not just within the tolerance: with the same input on both sides the
    // channels have no reason to differ.
    EXPECT_EQ (out[0], out[1]);
    // Guards the checks above, which a plug-in that merely passes its input through could
    // otherwise come close to meeting.
    EXPECT_GT (largestDifference ({ out[0] }, { in[0] }), 0.05f) << "the voice must have been de-essed";
}

TEST (LV2Presets, EachFactoryPresetSetsThePortsToItsValues)
{
    auto& w = world();
    ASSERT_NE (w.plugin, nullptr);
    auto* presets = lilv_plugin_get_related (w.plugin, w.uri (LV2_PRESETS__Preset));
    ASSERT_NE (presets, nullptr);

    std::map<std::string, std::string> uriOfLabel;
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        // The world first knows only that the preset exists. Its label and values become readable
        // once its own data is loaded.
        lilv_world_load_resource (w.world, preset);
        auto* label = lilv_world_get (w.world, preset, w.uri (LILV_NS_RDFS "label"), nullptr);
        ASSERT_NE (label, nullptr) << lilv_node_as_uri (preset);
        uriOfLabel[lilv_node_as_string (label)] = lilv_node_as_uri (preset);
        lilv_node_free (label);
    }
    lilv_nodes_free (presets);

    std::map<std::string, std::string> expected;
    for (size_t i = 0; i < FactoryPresets::all.size(); ++i)
        expected[FactoryPresets::all[i].name] = JucePlugin_LV2URI ":preset" + std::to_string (i + 1);
    // The whole maps are compared, so a preset in the bundle without a row in the table fails as
    // well as a row without a preset.
    EXPECT_EQ (uriOfLabel, expected) << "one preset per row of the table, the defaults at the URI of the releases before";

    // Applied one after another into one instance, as a user steps through
    // a host's menu: each leaves every port at its own values.
    Host host;
    ASSERT_NE (host.instance, nullptr);
    for (const auto& preset : FactoryPresets::all)
    {
        SCOPED_TRACE (preset.name);
        auto* node = lilv_new_uri (w.world, uriOfLabel[preset.name].c_str());
        auto* state = lilv_state_new_from_world (w.world, &host.urids.map, node);
        lilv_node_free (node);
        ASSERT_NE (state, nullptr);
        host.restore (state);
        lilv_state_free (state);

        const auto values = preset.values();
        // Exact equality, so the values must come through the bundle's text form without any
        // rounding loss.
        EXPECT_EQ (host.controls, Settings (values.begin(), values.end()));
        // Makes the processor start from the new port values, without the envelope and filter
        // state left by the preset before, as reference() also starts fresh.
        host.reset();
        EXPECT_LT (largestDifference (host.process (numSamples), reference (host.controls, numSamples)), 1.0e-6f);
    }
}

TEST (LV2Instance, TakesTheBlockLengthInEveryFormHostsSendAndProcessesLongerRunsInPieces)
{
    // One reference in blocks of 512 serves every case, so the output may depend neither on the
    // announced length nor on how the runs are cut.
    const auto expected = reference (defaults(), numSamples);
    // In the two cases with no length sent, announced is unused. The last two run longer than what
    // was announced: 4000 samples against 64, and 1000 against 0.
    const struct { const char* name; BlockLengthOption form; int announced; int run; } cases[] = {
        { "Int of 4 bytes", BlockLengthOption::int32, 512, 512 },
        { "Int of 8 bytes, as Audacity sends it", BlockLengthOption::int64, 512, 512 },
        { "Long", BlockLengthOption::long64, 512, 512 },
        { "Float", BlockLengthOption::float32, 512, 512 },
        { "missing", BlockLengthOption::none, 0, 512 },
        { "without any options", BlockLengthOption::noFeature, 0, 512 },
        { "of an unreadable size", BlockLengthOption::badSize, 512, 512 },
        { "far shorter than the runs", BlockLengthOption::int64, 64, 4000 },
        { "of zero", BlockLengthOption::int32, 0, 1000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Host host (c.form, c.announced);
        ASSERT_NE (host.instance, nullptr);
        EXPECT_LT (largestDifference (host.process (numSamples, c.run), expected), 1.0e-6f);
    }
}

TEST (LV2Instance, ControlPortsSetTheProcessorAndTheMeterPortShowsTheReduction)
{
    const Settings strong { -60.0f, 5000.0f, 2.5f, 120.0f, 20.0f, 0.0f, 1.0f };
    Settings bypassed = strong;
    // Slot 5 is bypass; the other settings stay strong, so any processing left over would be easy
    // to see.
    bypassed[5] = 1.0f;

    Host host;
    ASSERT_NE (host.instance, nullptr);
    host.controls = strong;
    host.reset();
    EXPECT_LT (largestDifference (host.process (numSamples), reference (strong, numSamples)), 1.0e-6f);
    // Without this, the comparison above would also pass if neither side did anything to the
    // voice.
    EXPECT_GT (largestDifference (reference (strong, numSamples), voice (numSamples)), 0.05f) << "the settings must matter";
    EXPECT_GT (host.reduction, 1.0f);
    EXPECT_LE (host.reduction, 60.0f);

    host.controls = bypassed;
    host.reset();
    // Bypass has to return the input exactly, hence zero instead of the usual tolerance.
    EXPECT_EQ (largestDifference (host.process (numSamples), voice (numSamples)), 0.0f);
    EXPECT_EQ (host.reduction, 0.0f);
    // The comparison before it cannot tell -0 from 0, as the two compare equal, so the sign bit is
    // looked at separately.
    EXPECT_FALSE (std::signbit (host.reduction)) << "a host would show -0";

    // A port the host fills with NaN leaves its parameter alone.
    host.controls = strong;
    // Slot 1, a frequency, is a setting where NaN would spread through the filters and stay in
    // their state; the output must remain finite.
    host.controls[1] = NAN;
    host.reset();
    EXPECT_TRUE (allFinite (host.process (numSamples)));
}

TEST (LV2Instance, PortsSetAfterActivationTakeEffectFromTheFirstSample)
{
    // lv2file activates before it connects the control ports; other hosts
    // connect them first and write their values only after activating.
    const Settings strong { -60.0f, 5000.0f, 2.5f, 120.0f, 20.0f, 0.0f, 1.0f };
    const auto expected = reference (strong, numSamples);

    for (const auto connectedBeforeActivation : { false, true })
    {
        SCOPED_TRACE (connectedBeforeActivation ? "connected, then written" : "connected and written after activation");
        // Not activated yet, but the constructor has already connected the control ports to the
        // defaults.
        Host host (BlockLengthOption::int32, 512, false);
        ASSERT_NE (host.instance, nullptr);
        // Undoes the constructor's connections, so that activation finds no control port to read.
        if (! connectedBeforeActivation)
            for (uint32_t slot = 0; slot < host.controls.size(); ++slot)
                lilv_instance_connect_port (host.instance, firstControl + slot, nullptr);

        lilv_instance_activate (host.instance);
        // Copied into the existing storage, so in the second case the ports connected before
        // activation see the new values.
        host.controls = strong;
        for (uint32_t slot = 0; slot < host.controls.size(); ++slot)
            lilv_instance_connect_port (host.instance, firstControl + slot, &host.controls[slot]);

        // No tolerance: if the plug-in began with the defaults and then glided to the new
        // settings, the first samples would differ.
        EXPECT_EQ (largestDifference (host.process (numSamples), expected), 0.0f);
    }
}

TEST (LV2State, AHostProjectSavedWithTheWrapperOfEarlierReleasesRestoresItsValues)
{
    const auto expected = reference (legacySettings, numSamples);

    Host old;
    ASSERT_NE (old.instance, nullptr);
    auto* legacy = stateFromFile (old, TAMSEL_LV2_FIXTURES_DIR "/juce-wrapper-state.ttl");
    ASSERT_NE (legacy, nullptr);
    // Changes the processor only. The ports keep the defaults, so the plug-in must not let those
    // overwrite what it has just restored.
    old.restore (legacy);
    lilv_state_free (legacy);
    old.reset();
    EXPECT_EQ (old.controls, defaults()) << "the old state holds no port values";
    EXPECT_LT (largestDifference (old.process (numSamples), expected), 1.0e-6f);

    // Saved again by the host and restored into a new instance before it
    // first runs, as hosts load a project, the values survive although the
    // host's ports still hold the defaults.
    auto* resaved = old.save();
    // This save has to carry the values as a property besides the ports, since the ports saved
    // with it say something else.
    ASSERT_NE (resaved, nullptr);
    // Left inactive so that the state is restored before activation, the order in which the values
    // are most easily lost to the port defaults.
    Host next (BlockLengthOption::int32, 512, false);
    next.restore (resaved);
    lilv_state_free (resaved);
    lilv_instance_activate (next.instance);
    EXPECT_LT (largestDifference (next.process (numSamples), expected), 1.0e-6f);

    // Once the host moves a port, that parameter follows it and the others
    // keep the restored values.
    next.controls[0] = -30.0f;
    next.reset();
    auto moved = legacySettings;
    moved[0] = -30.0f;
    // The comparison gets the same seven values through its ports alone, so it does not depend on
    // any restored state.
    Host fresh;
    fresh.controls = moved;
    fresh.reset();
    EXPECT_LT (largestDifference (next.process (numSamples), fresh.process (numSamples)), 1.0e-6f);
}

TEST (LV2State, TheControlPortsAreTheState)
{
    Host host;
    ASSERT_NE (host.instance, nullptr);
    host.controls = legacySettings;
    // One short run lets the plug-in read the ports, so that its parameters agree with them when
    // it is asked for its state.
    host.process (512);

    auto* state = host.save();
    ASSERT_NE (state, nullptr);
    // The counterpart of the restored legacy state: a property is needed only where ports and
    // parameters differ.
    EXPECT_EQ (lilv_state_get_num_properties (state), 0u) << "nothing beyond the ports while they show the values";

    Host restored;
    restored.restore (state);
    lilv_state_free (state);
    // restore() has changed only the host's buffers here; the restart lets the processor begin
    // with them.
    restored.reset();
    EXPECT_EQ (restored.controls, legacySettings);
    EXPECT_LT (largestDifference (restored.process (numSamples), reference (legacySettings, numSamples)), 1.0e-6f);
}

TEST (LV2State, AStateStringThatDoesNotReadLeavesEverythingAsItWas)
{
    const auto fixture = fixtureStateString();
    // With an empty fixture, the case cut short would turn into the empty string and test nothing
    // new.
    ASSERT_FALSE (fixture.empty());

    const struct { const char* name; std::string value; } cases[] = {
        { "not the wrapper's encoding", "\"not base64 at all !\"" },
        { "an empty string", "\"\"" },
        { "cut short", "\"" + fixture.substr (0, fixture.size() / 2) + "\"" },
        { "a number instead of a string", "42" },
        { "bytes that are no saved state", "\"12.ABCDEFGHIJKLMNOP\"" },
    };

    const Settings set { -45.0f, 8000.0f, 3.0f, 90.0f, 6.0f, 0.0f, 0.0f };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new instance for each case, so that one string cannot hide or cause the failure of the
        // next.
        Host host;
        ASSERT_NE (host.instance, nullptr);
        host.controls = set;
        host.reset();
        auto* state = lilv_state_new_from_string (world().world, &host.urids.map, legacyStateWith (c.value).c_str());
        // The Turtle around the value is valid, so lilv accepts the state and it is the plug-in
        // that has to turn the string down.
        ASSERT_NE (state, nullptr);
        host.restore (state);
        lilv_state_free (state);
        host.reset();
        // Sound, not port values, is compared: the state names no ports, so a processor changed by
        // a half-read string would show only here.
        EXPECT_LT (largestDifference (host.process (numSamples), reference (set, numSamples)), 1.0e-6f);
    }
}
