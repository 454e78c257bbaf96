#include "EditorFixture.h"

#include "EditorLayout.h"

namespace
{
namespace Layout = EditorLayout;

constexpr float knobX = Layout::knobArea.centreX(), knobY = Layout::knobArea.centreY(); // inside the knob only
constexpr float faderX = Layout::faderX;                                                 // inside the fader only
// The knob's left edge lies inside the fader's area.
constexpr float overlapX = Layout::knobArea.x + 5.0f, overlapY = knobY;
constexpr float faderAreaTop = Layout::faderArea.y;
constexpr float faderAreaBottom = Layout::faderArea.y + Layout::faderArea.height - 1.0f;
} // namespace

class PointerInteraction : public EditorFixture
{
protected:
    void SetUp() override
    {
        openEditor();
        finishOpeningAnimation();
    }

    float frequency() { return parameterValue (ParameterIds::frequency); }
    float threshold() { return parameterValue (ParameterIds::threshold); }

    // Handle centre for a threshold in dB, linear in dB over the parameter's range.
    static float handleY (float dB)
    {
        const auto& range = *findFloatParameterSpec (ParameterIds::threshold);
        return Layout::faderHandleY ((dB - range.minimum) / (range.maximum - range.minimum));
    }
};

TEST_F (PointerInteraction, KnobDragMovesByItsOwnDisplacementAndClamps)
{
    setParameterValue (ParameterIds::frequency, 6700.0f);
    press (knobX, knobY);
    drag (knobX, knobY - 10.0f);
    EXPECT_FLOAT_EQ (frequency(), 7650.0f); // 0.005 of 19000 Hz per pixel
    EXPECT_FLOAT_EQ ((float) frequencySlider().getValue(), 7650.0f);

    // Far past the top, then one pixel back: it leaves the end at once.
    drag (knobX, -2000.0f);
    EXPECT_FLOAT_EQ (frequency(), 20000.0f);
    drag (knobX, -1999.0f);
    EXPECT_NEAR (frequency(), 20000.0f - 95.0f, 5.0f);

    drag (knobX, 3000.0f);
    EXPECT_FLOAT_EQ (frequency(), 1000.0f);
    drag (knobX, 2998.0f);
    EXPECT_NEAR (frequency(), 1000.0f + 190.0f, 5.0f);

    release (knobX, 2998.0f);
    drag (knobX, 0.0f); // released: no longer captured
    EXPECT_NEAR (frequency(), 1190.0f, 5.0f);
}

