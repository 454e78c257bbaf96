#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's four images, drawn from one description of the 400 x 400 face
// so that the background, the glow mask and the editor's own control geometry
// cannot drift apart.
namespace FaceArtwork
{
    // 826 x 826, opaque: the face drawn at 826/400 of the editor's scale.
    juce::Image renderBackground();

    // 234 x 234: the knob's pointer line toward the lower left (135 degrees).
    juce::Image renderKnobIndicator();

    // 127 x 127: the fader's ball, off centre, with its shadow.
    juce::Image renderThresholdHandle();

    // 326 x 326: the plate's silhouette as laid over the editor at (37, 37).
    juce::Image renderGlowMask();

    // size x size: the standalone application's icon, the face with its knob
    // pointer at the default frequency.
    juce::Image renderIcon (int size);
}
