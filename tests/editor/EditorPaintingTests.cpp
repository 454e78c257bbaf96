#include "BinaryData.h"
#include "EditorFixture.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour testBackground { 0xff404040 };
const juce::Colour testHandle { 0xffff0000 };
const juce::Colour testMarker { 0xff0000ff };

// Test images sized like the artwork, put into the image cache under the
// embedded resources' keys, so the editor draws them instead: their drawn
// pixels show the geometry exactly.
struct TestImages
{
    TestImages()
    {
        // Drop the real images that earlier editors left in the cache.
        juce::ImageCache::releaseUnusedImages();
        background = solid (826, testBackground);
        handle = solid (127, testHandle);

        // One blob on the indicator's own direction (135 degrees clockwise
        // from +x), 56 px from the image centre (117, 117).
        indicator = juce::Image (juce::Image::ARGB, 234, 234, true);
        juce::Graphics g (indicator);
        g.setColour (testMarker);
        const auto d = 56.0f / std::sqrt (2.0f);
        g.fillEllipse (117.0f - d - 8.0f, 117.0f + d - 8.0f, 16.0f, 16.0f);

        add (background, BinaryData::TAMSEL_BG_png);
        add (handle, BinaryData::threshold_slider_handle_6_png);
        add (indicator, BinaryData::knob_line_indicator_tamsel_png);
    }

    static juce::Image solid (int size, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, size, size, false);
        image.clear (image.getBounds(), colour);
        return image;
    }

    static void add (const juce::Image& image, const void* resource)
    {
        juce::ImageCache::addImageToCache (image, (juce::int64) (juce::pointer_sized_int) resource);
    }

    // Held here so the editor's release of unused images keeps them cached.
    juce::Image background, handle, indicator;
};

bool isClose (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Bounds of the pixels that are mostly the given colour.
juce::Rectangle<int> boundsOf (const juce::Image& image, juce::Colour colour)
{
    juce::Rectangle<int> found;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (isClose (image.getPixelAt (x, y), colour, 100))
                found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : found.getUnion ({ x, y, 1, 1 });

    return found;
}

// Centroid of the pixels weighted by how strongly they are the marker colour.
juce::Point<float> markerCentre (const juce::Image& image)
{
    double sx = 0, sy = 0, sw = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const auto w = juce::jmax (0, (int) c.getBlue() - (int) c.getRed());
            sx += w * (x + 0.5);
            sy += w * (y + 0.5);
            sw += w;
        }

    return { (float) (sx / sw), (float) (sy / sw) };
}

int whitePixelsIn (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                ++count;

    return count;
}
} // namespace

class EditorPainting : public EditorFixture
{
protected:
    void SetUp() override
    {
        openEditor();
        finishOpeningAnimation();
    }

    TestImages images;
};

TEST_F (EditorPainting, HandleRectangleFollowsTheThreshold)
{
    struct Case
    {
        float dB;
        juce::Rectangle<int> expected;
    };
    for (const auto& c : { Case { -80.0f, { 98, 266, 63, 63 } }, Case { -10.0f, { 98, 141, 63, 63 } },
                           Case { -45.0f, { 98, 203, 63, 63 } } })
    {
        SCOPED_TRACE (c.dB);
        setParameterValue (ParameterIds::threshold, c.dB);
        EXPECT_EQ (boundsOf (paintFace(), testHandle), c.expected);
    }
}

TEST_F (EditorPainting, IndicatorTurnsWithTheFrequency)
{
    struct Case
    {
        float hz;
        float turnDegrees;
    };
    for (const auto& c : { Case { 1000.0f, 1.0f }, Case { 20000.0f, 261.0f }, Case { 12000.0f, 1.0f + 260.0f * 11.0f / 19.0f },
                           Case { 6700.0f, 1.0f + 260.0f * 5700.0f / 19000.0f } })
    {
        SCOPED_TRACE (c.hz);
        setParameterValue (ParameterIds::frequency, c.hz);
        const auto centre = markerCentre (paintFace());
        const auto offset = centre - juce::Point<float> (200.0f, 204.0f);

        // Half size: the blob lands 28 px from the knob's centre.
        EXPECT_NEAR (offset.getDistanceFromOrigin(), 28.0f, 0.5f);
        const auto drawnDegrees = juce::radiansToDegrees (std::atan2 (offset.y, offset.x));
        const auto turn = std::fmod (drawnDegrees - 135.0f + 720.0f, 360.0f);
        EXPECT_NEAR (turn, c.turnDegrees, 1.0f);
    }
}

