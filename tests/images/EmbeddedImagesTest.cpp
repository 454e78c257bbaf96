/*
 * Checks the images compiled into the binary in two ways: that their bytes decode to the expected
 * pixels, and that JUCE's image cache shares and frees them as it should. One table lists the
 * images with their expected sizes, and the tests either loop over it or pick an entry by index.
 * Decoded images come from load(), so they pass through the cache, and the suite keeps a single
 * JUCE runtime alive around its tests.
 */
#include <BinaryData.h>

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
    struct EmbeddedImage
    {
        const char* name;
        const char* data;
        int size;
        int width;
        int height;
    };

    // Order matters: the tests for single images use fixed indexes, 0 to 3 in the order below, so
    // a new entry belongs at the end. The looping tests pick it up by themselves.
    const EmbeddedImage embeddedImages[] = {
        { "TAMSEL_BG_png", BinaryData::TAMSEL_BG_png, BinaryData::TAMSEL_BG_pngSize, 826, 826 },
        { "knob_line_indicator_tamsel_png", BinaryData::knob_line_indicator_tamsel_png, BinaryData::knob_line_indicator_tamsel_pngSize, 234, 234 },
        { "threshold_slider_handle_6_png", BinaryData::threshold_slider_handle_6_png, BinaryData::threshold_slider_handle_6_pngSize, 127, 127 },
        { "TAMSEL_glow_mask_png", BinaryData::TAMSEL_glow_mask_png, BinaryData::TAMSEL_glow_mask_pngSize, 326, 326 },
    };

    juce::Image load (const EmbeddedImage& image)
    {
        // The cache finds an image by the address of its data, so repeated calls can return the
        // same pixels. Data that can't be decoded gives an invalid image, which is why callers
        // assert isValid() before they read pixels.
        return juce::ImageCache::getFromMemory (image.data, image.size);
    }

    // Counts the pixels for which the predicate on (x, y, colour) holds.
    template <typename Predicate>
    int countPixels (const juce::Image& image, Predicate&& predicate)
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (predicate (x, y, pixels.getPixelColour (x, y)))
                    ++count;
        return count;
    }

    // Records when an image's pixel data is freed, without keeping it alive.
    struct DeletionWatch final : juce::ImagePixelData::Listener
    {
        void imageDataChanged (juce::ImagePixelData*) override {}
        void imageDataBeingDeleted (juce::ImagePixelData*) override { deleted = true; }
        bool deleted = false;
    };

    class EmbeddedImagesTest : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite() { juceRuntime = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
        static void TearDownTestSuite() { juceRuntime.reset(); }

    private:
        static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceRuntime;
    };
}

