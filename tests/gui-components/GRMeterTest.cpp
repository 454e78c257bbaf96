#include "EditorLayout.h"
#include "GRMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
    // Counts the repaint requests that reach the component.
    struct RepaintCounter : juce::CachedComponentImage
    {
        int* count;

        explicit RepaintCounter (int& c) : count (&c) {}
        void paint (juce::Graphics&) override {}
        // Returning true lets JUCE pass the request on as usual; false would end it here. Both
        // forms count, since a component may repaint as a whole or by area.
        bool invalidateAll() override { ++*count; return true; }
        bool invalidate (const juce::Rectangle<int>&) override { ++*count; return true; }
        void releaseResources() override {}
    };

    constexpr int numDots = EditorLayout::meterDots;

    struct GRMeterTest : ::testing::Test
    {
        juce::ScopedJuceInitialiser_GUI juce;
        GRMeter meter;
        int repaints = 0;

        GRMeterTest()
        {
            meter.setBounds (EditorLayout::meter.toRectangle());
            // JUCE drops the repaint requests of a hidden component before they reach the cached
            // image, so without this the counter would stay at 0.
            meter.setVisible (true);
            meter.setCachedComponentImage (new RepaintCounter (repaints));
            meter.setNumSegments (numDots);
            repaints = 0;
        }

        // With 20 dots over 20 dB every dot is one dB, so the fills add up to
        // the shown value.
        float shown() const
        {
            auto sum = 0.0f;
            for (int i = 0; i < numDots; ++i)
                sum += meter.segmentFill (i);
            return sum;
        }

        bool tickRequestsRepaint()
        {
            const auto before = repaints;
            meter.timerCallback();
            return repaints > before;
        }

        // A hundred ticks bring the value to the target in float precision: even the slower fall
        // halves the distance each time, so 10 dB shrinks to 10 / 2^100.
        void settle (float dB)
        {
            meter.setGainReduction (dB);
            for (int i = 0; i < 100; ++i)
                meter.timerCallback();
        }

        juce::Image render()
        {
            juce::Image image (juce::Image::ARGB, meter.getWidth(), meter.getHeight(), true);
            juce::Graphics g (image);
            meter.paint (g);
            return image;
        }
    };

    // The colour of a dot, read from a pixel that the dot covers completely.
    std::string dotColourAt (const juce::Image& image, int dot)
    {
        // A meter 20 wide has its dots at x 8 to 12, each 4 high from y 7i. Pixel 9, 7i + 1
        // touches the dot's centre at 10, 7i + 2, so antialiasing cannot thin it.
        const auto c = image.getPixelAt (9, 7 * dot + 1);
        const auto rgbNear = [&] (juce::uint32 rgb, int tolerance)
        {
            return std::abs ((int) c.getRed()   - (int) ((rgb >> 16) & 0xFF)) <= tolerance
                && std::abs ((int) c.getGreen() - (int) ((rgb >> 8) & 0xFF)) <= tolerance
                && std::abs ((int) c.getBlue()  - (int) (rgb & 0xFF)) <= tolerance;
        };

        // Low alphas lose colour precision in the premultiplied image.
        if (c.getAlpha() == 0xFF && rgbNear (0xFFFFFF, 0)) return "peak";
        if (c.getAlpha() == 0xFF && rgbNear (0xE6D1B5, 0)) return "lit";
        // At alpha 0x9E, or 158, one step of a premultiplied channel is 255 / 158 = 1.6 in the
        // colour read back, hence 2; at alpha 20 it is 12.75, hence 13.
        if (c.getAlpha() == 0x9E && rgbNear (0xE6D1B5, 2)) return "dim";
        if (c.getAlpha() == 0x14 && rgbNear (0x6C4C28, 13)) return "off";
        return "unexpected " + c.toString().toStdString();
    }

    // Left of the dot, inside the halo's circle but outside the dot's.
    bool hasHalo (const juce::Image& image, int dot)
    {
        return image.getPixelAt (7, 7 * dot + 2).getAlpha() > 0;
    }
}

