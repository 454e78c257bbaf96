/*
 * Tests a GlowOverlay in two halves: how its levels move with each timer tick, and which pixels it
 * renders, masks and paints. Tests change the settings first, then make the overlay, and step it
 * with tick or write its levels through GlowOverlayProbe. The rendering path is renderGlow into a
 * buffer of the overlay's size, applyMask to cut the silhouette out, and paint for the whole
 * frame. Helpers supply independent answers: a brute-force feathering, the gradient stops as
 * numbers, and the same gradients drawn by JUCE.
 */
#include "GlowOverlayProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // Gives the pixel as stored, with its colour premultiplied by alpha; getPixelAt would divide
    // the alpha out again and lose precision at low alphas. The cast needs an ARGB image, and x
    // and y must lie inside it, since BitmapData points straight at the pixel.
    juce::uint32 rawPixel (const juce::Image& image, int x, int y)
    {
        const juce::Image::BitmapData data (image, x, y, 1, 1);
        return reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (0, 0))->getNativeARGB();
    }

    // The colour is arbitrary: only the alpha decides what is solid. alphaAt runs exactly once for
    // each pixel, row by row, so a random source gives the same mask for the same seed.
    juce::Image makeMask (int w, int h, const std::function<int (int, int)>& alphaAt)
    {
        juce::Image mask (juce::Image::ARGB, w, h, true);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                mask.setPixelAt (x, y, juce::Colour (0xFF4A3B2C).withAlpha ((juce::uint8) alphaAt (x, y)));
        return mask;
    }

    // The feathered mask by its definition: stamp, then search the whole
    // window of every pixel around the silhouette.
    std::vector<int> referenceFeather (const juce::Image& mask, int bw, int bh, int ox, int oy, int r)
    {
        const auto mw = mask.getWidth();
        const auto mh = mask.getHeight();
        std::vector<bool> solid ((size_t) (mw * mh));
        for (int y = 0; y < mh; ++y)
            for (int x = 0; x < mw; ++x)
                solid[(size_t) (y * mw + x)] = mask.getPixelAt (x, y).getAlpha() > 0;

        // Looks in the mask, not in the buffer, so solid pixels that lie beyond the buffer's edge
        // still feather the pixels inside it.
        const auto isSolid = [&] (int x, int y) { return x >= 0 && y >= 0 && x < mw && y < mh && solid[(size_t) (y * mw + x)]; };
        const auto inside = [&] (int x, int y) { return x >= 0 && y >= 0 && x < bw && y < bh; };

        // 255 keeps the glow and 0 removes it; pixels that the search below never reaches keep
        // 255.
        std::vector<int> out ((size_t) (bw * bh), 255);
        for (int my = 0; my < mh; ++my)
            for (int mx = 0; mx < mw; ++mx)
                if (isSolid (mx, my) && inside (mx + ox, my + oy))
                    out[(size_t) ((my + oy) * bw + mx + ox)] = 0;

        // No pixel farther than r from the mask can be near a solid one, so the search needs only
        // a border of r around it.
        for (int my = -r; my <= mh + r - 1; ++my)
        {
            for (int mx = -r; mx <= mw + r - 1; ++mx)
            {
                const auto px = mx + ox, py = my + oy;
                if (! inside (px, py) || out[(size_t) (py * bw + px)] == 0)
                    continue;

                // Stands for no solid pixel found. The window is square but the distance round:
                // with r = 8, an offset of 6, 6 is 8.49 away and stays at 255.
                auto d = (float) (r + 1);
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx)
                        if (isSolid (mx + dx, my + dy))
                            d = std::min (d, std::sqrt ((float) (dx * dx + dy * dy)));

                // Truncates: for r = 8, a distance of 1 gives 31.875, so 31, and a diagonal
                // neighbour 45. With r = 0 the window holds only the pixel itself, which is not
                // solid here, so d stays 1 and nothing is divided by 0.
                if (d <= (float) r)
                    out[(size_t) (py * bw + px)] = (int) (d / (float) r * 255.0f);
            }
        }
        return out;
    }

    struct GlowOverlayTest : ::testing::Test
    {
        juce::ScopedJuceInitialiser_GUI juce;
        GlowSettings settings;

        // An overlay gets its render buffer when it is resized, so tests of painting start here,
        // while tests of the animation alone can use a bare GlowOverlay.
        std::unique_ptr<GlowOverlay> makeOverlay (int w, int h)
        {
            auto overlay = std::make_unique<GlowOverlay> (settings);
            overlay->setBounds (0, 0, w, h);
            return overlay;
        }

        static void tick (GlowOverlay& o, int n)
        {
            for (int i = 0; i < n; ++i)
                o.timerCallback();
        }
    };
}