TEST_F (EditorPainting, FilterModeIconShowsTheChoice)
{
    // Only the band-pass trapezoid has its falling right leg, x 230 to 237.
    const juce::Rectangle<int> rightLeg { 233, 289, 5, 6 };
    const juce::Rectangle<int> leftSlope { 219, 290, 5, 4 };

    setParameterValue (ParameterIds::filterMode, 0.0f);
    auto bandpass = paintFace();
    EXPECT_GT (whitePixelsIn (bandpass, rightLeg), 0);
    EXPECT_GT (whitePixelsIn (bandpass, leftSlope), 0);

    filterModeButton().onClick();
    auto highpass = paintFace();
    EXPECT_EQ (whitePixelsIn (highpass, rightLeg), 0);
    EXPECT_GT (whitePixelsIn (highpass, leftSlope), 0);
    // Its flat top ends at x 227.5 + 7.2.
    EXPECT_GT (whitePixelsIn (highpass, { 231, 286, 3, 3 }), 0);
}

TEST_F (EditorPainting, BubbleAppearsAfterTheTickAndGoesWithTheFlag)
{
    const auto bubblePixel = [this] { return paintFace().getPixelAt (frequencyReadout().getX() + 3, frequencyReadout().getY() + 10); };
    const auto expectedFill = testBackground.overlaidWith (juce::Colour (0xd95a4632));

    move (200.0f, 200.0f);
    tick();
    ASSERT_TRUE (frequencyReadout().isVisible());
    const auto bounds = frequencyReadout().getBounds();
    EXPECT_TRUE (isClose (bubblePixel(), expectedFill, 2));
    // White text in the middle of the bubble.
    EXPECT_GT (whitePixelsIn (paintFace(), bounds.reduced (6, 4)), 5);

    // Released: gone at the next paint, before the timer hides the label.
    release (200.0f, 200.0f);
    EXPECT_TRUE (frequencyReadout().isVisible());
    EXPECT_TRUE (isClose (bubblePixel(), testBackground, 2));
}

TEST_F (EditorPainting, ChildrenDrawOverTheFace)
{
    // The pressed look-and-feel capsule of a held button shows in the full render.
    presetButton().setState (juce::Button::buttonDown);
    const auto full = editor->createComponentSnapshot (editor->getLocalBounds(), false);
    const auto face = paintFace();
    EXPECT_FALSE (isClose (full.getPixelAt (160, 290), face.getPixelAt (160, 290), 2));
    EXPECT_TRUE (isClose (full.getPixelAt (160, 290), testBackground.overlaidWith (juce::Colours::white.withAlpha (0.1f)), 2));
}

// The real artwork, drawn at the face's scale and at twice it: the picture is
// the 826 x 826 background stretched over the face either way.
TEST_F (EditorFixture, BackgroundIsTheArtworkStretchedOverTheFace)
{
    juce::ImageCache::releaseUnusedImages();
    openEditor();
    finishOpeningAnimation();
    const auto artwork = juce::ImageCache::getFromMemory (BinaryData::TAMSEL_BG_png, BinaryData::TAMSEL_BG_pngSize);
    ASSERT_EQ (artwork.getWidth(), 826);

    for (const auto scale : { 1, 2 })
    {
        SCOPED_TRACE (scale);
        const auto size = 400 * scale;
        juce::Image drawn (juce::Image::ARGB, size, size, true);
        juce::Image expected (juce::Image::ARGB, size, size, true);
        {
            juce::Graphics g (drawn);
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            face().paint (g);
        }
        {
            juce::Graphics g (expected);
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            g.fillAll (juce::Colours::white);
            g.drawImage (artwork, { 0.0f, 0.0f, 400.0f, 400.0f }, juce::RectanglePlacement::stretchToFit);
        }

        // Above the controls only the background is drawn.
        int worst = 0;
        for (int y = 0; y < 130 * scale; ++y)
            for (int x = 0; x < size; ++x)
            {
                const auto a = drawn.getPixelAt (x, y), b = expected.getPixelAt (x, y);
                worst = std::max ({ worst, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                    std::abs (a.getBlue() - b.getBlue()) });
            }
        EXPECT_LE (worst, 1);
    }
}