TEST_F (GRMeterTest, RisesByFourFifthsPerTickAndStopsRepaintingWhenClose)
{
    meter.setGainReduction (-10.0f);
    EXPECT_EQ (repaints, 0) << "setting the target alone repaints nothing";

    // Each tick covers four fifths of what is left: 0 to 8, then 8 + 0.8 x 2 = 9.6. The fifth step
    // moves by only 0.0128 dB, which asks for no repaint although the value still changes.
    const struct { float shown; bool repaint; } ticks[] = {
        { 8.0f, true }, { 9.6f, true }, { 9.92f, true }, { 9.984f, true }, { 9.9968f, false },
    };

    for (size_t n = 0; n < std::size (ticks); ++n)
    {
        SCOPED_TRACE ("tick " + std::to_string (n + 1));
        EXPECT_EQ (tickRequestsRepaint(), ticks[n].repaint);
        EXPECT_NEAR (shown(), ticks[n].shown, 1.0e-4f);
    }
}

TEST_F (GRMeterTest, FallsByHalfPerTickAndRepaintsForNineTicks)
{
    settle (-10.0f);
    meter.setGainReduction (0.0f);

    auto expected = 10.0f;
    // The ninth step moves by 10 / 2^9 = 0.0195 dB and still repaints; the tenth moves by 0.0098
    // and does not.
    for (int n = 1; n <= 10; ++n)
    {
        SCOPED_TRACE ("tick " + std::to_string (n));
        expected *= 0.5f;
        EXPECT_EQ (tickRequestsRepaint(), n <= 9);
        EXPECT_NEAR (shown(), expected, 1.0e-4f);
    }

    EXPECT_FALSE (tickRequestsRepaint());
}

TEST_F (GRMeterTest, SteadyInputsPaintTheExpectedDots)
{
    // Dots before peakDots are full, and dot10 gives the look of dot 10 where it is not. A fill
    // below 0.1 is off, below 0.4 dim, below 0.7 lit and from there on peak, so -10.25 leaves 0.25
    // on dot 10, which is dim. The sign does not matter, and values beyond 20 dB fill the whole
    // scale.
    const struct { const char* name; float input; int peakDots; const char* dot10; } cases[] = {
        { "0 dB",      0.0f,    0,  "off"  },
        { "-10 dB",    -10.0f,  10, "off"  },
        { "-10.5 dB",  -10.5f,  10, "lit"  },
        { "-10.25 dB", -10.25f, 10, "dim"  },
        { "-10.05 dB", -10.05f, 10, "off"  },
        { "-6 dB",     -6.0f,   6,  "off"  },
        { "+6 dB",     6.0f,    6,  "off"  },
        { "-25 dB",    -25.0f,  20, "peak" },
        { "-100 dB",   -100.0f, 20, "peak" },
        { "-inf dB",   -std::numeric_limits<float>::infinity(), 20, "peak" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        settle (c.input);
        const auto image = render();

        for (int dot = 0; dot < numDots; ++dot)
        {
            SCOPED_TRACE ("dot " + std::to_string (dot));
            const auto expected = dot < c.peakDots ? std::string ("peak")
                                : dot == 10        ? std::string (c.dot10)
                                                   : std::string ("off");
            EXPECT_EQ (dotColourAt (image, dot), expected);
            EXPECT_EQ (hasHalo (image, dot), expected == "peak");
        }
    }
}

TEST_F (GRMeterTest, DrawsNothingBesideTheDotsAndHalos)
{
    settle (-25.0f);
    const auto image = render();

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Halo of dot i: x 7 to 13, y 7i - 1 to 7i + 5.
            const auto insideHaloColumn = x >= 7 && x < 13;
            // Halo rows are 7i - 1 to 7i + 4, which leaves row 7i + 5 as the gap: 5, 12, 19. The
            // last row, 139, would belong to a twenty-first dot.
            const auto insideHaloRow = y % 7 != 5 && y < 7 * numDots - 1;

            if (! (insideHaloColumn && insideHaloRow))
            {
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << "pixel " << x << ", " << y;
            }
        }
    }
}

