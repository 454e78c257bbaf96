#pragma once

#include "GlowSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Transparent layer over the whole editor: a glow that follows the pointer and
// a centre glow that pulses on opening and breathes while signal is present,
// both cut away over the device body by a feathered mask.
class GlowOverlay : public juce::Component,
                    public juce::Timer
{
public:
    explicit GlowOverlay (const GlowSettings&);
    ~GlowOverlay() override;

    void setMaskImage (const juce::Image&);
    void triggerPulse();
    void setSignalPresent (bool);

    // Fractions of the width and height; moves of 0.01 or less are ignored.
    void setPointerPosition (float x, float y);

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

private:
    friend struct GlowOverlayProbe;

    void renderGlow();
    void applyMask();
    void buildFeatheredMask();
    bool maskIsBuilt() const;

    GlowSettings settings;
    juce::Image maskImage;
    juce::Image renderBuffer;
    float breathPhase = 0.0f;
    float pulseLevel = 0.0f;
    float hoverLevel = 0.0f; // the pointer glow's level: it rises from the opening on, over the face or not
    float pointerX = 0.5f;
    float pointerY = 0.5f;
    bool pulseActive = false;
    float pulsePhase = 0.0f;
    bool signalPresent = false;
    juce::Image featheredMask;
    bool featheredMaskValid = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlowOverlay)
};