//==============================================================================
TEST_F (GlowOverlayTest, IgnoresClicksIsTransparentAndTicksAtTheFrameRate)
{
    // The interval is 1000 / frameRate in whole milliseconds: 33 for 30 and 16 for 60. A rate of
    // 2000 would give 0, but the interval is never shorter than 1. Zero and negative rates start
    // no timer.
    const struct { int frameRate; bool running; int interval; } cases[] = {
        { 30, true, 33 }, { 60, true, 16 }, { 1000, true, 1 }, { 2000, true, 1 }, { 0, false, 0 }, { -5, false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("frame rate " + std::to_string (c.frameRate));
        settings.frameRate = c.frameRate;
        GlowOverlay overlay (settings);

        bool self = true, children = true;
        overlay.getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);
        EXPECT_FALSE (overlay.isOpaque());
        EXPECT_EQ (overlay.isTimerRunning(), c.running);
        if (c.running)
        {
            EXPECT_EQ (overlay.getTimerInterval(), c.interval);
        }
    }
}

TEST_F (GlowOverlayTest, PulseRunsTwentySixTicksAndRestartsWhenTriggeredAgain)
{
    GlowOverlay overlay (settings);
    GlowOverlayProbe probe (overlay);
    overlay.triggerPulse();

    tick (overlay, 1);
    EXPECT_NEAR (probe.pulsePhase(), 0.12f, 1.0e-6f);
    // After one tick the pointer level has gone 0.05 of the way to 0.5, and the centre level 0.05
    // of the way to sin (0.12) x 0.9, which is about 0.0054.
    EXPECT_NEAR (probe.hoverLevel(), 0.025f, 1.0e-6f);
    EXPECT_NEAR (probe.pulseLevel(), std::sin (0.12f) * 0.9f * 0.05f, 1.0e-7f);

    // The phase grows by 0.12 a tick and the pulse lasts until it passes pi: 26 ticks give 3.12,
    // still below 3.1416, and the next would give 3.24, which ends the pulse and resets the phase.
    tick (overlay, 25);
    EXPECT_TRUE (probe.pulseActive());
    EXPECT_NEAR (probe.pulsePhase(), 3.12f, 1.0e-4f);

    tick (overlay, 1);
    EXPECT_FALSE (probe.pulseActive());
    EXPECT_EQ (probe.pulsePhase(), 0.0f);

    // Triggering ten ticks in, at phase 1.2, starts again from 0 rather than being ignored or
    // queued.
    overlay.triggerPulse();
    tick (overlay, 10);
    overlay.triggerPulse();
    EXPECT_TRUE (probe.pulseActive());
    EXPECT_EQ (probe.pulsePhase(), 0.0f);
    tick (overlay, 1);
    EXPECT_NEAR (probe.pulsePhase(), 0.12f, 1.0e-6f);
}

TEST_F (GlowOverlayTest, PointerGlowSettlesAtHalfIntensity)
{
    GlowOverlay overlay (settings);
    GlowOverlayProbe probe (overlay);

    tick (overlay, 45);
    // Each tick closes 0.05 of the distance to 0.5, so 0.95^n of it remains: 0.099 after 45 ticks,
    // hence 0.4503, and practically nothing after 345.
    EXPECT_NEAR (probe.hoverLevel(), 0.5f * (1.0f - std::pow (0.95f, 45.0f)), 1.0e-5f);
    EXPECT_NEAR (probe.hoverLevel(), 0.4503f, 1.0e-3f);

    tick (overlay, 300);
    EXPECT_NEAR (probe.hoverLevel(), 0.5f, 1.0e-4f);
}

TEST_F (GlowOverlayTest, CentreGlowDecaysByAQuarterPerTickWithoutSignal)
{
    GlowOverlay overlay (settings);
    GlowOverlayProbe probe (overlay);
    probe.pulseLevel() = 0.8f;
    probe.breathPhase() = 1.0f;

    for (const auto expected : { 0.6f, 0.45f, 0.3375f })
    {
        tick (overlay, 1);
        EXPECT_NEAR (probe.pulseLevel(), expected, 1.0e-6f);
    }
    EXPECT_EQ (probe.breathPhase(), 1.0f) << "the breathing phase holds without signal";
}

