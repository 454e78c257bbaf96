#pragma once

#include <juce_graphics/juce_graphics.h>

// The face's fixed geometry in pixels of the 400 x 400 editor. The editor's
// layout, painting and pointer handling, and the tests that aim at the face,
// all read it from here.
namespace EditorLayout
{
    // A rectangle in whole pixels.
    struct IntBox
    {
        int x, y, width, height;

        juce::Rectangle<int> toRectangle() const { return { x, y, width, height }; }
    };

    // A rectangle in fractional pixels, with its centre.
    struct FloatBox
    {
        float x, y, width, height;

        constexpr float centreX() const { return x + width / 2.0f; }
        constexpr float centreY() const { return y + height / 2.0f; }
        juce::Rectangle<float> toRectangle() const { return { x, y, width, height }; }
    };

    inline constexpr int faceSize = 400;

    // The frequency knob: its hit area, whose centre is also the indicator's.
    inline constexpr FloatBox knobArea { 150.0f, 150.0f, 100.0f, 100.0f };
    inline constexpr float knobCentreDrop = 4.0f; // the artwork's cap sits 4 px below the area's centre
    // Indicator travel: 260 degrees starting 1 degree past the image's own angle.
    inline constexpr float knobAngleStart = 0.017453292f;
    inline constexpr float knobAngleRange = 4.537856f;
    // 200 pixels of vertical drag cover the knob's whole range.
    inline constexpr float knobDragPerPixel = 0.005f;

    // The threshold fader: the handle's centre line and its travel, linear in dB.
    inline constexpr float faderX = 130.0f;
    inline constexpr float faderTopY = 173.0f;    // handle at the range's end
    inline constexpr float faderBottomY = 298.0f; // handle at the range's start
    inline constexpr float faderTravel = faderBottomY - faderTopY;
    // Hit area: 35 px either side of the centre line, 40 above the top and 10 below the bottom.
    inline constexpr FloatBox faderArea { faderX - 35.0f, faderTopY - 40.0f, 70.0f, faderTravel + 50.0f };
    // A press further than this from the handle makes it jump to the pointer.
    inline constexpr float faderJumpDistance = 20.0f;

    // Handle centre for a position from 0 (range start) to 1 (range end).
    constexpr float faderHandleY (float position) { return faderBottomY - position * faderTravel; }

    inline constexpr IntBox presetButton { 157, 276, 35, 27 };
    inline constexpr IntBox filterModeButton { 210, 276, 35, 27 };
    inline constexpr IntBox logoArea { 180, 31, 40, 65 };

    // The meter: a column of dots from the top of its bounds, one per dB.
    inline constexpr IntBox meter { 272, 158, 20, 140 };
    inline constexpr int meterDots = 20;
    inline constexpr float meterDotPitch = 7.0f;
    inline constexpr float meterDotDiameter = 4.0f;

    // Read-out bubbles: text width plus padding, placed from the control they
    // belong to and the size of its artwork.
    inline constexpr float readoutFontHeight = 12.0f;
    inline constexpr int readoutPadding = 12;
    inline constexpr int readoutHeight = 20;
    inline constexpr float readoutCornerSize = 4.0f;
    inline constexpr float frequencyReadoutLift = 4.0f;   // above a quarter of the indicator's height
    inline constexpr float thresholdReadoutShiftX = 22.0f; // left of a quarter of the handle's width
    inline constexpr float thresholdReadoutLift = 13.0f;   // above a quarter of the handle's height
}