TEST_F (PointerInteraction, FaderPressJumpsOnlyWhenFarFromTheHandle)
{
    struct Case
    {
        const char* name;
        float startDb;
        float pressY;
        float expectedDb;
    };
    const Case cases[] = {
        { "30 px below the handle jumps", -38.0f, handleY (-38.0f) + 30.0f, -54.8f },
        { "15 px below stays", -38.0f, handleY (-38.0f) + 15.0f, -38.0f },
        { "20 px above stays", -38.0f, handleY (-38.0f) - 20.0f, -38.0f },
        { "top of the area holds to the range end", -38.0f, faderAreaTop, -10.0f },
        { "bottom of the area holds to the range start", -10.0f, faderAreaBottom, -80.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setParameterValue (ParameterIds::threshold, c.startDb);
        press (faderX, c.pressY);
        EXPECT_NEAR (threshold(), c.expectedDb, 1e-4);
        release (faderX, c.pressY);
    }
}

TEST_F (PointerInteraction, FaderFollowsThePointerOneToOneFromThePress)
{
    setParameterValue (ParameterIds::threshold, -38.0f);
    const auto pressY = handleY (-38.0f) + 15.0f; // no jump
    press (faderX, pressY);
    drag (faderX, pressY + 5.0f);
    EXPECT_NEAR (threshold(), -40.8f, 1e-4); // handle moved 5 px down

    // Above the top the value holds at the end, and stays there coming back
    // until the pointer returns to where the end was reached.
    const auto topReachedY = pressY + (Layout::faderTopY - handleY (-38.0f));
    drag (faderX, 100.0f);
    EXPECT_FLOAT_EQ (threshold(), -10.0f);
    drag (faderX, topReachedY - 8.0f);
    EXPECT_FLOAT_EQ (threshold(), -10.0f);
    drag (faderX, topReachedY);
    EXPECT_FLOAT_EQ (threshold(), -10.0f);
    drag (faderX, topReachedY + 25.0f); // handle 25 px below the top
    EXPECT_NEAR (threshold(), -24.0f, 1e-4);

    drag (faderX, 500.0f);
    EXPECT_FLOAT_EQ (threshold(), -80.0f);
    release (faderX, 500.0f);
}

TEST_F (PointerInteraction, ReadoutTextsFollowTheValues)
{
    struct Case
    {
        float frequency;
        const char* text;
    };
    for (const auto& c : { Case { 1000.0f, "1.0 kHz" }, Case { 6700.0f, "6.7 kHz" }, Case { 12000.0f, "12.0 kHz" },
                           Case { 20000.0f, "20.0 kHz" } })
    {
        setParameterValue (ParameterIds::frequency, c.frequency);
        move (knobX, knobY);
        EXPECT_EQ (frequencyReadout().getText(), c.text);
    }

    for (const auto& [dB, text] : { std::pair { -38.0f, "-38.0 dB" }, std::pair { -10.0f, "-10.0 dB" },
                                    std::pair { -80.0f, "-80.0 dB" }, std::pair { -42.3f, "-42.3 dB" } })
    {
        setParameterValue (ParameterIds::threshold, dB);
        move (faderX, 200.0f);
        EXPECT_EQ (thresholdReadout().getText(), text);
    }

    // Dragging rewrites the text as the value moves.
    setParameterValue (ParameterIds::frequency, 6700.0f);
    press (knobX, knobY);
    drag (knobX, knobY - 10.0f);
    EXPECT_EQ (frequencyReadout().getText(), "7.7 kHz");
}

TEST_F (PointerInteraction, ReadoutsArePlacedByTheNextTick)
{
    juce::Font font (Layout::readoutFontHeight, juce::Font::plain);
    const auto widthOf = [&font] (const juce::String& text)
    {
        return (int) std::ceil (font.getStringWidthFloat (text)) + Layout::readoutPadding;
    };

    move (knobX, knobY);
    EXPECT_FALSE (frequencyReadout().isVisible()); // not before the tick
    tick();
    ASSERT_TRUE (frequencyReadout().isVisible());
    const auto fw = widthOf ("12.0 kHz");
    EXPECT_EQ (frequencyReadout().getBounds(), juce::Rectangle<int> ((int) (knobX - (float) fw / 2.0f), 137, fw, Layout::readoutHeight));
    EXPECT_FALSE (thresholdReadout().isVisible());

    for (const auto& [dB, y] : { std::pair { -38.0f, 178 }, std::pair { -80.0f, 253 }, std::pair { -10.0f, 128 } })
    {
        SCOPED_TRACE (dB);
        setParameterValue (ParameterIds::threshold, dB);
        move (faderX, 200.0f);
        tick();
        ASSERT_TRUE (thresholdReadout().isVisible());
        const auto tw = widthOf (thresholdReadout().getText());
        EXPECT_EQ (thresholdReadout().getBounds(), juce::Rectangle<int> (139, y, tw, Layout::readoutHeight));
    }

    move (300.0f, 350.0f);
    tick();
    EXPECT_FALSE (frequencyReadout().isVisible());
    EXPECT_FALSE (thresholdReadout().isVisible());
}

TEST_F (PointerInteraction, OverlapShowsBothBubblesAndAPressThereDragsTheKnob)
{
    setParameterValue (ParameterIds::frequency, 6700.0f);
    setParameterValue (ParameterIds::threshold, -38.0f);
    move (overlapX, overlapY);
    tick();
    EXPECT_TRUE (frequencyReadout().isVisible());
    EXPECT_TRUE (thresholdReadout().isVisible());

    press (overlapX, overlapY);
    drag (overlapX, overlapY - 10.0f);
    EXPECT_FLOAT_EQ (frequency(), 7650.0f);
    EXPECT_FLOAT_EQ (threshold(), -38.0f);

    // Leaving the editor during the drag keeps both bubbles.
    face().mouseExit (mouseAt (500.0f, 500.0f));
    tick();
    EXPECT_TRUE (frequencyReadout().isVisible());
    EXPECT_TRUE (thresholdReadout().isVisible());

    release (overlapX, overlapY - 10.0f);
    tick();
    EXPECT_FALSE (frequencyReadout().isVisible());
    EXPECT_FALSE (thresholdReadout().isVisible());
}

TEST_F (PointerInteraction, ExitWhileIdleHidesBothBubbles)
{
    move (overlapX, overlapY);
    face().mouseExit (mouseAt (170.0f, 280.0f)); // onto the preset button
    tick();
    EXPECT_FALSE (frequencyReadout().isVisible());
    EXPECT_FALSE (thresholdReadout().isVisible());
}

TEST_F (PointerInteraction, PressElsewhereCapturesNothing)
{
    const auto before = frequency();
    const auto thresholdBefore = threshold();
    press (350.0f, 350.0f);
    drag (350.0f, 100.0f);
    EXPECT_FLOAT_EQ (frequency(), before);
    EXPECT_FLOAT_EQ (threshold(), thresholdBefore);
    tick();
    EXPECT_FALSE (frequencyReadout().isVisible());
    EXPECT_FALSE (thresholdReadout().isVisible());
}

TEST_F (PointerInteraction, CursorIsAPointingHandOverTheLogoOnly)
{
    struct Case
    {
        float x, y;
        bool hand;
    };
    // Whole-pixel position: 219.4 counts as 219, 219.6 as 220.
    const Case cases[] = {
        { 180.0f, 31.0f, true },  { 219.0f, 95.0f, true },   { 200.0f, 60.0f, true },
        { 219.4f, 95.4f, true },  { 219.6f, 60.0f, false }, { 220.0f, 60.0f, false },  { 179.0f, 60.0f, false },
        { 200.0f, 30.0f, false }, { 200.0f, 96.0f, false },  { 200.0f, 200.0f, false },
    };
    const juce::MouseCursor hand (juce::MouseCursor::PointingHandCursor);
    const juce::MouseCursor arrow (juce::MouseCursor::NormalCursor);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        move (c.x, c.y);
        EXPECT_TRUE (editor->getMouseCursor() == (c.hand ? hand : arrow));
    }
}