TEST_F (GlowOverlayTest, BreathingRisesSlowlyFallsFastAndWraps)
{
    constexpr auto pi = juce::MathConstants<float>::pi;

    // The phase advances by 0.14 before the target is taken, so phaseBefore lies 0.14 short of the
    // point tested. The target is floor + (0.9 - floor) x (sin + 1) / 2, approached by 0.05
    // upwards and 0.25 downwards: at the bottom of a breath with a floor of 0.2, 0.9 falls to 0.9
    // - 0.7 x 0.25 = 0.725. In the wrapping row 6.34 becomes 0.0568, which has the same sine.
    const struct { const char* name; float floor; float phaseBefore; float levelBefore; float phaseAfter; float levelAfter; } cases[] = {
        { "rising to the top",           0.0f, pi * 0.5f - 0.14f, 0.0f, pi * 0.5f,  0.9f * 0.05f },
        { "falling to the floor",        0.0f, pi * 1.5f - 0.14f, 0.9f, pi * 1.5f,  0.9f - 0.9f * 0.25f },
        { "falling to a raised floor",   0.2f, pi * 1.5f - 0.14f, 0.9f, pi * 1.5f,  0.9f - 0.7f * 0.25f },
        { "holding at the target",       0.0f, pi * 0.5f - 0.14f, 0.9f, pi * 0.5f,  0.9f },
        { "wrapping past two pi",        0.0f, 6.2f, 0.0f, 6.2f + 0.14f - 2.0f * pi, 0.05f * (std::sin (6.34f) + 1.0f) * 0.45f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        settings.breathFloor = c.floor;
        GlowOverlay overlay (settings);
        GlowOverlayProbe probe (overlay);
        overlay.setSignalPresent (true);
        probe.breathPhase() = c.phaseBefore;
        probe.pulseLevel() = c.levelBefore;

        tick (overlay, 1);
        EXPECT_NEAR (probe.breathPhase(), c.phaseAfter, 1.0e-5f);
        EXPECT_NEAR (probe.pulseLevel(), c.levelAfter, 1.0e-4f);
    }
}

TEST_F (GlowOverlayTest, BreathingStaysWithinFloorAndPeakAndThePulseTakesPrecedence)
{
    GlowOverlay overlay (settings);
    GlowOverlayProbe probe (overlay);
    overlay.setSignalPresent (true);

    auto highest = 0.0f, lowest = 1.0f;
    // One breath takes 2 pi / 0.14, about 45 ticks. The first 90 let the level, which starts at 0,
    // settle into the rhythm, and the other 360 cover eight breaths.
    for (int i = 0; i < 450; ++i)
    {
        tick (overlay, 1);
        ASSERT_GE (probe.breathPhase(), 0.0f);
        ASSERT_LT (probe.breathPhase(), juce::MathConstants<float>::twoPi);
        if (i >= 90)
        {
            highest = std::max (highest, probe.pulseLevel());
            lowest = std::min (lowest, probe.pulseLevel());
        }
    }
    EXPECT_LE (highest, 0.9f);
    EXPECT_GT (highest, 0.5f);
    EXPECT_GE (lowest, 0.0f);
    EXPECT_LT (lowest, 0.2f);

    // From level 0, one tick shows which target is used. The pulse's gives 0.0054, while the
    // breathing phase still has to move on by 0.14, so breathing keeps its time underneath the
    // pulse.
    probe.pulseLevel() = 0.0f;
    const auto phaseBefore = probe.breathPhase();
    overlay.triggerPulse();
    tick (overlay, 1);
    EXPECT_NEAR (probe.pulseLevel(), std::sin (0.12f) * 0.9f * 0.05f, 1.0e-7f) << "pulse target, not breathing";
    EXPECT_NEAR (probe.breathPhase(), std::fmod (phaseBefore + 0.14f, juce::MathConstants<float>::twoPi), 1.0e-5f);
}

TEST_F (GlowOverlayTest, PointerMovesOfOneHundredthOrLessAreIgnored)
{
    // The rows build on each other, since one overlay takes them all and each move is measured
    // from the last position taken. Row two shifts both axes by 0.01 and is still ignored, so the
    // axes are compared separately, not by distance, which would be 0.014. Positions are clamped
    // to 0 to 1, and NaN on either axis leaves both coordinates alone.
    const struct { float x, y, expectedX, expectedY; } moves[] = {
        { 0.505f, 0.5f,  0.5f,  0.5f  },
        { 0.51f,  0.51f, 0.5f,  0.5f  },
        { 0.52f,  0.5f,  0.52f, 0.5f  },
        { 0.52f,  0.48f, 0.52f, 0.48f },
        { 0.525f, 0.485f, 0.52f, 0.48f },
        { 1.5f,   -0.2f, 1.0f,  0.0f  },
        { -3.0f,  2.0f,  0.0f,  1.0f  },
        { std::nanf (""), 0.5f, 0.0f, 1.0f },
        { 0.5f, std::nanf (""), 0.0f, 1.0f },
    };

    GlowOverlay overlay (settings);
    GlowOverlayProbe probe (overlay);

    for (const auto& m : moves)
    {
        SCOPED_TRACE ("move to " + std::to_string (m.x) + ", " + std::to_string (m.y));
        overlay.setPointerPosition (m.x, m.y);
        EXPECT_FLOAT_EQ (probe.pointerX(), m.expectedX);
        EXPECT_FLOAT_EQ (probe.pointerY(), m.expectedY);
    }
}

//==============================================================================
TEST_F (GlowOverlayTest, PaintsNothingWhileDarkOrWithoutABuffer)
{
    const auto paintedOnto = [] (GlowOverlay& overlay)
    {
        juce::Image target (juce::Image::ARGB, 40, 40, true);
        target.clear (target.getBounds(), juce::Colour (0xFF102030));
        juce::Graphics g (target);
        overlay.paint (g);
        return target;
    };
    const auto untouched = [] (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getARGB() != 0xFF102030)
                    return false;
        return true;
    };

    auto sized = makeOverlay (40, 40);
    EXPECT_TRUE (untouched (paintedOnto (*sized))) << "both levels start at 0";

    GlowOverlayProbe probe (*sized);
    // Both lie just under 0.001, the level up to which a glow is left out.
    probe.pulseLevel() = 0.0009f;
    probe.hoverLevel() = 0.0009f;
    EXPECT_TRUE (untouched (paintedOnto (*sized)));
    probe.hoverLevel() = 0.5f;
    EXPECT_FALSE (untouched (paintedOnto (*sized)));

    GlowOverlay unsized (settings);
    // Five ticks raise the pointer level to about 0.11, well above the threshold, so only the
    // absent buffer can keep the target unchanged.
    tick (unsized, 5);
    EXPECT_TRUE (untouched (paintedOnto (unsized)));
}