TEST_F (GRMeterTest, PaintsTheSamePixelsAsOneEllipseFillPerDotAndHalo)
{
    // Each dot and each halo filled on its own, top dot first.
    const auto reference = [] (int width, float shownDb)
    {
        juce::Image image (juce::Image::ARGB, width, 140, true);
        juce::Graphics g (image);
        // Centres the 4-pixel dot. At widths 21 and 13 the left edge falls on a half pixel, 8.5
        // and 4.5, so antialiased edges are compared too.
        const auto left = (float) width * 0.5f - 2.0f;

        for (int i = 0; i < numDots; ++i)
        {
            // For 10.25 dB, dot 10 gets 20 x 10.25 / 20 - 10 = 0.25. Dots beyond the value come
            // out negative and are off.
            const auto f = (float) numDots * juce::jlimit (0.0f, 1.0f, shownDb / 20.0f) - (float) i;
            const auto fill = std::min (f, 1.0f);
            const auto colour = f < 0.0f || fill < 0.1f ? juce::Colour (0x146C4C28)
                              : fill < 0.4f             ? juce::Colour (0x9EE6D1B5)
                              : fill < 0.7f             ? juce::Colour (0xFFE6D1B5)
                                                        : juce::Colour (0xFFFFFFFF);
            if (colour == juce::Colour (0xFFFFFFFF))
            {
                g.setColour (juce::Colour (0x4CFFFFFF));
                g.fillEllipse (left - 1.0f, (float) i * 7.0f - 1.0f, 6.0f, 6.0f);
            }
            g.setColour (colour);
            g.fillEllipse (left, (float) i * 7.0f, 4.0f, 4.0f);
        }
        return image;
    };

    for (const auto width : { 20, 21, 13 })
    {
        meter.setSize (width, 140);

        for (const auto input : { 0.0f, -3.3f, -10.5f, -10.25f, -12.8f, -19.5f, -25.0f })
        {
            SCOPED_TRACE ("width " + std::to_string (width) + ", input " + std::to_string (input));
            settle (input);
            const auto painted = render();
            // Takes the value the meter really reached, so that only painting, not smoothing, can
            // make the images differ.
            const auto expected = reference (width, shown());

            for (int y = 0; y < 140; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ (painted.getPixelAt (x, y).getARGB(), expected.getPixelAt (x, y).getARGB())
                        << "pixel " << x << ", " << y;
        }
    }
}

TEST_F (GRMeterTest, FillFollowsTheFixedScaleWhateverTheNumberOfDots)
{
    settle (-10.5f);
    EXPECT_FLOAT_EQ (meter.segmentFill (9), 1.0f);
    EXPECT_NEAR (meter.segmentFill (10), 0.5f, 1.0e-5f);
    EXPECT_FLOAT_EQ (meter.segmentFill (11), 0.0f);

    meter.setNumSegments (10);
    EXPECT_GT (repaints, 0) << "changing the number of dots repaints";
    // Ten dots over the same 20 dB make each dot 2 dB, so 10 dB fills dots 0 to 4.
    settle (-10.0f);

    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ (meter.segmentFill (i), i < 5 ? 1.0f : 0.0f) << "dot " << i;
}

TEST_F (GRMeterTest, NoDotsDrawNothing)
{
    settle (-25.0f);

    for (const auto n : { 0, -3 })
    {
        SCOPED_TRACE (n);
        meter.setNumSegments (n);
        const auto image = render();

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
    }
}

TEST_F (GRMeterTest, NaNKeepsTheLastTarget)
{
    settle (-10.0f);
    // A hundred ticks also show that NaN never enters the smoothed value: once in, it would stay
    // there through every later step.
    settle (std::numeric_limits<float>::quiet_NaN());

    EXPECT_NEAR (shown(), 10.0f, 1.0e-4f);
    for (int i = 0; i < numDots; ++i)
        EXPECT_FALSE (std::isnan (meter.segmentFill (i)));
}

TEST_F (GRMeterTest, StartsWithItsTimerAt33Milliseconds)
{
    EXPECT_TRUE (meter.isTimerRunning());
    EXPECT_EQ (meter.getTimerInterval(), 33);
    EXPECT_FALSE (meter.isOpaque());
}
