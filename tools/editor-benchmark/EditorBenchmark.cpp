// One repaint of the whole editor as its timer asks for it: the scaled
// background, handle, rotated indicator, icon, both bubbles, the lit meter and
// the glow overlay with both glows and its mask. Target: 4 ms or less.
#include "ComponentSearch.h"
#include "GRMeter.h"
#include "GlowOverlay.h"
#include "TAMSELAudioProcessor.h"
#include "TAMSELAudioProcessorEditor.h"

#include <BinaryData.h>

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
juce::MouseEvent hoverAt (juce::Component& c, float x, float y)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, juce::ModifierKeys(),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, { x, y }, now, 0, false);
}

// An open editor in its busiest state: everything that can draw is drawing.
struct BusyEditor
{
    BusyEditor()
    {
        editor.reset (dynamic_cast<TAMSELAudioProcessorEditor*> (processor.createEditor()));
        auto* meter = TestSupport::findChild<GRMeter> (*editor);
        auto* overlay = TestSupport::findChild<GlowOverlay> (*editor);

        // Hovering where knob and fader overlap shows both bubbles.
        editor->mouseMove (hoverAt (*editor, 155.0f, 200.0f));

        for (int tick = 0; tick < 20; ++tick)
            editor->timerCallback();

        meter->setGainReduction (-9.5f);
        overlay->setPointerPosition (0.85f, 0.15f);

        for (int frame = 0; frame < 10; ++frame)
        {
            meter->timerCallback();
            overlay->timerCallback(); // mid-pulse, pointer glow rising
        }

        // The first paint builds the overlay's feathered mask, once per editor.
        juce::Graphics g (target);
        editor->paintEntireComponent (g, true);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    TAMSELAudioProcessor processor;
    std::unique_ptr<TAMSELAudioProcessorEditor> editor;
    juce::Image target { juce::Image::ARGB, 400, 400, true };
};

void fullRepaint (benchmark::State& state)
{
    BusyEditor busy;

    for (auto _ : state)
    {
        juce::Graphics g (busy.target);
        busy.editor->paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
}

// The editor's own paint alone, without its children.
void facePaint (benchmark::State& state)
{
    BusyEditor busy;

    for (auto _ : state)
    {
        juce::Graphics g (busy.target);
        busy.editor->paint (g);
        benchmark::ClobberMemory();
    }
}

// What each repaint would cost for the background alone if the artwork were
// resampled every time instead of copied from the editor's scaled version.
void backgroundResampledEachTime (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto artwork = juce::ImageCache::getFromMemory (BinaryData::TAMSEL_BG_png, BinaryData::TAMSEL_BG_pngSize);
    juce::Image target (juce::Image::ARGB, 400, 400, true);

    for (auto _ : state)
    {
        juce::Graphics g (target);
        g.drawImage (artwork, { 0.0f, 0.0f, 400.0f, 400.0f }, juce::RectanglePlacement::stretchToFit);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (fullRepaint)->Unit (benchmark::kMillisecond);
BENCHMARK (facePaint)->Unit (benchmark::kMillisecond);
BENCHMARK (backgroundResampledEachTime)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
