/*
 * Paints the images of a 400 x 400 face from one set of coordinates, some fixed here and some
 * taken from EditorLayout. The background, handle and mask go through a Canvas, which maps shapes
 * to the pixels of the image; the pointer is stroked straight onto its own image. The background
 * is built back to front, so the order of the calls in renderBackground decides what stays
 * visible. The mask reuses the outlines and captions of the background, which keeps the two
 * aligned. The icon is composed from a freshly rendered background and pointer, and nothing is
 * kept between calls.
 */
#include "FaceArtwork.h"

#include "EditorLayout.h"

namespace
{
    using juce::Colour;
    using juce::ColourGradient;
    using juce::Path;
    using Point = juce::Point<float>;
    using Rect = juce::Rectangle<float>;

    // The face in editor pixels (400 x 400). The editor's controls, hit areas
    // and the glow overlay's placement of the mask at (37, 37) depend on
    // these, so they move only together with the editor.
    constexpr float editorSize = (float) EditorLayout::faceSize;
    // Centred on the face: 37 + 326 + 37 = 400. renderGlowMask writes the same 326 as its image
    // size, and renderIcon scales by the width alone, so the plate has to stay square and the two
    // numbers have to change together.
    const Rect plateArea { 37.0f, 37.0f, 326.0f, 326.0f };
    constexpr float plateCorner = 84.0f;
    const Point logoCentre { 200.0f, 63.5f };
    // Follows the editor's layout, so the cap, its dots, its shape in the mask and the icon's
    // pointer all move when knobArea or knobCentreDrop changes.
    const Point knobCentre { EditorLayout::knobArea.centreX(), EditorLayout::knobArea.centreY() + EditorLayout::knobCentreDrop };
    constexpr float knobRadius = 40.0f;
    const Rect thresholdSlot { 115.0f, 152.0f, 8.0f, 146.0f };
    constexpr float thresholdSlotCorner = 4.0f;
    const Rect meterSlot { 277.0f, 150.0f, 10.0f, 150.0f };
    constexpr float meterSlotCorner = 5.0f;
    const Rect presetRecess { 161.0f, 277.0f, 28.0f, 20.0f };
    const Rect filterRecess { 213.5f, 277.0f, 28.0f, 20.0f };
    constexpr float recessCorner = 7.0f;

    // The knob's travel as the editor turns the indicator, measured from the
    // image's own 135 degrees.
    const float knobStartDegrees = 135.0f + juce::radiansToDegrees (EditorLayout::knobAngleStart);
    // The full sweep, not the end angle: a position from 0 to 1 is multiplied by it and then added
    // to a start angle.
    const float knobTravelDegrees = juce::radiansToDegrees (EditorLayout::knobAngleRange);

    // The handle's ball centre travels with the editor's fader, shifted by
    // the ball's offset in the half-size handle image.
    constexpr float faderBallOffset = 9.0f;
    // renderThresholdHandle puts the ball at y = 46 of 127. At half size that is 23, or 8.75 above
    // the image's middle at 31.75, which is close to faderBallOffset. Moving the ball inside that
    // image therefore means adjusting the offset too, or the scale no longer lines up with it.
    constexpr float faderBallBottomY = EditorLayout::faderBottomY - faderBallOffset;
    constexpr float faderBallTopY = EditorLayout::faderTopY - faderBallOffset;

    // The meter's dots: the first at the top of its bounds, one per decibel.
    constexpr float meterFirstDotY = (float) EditorLayout::meter.y;
    // Spaces both the sockets and the ticks beside them, so the two stay in step when the layout
    // changes.
    constexpr float meterDotPitch = EditorLayout::meterDotPitch;

    // A label and the box it is centred in. The background and the glow mask draw from the same
    // list, so the lit letters fall on the engraved ones.
    struct Caption
    {
        const char* text;
        Rect area;
    };

    // Each box is centred under or over its control: threshold at 89 + 30 = 119, the middle of its
    // slot (115 + 4), and attenuation at 252 + 30 = 282, the middle of the meter slot (277 + 5).
    const Caption captions[] = {
        { "threshold",    { 89.0f, 306.0f, 60.0f, 13.0f } },
        { "frequency hz", { 160.0f, 252.0f, 80.0f, 13.0f } },
        { "attenuation",  { 252.0f, 306.0f, 60.0f, 13.0f } },
    };

