/*
 * Draws two radial glows, one at the centre and one at the pointer, into an off-screen buffer and
 * cuts a feathered hole into them where the mask image has any opacity. The setters only store
 * state; the timer tick turns it into two eased levels and asks for a repaint, and painting
 * renders both glows at those levels, masks them and draws the buffer. The buffer comes from
 * resized, so nothing is painted before the component has a size. The feathered mask is costly, so
 * it is built on the first paint that needs it and kept until the mask image is set again or the
 * size changes.
 */
#include "GlowOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    // Below this level a glow counts as off: 0.001 of full alpha is 0.255 of 255, which rounds to
    // 0.
    constexpr float silentLevel = 0.001f;
    // The centre glow's radius as a share of the longer side: 380 pixels for a side of 400.
    constexpr float centreRadiusFactor = 0.95f;

    // withAlpha only accepts 0 to 1; outside that the byte is 0 or 255 anyway.
    juce::Colour faded (juce::Colour c, float alpha)
    {
        return c.withAlpha (juce::jlimit (0.0f, 1.0f, alpha));
    }

    // White is fixed; the other two are looked up in the settings when a gradient is made.
    enum class StopColour { white, mid, glow };

    struct Stop
    {
        double position;
        StopColour colour;
        float alphaFactor;   // times the glow's level
    };

    // Positions must rise from 0 to 1. makeGradient puts the first and last entries on the
    // gradient's ends without reading their positions.
    constexpr Stop centreStops[] = {
        { 0.0,  StopColour::white, 1.0f },
        { 0.15, StopColour::white, 0.95f },
        { 0.3,  StopColour::mid,   0.85f },
        { 0.5,  StopColour::mid,   0.6f },
        { 0.7,  StopColour::glow,  0.3f },
        { 0.85, StopColour::glow,  0.1f },
        { 1.0,  StopColour::glow,  0.0f },
    };

    constexpr Stop pointerStops[] = {
        { 0.0,  StopColour::white, 1.0f },
        { 0.2,  StopColour::white, 0.9f },
        { 0.4,  StopColour::mid,   0.6f },
        { 0.65, StopColour::glow,  0.25f },
        { 0.85, StopColour::glow,  0.05f },
        { 1.0,  StopColour::glow,  0.0f },
    };

    // The second point only sets the radius, as the gradient is radial. Taking the array by
    // reference lets the compiler supply the number of stops, at least two of which are needed for
    // the ends.
    template <size_t numStops>
    juce::ColourGradient makeGradient (const GlowSettings& settings, const Stop (&stops)[numStops],
                                       juce::Point<float> centre, float radius, float level)
    {
        const auto colourOf = [&] (const Stop& s)
        {
            const auto base = s.colour == StopColour::white ? juce::Colour (0xFFFFFFFF)
                            : s.colour == StopColour::mid   ? settings.midColour
                                                            : settings.glowColour;
            // With a level of 0.5, a stop of factor 0.6 gets alpha 0.3.
            return faded (base, level * s.alphaFactor);
        };

        juce::ColourGradient gradient (colourOf (stops[0]), centre,
                                       colourOf (stops[numStops - 1]), centre.translated (radius, 0.0f),
                                       true);

        for (size_t i = 1; i + 1 < numStops; ++i)
            gradient.addColour (stops[i].position, colourOf (stops[i]));

        return gradient;
    }

    // Samples a radial gradient exactly as JUCE's software renderer does when
    // it fills an untransformed rectangle with it: at pixel centres, from the
    // gradient's own lookup table. Drawing the glows through this instead of
    // Graphics lets each frame skip the pixels that the mask clears anyway.
    class RadialSampler
    {
    public:
        explicit RadialSampler (juce::ColourGradient gradient)
        {
            // Pixel x has its centre at x + 0.5. Moving the gradient back by half a pixel lets
            // at() use whole coordinates: a centre at 50 becomes 49.5, and pixels 49 and 50 are
            // both 0.5 away from it.
            const auto toPixelCentres = juce::AffineTransform::translation (-0.5f, -0.5f);
            gradient.point1.applyTransform (toPixelCentres);
            gradient.point2.applyTransform (toPixelCentres);

            // createLookupTable returns the number of entries, so the last valid index is one
            // less.
            lastEntry = gradient.createLookupTable ({}, table) - 1;
            const auto diff = gradient.point1 - gradient.point2;
            // The radius squared, so that at() can compare before it takes a root.
            maxDist = diff.x * diff.x + diff.y * diff.y;
            invScale = lastEntry / std::sqrt (maxDist);
            gx = gradient.point1.x;
            gy = gradient.point1.y;
        }

        // Keeps the row's share of the squared distance, so it must be called for a row before
        // at() is used on it.
        void setY (int y) noexcept
        {
            dy = (y - gy) * (y - gy);
        }

        juce::PixelARGB at (int x) const noexcept
        {
            auto d = x - gx;
            d = d * d + dy;
            // From the radius outward the last entry applies. The test also keeps the index inside
            // the table, since any shorter distance scales to less than lastEntry.
            return table[d >= maxDist ? lastEntry : juce::roundToInt (std::sqrt (d) * invScale)];
        }

    private:
        juce::HeapBlock<juce::PixelARGB> table;
        int lastEntry = 0;
        double maxDist = 0, invScale = 0, gx = 0, gy = 0, dy = 0;
    };

    // The line must come from the same data, and the image must be ARGB for the cast to hold.
    juce::PixelARGB* pixelAt (const juce::Image::BitmapData& data, int x, juce::uint8* line) noexcept
    {
        return reinterpret_cast<juce::PixelARGB*> (line + x * data.pixelStride);
    }

    void fillBytes (const juce::Image::BitmapData& data, juce::uint8 value)
    {
        for (int y = 0; y < data.height; ++y)
            std::memset (data.getLinePointer (y), value, (size_t) (data.width * data.pixelStride));
    }

    // The feathered mask's verdict on each pixel of a row, when it is built:
    // a pixel it clears anyway need not be drawn. Without one, all are kept.
    class KeptPixels
    {
    public:
        explicit KeptPixels (const juce::Image* featheredMask)
        {
            // The mask must be as large as the buffer being drawn, because both are read with the
            // same coordinates; maskIsBuilt checks that before renderGlow passes one in.
            if (featheredMask != nullptr)
                mask.emplace (*featheredMask, juce::Image::BitmapData::readOnly);
        }

        // Selects the row that at() reads; a null line stands for no mask.
        void setY (int y) noexcept { line = mask ? mask->getLinePointer (y) : nullptr; }

        bool at (int x) const noexcept { return line == nullptr || line[x * mask->pixelStride] != 0; }

    private:
        std::optional<juce::Image::BitmapData> mask;
        const juce::uint8* line = nullptr;
    };

    // The glow mask's silhouette: any opacity at all counts as solid. Its
    // summed-area table tells whether a window holds any solid pixel without
    // looking at each.
    class Silhouette
    {
    public:
        explicit Silhouette (const juce::Image& mask)
            : width (mask.getWidth()), height (mask.getHeight()),
              solid ((size_t) (width * height)), table ((size_t) ((width + 1) * (height + 1)), 0)
        {
            const juce::Image::BitmapData source (mask, juce::Image::BitmapData::readOnly);

            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    solid[(size_t) (y * width + x)] = source.getPixelColour (x, y).getAlpha() > 0 ? 1 : 0;

            // Each entry counts the solid pixels above and to the left of it; the extra first row
            // and column stay 0 so the edges need no special case. If the first 2 x 2 pixels are
            // all solid, the entry at (2, 2) is 1 + 2 + 2 - 1 = 4, the overlap being counted twice
            // and taken off once.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    sumAt (x + 1, y + 1) = solid[(size_t) (y * width + x)] + sumAt (x + 1, y) + sumAt (x, y + 1) - sumAt (x, y);
        }

        // Positions outside the image are not solid, so callers may probe past its edges.
        bool isSolid (int x, int y) const noexcept
        {
            return x >= 0 && y >= 0 && x < width && y < height && solid[(size_t) (y * width + x)] != 0;
        }

        // Whether the square reaching the radius from (x, y) holds a solid pixel.
        bool anySolidNear (int x, int y, int radius) const noexcept
        {
            // The upper bounds are exclusive. For x = -1, radius 2 and width 10 the window becomes
            // 0 to 2, which is columns 0 and 1; a window wholly outside shrinks to nothing and
            // sums to 0.
            const auto x0 = juce::jlimit (0, width, x - radius);
            const auto x1 = juce::jlimit (0, width, x + radius + 1);
            const auto y0 = juce::jlimit (0, height, y - radius);
            const auto y1 = juce::jlimit (0, height, y + radius + 1);

            return sumAt (x1, y1) - sumAt (x1, y0) - sumAt (x0, y1) + sumAt (x0, y0) > 0;
        }

        // Must stay declared ahead of the vectors: members are initialised in declaration order,
        // and the vectors' sizes are computed from these.
        const int width, height;

    private:
        int& sumAt (int x, int y) noexcept { return table[(size_t) (y * (width + 1) + x)]; }
        int sumAt (int x, int y) const noexcept { return table[(size_t) (y * (width + 1) + x)]; }

        std::vector<juce::uint8> solid;
        std::vector<int> table;
    };

    struct Offset { int dx, dy, squared; };

    // Every offset within the radius but the centre, nearest first.
    std::vector<Offset> offsetsNearestFirst (int radius)
    {
        // Squared integer distances are enough for sorting, so the root is left to the one offset
        // that hits. Radius 1 gives four offsets, since the diagonals have a squared distance of
        // 2.
        std::vector<Offset> offsets;

        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                if ((dx != 0 || dy != 0) && dx * dx + dy * dy <= radius * radius)
                    offsets.push_back ({ dx, dy, dx * dx + dy * dy });

        std::stable_sort (offsets.begin(), offsets.end(),
                          [] (const Offset& a, const Offset& b) { return a.squared < b.squared; });
        return offsets;
    }

    // Clears the feathered mask under the silhouette, placed at the offset.
    void clearUnder (const Silhouette& silhouette, juce::Point<int> offset, const juce::Image::BitmapData& feathered)
    {
        for (int my = 0; my < silhouette.height; ++my)
            for (int mx = 0; mx < silhouette.width; ++mx)
            {
                const auto px = mx + offset.x;
                const auto py = my + offset.y;

                // The offset may push part of the silhouette off the buffer, so each target pixel
                // is checked before it is written.
                if (silhouette.isSolid (mx, my) && px >= 0 && py >= 0 && px < feathered.width && py < feathered.height)
                    *feathered.getPixelPointer (px, py) = 0;
            }
    }

    // Ramps the pixels outside the silhouette but within the radius of it
    // from 0 up toward 255, by the distance to its nearest solid pixel. That
    // distance is found by trying the offsets nearest first and stopping at
    // the first hit; pixels with no solid one in reach keep their 255.
    void featherAround (const Silhouette& silhouette, juce::Point<int> offset, int radius,
                        const juce::Image::BitmapData& feathered)
    {
        const auto offsets = offsetsNearestFirst (radius);
        // The bounds are in silhouette coordinates, widened by the radius and clipped to the
        // buffer. With width 100, radius 8, offset 5 and a buffer 110 wide, columns run from -5 to
        // 104, which are buffer columns 0 to 109.
        const auto firstRow = juce::jmax (-radius, -offset.y);
        const auto lastRow = juce::jmin (silhouette.height + radius - 1, feathered.height - 1 - offset.y);
        const auto firstColumn = juce::jmax (-radius, -offset.x);
        const auto lastColumn = juce::jmin (silhouette.width + radius - 1, feathered.width - 1 - offset.x);

        for (int my = firstRow; my <= lastRow; ++my)
        {
            for (int mx = firstColumn; mx <= lastColumn; ++mx)
            {
                auto& value = *feathered.getPixelPointer (mx + offset.x, my + offset.y);

                // Solid pixels are already 0 from clearUnder, which must run first: the offsets
                // leave out the centre, so a solid pixel would otherwise be ramped by its
                // neighbours. The square test is cheap but reaches further than the circle, so the
                // search below may still find nothing.
                if (value == 0 || ! silhouette.anySolidNear (mx, my, radius))
                    continue;

                for (const auto& o : offsets)
                {
                    if (silhouette.isSolid (mx + o.dx, my + o.dy))
                    {
                        const auto d = std::sqrt ((float) o.squared);
                        // With radius 10, a distance of 5 gives 127.5, cut to 127, and a distance
                        // of 10 gives 255, which meets the untouched pixels without a step.
                        value = (juce::uint8) (int) (d / (float) radius * 255.0f);
                        break;
                    }
                }
            }
        }
    }
}