TEST_F (EmbeddedImagesTest, EachIsAn8BitRgbaPngThatDecodesToItsSizeWithAlpha)
{
    for (const auto& embedded : embeddedImages)
    {
        SCOPED_TRACE (embedded.name);
        // The 8-byte signature and the 25-byte IHDR chunk make 33 bytes, so passing this keeps the
        // fixed offsets below in bounds. IHDR's data starts at 16, after the chunk's length and
        // type; width and height take 8 bytes, which puts the bit depth at 24 and the colour type
        // at 25.
        ASSERT_GT (embedded.size, 33);
        const auto* bytes = reinterpret_cast<const unsigned char*> (embedded.data);
        EXPECT_EQ (0, std::memcmp (bytes, "\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ (0, std::memcmp (bytes + 12, "IHDR", 4));
        EXPECT_EQ (8, bytes[24]) << "bit depth";
        EXPECT_EQ (6, bytes[25]) << "colour type: RGB with alpha";

        const auto image = load (embedded);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (embedded.width, image.getWidth());
        EXPECT_EQ (embedded.height, image.getHeight());
        EXPECT_TRUE (image.hasAlphaChannel());
        EXPECT_EQ (juce::Image::ARGB, image.getFormat());
    }
}

TEST_F (EmbeddedImagesTest, BackgroundIsOpaqueEverywhere)
{
    const auto background = load (embeddedImages[0]);
    ASSERT_TRUE (background.isValid());
    EXPECT_EQ (0, countPixels (background, [] (int, int, juce::Colour c) { return c.getAlpha() != 255; }));
}

TEST_F (EmbeddedImagesTest, IndicatorIsOneLineTowardTheLowerLeftFrom37To75PixelsOut)
{
    const auto indicator = load (embeddedImages[1]);
    ASSERT_TRUE (indicator.isValid());
    constexpr float centre = 117.0f;

    EXPECT_EQ (0, indicator.getPixelAt (117, 117).getAlpha());
    EXPECT_EQ (0, countPixels (indicator, [] (int x, int, juce::Colour c) { return x >= 117 && c.getAlpha() != 0; }))
        << "the right half must stay transparent";

    // Every visible pixel lies on the 135-degree ray (down and to the left),
    // between the line's two ends, give or take the anti-aliased edge.
    EXPECT_EQ (0, countPixels (indicator, [=] (int x, int y, juce::Colour c)
    {
        if (c.getAlpha() == 0)
            return false;
        // Measures from the pixel's middle, hence the 0.5, and turns the offset into a distance
        // along the ray and one across it. For pixel (77, 157), dx is -39.5 and dy is 40.5, so
        // along is 80 / 1.414, about 56.6, and across is about 0.7: on the line.
        const auto dx = (float) x + 0.5f - centre, dy = (float) y + 0.5f - centre;
        const auto along = (dy - dx) / std::sqrt (2.0f);
        const auto across = std::abs (dx + dy) / std::sqrt (2.0f);
        return along < 36.5f || along > 76.0f || across > 5.0f;
    }));

    // About 56.6 pixels out, near the middle of the line, so its anti-aliased ends don't affect
    // the alpha and colour.
    const auto onLine = indicator.getPixelAt (117 - 40, 117 + 40);
    EXPECT_GE (onLine.getAlpha(), 140);
    EXPECT_LE (onLine.getAlpha(), 158);
    EXPECT_NEAR (57, onLine.getRed(), 12);
    EXPECT_NEAR (41, onLine.getGreen(), 12);
    EXPECT_NEAR (22, onLine.getBlue(), 12);
}

TEST_F (EmbeddedImagesTest, HandleIsALightBallLeftOfCentreWithATransparentUpperLeftCorner)
{
    const auto handle = load (embeddedImages[2]);
    ASSERT_TRUE (handle.isValid());
    EXPECT_EQ (0, handle.getPixelAt (0, 0).getAlpha());
    EXPECT_EQ (0, handle.getPixelAt (8, 8).getAlpha());

    // Solid across the ball's width and height through its centre.
    for (const auto& [x, y] : { std::pair { 20, 46 }, std::pair { 45, 46 }, std::pair { 68, 46 }, std::pair { 45, 21 }, std::pair { 45, 70 } })
    {
        SCOPED_TRACE (juce::String (x) + ", " + juce::String (y));
        EXPECT_GE (handle.getPixelAt (x, y).getAlpha(), 200);
    }

    const auto core = handle.getPixelAt (45, 46);
    EXPECT_GT (core.getPerceivedBrightness(), 0.8f);
    EXPECT_GE (core.getRed(), core.getBlue()) << "warm white";

    // The shadow spreads toward the lower right only, and stays faint.
    EXPECT_GT (handle.getPixelAt (80, 84).getAlpha(), 0);
    // This point is 35 right and 38 down from the ball's centre, about 52 pixels away, well past
    // the solid samples, which reach 25 at most.
    EXPECT_LT (handle.getPixelAt (80, 84).getAlpha(), 120);
    EXPECT_EQ (0, handle.getPixelAt (126, 126).getAlpha());
}

TEST_F (EmbeddedImagesTest, GlowMaskIsThePlateSilhouetteWithTransparentCorners)
{
    const auto mask = load (embeddedImages[3]);
    ASSERT_TRUE (mask.isValid());
    for (const auto& [x, y] : { std::pair { 0, 0 }, std::pair { 325, 0 }, std::pair { 0, 325 }, std::pair { 325, 325 } })
    {
        SCOPED_TRACE (juce::String (x) + ", " + juce::String (y));
        EXPECT_EQ (0, mask.getPixelAt (x, y).getAlpha());
    }

    // The mask lies at (37, 37) over the editor: the plate's body is faint,
    // the knob cap at editor (200, 204) is strong, the rounded corners are out.
    const auto body = mask.getPixelAt (60 - 37, 200 - 37).getAlpha();
    EXPECT_GE (body, 56);
    EXPECT_LE (body, 66);
    EXPECT_GE (mask.getPixelAt (200 - 37, 204 - 37).getAlpha(), 200);
    EXPECT_GE (mask.getPixelAt (119 - 37, 220 - 37).getAlpha(), 200) << "threshold slot";
    EXPECT_GE (mask.getPixelAt (282 - 37, 220 - 37).getAlpha(), 200) << "meter slot";

    // Bounds the cut-off area as a whole, beyond the four corner samples: of 106276 pixels,
    // between 3189 and 9564 may be fully transparent.
    const auto outside = countPixels (mask, [] (int, int, juce::Colour c) { return c.getAlpha() == 0; });
    const auto fraction = (double) outside / (326.0 * 326.0);
    EXPECT_GT (fraction, 0.03);
    EXPECT_LT (fraction, 0.09);
}

TEST_F (EmbeddedImagesTest, LoadingAgainWhileHeldSharesTheDecodedPixels)
{
    for (const auto& embedded : embeddedImages)
    {
        SCOPED_TRACE (embedded.name);
        const auto first = load (embedded);
        const auto second = load (embedded);
        ASSERT_TRUE (first.isValid());
        // Compares the pointers to the pixel data, not the pixels, so a second decode would fail
        // here.
        EXPECT_TRUE (first.getPixelData() == second.getPixelData());
    }
}

TEST_F (EmbeddedImagesTest, ReleaseUnusedImagesDropsOnlyImagesNobodyHolds)
{
    // The watches outlive the cache, which may free the pixels at shutdown.
    static DeletionWatch watches[std::size (embeddedImages)];

    for (size_t i = 0; i < std::size (embeddedImages); ++i)
    {
        SCOPED_TRACE (embeddedImages[i].name);
        auto& watch = watches[i];
        {
            const auto held = load (embeddedImages[i]);
            ASSERT_TRUE (held.isValid());
            // The listener adds no reference to the pixels and isn't removed, so the watch has to
            // outlive them.
            held.getPixelData()->listeners.add (&watch);
            juce::ImageCache::releaseUnusedImages();
            EXPECT_FALSE (watch.deleted) << "an image still held must stay cached";
            // Shows that the cache still has the entry; held alone would keep the pixels alive
            // even if the cache had dropped it.
            EXPECT_TRUE (load (embeddedImages[i]).getPixelData() == held.getPixelData());
        }
        // The inner scope has ended, so the cache has the last reference and releasing it deletes
        // the pixels at once.
        juce::ImageCache::releaseUnusedImages();
        EXPECT_TRUE (watch.deleted);
    }
}