TEST_F (GlowOverlayTest, BufferIsMadeOnlyWhenResizedToANonZeroSize)
{
    auto overlay = makeOverlay (40, 30);
    GlowOverlayProbe probe (*overlay);
    probe.hoverLevel() = 0.5f;
    probe.pulseLevel() = 0.5f;

    ASSERT_TRUE (probe.renderBuffer().isValid());
    EXPECT_EQ (probe.renderBuffer().getBounds(), juce::Rectangle<int> (40, 30));
    EXPECT_EQ (probe.renderBuffer().getFormat(), juce::Image::ARGB);
    // The address of the pixel storage tells whether the buffer was kept: a new image would bring
    // new storage.
    const auto* pixels = probe.renderBuffer().getPixelData();

    juce::Image target (juce::Image::ARGB, 40, 30, true);
    for (int i = 0; i < 3; ++i)
    {
        juce::Graphics g (target);
        overlay->paint (g);
    }
    EXPECT_EQ (probe.renderBuffer().getPixelData(), pixels) << "frames reuse the buffer";

    overlay->setSize (0, 0);
    EXPECT_EQ (probe.renderBuffer().getPixelData(), pixels) << "a zero size keeps the buffer";

    overlay->setSize (50, 20);
    EXPECT_EQ (probe.renderBuffer().getBounds(), juce::Rectangle<int> (50, 20));
    EXPECT_EQ (rawPixel (probe.renderBuffer(), 25, 10), 0u) << "a new buffer starts cleared";
}

//==============================================================================
namespace
{
    struct Sample
    {
        double position;
        juce::uint32 rgb;   // 0 when the colour is not checked
        float alpha;
    };

    // Reads the buffer at position x radius from the centre along direction, which must have
    // length 1, at the nearest pixel. The tolerance of 3 absorbs that rounding and the precision
    // lost by premultiplied colours.
    void expectAlongRay (const juce::Image& buffer, juce::Point<float> centre, juce::Point<float> direction,
                         float radius, const std::vector<Sample>& samples)
    {
        for (const auto& s : samples)
        {
            SCOPED_TRACE ("position " + std::to_string (s.position));
            const auto p = centre + direction * (float) (s.position * radius);
            const auto c = buffer.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y));
            EXPECT_NEAR ((int) c.getAlpha(), juce::roundToInt (s.alpha * 255.0f), 3);

            if (s.rgb != 0)
            {
                EXPECT_NEAR ((int) c.getRed(),   (int) ((s.rgb >> 16) & 0xFF), 3);
                EXPECT_NEAR ((int) c.getGreen(), (int) ((s.rgb >> 8) & 0xFF), 3);
                EXPECT_NEAR ((int) c.getBlue(),  (int) (s.rgb & 0xFF), 3);
            }
        }
    }
}

TEST_F (GlowOverlayTest, CentreGlowFollowsItsStopTable)
{
    settings.midColour = juce::Colour (0xFFFF0000);
    settings.glowColour = juce::Colour (0xFF0000FF);
    auto overlay = makeOverlay (400, 400);
    GlowOverlayProbe probe (*overlay);

    // The alpha is linear between stops: at 0.075, halfway from 1 to 0.95, it is 0.975, and at
    // 0.72 it is 0.3 - 0.2 x 0.02 / 0.15 = 0.273, all scaled by the level. Colours are checked
    // only where the stops around the position share one.
    for (const auto level : { 1.0f, 0.5f })
    {
        SCOPED_TRACE ("level " + std::to_string (level));
        probe.pulseLevel() = level;
        probe.renderGlow();

        // The diagonal reaches 0.744 of the 380-pixel radius.
        expectAlongRay (probe.renderBuffer(), { 200.0f, 200.0f }, { 0.70710678f, 0.70710678f }, 380.0f, {
            { 0.0,   0xFFFFFF, level },
            { 0.075, 0xFFFFFF, level * 0.975f },
            { 0.15,  0,        level * 0.95f },
            { 0.3,   0,        level * 0.85f },
            { 0.4,   0xFF0000, level * 0.725f },
            { 0.5,   0,        level * 0.6f },
            { 0.7,   0,        level * 0.3f },
            { 0.72,  0x0000FF, level * (0.3f - 0.2f * 0.02f / 0.15f) },
        });
    }
}

