// The editor window as an LV2 host drives it: the host's UI thread calls
// idle, the audio thread runs the plug-in, and the window reports what the
// face changes through the host's write function.

#include "BareXServerAtoms.h"
#include "ComponentSearch.h"
#include "LV2EditorUi.h"
#include "LV2HostOptions.h"
#include "LV2PluginInstance.h"

#include <gtest/gtest.h>
#include <lv2/urid/urid.h>

#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
    // Plays the host's part: hands out URI numbers and records what the window writes. The map's
    // handle and both feature lists point into the object itself, so it must stay where it was
    // built.
    struct UiHost
    {
        std::vector<std::pair<uint32_t, float>> writes;
        std::map<std::string, LV2_URID> ids;

        LV2_URID_Map map { this, [] (LV2_URID_Map_Handle h, const char* uri)
        {
            auto& known = static_cast<UiHost*> (h)->ids;
            // The size is read before the insertion, so the first URI gets 1 and the next 2; 0
            // stays free, as LV2 reserves it. A known URI keeps its first number, because emplace
            // does not replace.
            return known.emplace (uri, (LV2_URID) known.size() + 1).first->second;
        } };
        LV2_Feature mapFeature { LV2_URID__map, &map };
        const LV2_Feature* pluginFeatures[2] { &mapFeature, nullptr };
        const LV2_Feature* uiFeatures[2] { &mapFeature, nullptr };

        static void write (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* data)
        {
            ASSERT_EQ (size, sizeof (float));
            // Protocol 0 is LV2's plain float for a control port. ASSERT leaves the function on a
            // mismatch, so data is not read as a float when the size is wrong.
            ASSERT_EQ (protocol, 0u);
            static_cast<UiHost*> (const_cast<void*> (controller))->writes.emplace_back (port, *static_cast<const float*> (data));
        }
    };

    // A pointer event on the face at a point of its own coordinates.
    juce::MouseEvent mouseAt (juce::Component& face, float x, float y)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, juce::ModifierKeys(),
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &face, &face, now, { x, y }, now, 1, false);
    }

    juce::Slider& slider (LV2EditorUi& ui, int index)
    {
        // Child 0 of the window is the face. at() throws if the slider is missing instead of
        // reading past the list.
        return *TestSupport::childrenOfType<juce::Slider> (*ui.getChildComponent (0)).at ((size_t) index);
    }
}

TEST (LV2EditorUi, TellsTheHostOfEveryChangeOfTheFaceAndFollowsThePortsTheHostMoves)
{
    BareXServerAtoms atoms;
    if (! atoms.hasDisplay())
        GTEST_SKIP() << "needs an X display";

    UiHost host;
    LV2PluginInstance plugin (48000.0, host.pluginFeatures);

    float controls[LV2Ports::numParameters];
    for (uint32_t slot = 0; slot < LV2Ports::numParameters; ++slot)
    {
        auto& parameter = plugin.getParameter (slot);
        // Ports carry real units, not JUCE's 0 to 1 range, so the normalised default is converted
        // first.
        controls[slot] = parameter.convertFrom0to1 (parameter.getDefaultValue());
        plugin.connectPort (LV2Ports::firstParameter + slot, &controls[slot]);
    }
    std::vector<float> audio[4];
    for (uint32_t port = 0; port < 4; ++port)
    {
        // 512 samples for each of ports 0 to 3, matching the run (512) calls below; shorter
        // buffers would be overrun.
        audio[port].assign (512, 0.0f);
        plugin.connectPort (port, audio[port].data());
    }
    plugin.activate();

    {
        // The inner scope ends the window before the plug-in does, and lets the last lines run the
        // plug-in without it.
        LV2EditorUi ui (plugin, &UiHost::write, &host, host.uiFeatures);
        EXPECT_NE (ui.getWidget(), nullptr);
        EXPECT_EQ (ui.getWidth(), 400);
        EXPECT_EQ (ui.getHeight(), 400);

        // The user drags the frequency knob.
        auto& face = *ui.getChildComponent (0);
        face.mouseDown (mouseAt (face, 200.0f, 200.0f));
        // Ten pixels upwards from the face's centre.
        face.mouseDrag (mouseAt (face, 200.0f, 190.0f));
        face.mouseUp (mouseAt (face, 200.0f, 190.0f));
        const auto frequencyPort = LV2Ports::firstParameter + 1;
        auto& frequency = plugin.getParameter (1);
        const auto dragged = frequency.convertFrom0to1 (frequency.getValue());
        EXPECT_NE (dragged, 12000.0f);
        ASSERT_FALSE (host.writes.empty());
        // The last write must match exactly: the port counted from firstParameter and the value in
        // real units, not normalised.
        EXPECT_EQ (host.writes.back(), std::make_pair (frequencyPort, dragged));

        // The host writes the port back and automates the threshold; the
        // audio thread takes both, and the face follows without echoing them.
        host.writes.clear();
        controls[1] = dragged;
        controls[0] = -20.0f;
        // A thread of its own keeps the parameter change off the message thread, as in a host. It
        // is joined before the first idle, so controls is not shared while it runs.
        std::thread audioThread ([&] { plugin.run (512); });
        audioThread.join();

        // The face catches up through idle, possibly some calls later. Twenty rounds of 10 ms
        // allow about 200 ms before the checks below fail.
        for (int i = 0; i < 20 && slider (ui, 0).getValue() != -20.0; ++i)
        {
            ui.idle();
            juce::Thread::sleep (10);
        }
        EXPECT_EQ (slider (ui, 0).getValue(), -20.0);
        EXPECT_EQ (slider (ui, 1).getValue(), (double) dragged);
        // front() on an empty list is not reached: GoogleTest evaluates the message only when the
        // check fails, and then there is a write to show.
        EXPECT_TRUE (host.writes.empty()) << "port " << host.writes.front().first;
    }

    // With the window gone, the plug-in runs on.
    controls[1] = 4000.0f;
    plugin.run (512);
    EXPECT_EQ (plugin.getParameter (1).convertFrom0to1 (plugin.getParameter (1).getValue()), 4000.0f);
}
