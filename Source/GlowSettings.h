#pragma once

#include "FaceFrameRate.h"

#include <juce_graphics/juce_graphics.h>

// How a GlowOverlay looks and moves. The defaults are the face's: the editor
// hands them over as they are, tests hand over others.
struct GlowSettings
{
    float maskOffsetX = 37.0f;        // mask's top-left corner in the overlay, truncated to pixels
    float maskOffsetY = 37.0f;
    juce::Colour glowColour { 0xFFFFFFFF }; // outer colour stops of both glows
    juce::Colour midColour { 0xFFFFF5EE };  // middle colour stops of both glows
    float breathStep = 0.14f;         // breathing phase advance per tick, radians
    float pulseStep = 0.12f;          // pulse phase advance per tick, radians
    float riseRate = 0.05f;           // easing of the pointer glow, and of the centre glow rising or holding
    float fallRate = 0.25f;           // easing of the centre glow while it falls
    float hoverIntensity = 0.5f;      // level the pointer glow settles at
    float hoverRadius = 0.25f;        // pointer glow radius, fraction of the larger side
    float peakIntensity = 0.9f;       // peak of the pulse and top of the breathing
    float breathFloor = 0.0f;         // bottom of the breathing
    int featherRadius = 8;            // soft edge outside the mask's silhouette, pixels
    int frameRate = FaceFrameRate::framesPerSecond; // timer ticks per second
};