    namespace Palette
    {
        // Hex values are alpha, red, green, blue, and all are opaque here. Transparency is chosen
        // at each use with withAlpha. The backdrop pair has to stay opaque, since it is what makes
        // the background image opaque.
        const Colour backdropTop { 0xffeae2d5 };
        const Colour backdropBottom { 0xffdcd1c1 };
        const Colour plateLight { 0xfff9f6f1 };
        const Colour plateShade { 0xffebe3d7 };
        const Colour shadow { 0xff3b2a1a };
        const Colour highlight { 0xffffffff };
        const Colour ink { 0xff47372a };
        const Colour inkSoft { 0xff8c7a68 };
        const Colour wellTop { 0xff4a3c31 };
        const Colour wellBottom { 0xff6b5949 };
        const Colour capLight { 0xfffffdf9 };
        const Colour capShade { 0xffe0d4c4 };
        const Colour dishTop { 0xffece3d7 };
        const Colour dishBottom { 0xfffbf8f3 };
        // The three-number form is red, green, blue with full alpha.
        const Colour indicator { 57, 41, 22 };
        const Colour ballCore { 231, 222, 210 };
        const Colour ballEdge { 204, 190, 172 };
        const Colour ballShadow { 202, 172, 132 };
        const Colour maskBody { 60, 58, 56 };
        const Colour maskFeature { 182, 170, 155 };
    }

    // The typeface is looked up by name on the machine that renders, so the lettering depends on
    // the fonts installed there. Kerning is a fraction of the height: 0.3 at height 7.5 adds 2.25
    // pixels between letters.
    juce::Font faceFont (float height, int style, float kerning)
    {
        juce::Font font ("DejaVu Sans", height, style);
        font.setExtraKerningFactor (kerning);
        return font;
    }

    Path roundedRect (Rect r, float corner)
    {
        Path p;
        p.addRoundedRectangle (r, corner);
        return p;
    }

