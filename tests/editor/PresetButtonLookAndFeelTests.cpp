/*
 * Checks the preset button's look by drawing it into transparent images in memory and reading back
 * the pixels. `ButtonOnPad` supplies the button and the images, and the free functions reduce an
 * image to its strongest opacity, its ink rectangle or its amount of ink. Text is compared with
 * JUCE's own drawing rather than a stored picture, so the tests don't depend on the exact shapes
 * of the installed font. The button is drawn directly, never shown in a window.
 */
#include "TAMSELAudioProcessorEditor.h"

#include <gtest/gtest.h>

namespace
{
using LookAndFeel = TAMSELAudioProcessorEditor::PresetButtonLookAndFeel;

// JUCE's standard text-button drawing with the same font: the reference that
// the button text must match, one pixel lower.
struct StandardWithSameFont : juce::LookAndFeel_V2
{
    // Ignores the button height. Size and weight must equal those of the tested look, or the pixel
    // comparison fails.
    juce::Font getTextButtonFont (juce::TextButton&, int) override { return juce::Font (12.0f, juce::Font::bold); }
};

struct ButtonOnPad
{
    ButtonOnPad()
    {
        button.setBounds (0, 0, 35, 27);
        button.setButtonText ("HM");
        // Pure red for off and pure green for on, so one pixel tells which colour was used.
        button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffff0000));
        button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff00ff00));
    }

    // Passes black as the button colour while the test expects white, so a look that filled with
    // the given colour would fail.
    juce::Image background (LookAndFeel& lookAndFeel, bool down)
    {
        juce::Image image (juce::Image::ARGB, 35, 27, true);
        juce::Graphics g (image);
        lookAndFeel.drawButtonBackground (g, button, juce::Colours::black, false, down);
        return image;
    }

    // Takes the JUCE base type so the tested look and the standard one go through the same steps.
    juce::Image text (juce::LookAndFeel& lookAndFeel, bool down)
    {
        juce::Image image (juce::Image::ARGB, 35, 27, true);
        juce::Graphics g (image);
        lookAndFeel.drawButtonText (g, button, false, down);
        return image;
    }

    juce::TextButton button;
};

int maxAlpha (const juce::Image& image)
{
    int alpha = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            alpha = juce::jmax (alpha, (int) image.getPixelAt (x, y).getAlpha());

    return alpha;
}
// The smallest rectangle holding every pixel with any opacity.
juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    // Stays empty if nothing was drawn; callers must rule that out before comparing sizes.
    juce::Rectangle<int> ink;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

    return ink;
}

// The summed opacity of all pixels, in whole pixels.
double inkCoverage (const juce::Image& image)
{
    double sum = 0.0;

    // Partly covered edge pixels count by their share: two at alpha 51 add 0.2 each, 0.4 in all.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            sum += image.getPixelAt (x, y).getAlpha() / 255.0;

    return sum;
}
} // namespace

TEST (PresetButtonLookAndFeel, DrawsACapsuleOnlyWhilePressed)
{
    LookAndFeel lookAndFeel;
    ButtonOnPad pad;

    EXPECT_EQ (maxAlpha (pad.background (lookAndFeel, false)), 0);

    const auto pressed = pad.background (lookAndFeel, true);
    // 0.1 of 255 is 25.5, which rounds to 26, or 0x1a.
    EXPECT_EQ (pressed.getPixelAt (17, 14).getAlpha(), 0x1a);         // white at 0.1
    EXPECT_EQ (pressed.getPixelAt (17, 14).withAlpha (1.0f), juce::Colours::white);
    EXPECT_EQ (pressed.getPixelAt (17, 0).getAlpha(), 0);             // capsule starts at y 1.75
    EXPECT_EQ (pressed.getPixelAt (0, 3).getAlpha(), 0);              // rounded ends, corner 13.5
    EXPECT_EQ (pressed.getPixelAt (1, 14).getAlpha(), 0x1a);
}