GlowOverlay::GlowOverlay (const GlowSettings& s)
    : settings (s)
{
    // Mouse events go to whatever lies beneath the overlay.
    setInterceptsMouseClicks (false, false);
    setOpaque (false);

    // A frame rate of 0 or below leaves the overlay still.
    if (settings.frameRate > 0)
        startTimer (FaceFrameRate::intervalMs (settings.frameRate));
}

GlowOverlay::~GlowOverlay()
{
    stopTimer();
    maskImage = {};
    renderBuffer = {};
    featheredMask = {};
}

void GlowOverlay::setMaskImage (const juce::Image& image)
{
    if (image != maskImage)
        maskImage = image;

    // Cleared even for an equal image: images compare by the pixel data they share, so one edited
    // in place looks unchanged here.
    featheredMaskValid = false;
}

// A pulse that is still running starts over. The shown level does not jump, because the timer
// eases it toward the new target.
void GlowOverlay::triggerPulse()
{
    pulseActive = true;
    pulsePhase = 0.0f;
}

void GlowOverlay::setSignalPresent (bool present)
{
    signalPresent = present;
}

void GlowOverlay::setPointerPosition (float x, float y)
{
    // Limiting does not remove a NaN, and a real move in the other coordinate would store it.
    if (std::isnan (x) || std::isnan (y))
        return;

    // Positions are fractions of the overlay's width and height, so they survive a resize.
    x = juce::jlimit (0.0f, 1.0f, x);
    y = juce::jlimit (0.0f, 1.0f, y);

    // Small moves are ignored so a resting pointer does not jitter the glow.
    if (std::abs (x - pointerX) > 0.01f || std::abs (y - pointerY) > 0.01f)
    {
        pointerX = x;
        pointerY = y;
    }
}