TEST_F (GlowOverlayTest, PointerGlowFollowsItsStopTableOverTheCentreGlow)
{
    settings.midColour = juce::Colour (0xFFFF0000);
    settings.glowColour = juce::Colour (0xFF0000FF);
    auto overlay = makeOverlay (400, 400);
    GlowOverlayProbe probe (*overlay);
    overlay->setPointerPosition (0.0f, 0.5f);
    probe.hoverLevel() = 1.0f;
    probe.renderGlow();

    // Radius 0.25 x 400 = 100 pixels, from the left edge's middle.
    expectAlongRay (probe.renderBuffer(), { 0.0f, 200.0f }, { 1.0f, 0.0f }, 100.0f, {
        { 0.0,  0xFFFFFF, 1.0f },
        { 0.1,  0xFFFFFF, 0.95f },
        { 0.2,  0,        0.9f },
        { 0.4,  0,        0.6f },
        { 0.65, 0,        0.25f },
        { 0.75, 0x0000FF, 0.15f },
        { 0.85, 0,        0.05f },
        { 1.05, 0,        0.0f },
        { 1.8,  0,        0.0f },
    });

    // A copy, because an Image only refers to its pixels and the next renderGlow draws into the
    // same buffer.
    const auto pointerOnly = probe.renderBuffer().createCopy();
    probe.hoverLevel() = 0.0f;
    probe.pulseLevel() = 0.6f;
    probe.renderGlow();
    const auto centreOnly = probe.renderBuffer().createCopy();
    probe.hoverLevel() = 1.0f;
    // Both levels are on now. At each x the alpha must be that of the pointer glow laid over the
    // centre glow, which holds only if renderGlow clears what the frame before left in the buffer.
    probe.renderGlow();

    for (const auto x : { 0, 20, 40, 65, 90, 150, 300 })
    {
        SCOPED_TRACE ("x " + std::to_string (x));
        auto blended = juce::PixelARGB (centreOnly.getPixelAt (x, 200).getPixelARGB());
        blended.blend (juce::PixelARGB (pointerOnly.getPixelAt (x, 200).getPixelARGB()));
        const auto both = juce::Colour (rawPixel (probe.renderBuffer(), x, 200)).getAlpha();
        EXPECT_NEAR ((int) both, (int) blended.getAlpha(), 2);
    }
}

//==============================================================================
TEST_F (GlowOverlayTest, FeatheredValuesByDistanceFromASingleSolidPixel)
{
    settings.maskOffsetX = 20.9f;   // used truncated: 20
    settings.maskOffsetY = 20.0f;
    auto overlay = makeOverlay (64, 64);
    GlowOverlayProbe probe (*overlay);
    overlay->setMaskImage (makeMask (16, 16, [] (int x, int y) { return x == 8 && y == 8 ? 255 : 0; }));
    probe.buildFeatheredMask();
    ASSERT_TRUE (probe.featheredMaskValid());

    // Offsets from the solid pixel, which lands at 8 + 20 = 28 on both axes. The values are
    // distance / 8 x 255, truncated: 3 gives 95.6, so 95. At 8 the full 255 is reached, and 6, 6
    // is already farther.
    const struct { int dx, dy, value; } cases[] = {
        { 0, 0, 0 }, { 1, 0, 31 }, { 0, -1, 31 }, { 1, 1, 45 }, { -1, 1, 45 }, { 2, 0, 63 }, { 3, 0, 95 },
        { 0, 4, 127 }, { 5, 0, 159 }, { -8, 0, 255 }, { 6, 6, 255 }, { 0, 9, 255 }, { 20, 20, 255 },
    };

    const auto& mask = probe.featheredMask();
    EXPECT_EQ (mask.getFormat(), juce::Image::SingleChannel);
    for (const auto& c : cases)
        EXPECT_EQ (mask.getPixelAt (28 + c.dx, 28 + c.dy).getAlpha(), c.value) << "offset " << c.dx << ", " << c.dy;
}

