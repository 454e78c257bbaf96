/*
 * A base for editor tests that owns a processor and the editor made from it, and drives both
 * without running a message loop. A test calls openEditor first, because the child lookups, mouse
 * helpers, tick and paintFace all dereference the editor. Timer steps, mouse events and painting
 * are then direct calls, so their effects can be checked as soon as they return.
 */
#pragma once

#include "ComponentSearch.h"
#include "ParameterAccess.h"
#include "ParameterTable.h"
#include "TAMSELAudioProcessor.h"
#include "TAMSELAudioProcessorEditor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The editor as the host gets it, from the processor's createEditor, with its
// parts found the way a user meets them: as children in stacking order.
class EditorFixture : public testing::Test
{
protected:
    void openEditor()
    {
        // The new editor is built before reset destroys the old one, so on a second call two exist
        // for a moment.
        editor.reset (processor.createEditor());
        // A failure here leaves only this function; the calling test carries on.
        ASSERT_NE (dynamic_cast<TAMSELAudioProcessorEditor*> (editor.get()), nullptr);
    }

    void TearDown() override { editor.reset(); }

    TAMSELAudioProcessorEditor& face() { return dynamic_cast<TAMSELAudioProcessorEditor&> (*editor); }

    // Searches again on each call; the at() calls below throw when the child is missing.
    template <typename ChildType>
    std::vector<ChildType*> children() { return TestSupport::childrenOfType<ChildType> (*editor); }

    // Relative order among sliders, labels and buttons never changes: only
    // whole groups are brought to the front.
    juce::Slider& thresholdSlider() { return *children<juce::Slider>().at (0); }
    juce::Slider& frequencySlider() { return *children<juce::Slider>().at (1); }
    juce::Label& frequencyReadout() { return *children<juce::Label>().at (0); }
    juce::Label& thresholdReadout() { return *children<juce::Label>().at (1); }
    juce::TextButton& presetButton() { return *children<juce::TextButton>().at (0); }
    juce::TextButton& filterModeButton() { return *children<juce::TextButton>().at (1); }

    float parameterValue (const char* id) { return processor.valueTreeState.getRawParameterValue (id)->load(); }

    void setParameterValue (const char* id, float value) { TestSupport::setParameterValue (processor, id, value); }

    void tick (int times = 1)
    {
        for (int i = 0; i < times; ++i)
            face().timerCallback();
    }

    void finishOpeningAnimation() { tick (15); }

    juce::MouseEvent mouseAt (float x, float y)
    {
        const auto now = juce::Time::getCurrentTime();
        // The press point equals the current point and no button is set, so even a drag event
        // reports zero distance from its start.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, juce::ModifierKeys(),
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, editor.get(), editor.get(), now, { x, y }, now,
                                 1, false);
    }

    // Calling the handler directly skips hit testing, so a child lying over the point does not
    // take the event.
    void move (float x, float y) { face().mouseMove (mouseAt (x, y)); }
    void press (float x, float y) { face().mouseDown (mouseAt (x, y)); }
    void drag (float x, float y) { face().mouseDrag (mouseAt (x, y)); }
    void release (float x, float y) { face().mouseUp (mouseAt (x, y)); }

    // The editor's own paint, without its children in front of it.
    juce::Image paintFace()
    {
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g (image);
        face().paint (g);
        return image;
    }

    TAMSELAudioProcessor processor;
    // Declared after the processor so that it is destroyed first.
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
