#pragma once

#include "EditorLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Column of dots showing the high band's gain reduction over a fixed 0 to
// 20 dB scale, top dot first. The shown value is eased by the meter's own
// timer; the dot at the moving edge fades through two intermediate colours.
class GRMeter : public juce::Component,
                public juce::Timer
{
public:
    GRMeter();
    ~GRMeter() override;

    void setNumSegments (int n);

    // Takes the engine's gainDb (0 or below); only the magnitude is shown.
    void setGainReduction (float dB);

    // How far dot i is lit, from 0 to 1.
    float segmentFill (int i) const;

    void paint (juce::Graphics&) override;
    void timerCallback() override;

private:
    enum class DotColour { off, dim, lit, peak };
    DotColour chooseColour (int i) const;
    float scaledReduction() const;

    juce::Colour offColour { juce::Colour (0xFF6C4C28).withAlpha (0.08f) };
    juce::Colour litColour { 0xFFE6D1B5 };
    juce::Colour dimColour { juce::Colour (0xFFE6D1B5).withAlpha (0.62f) };
    juce::Colour peakColour { 0xFFFFFFFF };
    float targetReduction = 0.0f;
    float displayedReduction = 0.0f;
    int numSegments = EditorLayout::meterDots;
    float segmentPitch = EditorLayout::meterDotPitch;
    float dotDiameter = EditorLayout::meterDotDiameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GRMeter)
};