TEST_F (GlowOverlayTest, FeatheredMaskEqualsItsDefinition)
{
    juce::Random random (1234);
    // Draws from the shared generator, one number to decide and a second for the alpha of a solid
    // pixel, so the masks depend on the order of the cases. Any alpha from 1 counts as solid.
    const auto noise = [&] (int percent) { return [&random, percent] (int, int) { return random.nextInt (100) < percent ? 1 + random.nextInt (255) : 0; }; };
    const auto roundedRectangle = [] (int size, int corner)
    {
        return [size, corner] (int x, int y)
        {
            // Clamps the pixel to the rectangle of corner centres; it is solid within one corner
            // radius of that point. For size 50 and corner 12, pixel 0, 0 is clamped to 12, 12,
            // and 144 + 144 = 288 is more than 144, so it stays empty.
            const auto cx = juce::jlimit (corner, size - 1 - corner, x), cy = juce::jlimit (corner, size - 1 - corner, y);
            return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= corner * corner ? 40 : 0;
        };
    };

    struct Case { const char* name; int bw, bh, mw, mh; float ox, oy; int radius; std::function<int (int, int)> alpha; };
    // Negative offsets truncate towards 0 as well, -9.7 to -9. In the case beyond the buffer the
    // mask begins at column 24 of a buffer 20 wide, yet a solid pixel there is 5 from column 19,
    // inside the radius of 8, and gives 159.
    const Case cases[] = {
        { "sparse noise, centred",          60, 50, 30, 24, 15.0f, 13.0f, 8, noise (3) },
        { "dense noise, small radius",      40, 40, 20, 20, 10.0f, 10.0f, 3, noise (40) },
        { "rounded rectangle",              70, 70, 50, 50, 10.0f, 10.0f, 8, roundedRectangle (50, 12) },
        { "mask partly outside, top left",  40, 30, 30, 30, -9.7f, -12.0f, 8, noise (5) },
        { "mask partly outside, bottom",    40, 30, 30, 30, 25.0f, 18.0f, 5, noise (5) },
        { "mask larger than the buffer",    20, 20, 40, 36, -10.0f, -8.0f, 8, roundedRectangle (36, 9) },
        { "mask beyond the buffer",         20, 20, 10, 10, 24.0f, 5.0f, 8, noise (30) },
        { "radius one",                     30, 30, 20, 20, 5.0f, 5.0f, 1, noise (10) },
        { "no feathering",                  30, 30, 20, 20, 5.0f, 5.0f, 0, noise (10) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        settings.maskOffsetX = c.ox;
        settings.maskOffsetY = c.oy;
        settings.featherRadius = c.radius;
        auto overlay = makeOverlay (c.bw, c.bh);
        GlowOverlayProbe probe (*overlay);
        const auto mask = makeMask (c.mw, c.mh, c.alpha);
        overlay->setMaskImage (mask);
        probe.buildFeatheredMask();

        const auto expected = referenceFeather (mask, c.bw, c.bh, (int) c.ox, (int) c.oy, c.radius);
        const auto& built = probe.featheredMask();
        ASSERT_EQ (built.getBounds(), juce::Rectangle<int> (c.bw, c.bh));

        // Counts every wrong pixel but reports only the first five, so a broken mask does not
        // flood the output.
        int mismatches = 0;
        for (int y = 0; y < c.bh; ++y)
            for (int x = 0; x < c.bw; ++x)
                if ((int) built.getPixelAt (x, y).getAlpha() != expected[(size_t) (y * c.bw + x)] && ++mismatches <= 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": " << (int) built.getPixelAt (x, y).getAlpha()
                                  << " instead of " << expected[(size_t) (y * c.bw + x)];
        EXPECT_EQ (mismatches, 0);
    }
}

TEST_F (GlowOverlayTest, MaskScalesAlphaLikeAPixelByPixelReadModifyWrite)
{
    settings.maskOffsetX = 20.0f;
    settings.maskOffsetY = 20.0f;
    auto overlay = makeOverlay (80, 80);
    GlowOverlayProbe probe (*overlay);
    overlay->setMaskImage (makeMask (40, 40, [] (int x, int y) { return (x - 20) * (x - 20) + (y - 20) * (y - 20) < 300 ? 60 : 0; }));
    overlay->setPointerPosition (0.3f, 0.35f);
    probe.hoverLevel() = 0.5f;
    probe.pulseLevel() = 0.7f;

    probe.renderGlow();
    auto expected = probe.renderBuffer().createCopy();
    probe.applyMask();
    ASSERT_TRUE (probe.featheredMaskValid());

    const auto& mask = probe.featheredMask();
    for (int y = 0; y < 80; ++y)
    {
        for (int x = 0; x < 80; ++x)
        {
            // A mask value of 0 clears the pixel, 255 leaves it alone, and others scale the alpha
            // in whole numbers: 128 under 127 gives 128 x 127 / 255 = 63. Scaling the
            // premultiplied bytes directly may round differently by 1, which the comparison
            // allows.
            const auto a = (int) mask.getPixelAt (x, y).getAlpha();
            if (a == 0)
                expected.setPixelAt (x, y, juce::Colour (0x00000000));
            else if (a < 255)
            {
                const auto c = expected.getPixelAt (x, y);
                expected.setPixelAt (x, y, c.withAlpha ((juce::uint8) (c.getAlpha() * a / 255)));
            }
        }
    }

    // Guards against a test that passes without ever meeting a value between 0 and 255.
    int partial = 0;
    for (int y = 0; y < 80; ++y)
    {
        for (int x = 0; x < 80; ++x)
        {
            const auto a = mask.getPixelAt (x, y).getAlpha();
            partial += a > 0 && a < 255 ? 1 : 0;

            const auto got = rawPixel (probe.renderBuffer(), x, y), want = rawPixel (expected, x, y);
            for (int shift = 0; shift < 32; shift += 8)
                ASSERT_NEAR ((int) ((got >> shift) & 0xFF), (int) ((want >> shift) & 0xFF), 1) << "pixel " << x << ", " << y;
        }
    }
    EXPECT_GT (partial, 100) << "the mask has a feathered edge";
}

TEST_F (GlowOverlayTest, GlowIsCutAwayOverTheSilhouetteAndFadesBackOutside)
{
    settings.maskOffsetX = 20.0f;
    settings.maskOffsetY = 20.0f;
    auto overlay = makeOverlay (80, 80);
    GlowOverlayProbe probe (*overlay);
    probe.pulseLevel() = 0.9f;
    probe.hoverLevel() = 0.5f;

    juce::Image unmasked (juce::Image::ARGB, 80, 80, true);
    {
        juce::Graphics g (unmasked);
        overlay->paint (g);
    }

    // The mask covers 20 to 59 on both axes. Its alpha of 30 cuts the glow away completely all the
    // same, since any alpha above 0 is solid. No tick runs between the two paintings, so the
    // levels match.
    overlay->setMaskImage (makeMask (40, 40, [] (int, int) { return 30; }));
    juce::Image painted (juce::Image::ARGB, 80, 80, true);
    {
        juce::Graphics g (painted);
        overlay->paint (g);
    }

    // Left of the square's middle row: inside, then 1, 2, 4 and 8 pixels out.
    const struct { int x, maskValue; } cases[] = { { 20, 0 }, { 40, 0 }, { 19, 31 }, { 18, 63 }, { 16, 127 }, { 12, 255 }, { 3, 255 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("x " + std::to_string (c.x));
        const auto before = (int) unmasked.getPixelAt (c.x, 40).getAlpha();
        ASSERT_GT (before, 100);
        EXPECT_EQ ((int) painted.getPixelAt (c.x, 40).getAlpha(), before * c.maskValue / 255);
    }
}

TEST_F (GlowOverlayTest, NullOrTransparentMaskCutsNothing)
{
    const auto paintWith = [this] (const juce::Image& mask)
    {
        auto overlay = makeOverlay (60, 60);
        GlowOverlayProbe probe (*overlay);
        probe.pulseLevel() = 0.8f;
        probe.hoverLevel() = 0.5f;
        overlay->setMaskImage (mask);
        juce::Image painted (juce::Image::ARGB, 60, 60, true);
        juce::Graphics g (painted);
        overlay->paint (g);
        return painted;
    };

    const auto reference = paintWith (juce::Image());
    EXPECT_GT (reference.getPixelAt (30, 30).getAlpha(), 0);

    const struct { const char* name; juce::Image mask; } cases[] = {
        { "all transparent", makeMask (40, 40, [] (int, int) { return 0; }) },
        { "outside the buffer", makeMask (10, 10, [] (int, int) { return 255; }) },
    };

    // Puts the mask at column 70, 11 pixels from the last column of the buffer, 59, and so out of
    // reach of a feathering of 8.
    settings.maskOffsetX = 70.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto painted = paintWith (c.mask);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                ASSERT_EQ (rawPixel (painted, x, y), rawPixel (reference, x, y)) << "pixel " << x << ", " << y;
    }
}

TEST_F (GlowOverlayTest, FeatheredMaskIsCachedUntilTheMaskOrTheSizeChanges)
{
    auto overlay = makeOverlay (60, 60);
    GlowOverlayProbe probe (*overlay);
    probe.hoverLevel() = 0.5f;

    const auto paint = [&]
    {
        juce::Image target (juce::Image::ARGB, 60, 60, true);
        juce::Graphics g (target);
        overlay->paint (g);
    };

    const auto mask = makeMask (20, 20, [] (int, int) { return 255; });
    overlay->setMaskImage (mask);
    // A new mask only marks the feathered one as stale; the building waits for the next paint.
    EXPECT_FALSE (probe.featheredMaskValid());
    paint();
    ASSERT_TRUE (probe.featheredMaskValid());
    const auto* built = probe.featheredMask().getPixelData();

    paint();
    EXPECT_EQ (probe.featheredMask().getPixelData(), built) << "reused while nothing changes";

    overlay->setMaskImage (mask);
    EXPECT_FALSE (probe.featheredMaskValid()) << "giving a mask again asks for a rebuild";
    paint();
    EXPECT_TRUE (probe.featheredMaskValid());
    EXPECT_NE (probe.featheredMask().getPixelData(), built);

    overlay->setSize (50, 40);
    paint();
    EXPECT_EQ (probe.featheredMask().getBounds(), juce::Rectangle<int> (50, 40)) << "rebuilt for the new size";
}

TEST_F (GlowOverlayTest, GlowPixelsEqualJuceGradientFills)
{
    settings.midColour = juce::Colour (0xFFFFC080);
    settings.glowColour = juce::Colour (0xFF80C0FF);

    // Both glows filled over the whole buffer through Graphics.
    const auto reference = [this] (int w, int h, float centreLevel, float hoverLevel, float px, float py)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        // Both radii follow the longer side: for 123 x 77 they are 0.95 x 123 = 116.85 and 0.25 x
        // 123 = 30.75.
        const auto l = (float) std::max (w, h);
        const auto white = juce::Colours::white;

        // Builds one radial gradient: the second point, radius away from the centre, sets the
        // size. The constructor already places the first and last stops at 0 and 1, so the loop
        // adds only those between.
        const auto fill = [&] (juce::Point<float> centre, float radius, std::vector<std::pair<double, juce::Colour>> stops)
        {
            juce::ColourGradient gradient (stops.front().second, centre, stops.back().second, centre.translated (radius, 0.0f), true);
            for (size_t i = 1; i + 1 < stops.size(); ++i)
                gradient.addColour (stops[i].first, stops[i].second);
            g.setGradientFill (gradient);
            g.fillRect (0.0f, 0.0f, (float) w, (float) h);
        };

        const auto p = centreLevel;
        if (p > 0.001f)
            fill ({ (float) w * 0.5f, (float) h * 0.5f }, 0.95f * l,
                  { { 0.0, white.withAlpha (p) }, { 0.15, white.withAlpha (p * 0.95f) },
                    { 0.3, settings.midColour.withAlpha (p * 0.85f) }, { 0.5, settings.midColour.withAlpha (p * 0.6f) },
                    { 0.7, settings.glowColour.withAlpha (p * 0.3f) }, { 0.85, settings.glowColour.withAlpha (p * 0.1f) },
                    { 1.0, settings.glowColour.withAlpha (0.0f) } });

        const auto v = hoverLevel;
        if (v > 0.001f)
            fill ({ (float) w * px, (float) h * py }, 0.25f * l,
                  { { 0.0, white.withAlpha (v) }, { 0.2, white.withAlpha (v * 0.9f) },
                    { 0.4, settings.midColour.withAlpha (v * 0.6f) }, { 0.65, settings.glowColour.withAlpha (v * 0.25f) },
                    { 0.85, settings.glowColour.withAlpha (v * 0.05f) }, { 1.0, settings.glowColour.withAlpha (0.0f) } });
        return image;
    };

    const struct { int w, h; float centre, hover, px, py; } cases[] = {
        { 400, 400, 0.6f,  0.5f,  0.8f,  0.2f },
        { 400, 400, 0.9f,  0.0f,  0.5f,  0.5f },
        { 400, 400, 0.0f,  0.45f, 0.0f,  1.0f },
        { 123, 77,  0.33f, 0.27f, 0.37f, 0.61f },
        { 50,  300, 1.0f,  1.0f,  1.0f,  0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.w) + " x " + std::to_string (c.h) + ", levels " + std::to_string (c.centre)
                      + " / " + std::to_string (c.hover) + ", pointer " + std::to_string (c.px) + ", " + std::to_string (c.py));
        auto overlay = makeOverlay (c.w, c.h);
        GlowOverlayProbe probe (*overlay);
        probe.pulseLevel() = c.centre;
        probe.hoverLevel() = c.hover;
        // A move of 0.01 or less would be ignored, so the pointer first goes to 0.5, 0, which is
        // more than that away from every case's position on at least one axis.
        overlay->setPointerPosition (0.5f, 0.0f);
        overlay->setPointerPosition (c.px, c.py);
        probe.renderGlow();

        // Raw values have to match exactly, with no tolerance, so the overlay must keep JUCE's own
        // rounding as well as the stops and the order of the fills.
        const auto expected = reference (c.w, c.h, c.centre, c.hover, c.px, c.py);
        int mismatches = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                if (rawPixel (probe.renderBuffer(), x, y) != rawPixel (expected, x, y) && ++mismatches <= 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << rawPixel (probe.renderBuffer(), x, y)
                                  << " instead of " << rawPixel (expected, x, y);
        EXPECT_EQ (mismatches, 0);
    }
}
