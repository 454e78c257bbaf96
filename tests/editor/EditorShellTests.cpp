/*
 * Checks the editor's behaviour apart from its drawing: layout, opening animation, button clicks
 * and the gain-reduction meter. Most tests set parameters, open the editor, step its timer by hand
 * and compare the sliders with the parameters, which must agree once the animation is over. A
 * recorder registered on the processor shows which changes reach the host and in what order. The
 * processor keeps only a pointer to that recorder, so each test removes it before it goes out of
 * scope.
 */
#include "EditorFixture.h"

#include "EditorLayout.h"
#include "TestSignals.h"

#include <array>
#include <cmath>

namespace
{
// Records every host-notified parameter change and every gesture, in order.
struct HostRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changes.push_back (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // Begin and end share one counter, so a complete gesture would count as two; the tests expect
    // zero.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }

    std::vector<int> changes;
    int gestures = 0;
};

constexpr int thresholdIndex = parameterIndex (ParameterIds::threshold);
constexpr int frequencyIndex = parameterIndex (ParameterIds::frequency);
constexpr int filterModeIndex = parameterIndex (ParameterIds::filterMode);

using TestSupport::allParameterValues;

// Opening animation: eased out over 15 ticks from 9 dB / 1200 Hz below.
float easedIntro (int tickNumber, float target, float drop)
{
    // Quadratic ease-out: tick 0 gives target - drop and tick 15 gives the target. For target -30
    // and drop 9, tick 5 has p = 1/3, so 5/9 of the drop is recovered and the result is -39 + 5 =
    // -34.
    const auto p = (float) tickNumber / 15.0f;
    return (1.0f - (1.0f - p) * (1.0f - p)) * drop + (target - drop);
}
} // namespace

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class EditorShell : public EditorFixture
{
};

TEST_F (EditorShell, IsAFixed400SquareBuiltInStackingOrder)
{
    openEditor();
    EXPECT_EQ (editor->getWidth(), 400);
    EXPECT_EQ (editor->getHeight(), 400);
    EXPECT_FALSE (editor->isResizable());

    EXPECT_EQ (presetButton().getBounds(), EditorLayout::presetButton.toRectangle());
    EXPECT_EQ (filterModeButton().getBounds(), EditorLayout::filterModeButton.toRectangle());
    ASSERT_EQ (children<GRMeter>().size(), 1u);
    EXPECT_EQ (children<GRMeter>()[0]->getBounds(), EditorLayout::meter.toRectangle());
    // The sliders only hold the two values: never sized, never shown.
    EXPECT_TRUE (thresholdSlider().getBounds().isEmpty());
    EXPECT_TRUE (frequencySlider().getBounds().isEmpty());
    EXPECT_FALSE (thresholdSlider().isVisible());
    EXPECT_FALSE (frequencySlider().isVisible());
    EXPECT_FALSE (frequencyReadout().isVisible());
    EXPECT_FALSE (thresholdReadout().isVisible());

    // The overlay covers everything and lets every click through.
    auto* overlay = dynamic_cast<GlowOverlay*> (editor->getChildComponent (editor->getNumChildComponents() - 1));
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getBounds(), editor->getLocalBounds());
    // Both start as true, so the checks below pass only if the call really wrote false.
    bool self = true, kids = true;
    overlay->getInterceptsMouseClicks (self, kids);
    EXPECT_FALSE (self);
    EXPECT_FALSE (kids);
}

// The fader's hit area is left out: the buttons lie over its lower end on
// purpose, and being children they take the clicks there.
TEST (EditorLayout, EveryControlLiesOnTheFaceAndClearOfTheOthers)
{
    namespace Layout = EditorLayout;
    const juce::Rectangle<int> face (Layout::faceSize, Layout::faceSize);
    const std::pair<const char*, juce::Rectangle<int>> controls[] = {
        { "knob", Layout::knobArea.toRectangle().toNearestInt() },
        { "preset button", Layout::presetButton.toRectangle() },
        { "filter-mode button", Layout::filterModeButton.toRectangle() },
        { "meter", Layout::meter.toRectangle() },
        { "logo", Layout::logoArea.toRectangle() },
    };

    for (const auto& [name, bounds] : controls)
    {
        EXPECT_TRUE (face.contains (bounds)) << name;

        // Each pair is compared in both directions. Comparing the name pointers is enough to skip
        // a control's own entry, as both loops walk the same array.
        for (const auto& [otherName, other] : controls)
        {
            if (name != otherName)
            {
                EXPECT_FALSE (bounds.intersects (other)) << name << " overlaps " << otherName;
            }
        }
    }

    EXPECT_TRUE (face.toFloat().contains (Layout::faderArea.toRectangle()));
    // The meter has room for all its dots.
    EXPECT_GE ((float) Layout::meter.height, (float) (Layout::meterDots - 1) * Layout::meterDotPitch + Layout::meterDotDiameter);
}