TEST_F (PointerInteraction, ReleaseOverTheLogoAsksForThePluginsPage)
{
    std::vector<juce::URL> opened;
    face().openPluginsPage = [&opened] (const juce::URL& url) { opened.push_back (url); };

    release (200.0f, 60.0f);
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened[0].toString (false), juce::String (TAMSEL_PLUGINS_PAGE_URL));
    EXPECT_TRUE (opened[0].toString (false).startsWith ("https://"));

    release (200.0f, 100.0f);
    release (175.0f, 60.0f);
    EXPECT_EQ (opened.size(), 1u);

    // A knob drag that ends over the logo opens it too, and ends the drag.
    press (knobX, knobY);
    drag (knobX, knobY - 4.0f);
    release (200.0f, 40.0f);
    EXPECT_EQ (opened.size(), 2u);
    const auto frequencyAfter = frequency();
    drag (knobX, knobY - 50.0f);
    EXPECT_FLOAT_EQ (frequency(), frequencyAfter);
}

// Freshly opened: the opening animation has not run.
class PointerAtOpening : public EditorFixture
{
protected:
    void SetUp() override { openEditor(); }
};

// A window that opens under a pointer at rest gets JUCE's enter and a move at
// the same spot, and more moves there whenever a child shows or hides. None
// of that is hovering: no bubble until the pointer really moves.
TEST_F (PointerAtOpening, AStillPointerOverTheKnobShowsNoBubbleUntilItMoves)
{
    const auto still = mouseAt (knobX, knobY);

    face().mouseEnter (still);
    for (int frame = 0; frame < 20; ++frame) // through the opening animation and beyond
    {
        face().mouseMove (still);
        tick();
        ASSERT_FALSE (frequencyReadout().isVisible()) << "tick " << frame;
    }

    move (knobX + 1.0f, knobY);
    tick();
    ASSERT_TRUE (frequencyReadout().isVisible());
    EXPECT_EQ (frequencyReadout().getText(), "12.0 kHz");

    // The cursor still follows a pointer that has not moved yet.
    face().mouseExit (mouseAt (200.0f, 60.0f));
    face().mouseEnter (mouseAt (200.0f, 60.0f));
    move (200.0f, 60.0f);
    EXPECT_EQ (face().getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

// Pointed at during the opening animation, the bubbles end on the values the
// controls end on, not on the ones they passed when the pointer arrived.
TEST_F (PointerAtOpening, BubblesShownDuringTheAnimationEndOnTheFinalValues)
{
    tick (3);
    move (overlapX, overlapY);
    EXPECT_NE (frequencyReadout().getText(), "12.0 kHz");
    EXPECT_NE (thresholdReadout().getText(), "-38.0 dB");

    tick (16);
    EXPECT_EQ (frequencyReadout().getText(), "12.0 kHz");
    EXPECT_EQ (thresholdReadout().getText(), "-38.0 dB");
}