// Small bold text that does not grow with the button: the same ink on a
// pad-sized button and on a tall one, whole and inside the pad.
TEST (PresetButtonLookAndFeel, TextKeepsItsSizeAtAnyButtonHeight)
{
    LookAndFeel lookAndFeel;
    ButtonOnPad pad;
    const auto onPad = pad.text (lookAndFeel, false);
    const auto padInk = inkBounds (onPad);
    ASSERT_FALSE (padInk.isEmpty());
    // Leaves one pixel free on every side of 35 by 27; ink reaching the border might have been cut
    // off.
    EXPECT_TRUE (juce::Rectangle<int> (1, 1, 33, 25).contains (padInk)) << padInk.toString();

    pad.button.setSize (35, 80);
    // The helper's image is only 27 high and would clip text centred in 80.
    juce::Image tall (juce::Image::ARGB, 35, 80, true);
    {
        // The inner scope ends the drawing before the pixels are read.
        juce::Graphics g (tall);
        lookAndFeel.drawButtonText (g, pad.button, false, false);
    }
    const auto tallInk = inkBounds (tall);
    EXPECT_EQ (tallInk.getWidth(), padInk.getWidth());
    EXPECT_EQ (tallInk.getHeight(), padInk.getHeight());

    // A font scaled by height but capped could agree at 27 and 80, so 10 is tried too.
    for (const auto height : { 10, 80 })
        EXPECT_EQ (lookAndFeel.getTextButtonFont (pad.button, height), lookAndFeel.getTextButtonFont (pad.button, 27)) << height;

    // Bold: more ink than the same text in the plain face of the same size.
    juce::Image plain (juce::Image::ARGB, 35, 27, true);
    {
        juce::Graphics g (plain);
        g.setColour (juce::Colours::red);
        g.setFont (lookAndFeel.getTextButtonFont (pad.button, 27).withStyle (juce::Font::plain));
        g.drawText ("HM", plain.getBounds(), juce::Justification::centred);
    }
    EXPECT_GT (inkCoverage (onPad), inkCoverage (plain) * 1.15);
}

TEST (PresetButtonLookAndFeel, TextIsTheStandardLayoutOnePixelLower)
{
    LookAndFeel lookAndFeel;
    StandardWithSameFont standard;
    ButtonOnPad pad;

    const auto ours = pad.text (lookAndFeel, false);
    const auto reference = pad.text (standard, false);
    // Two blank images would match, so the reference must hold ink.
    ASSERT_GT (maxAlpha (reference), 0);

    // Pixel (17, 14) must equal the reference's (17, 13); row 0 has no row above it and must be
    // clear.
    for (int y = 0; y < 27; ++y)
        for (int x = 0; x < 35; ++x)
            ASSERT_EQ (ours.getPixelAt (x, y).getARGB(), y == 0 ? 0u : reference.getPixelAt (x, y - 1).getARGB())
                << "pixel " << x << ", " << y;
}

TEST (PresetButtonLookAndFeel, TextColourFollowsThePressNotTheToggle)
{
    LookAndFeel lookAndFeel;
    ButtonOnPad pad;
    // Stays on throughout: JUCE's standard drawing would pick the on colour here even when
    // released.
    pad.button.setToggleState (true, juce::dontSendNotification);

    const auto strongest = [] (const juce::Image& image)
    {
        // Starts fully transparent, so a blank image yields black and fails both colour checks.
        juce::Colour best;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                    best = image.getPixelAt (x, y);

        return best;
    };

    EXPECT_EQ (strongest (pad.text (lookAndFeel, false)).withAlpha (1.0f), juce::Colour (0xffff0000));
    EXPECT_EQ (strongest (pad.text (lookAndFeel, true)).withAlpha (1.0f), juce::Colour (0xff00ff00));

    const auto enabledAlpha = maxAlpha (pad.text (lookAndFeel, false));
    pad.button.setEnabled (false);
    // Disabled text is drawn at half opacity: 255 becomes about 127, with 2 allowed for rounding.
    EXPECT_NEAR (maxAlpha (pad.text (lookAndFeel, false)), enabledAlpha / 2, 2);
}