TEST_F (EditorShell, OpeningChangesNoParameterAndAlwaysShowsH)
{
    // Parameters sitting exactly on another preset still open as "H".
    setParameterValue (ParameterIds::frequency, 6700.0f);
    setParameterValue (ParameterIds::threshold, -44.0f);
    setParameterValue (ParameterIds::filterMode, 1.0f);
    const auto before = allParameterValues (processor);

    HostRecorder recorder;
    // Added after the parameters are set up, so the list holds only what happens from the opening
    // on.
    processor.addListener (&recorder);
    openEditor();
    EXPECT_EQ (presetButton().getButtonText(), "H");
    // The 15 ticks of the animation and five more, in case something is written after it ends.
    tick (20);
    EXPECT_EQ (allParameterValues (processor), before);

    // Closing in the middle of the animation leaves them alone too.
    openEditor();
    tick (5);
    editor.reset();
    EXPECT_EQ (allParameterValues (processor), before);
    // Catches a parameter that was changed and then put back, which comparing values before and
    // after would miss.
    EXPECT_TRUE (recorder.changes.empty());
    processor.removeListener (&recorder);
}

TEST_F (EditorShell, PresetClicksStepThroughTheFourVoicings)
{
    struct Step
    {
        const char* name;
        float frequency;
        float threshold;
    };
    // The editor opens on "H", so the first click gives "HM". Four clicks complete the cycle, and
    // the fifth shows that it wraps round.
    const std::array<Step, 5> steps { { { "HM", 7500.0f, -43.0f },
                                        { "LM", 6700.0f, -44.0f },
                                        { "L", 5500.0f, -40.0f },
                                        { "H", 12000.0f, -42.0f },
                                        { "HM", 7500.0f, -43.0f } } };
    openEditor();
    // With the animation over, the slider checks below see the preset's values and not a point on
    // the way to them.
    finishOpeningAnimation();

    HostRecorder recorder;
    processor.addListener (&recorder);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        // Only the changes are cleared for each step; the gesture count runs on, so the check
        // after the loop covers all five clicks.
        recorder.changes.clear();
        presetButton().onClick();
        EXPECT_EQ (presetButton().getButtonText(), step.name);
        EXPECT_FLOAT_EQ (parameterValue (ParameterIds::frequency), step.frequency);
        EXPECT_FLOAT_EQ (parameterValue (ParameterIds::threshold), step.threshold);
        EXPECT_FLOAT_EQ ((float) frequencySlider().getValue(), step.frequency);
        EXPECT_FLOAT_EQ ((float) thresholdSlider().getValue(), step.threshold);
        // Frequency first, then threshold, each one separate change.
        EXPECT_EQ (recorder.changes, (std::vector<int> { frequencyIndex, thresholdIndex }));
    }

    EXPECT_EQ (recorder.gestures, 0);
    processor.removeListener (&recorder);
}

TEST_F (EditorShell, FilterModeClicksToggleWithOneHostChangeEach)
{
    // Starting from each choice shows that the first click goes to the other one, whichever was
    // stored. The second pass replaces the first pass's editor.
    for (const auto startIndex : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (startIndex);
        setParameterValue (ParameterIds::filterMode, startIndex);
        openEditor();

        HostRecorder recorder;
        processor.addListener (&recorder);
        filterModeButton().onClick();
        EXPECT_FLOAT_EQ (parameterValue (ParameterIds::filterMode), 1.0f - startIndex);
        EXPECT_EQ (recorder.changes, std::vector<int> { filterModeIndex });
        filterModeButton().onClick();
        EXPECT_FLOAT_EQ (parameterValue (ParameterIds::filterMode), startIndex);
        EXPECT_EQ (recorder.changes, (std::vector<int> { filterModeIndex, filterModeIndex }));
        EXPECT_EQ (recorder.gestures, 0);
        processor.removeListener (&recorder);
    }
}