void GlowOverlay::paint (juce::Graphics& g)
{
    if (pulseLevel < silentLevel && hoverLevel < silentLevel)
        return;

    if (! renderBuffer.isValid())
        return;

    // This order lets renderGlow use the mask of an earlier frame to skip pixels. When that mask
    // is out of date it draws them all, and applyMask then builds the new one and clears what it
    // covers.
    renderGlow();
    applyMask();

    // drawImageAt uses the context's opacity, and the levels are already in the pixels.
    g.setOpacity (1.0f);
    g.drawImageAt (renderBuffer, 0, 0);
}

// Comparing the bounds is what catches a resize, as resized leaves the flag alone.
bool GlowOverlay::maskIsBuilt() const
{
    return maskImage.isValid() && featheredMaskValid && featheredMask.isValid()
            && featheredMask.getBounds() == renderBuffer.getBounds();
}

void GlowOverlay::resized()
{
    // An empty size keeps the previous buffer.
    if (getWidth() > 0 && getHeight() > 0)
        renderBuffer = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true, juce::NativeImageType());
}

void GlowOverlay::timerCallback()
{
    if (pulseActive)
    {
        // The phase runs from 0 to pi, half a sine wave, so the pulse's target rises from 0 to the
        // peak and returns.
        pulsePhase += settings.pulseStep;

        if (pulsePhase >= pi)
        {
            pulseActive = false;
            pulsePhase = 0.0f;
        }
    }

    // Without a signal the phase stands still, and breathing resumes from there.
    if (signalPresent)
    {
        breathPhase += settings.breathStep;

        // Subtracting a full turn keeps the overshoot, so the wave has no jump where it wraps.
        if (breathPhase >= twoPi)
            breathPhase -= twoPi;
    }

    auto target = 0.0f;

    // A pulse takes precedence over breathing. Breathing maps the sine onto the range from floor
    // to peak: with floor 0.2 and peak 0.8, a sine of 0 gives 0.5.
    if (pulseActive)
        target = std::sin (pulsePhase) * settings.peakIntensity;
    else if (signalPresent)
        target = (std::sin (breathPhase) + 1.0f) * 0.5f * (settings.peakIntensity - settings.breathFloor)
                   + settings.breathFloor;

    // The target is constant, whatever the signal and the pulse do.
    hoverLevel += (settings.hoverIntensity - hoverLevel) * settings.riseRate;

    // Each tick closes a fixed share of the gap: from 0.2 toward 1.0 at a rate of 0.25 the level
    // becomes 0.4. The speed therefore depends on the frame rate.
    const auto k = pulseLevel > target ? settings.fallRate : settings.riseRate;
    pulseLevel += (target - pulseLevel) * k;

    repaint();
}

