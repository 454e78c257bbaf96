#pragma once

#include "FactoryPresets.h"
#include "GRMeter.h"
#include "GlowOverlay.h"
#include "TAMSELAudioProcessor.h"
#include "VBlankFallback.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

// The fixed 400 x 400 face. Threshold and frequency live in two hidden sliders
// bound to their parameters; the editor paints and drags those controls
// itself, so the sliders are the one place the two values are kept.
class TAMSELAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   public juce::Timer
{
public:
    // Draws both buttons, the filter-mode one as well as the preset one, over
    // the background's recessed pads: no body at rest, a faint capsule while
    // held, small bold text.
    class PresetButtonLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&,
                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    };

    explicit TAMSELAudioProcessorEditor (TAMSELAudioProcessor&);
    ~TAMSELAudioProcessorEditor() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    // Opens the maker's plug-ins page; replaceable so that a release over the
    // logo can be observed without starting a browser.
    std::function<void (const juce::URL&)> openPluginsPage = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

private:
    static juce::String presetName (int index);
    void applyPreset (int index);
    void selectNextPreset();
    void toggleFilterMode();

    void drawThresholdHandle (juce::Graphics&);
    void drawFrequencyKnob (juce::Graphics&);
    void drawFilterModeIcon (juce::Graphics&);
    void drawReadoutBubble (juce::Graphics&, const juce::Label&);

    void placeReadouts();
    void advanceOpeningAnimation();

    float thresholdHandleY() const;
    void setThresholdFromHandleY (float handleY);
    void updateFrequencyReadoutText();
    void updateThresholdReadoutText();
    static bool isInKnobArea (juce::Point<float>);
    static bool isInFaderArea (juce::Point<float>);
    static bool isInLogoArea (juce::Point<int>);
    static int readoutWidth (const juce::String& text);

    TAMSELAudioProcessor& audioProcessor;

    juce::Image backgroundImage;
    juce::Image knobIndicatorImage;
    juce::Image thresholdHandleImage;
    // The background scaled to the face once, so a repaint at the face's own
    // pixel scale is a plain copy instead of an 826 x 826 resampling.
    juce::Image scaledBackgroundImage;

    bool isDraggingFrequency = false;
    bool isDraggingThreshold = false;
    // The pointer's y that the next drag step measures from: the press for the
    // fader, which follows the pointer one to one, the previous event for the
    // knob, which turns by each step's own movement.
    float dragStartY = 0.0f;
    float dragStartHandleY = 0.0f; // the handle's y at the press

    juce::TextButton presetButton;
    juce::TextButton filterModeButton;
    PresetButtonLookAndFeel presetButtonLookAndFeel;
    int currentPreset = FactoryPresets::voicingShownAtOpening;

    GRMeter grMeter;

    juce::Label frequencyReadout;
    juce::Label thresholdReadout;
    bool showFrequencyReadout = false;
    bool showThresholdReadout = false;
    // Where the pointer came in, until it first moves. A window that opens
    // under a pointer at rest (or a child that appears or hides) makes JUCE
    // report moves at that same spot; hovering starts with a real movement.
    std::optional<juce::Point<float>> pointerAtEntry;

    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> thresholdAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> frequencyAttachment;
    juce::Slider thresholdSlider;
    juce::Slider frequencySlider;

    std::unique_ptr<GlowOverlay> glowOverlay;
    juce::Image glowMaskImage;

    bool introAnimationActive = true;
    int introFrame = 0;
    float introThresholdTarget = 0.0f;
    float introFrequencyTarget = 0.0f;

    VBlankFallback vBlankFallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TAMSELAudioProcessorEditor)
};
