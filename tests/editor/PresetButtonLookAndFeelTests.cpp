#include "TAMSELAudioProcessorEditor.h"

#include <gtest/gtest.h>

namespace
{
using LookAndFeel = TAMSELAudioProcessorEditor::PresetButtonLookAndFeel;

// JUCE's standard text-button drawing with the same font: the reference that
// the button text must match, one pixel lower.
struct StandardWithSameFont : juce::LookAndFeel_V2
{
    juce::Font getTextButtonFont (juce::TextButton&, int) override { return juce::Font (12.0f, juce::Font::bold); }
};

struct ButtonOnPad
{
    ButtonOnPad()
    {
        button.setBounds (0, 0, 35, 27);
        button.setButtonText ("HM");
        button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffff0000));
        button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff00ff00));
    }

    juce::Image background (LookAndFeel& lookAndFeel, bool down)
    {
        juce::Image image (juce::Image::ARGB, 35, 27, true);
        juce::Graphics g (image);
        lookAndFeel.drawButtonBackground (g, button, juce::Colours::black, false, down);
        return image;
    }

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
} // namespace

TEST (PresetButtonLookAndFeel, DrawsACapsuleOnlyWhilePressed)
{
    LookAndFeel lookAndFeel;
    ButtonOnPad pad;

    EXPECT_EQ (maxAlpha (pad.background (lookAndFeel, false)), 0);

    const auto pressed = pad.background (lookAndFeel, true);
    EXPECT_EQ (pressed.getPixelAt (17, 14).getAlpha(), 0x1a);         // white at 0.1
    EXPECT_EQ (pressed.getPixelAt (17, 14).withAlpha (1.0f), juce::Colours::white);
    EXPECT_EQ (pressed.getPixelAt (17, 0).getAlpha(), 0);             // capsule starts at y 1.75
    EXPECT_EQ (pressed.getPixelAt (0, 3).getAlpha(), 0);              // rounded ends, corner 13.5
    EXPECT_EQ (pressed.getPixelAt (1, 14).getAlpha(), 0x1a);
}

TEST (PresetButtonLookAndFeel, FontIsTwelveHighBoldAtAnyHeight)
{
    LookAndFeel lookAndFeel;
    juce::TextButton button;

    for (const auto height : { 10, 27, 80 })
    {
        const auto font = lookAndFeel.getTextButtonFont (button, height);
        EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
        EXPECT_TRUE (font.isBold());
    }
}

TEST (PresetButtonLookAndFeel, TextIsTheStandardLayoutOnePixelLower)
{
    LookAndFeel lookAndFeel;
    StandardWithSameFont standard;
    ButtonOnPad pad;

    const auto ours = pad.text (lookAndFeel, false);
    const auto reference = pad.text (standard, false);
    ASSERT_GT (maxAlpha (reference), 0);

    for (int y = 0; y < 27; ++y)
        for (int x = 0; x < 35; ++x)
            ASSERT_EQ (ours.getPixelAt (x, y).getARGB(), y == 0 ? 0u : reference.getPixelAt (x, y - 1).getARGB())
                << "pixel " << x << ", " << y;
}

TEST (PresetButtonLookAndFeel, TextColourFollowsThePressNotTheToggle)
{
    LookAndFeel lookAndFeel;
    ButtonOnPad pad;
    pad.button.setToggleState (true, juce::dontSendNotification);

    const auto strongest = [] (const juce::Image& image)
    {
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
    EXPECT_NEAR (maxAlpha (pad.text (lookAndFeel, false)), enabledAlpha / 2, 2);
}