void GlowOverlay::renderGlow()
{
    const juce::Image::BitmapData pixels (renderBuffer, juce::Image::BitmapData::readWrite);
    // An outdated mask must not be used here, as it could skip pixels that the new one keeps.
    KeptPixels kept (maskIsBuilt() ? &featheredMask : nullptr);

    const auto w = (float) renderBuffer.getWidth();
    const auto h = (float) renderBuffer.getHeight();
    // Both radii scale with the longer side.
    const auto l = juce::jmax (w, h);

    if (pulseLevel > silentLevel)
    {
        // The centre glow is the first thing drawn over the cleared buffer, so
        // blending it is a plain copy, and clearing and drawing share one pass.
        RadialSampler centre (makeGradient (settings, centreStops, { w * 0.5f, h * 0.5f },
                                            centreRadiusFactor * l, pulseLevel));

        for (int y = 0; y < pixels.height; ++y)
        {
            auto* line = pixels.getLinePointer (y);
            kept.setY (y);
            centre.setY (y);

            for (int x = 0; x < pixels.width; ++x)
                pixelAt (pixels, x, line)->set (kept.at (x) ? centre.at (x) : juce::PixelARGB (0, 0, 0, 0));
        }
    }
    else
    {
        // The buffer still holds the previous frame, and the pointer glow blends over whatever is
        // there.
        fillBytes (pixels, 0);
    }

    if (hoverLevel > silentLevel)
    {
        // Beyond its radius the gradient is fully transparent, so only the
        // whole pixels around the circle need blending.
        const juce::Point<float> centre (w * pointerX, h * pointerY);
        const auto radius = settings.hoverRadius * l;
        // Clipping keeps the loops inside the buffer when the pointer is near an edge: a radius of
        // 40 around x = 0 covers columns 0 to 39.
        const auto area = renderBuffer.getBounds().getIntersection (
            juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre).getSmallestIntegerContainer());
        RadialSampler pointer (makeGradient (settings, pointerStops, centre, radius, hoverLevel));

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            auto* line = pixels.getLinePointer (y);
            kept.setY (y);
            pointer.setY (y);

            for (int x = area.getX(); x < area.getRight(); ++x)
                if (kept.at (x))
                    pixelAt (pixels, x, line)->blend (pointer.at (x));
        }
    }
}