TEST_F (EditorShell, OpeningAnimationEasesSlidersOntoTheParameters)
{
    setParameterValue (ParameterIds::threshold, -30.0f);
    setParameterValue (ParameterIds::frequency, 8000.0f);
    openEditor();

    // Before any tick the sliders already stand at the start of the animation: -30 - 9 = -39 dB
    // and 8000 - 1200 = 6800 Hz.
    EXPECT_NEAR (thresholdSlider().getValue(), -39.0, 1e-4);
    EXPECT_NEAR (frequencySlider().getValue(), 6800.0, 1e-2);

    for (int i = 1; i <= 15; ++i)
    {
        SCOPED_TRACE (i);
        tick();
        // The sliders snap to the parameters' steps of 0.1 dB and 10 Hz.
        EXPECT_NEAR (thresholdSlider().getValue(), easedIntro (i, -30.0f, 9.0f), 0.05 + 1e-4);
        EXPECT_NEAR (frequencySlider().getValue(), easedIntro (i, 8000.0f, 1200.0f), 5.0 + 1e-2);
        // The parameters must hold their values on every tick: the sliders move for show, and
        // writing them back would alter the sound and the host's state.
        EXPECT_FLOAT_EQ (parameterValue (ParameterIds::threshold), -30.0f);
        EXPECT_FLOAT_EQ (parameterValue (ParameterIds::frequency), 8000.0f);
    }

    EXPECT_FLOAT_EQ ((float) thresholdSlider().getValue(), -30.0f);
    EXPECT_FLOAT_EQ ((float) frequencySlider().getValue(), 8000.0f);

    // Finished: later ticks move nothing.
    tick (5);
    EXPECT_FLOAT_EQ ((float) thresholdSlider().getValue(), -30.0f);
    EXPECT_FLOAT_EQ ((float) frequencySlider().getValue(), 8000.0f);
}

TEST_F (EditorShell, OpeningAnimationIsHeldAtTheRangeStart)
{
    setParameterValue (ParameterIds::threshold, -80.0f);
    // The animation would start at 1500 - 1200 = 300 Hz, below the slider's lowest value of 1000.
    setParameterValue (ParameterIds::frequency, 1500.0f);
    openEditor();

    // Round 0 checks the state before any tick.
    for (int i = 0; i <= 15; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_FLOAT_EQ ((float) thresholdSlider().getValue(), -80.0f);
        EXPECT_GE (frequencySlider().getValue(), 1000.0);
        // The curve is clamped, not rescaled: at tick 5 it is still near 967 Hz, so the slider
        // stays at 1000, and at tick 6 it reaches 1068 and the slider shows 1070.
        EXPECT_NEAR (frequencySlider().getValue(), juce::jmax (1000.0f, easedIntro (i, 1500.0f, 1200.0f)), 5.0 + 1e-2);
        tick();
    }
}

TEST_F (EditorShell, OpeningAnimationEndsOnValuesChangedMeanwhile)
{
    openEditor();
    tick (3);
    presetButton().onClick(); // "HM": 7500 Hz, -43 dB
    setParameterValue (ParameterIds::threshold, -20.0f); // and the host moves the threshold
    // Together with the first three ticks this makes 15, the usual length, so a change on the way
    // must not restart the animation. Targets remembered from the opening would fail the checks
    // below.
    tick (12);

    EXPECT_FLOAT_EQ (parameterValue (ParameterIds::frequency), 7500.0f);
    EXPECT_FLOAT_EQ ((float) frequencySlider().getValue(), 7500.0f);
    EXPECT_FLOAT_EQ ((float) thresholdSlider().getValue(), -20.0f);
}

TEST_F (EditorShell, MeterShowsRecordZeroOfTheEngine)
{
    openEditor();
    auto& meter = *children<GRMeter>().at (0);

    // Unprepared: no record, so the meter gets 0.
    for (int i = 0; i < 10; ++i)
    {
        // The editor's timer runs before the meter's own, so a value handed over by the editor can
        // be shown in the same round.
        tick();
        meter.timerCallback();
    }
    EXPECT_FLOAT_EQ (meter.segmentFill (0), 0.0f);

    // Loud hiss far above the lowest threshold makes the engine reduce.
    setParameterValue (ParameterIds::threshold, -80.0f);
    processor.prepareToPlay (48000.0, 512);
    // A fixed seed gives the same noise on every run.
    juce::Random random (7);
    ASSERT_TRUE (TestSupport::processNoise (processor, 40, 512, random, 0.5f));

    // The engine reports gain, which is negative while it reduces; the dots count the positive
    // amount.
    const auto reduction = -processor.getMeterGainDb();
    // Without a real reduction the dot checks could pass on a meter that shows nothing.
    ASSERT_GT (reduction, 1.0f);

    // No audio is processed here, so the rounds only give the display time to catch up.
    for (int i = 0; i < 30; ++i)
    {
        tick();
        meter.timerCallback();
    }

    // The meter has settled on the engine's value: one dot per dB.
    const auto shownDots = juce::jmin (20.0f, reduction);
    // A reduction of 6.4 dB, for example, fills dots 0 to 5, fills dot 6 to 0.4 and leaves the
    // rest empty. Anything above 20 dB fills all twenty.
    for (int dot = 0; dot < 20; ++dot)
        EXPECT_NEAR (meter.segmentFill (dot), juce::jlimit (0.0f, 1.0f, shownDots - (float) dot), 1e-3) << "dot " << dot;
}
