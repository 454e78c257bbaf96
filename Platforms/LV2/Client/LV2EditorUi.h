#pragma once

#include "LV2PluginInstance.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <lv2/ui/ui.h>

#include <memory>

// The plug-in's editor as an X11 window inside the host's. The face works on
// the running processor, so it follows whatever the plug-in's ports set; each
// change the face makes goes to the host as a port write, so that the host's
// project and automation hold what it shows.
// The host's UI thread is JUCE's message thread while the window exists, and
// the host's idle calls run JUCE's messages.
class LV2EditorUi final : public juce::Component,
                          private juce::AudioProcessorParameter::Listener
{
public:
    LV2EditorUi (LV2PluginInstance& plugin, LV2UI_Write_Function write, LV2UI_Controller controller,
                 const LV2_Feature* const* features);
    ~LV2EditorUi() override;

    LV2UI_Widget getWidget();
    int idle();

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    int findSlot (int parameterIndex) const;

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    LV2PluginInstance& plugin;
    const LV2UI_Write_Function write;
    const LV2UI_Controller controller;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LV2EditorUi)
};