void GlowOverlay::applyMask()
{
    // With no mask image the glow stays whole.
    if (! renderBuffer.isValid() || ! maskImage.isValid())
        return;

    if (! maskIsBuilt())
        buildFeatheredMask();

    if (! featheredMask.isValid())
        return;

    const juce::Image::BitmapData pixels (renderBuffer, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData mask (featheredMask, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < pixels.height; ++y)
    {
        auto* pixelLine = pixels.getLinePointer (y);
        const auto* maskLine = mask.getLinePointer (y);

        for (int x = 0; x < pixels.width; ++x)
        {
            const auto a = (juce::uint32) maskLine[x * mask.pixelStride];

            // Full value leaves the pixel as it is, which spares the conversion below.
            if (a == 255)
                continue;

            auto* pixel = pixelAt (pixels, x, pixelLine);

            if (a == 0)
            {
                pixel->setARGB (0, 0, 0, 0);
                continue;
            }

            // The alpha is scaled on the un-premultiplied colour so the colour
            // channels keep their values, exactly as a read-modify-write of the
            // pixel's Colour would.
            auto colour = pixel->getUnpremultiplied();
            // Multiplied before dividing, in 32 bits: alpha 200 under a mask value of 127 gives
            // 25400 / 255, cut to 99.
            colour.setAlpha ((juce::uint8) (colour.getAlpha() * a / 255));
            colour.premultiply();
            pixel->set (colour);
        }
    }
}

void GlowOverlay::buildFeatheredMask()
{
    if (! maskImage.isValid() || ! renderBuffer.isValid())
        return;

    const Silhouette silhouette (maskImage);
    // The cast drops the fraction toward zero, so 2.7 becomes 2 and -2.7 becomes -2.
    const juce::Point<int> offset ((int) settings.maskOffsetX, (int) settings.maskOffsetY);

    // Created without clearing, because the fill below writes every pixel.
    featheredMask = juce::Image (juce::Image::SingleChannel, renderBuffer.getWidth(), renderBuffer.getHeight(), false,
                                 juce::NativeImageType());
    const juce::Image::BitmapData feathered (featheredMask, juce::Image::BitmapData::readWrite);
    fillBytes (feathered, 255);
    clearUnder (silhouette, offset, feathered);

    // A radius of 0 leaves a hard edge, 0 under the silhouette and 255 elsewhere.
    if (settings.featherRadius > 0)
        featherAround (silhouette, offset, settings.featherRadius, feathered);

    // Set only here, after the early return above, so a build that could not start is tried again
    // on a later paint.
    featheredMaskValid = true;
}
