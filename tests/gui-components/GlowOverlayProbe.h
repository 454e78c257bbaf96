/*
 * Lets the tests set an overlay's levels and run its paint steps one at a time, through a
 * reference to an overlay that must outlive the probe.
 */
#pragma once

#include "GlowOverlay.h"

// Reaches the overlay's animation state and paint steps, which have no public
// accessors.
struct GlowOverlayProbe
{
    explicit GlowOverlayProbe (GlowOverlay& o) : overlay (o) {}

    // These three come back as references, so that a test can start the animation from any phase
    // or level without ticking towards it.
    float& breathPhase()        { return overlay.breathPhase; }
    float& pulseLevel()         { return overlay.pulseLevel; }
    float& hoverLevel()         { return overlay.hoverLevel; }
    float pointerX() const      { return overlay.pointerX; }
    float pointerY() const      { return overlay.pointerY; }
    bool pulseActive() const    { return overlay.pulseActive; }
    float pulsePhase() const    { return overlay.pulsePhase; }
    bool featheredMaskValid() const { return overlay.featheredMaskValid; }
    const juce::Image& renderBuffer() const  { return overlay.renderBuffer; }
    const juce::Image& featheredMask() const { return overlay.featheredMask; }

    void renderGlow()         { overlay.renderGlow(); }
    void applyMask()          { overlay.applyMask(); }
    void buildFeatheredMask() { overlay.buildFeatheredMask(); }

    GlowOverlay& overlay;
};