    Path circle (Point centre, float radius)
    {
        Path p;
        p.addEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f);
        return p;
    }

    // Takes the path by value and changes the copy, so a caller can draw one shape at several
    // offsets, as drawLogo does with its ring and wave.
    Path transformed (Path p, const juce::AffineTransform& t)
    {
        p.applyTransform (t);
        return p;
    }

    // Zero degrees points right, and since y grows downwards, larger angles turn clockwise. At 135
    // degrees the cosine is negative and the sine positive, which gives a point to the lower left.
    Point onCircle (Point centre, float radius, float degrees)
    {
        const auto a = juce::degreesToRadians (degrees);
        return { centre.x + radius * std::cos (a), centre.y + radius * std::sin (a) };
    }

    // Draws shapes given in editor pixels onto an image of any scale, so
    // that blurs and strokes are computed at the image's own resolution.
    struct Canvas
    {
        // Held by reference, so the Graphics has to outlive the Canvas.
        juce::Graphics& g;
        juce::AffineTransform toPixels;
        // Has to equal the scaling inside toPixels. Only shadow reads it, because a blur radius
        // and a whole-pixel offset cannot be passed through a transform.
        float scale;

        void fill (const Path& p, const juce::FillType& f) const
        {
            // Gradient points are given in editor pixels like the path, so both need the same
            // transform. With the path alone scaled, a gradient would end at less than half of its
            // shape in the background.
            g.setFillType (f.transformed (toPixels));
            g.fillPath (p, toPixels);
        }

        void stroke (const Path& p, float width, const juce::FillType& f) const
        {
            g.setFillType (f.transformed (toPixels));
            g.strokePath (p, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded), toPixels);
        }

        void shadow (const Path& p, Colour c, float radius, Point offset) const
        {
            // DropShadow works in whole pixels and needs a radius of at least 1, hence the
            // rounding and the lower limit. At the background's scale of 2.065, a radius of 24
            // becomes 50 and an offset of (5, 10) becomes (10, 21). The blurred shape also lies
            // beneath the path itself, so callers draw the shadow first and the shape over it.
            juce::DropShadow (c, juce::jmax (1, juce::roundToInt (radius * scale)), (offset * scale).roundToInt())
                .drawForPath (g, transformed (p, toPixels));
        }

        // The rim of a recess shades its floor on the side the light comes from.
        void innerShadow (const Path& p, Colour c, float radius, Point offset) const
        {
            // Restores the clip when the function returns; without it, later drawing would stay
            // confined to this recess.
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (p, toPixels);
            Path surround;
            // A frame around the recess casts the shadow. Its outer edge must lie well beyond the
            // blur, or light would leak in from outside: a radius of 3 puts it 13 pixels away.
            surround.addRectangle (p.getBounds().expanded (radius * 3.0f + 4.0f));
            surround.addPath (p);
            // Even-odd filling turns the inner path into a hole. With non-zero winding the frame
            // could fill solid and shade the whole floor evenly.
            surround.setUsingNonZeroWinding (false);
            // A positive offset pushes the frame down and right, so its shadow enters the hole
            // along the top and left rims.
            shadow (surround, c, radius, offset);
        }

        void text (const juce::String& s, const juce::Font& font, Rect area, juce::Justification j, Colour c) const
        {
            juce::Graphics::ScopedSaveState state (g);
            // drawText takes no transform, so the context itself is transformed, and the saved
            // state undoes that afterwards. Font, area and position can then all be given in
            // editor pixels.
            g.addTransform (toPixels);
            g.setColour (c);
            g.setFont (font);
            g.drawText (s, area, j, false);
        }

        // Text pressed into the plate: a light lip under each stroke.
        void engravedText (const juce::String& s, const juce::Font& font, Rect area, juce::Justification j, Colour c) const
        {
            // The light copy goes first and 0.6 lower. The coloured text then covers all but a
            // thin strip under the strokes; in the other order the highlight would wash over the
            // letters.
            text (s, font, area.translated (0.0f, 0.6f), j, Palette::highlight.withAlpha (0.85f));
            text (s, font, area, j, c);
        }
    };

    juce::Image blankImage (int size)
    {
        // Cleared to transparent, which the pointer, handle, mask and icon rely on outside their
        // shapes. The software image type keeps the pixels in memory and uses JUCE's own renderer
        // instead of the platform's.
        return juce::Image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    }

    ColourGradient diagonal (Colour from, Colour to, Rect r)
    {
        return ColourGradient (from, r.getTopLeft(), to, r.getBottomRight(), false);
    }

    // Fills the whole image rather than the editor's square, which at a
    // scale of 826/400 could leave the last pixel row partly uncovered.
    void drawBackdrop (const Canvas& c)
    {
        const ColourGradient backdrop (Palette::backdropTop, 0.0f, 0.0f, Palette::backdropBottom, 0.0f, editorSize, false);
        c.g.setFillType (juce::FillType (backdrop).transformed (c.toPixels));
        // fillAll covers the whole clip region with the current fill, here the transformed
        // gradient.
        c.g.fillAll();
    }

    void drawPlate (const Canvas& c)
    {
        const auto plate = roundedRect (plateArea, plateCorner);
        // Two shadows are stacked: a wide faint one for height and a tight one that marks the
        // contact edge. Both come before the plate, which hides their inner part.
        c.shadow (plate, Palette::shadow.withAlpha (0.20f), 24.0f, { 5.0f, 10.0f });
        c.shadow (plate, Palette::shadow.withAlpha (0.16f), 4.0f, { 1.0f, 2.0f });
        c.fill (plate, diagonal (Palette::plateLight, Palette::plateShade, plateArea));

        // A broad sheen from the upper left keeps the large surface from looking flat.
        c.fill (plate, ColourGradient (Palette::highlight.withAlpha (0.45f), 120.0f, 100.0f,
                                       Palette::highlight.withAlpha (0.0f), 360.0f, 100.0f, true));

        ColourGradient bevel (Palette::highlight, plateArea.getTopLeft(),
                              Palette::shadow.withAlpha (0.22f), plateArea.getBottomRight(), false);
        // The middle stop lets the light edge fade almost away before the dark one begins, so the
        // rim is bright at the upper left and shaded at the lower right.
        bevel.addColour (0.5, Palette::highlight.withAlpha (0.2f));
        // The outline is moved inwards by half the line's width to keep the line on the plate. The
        // corner shrinks by the same 0.7, so the inner arc stays concentric with the outer one.
        c.stroke (roundedRect (plateArea.reduced (0.7f), plateCorner - 0.7f), 1.4f, bevel);
    }

    void drawLogo (const Canvas& c)
    {
        Path ring = circle (logoCentre, 13.0f);

        // A burst of sibilance settling into a calm line: the maker's mark.
        Path wave;
        // 48 segments give 49 points, enough for two full cycles to look smooth.
        constexpr int steps = 48;
        for (int i = 0; i <= steps; ++i)
        {
            const auto t = (float) i / (float) steps;
            const auto x = logoCentre.x - 8.5f + 17.0f * t;
            // Two sine cycles whose height shrinks from 5.5 to nothing. At i = 6, t is 0.125 and
            // the sine is 1, so the point lies 5.5 * 0.875 = 4.8 above the centre line; at t = 1
            // the factor is 0 and the line ends on it.
            const auto y = logoCentre.y - 5.5f * std::sin (t * juce::MathConstants<float>::twoPi * 2.0f) * (1.0f - t);
            if (i == 0)
                wave.startNewSubPath (x, y);
            else
                wave.lineTo (x, y);
        }

        // The same light-then-dark order as engravedText, applied to strokes: the ink pass has to
        // come last.
        for (const auto& [offset, colour] : { std::pair { 0.6f, Palette::highlight.withAlpha (0.85f) },
                                              std::pair { 0.0f, Palette::ink } })
        {
            const auto shift = juce::AffineTransform::translation (0.0f, offset);
            c.stroke (transformed (ring, shift), 2.2f, colour);
            c.stroke (transformed (wave, shift), 1.7f, colour);
        }

        // The maker's and the product's names as the identity gives them.
        c.engravedText (JucePlugin_Manufacturer, faceFont (7.5f, juce::Font::bold, 0.3f),
                        { 120.0f, logoCentre.y + 17.0f, 160.0f, 10.0f }, juce::Justification::centred, Palette::inkSoft);
        // This box is 4 wider than the one above, so its text is centred on x = 202 instead of
        // 200.
        c.engravedText (JucePlugin_Name, faceFont (21.0f, juce::Font::bold, 0.22f),
                        { 120.0f, logoCentre.y + 33.0f, 164.0f, 26.0f }, juce::Justification::centred, Palette::ink);
    }

    // A channel sunk into the plate: dark floor, shaded top-left rim, light lip.
    void drawWell (const Canvas& c, Rect r, float corner)
    {
        const auto well = roundedRect (r, corner);
        // The light and dark copies are drawn slightly shifted before the floor. The floor then
        // covers everything but a light sliver at the lower right and a dark one at the upper
        // left.
        c.fill (transformed (well, juce::AffineTransform::translation (0.5f, 0.9f)),
                juce::FillType (Palette::highlight.withAlpha (0.9f)));
        c.fill (transformed (well, juce::AffineTransform::translation (-0.4f, -0.6f)),
                juce::FillType (Palette::shadow.withAlpha (0.18f)));
        c.fill (well, ColourGradient (Palette::wellTop, r.getTopLeft(), Palette::wellBottom, r.getBottomLeft(), false));
        // Comes after the floor, which would otherwise paint over it.
        c.innerShadow (well, juce::Colours::black.withAlpha (0.55f), 3.0f, { 1.0f, 1.6f });
    }

    void drawKnob (const Canvas& c)
    {
        // A shallow seat around the cap.
        const auto seat = circle (knobCentre, knobRadius + 3.5f);
        const Rect seatBox = seat.getBounds();
        c.fill (seat, diagonal (Palette::shadow.withAlpha (0.10f), Palette::highlight.withAlpha (0.7f), seatBox));

        const auto cap = circle (knobCentre, knobRadius);
        const Rect capBox = cap.getBounds();
        c.shadow (cap, Palette::shadow.withAlpha (0.32f), 8.0f, { 2.5f, 4.5f });
        c.shadow (cap, Palette::shadow.withAlpha (0.22f), 2.0f, { 0.6f, 1.2f });
        // The corners of a circle's bounding box lie outside the circle, so a gradient across the
        // full box shows just its middle 15 to 85 percent on the cap. Pulling the box in by 6
        // widens that to about 8 to 92 percent.
        c.fill (cap, diagonal (Palette::capLight, Palette::capShade, capBox.reduced (6.0f)));

        ColourGradient rim (Palette::highlight, capBox.getTopLeft(), Palette::shadow.withAlpha (0.25f), capBox.getBottomRight(), false);
        rim.addColour (0.5, Palette::highlight.withAlpha (0.15f));
        c.stroke (circle (knobCentre, knobRadius - 0.6f), 1.2f, rim);

        // The top is a faint dish, lit on the far side.
        const auto dish = circle (knobCentre, knobRadius - 7.0f);
        const Rect dishBox = dish.getBounds();
        // Dark to light, the reverse of the cap's own gradient, which makes the surface read as
        // hollow instead of raised.
        c.fill (dish, diagonal (Palette::dishTop, Palette::dishBottom, dishBox));
        c.stroke (dish, 0.8f, diagonal (Palette::shadow.withAlpha (0.14f), Palette::highlight.withAlpha (0.9f), dishBox));

        constexpr int ticks = 11;
        for (int i = 0; i < ticks; ++i)
        {
            // Eleven dots make ten equal gaps, hence the division by ticks - 1: i = 0 falls on the
            // start of the travel, i = 5 on its middle and i = 10 exactly on its end.
            const auto degrees = knobStartDegrees + knobTravelDegrees * (float) i / (float) (ticks - 1);
            const auto major = (i == 0 || i == ticks - 1);
            const auto dot = circle (onCircle (knobCentre, knobRadius + 9.0f, degrees), major ? 1.5f : 1.0f);
            c.fill (transformed (dot, juce::AffineTransform::translation (0.0f, 0.5f)), Palette::highlight.withAlpha (0.9f));
            c.fill (dot, Palette::inkSoft.withAlpha (major ? 1.0f : 0.75f));
        }
    }

    // The caller chooses both ends, so one function serves the scales on either side; a major tick
    // differs here only in its stronger colour.
    void drawScaleTick (const Canvas& c, float x1, float x2, float y, bool major)
    {
        Path tick;
        tick.startNewSubPath (x1, y);
        tick.lineTo (x2, y);
        c.stroke (transformed (tick, juce::AffineTransform::translation (0.0f, 0.7f)), 1.1f, Palette::highlight.withAlpha (0.9f));
        c.stroke (tick, 1.1f, Palette::inkSoft.withAlpha (major ? 0.95f : 0.6f));
    }

    // Ten-decibel steps beside the fader, outside its slot.
    void drawFaderScale (const Canvas& c)
    {
        constexpr int ticks = 8;
        for (int i = 0; i < ticks; ++i)
        {
            // Runs upwards from the lowest ball position, with y getting smaller. Eight ticks make
            // seven gaps, so i = 7 lands exactly on the top position.
            const auto y = faderBallBottomY + (faderBallTopY - faderBallBottomY) * (float) i / (float) (ticks - 1);
            const auto major = (i == 0 || i == ticks - 1);
            // All ticks end at 109.5, which leaves 5.5 pixels to the slot at 115; the two end
            // ticks are longer on the outer side.
            drawScaleTick (c, major ? 102.0f : 105.0f, 109.5f, y, major);
        }
    }

    // Unlit sockets under the meter's dots, so the meter reads as a scale at rest.
    void drawMeterSockets (const Canvas& c)
    {
        constexpr int dots = 20;
        constexpr float radius = 2.0f;
        const auto x = meterSlot.getCentreX();
        for (int i = 0; i < dots; ++i)
        {
            // meterFirstDotY is the top edge of the first dot, so the radius is added to reach its
            // centre.
            const Point centre { x, meterFirstDotY + meterDotPitch * (float) i + radius };
            c.fill (circle (centre + Point { 0.0f, 0.5f }, radius), Palette::highlight.withAlpha (0.10f));
            c.fill (circle (centre, radius), juce::Colours::black.withAlpha (0.28f));
        }
    }

    // Five-decibel steps beside the meter's dots, mirroring the fader's scale.
    void drawMeterScale (const Canvas& c)
    {
        for (int i = 0; i <= 4; ++i)
        {
            // Tick i sits 1.5 above the top of dot 5 * i. With 20 dots numbered from 0, the last
            // tick (i = 4) belongs to position 20 and so closes the scale below the final dot.
            const auto y = meterFirstDotY + meterDotPitch * 5.0f * (float) i - 1.5f;
            const auto major = (i == 0 || i == 4);
            drawScaleTick (c, 292.5f, major ? 300.0f : 297.0f, y, major);
        }
    }

    // Both styles share font and boxes, so a change to either reaches the background and the mask
    // together. The flat style leaves out the highlight, which in the mask would add a second,
    // shifted set of letters.
    void drawCaptions (const Canvas& c, bool engraved, Colour colour)
    {
        const auto font = faceFont (9.5f, juce::Font::plain, 0.06f);
        for (const auto& caption : captions)
        {
            if (engraved)
                c.engravedText (caption.text, font, caption.area, juce::Justification::centred, colour);
            else
                c.text (caption.text, font, caption.area, juce::Justification::centred, colour);
        }
    }
}

namespace FaceArtwork
{
    juce::Image renderBackground()
    {
        constexpr int size = 826;
        auto image = blankImage (size);
        juce::Graphics g (image);
        // 826 / 400 = 2.065. The same value goes into the transform and into the Canvas's scale,
        // which have to agree.
        const auto scale = (float) size / editorSize;
        const Canvas c { g, juce::AffineTransform::scale (scale), scale };

        // Back to front: the backdrop fills every pixel and the plate covers the middle, so both
        // must precede everything that sits on them.
        drawBackdrop (c);
        drawPlate (c);
        drawLogo (c);
        drawKnob (c);
        drawFaderScale (c);
        drawMeterScale (c);
        drawWell (c, thresholdSlot, thresholdSlotCorner);
        drawWell (c, meterSlot, meterSlotCorner);
        // Has to follow the meter's well, whose opaque floor would hide the sockets.
        drawMeterSockets (c);
        drawWell (c, presetRecess, recessCorner);
        drawWell (c, filterRecess, recessCorner);
        drawCaptions (c, true, Palette::inkSoft);
        return image;
    }

    juce::Image renderKnobIndicator()
    {
        constexpr int size = 234;
        // Radii in this image's own pixels. At the half size renderIcon uses, the line runs from
        // 18.75 to 37.5 from the knob's centre, which keeps it within the cap's radius of 40.
        constexpr float innerRadius = 37.5f;
        constexpr float outerRadius = 75.0f;
        constexpr float width = 6.0f;
        auto image = blankImage (size);
        juce::Graphics g (image);

        // Round caps reach half the width past each end point.
        const Point centre { size * 0.5f, size * 0.5f };
        Path line;
        // The end points are pulled in by 3, to 40.5 and 72, so that with its caps the line spans
        // exactly 37.5 to 75.
        line.startNewSubPath (onCircle (centre, innerRadius + width * 0.5f, 135.0f));
        line.lineTo (onCircle (centre, outerRadius - width * 0.5f, 135.0f));
        g.setColour (Palette::indicator.withAlpha (158.0f / 255.0f));
        g.strokePath (line, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return image;
    }

    juce::Image renderThresholdHandle()
    {
        constexpr int size = 127;
        // The ball covers 16.5 to 71.5 across and 18.5 to 73.5 down, leaving the free space at the
        // lower right for its shadow. faderBallOffset depends on this position.
        const Point centre { 44.0f, 46.0f };
        constexpr float radius = 27.5f;
        auto image = blankImage (size);
        juce::Graphics g (image);
        // An identity transform: the coordinates below are this image's pixels, not editor pixels.
        const Canvas c { g, {}, 1.0f };

        const auto ball = circle (centre, radius);
        // The gradient reaches zero alpha 40 pixels from its centre (49 - 9), exactly the circle's
        // radius, so the warm shadow has no visible edge.
        c.fill (circle (centre + Point { 9.0f, 11.0f }, 40.0f),
                ColourGradient (Palette::ballShadow.withAlpha (0.42f), centre + Point { 9.0f, 11.0f },
                                Palette::ballShadow.withAlpha (0.0f), centre + Point { 49.0f, 11.0f }, true));
        c.shadow (ball, Palette::shadow.withAlpha (0.30f), 6.0f, { 3.0f, 5.0f });

        // A radial gradient centred to the upper left, with a radius of about 48.8. The farthest
        // point of the ball is about 45.2 away, or 93 percent, so the edge colour is approached
        // but not fully reached.
        ColourGradient body (Palette::highlight, centre + Point { -12.0f, -13.0f },
                             Palette::ballEdge, centre + Point { 22.0f, 22.0f }, true);
        body.addColour (0.35, Palette::ballCore.brighter (0.05f));
        body.addColour (0.75, Palette::ballCore);
        c.fill (ball, body);

        // Light bounced back from the plate onto the lower-right of the ball.
        c.fill (ball, ColourGradient (Palette::highlight.withAlpha (0.0f), centre + Point { 4.0f, 4.0f },
                                      Palette::highlight.withAlpha (0.35f), centre + Point { 20.0f, 20.0f }, false));

        const auto gloss = centre + Point { -9.0f, -12.0f };
        Path specular;
        // The highlight needs no clip: its centre is 15 pixels from the ball's, and its farthest
        // point about 24, inside the radius of 27.5.
        specular.addEllipse (gloss.x - 11.0f, gloss.y - 7.0f, 22.0f, 14.0f);
        c.fill (specular, ColourGradient (Palette::highlight.withAlpha (0.9f), gloss,
                                          Palette::highlight.withAlpha (0.0f), gloss + Point { 11.0f, 0.0f }, true));

        c.stroke (circle (centre, radius - 0.5f), 1.0f,
                  diagonal (Palette::highlight.withAlpha (0.8f), Palette::shadow.withAlpha (0.35f), ball.getBounds()));
        return image;
    }

    juce::Image renderGlowMask()
    {
        constexpr int size = 326;
        auto image = blankImage (size);
        juce::Graphics g (image);
        // One image pixel per editor pixel, with the plate's corner moved to (0, 0). The threshold
        // slot at (115, 152) lands at (78, 115).
        const Canvas c { g, juce::AffineTransform::translation (-plateArea.getX(), -plateArea.getY()), 1.0f };

        // The body is about 24 percent opaque and goes first; the features drawn over it are fully
        // opaque, so they stand out from it.
        c.fill (roundedRect (plateArea, plateCorner), Palette::maskBody.withAlpha (61.0f / 255.0f));
        for (const auto& feature : { circle (knobCentre, knobRadius),
                                     roundedRect (thresholdSlot, thresholdSlotCorner),
                                     roundedRect (meterSlot, meterSlotCorner),
                                     roundedRect (presetRecess, recessCorner),
                                     roundedRect (filterRecess, recessCorner) })
            c.fill (feature, Palette::maskFeature);
        drawCaptions (c, false, Palette::maskFeature);
        return image;
    }

    // The size must be positive. Both source images are rendered anew for each call, so a caller
    // that wants several sizes pays for that each time.
    juce::Image renderIcon (int size)
    {
        // Linear between 1000 and 20000: 11000 / 19000 = 0.579 of the knob's travel.
        constexpr float defaultFrequencyPosition = (12000.0f - 1000.0f) / (20000.0f - 1000.0f);
        const auto face = renderBackground();
        const auto indicator = renderKnobIndicator();

        // Editor pixels to icon pixels: the plate fills the icon, the
        // backdrop around its rounded corners stays transparent.
        const auto toIcon = juce::AffineTransform::translation (-plateArea.getX(), -plateArea.getY())
                                .scaled ((float) size / plateArea.getWidth());
        auto image = blankImage (size);
        juce::Graphics g (image);
        // The icon can be far smaller than the 826-pixel face, so the resampling quality matters
        // for the result.
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // The clip is given in editor pixels and mapped by toIcon. It stays in force for both
        // images drawn below.
        g.reduceClipRegion (roundedRect (plateArea, plateCorner), toIcon);
        // Applied in sequence: face pixels are first brought back to the 400-pixel face, then
        // mapped to the icon.
        g.drawImageTransformed (face, juce::AffineTransform::scale (editorSize / (float) face.getWidth()).followedBy (toIcon));

        // The pointer as the editor turns it: half size, about the knob's centre.
        const auto degrees = 1.0f + knobTravelDegrees * defaultFrequencyPosition;
        // A quarter of 234 is 58.5, the middle of the image once it has been halved to 117.
        const auto half = (float) indicator.getWidth() * 0.25f;
        // The order matters: halve, move the middle to the origin, rotate there, then carry it to
        // the knob and into the icon. Rotating before the middle is at the origin would swing the
        // pointer away from the knob. The angle adds to the 135 degrees already drawn in the
        // image.
        g.drawImageTransformed (indicator, juce::AffineTransform::scale (0.5f)
                                               .translated (-half, -half)
                                               .rotated (juce::degreesToRadians (degrees))
                                               .translated (knobCentre)
                                               .followedBy (toIcon));
        return image;
    }
}
