/*
 * Times three pieces of GUI drawing in memory, with no window: a frame of the glow overlay, the
 * building of its feathered mask, and a meter repaint. Each benchmark first puts its component
 * into a fixed busy state outside the timed loop, then repeats one call on it. The message loop
 * does not run meanwhile, so no timer changes that state between iterations.
 */
#include "EditorLayout.h"
#include "GRMeter.h"
#include "GlowOverlayProbe.h"

#include <BinaryData.h>
#include <benchmark/benchmark.h>

namespace
{
    constexpr int faceSize = 400;

    juce::Image glowMask()
    {
        return juce::ImageCache::getFromMemory (BinaryData::TAMSEL_glow_mask_png, BinaryData::TAMSEL_glow_mask_pngSize);
    }

    // The editor's overlay, mid-pulse with the pointer glow settled.
    struct EditorOverlay
    {
        GlowOverlay overlay { GlowSettings{} };
        // Declared after the overlay because members are built in order and the probe is
        // constructed from it.
        GlowOverlayProbe probe { overlay };

        EditorOverlay()
        {
            overlay.setBounds (0, 0, faceSize, faceSize);
            overlay.setMaskImage (glowMask());
            overlay.setPointerPosition (0.8f, 0.2f);
            probe.pulseLevel() = 0.6f;
            probe.hoverLevel() = 0.5f;
        }
    };

    void overlayFrame (benchmark::State& state)
    {
        EditorOverlay e;
        juce::Image face (juce::Image::ARGB, faceSize, faceSize, true);
        juce::Graphics g (face);
        e.overlay.paint (g);   // builds and caches the feathered mask

        // Without a valid mask the loop would time a different amount of work, so the run reports
        // an error and the loop is not entered.
        if (! e.probe.featheredMaskValid())
            state.SkipWithError ("the glow mask did not decode");

        for (auto _ : state)
        {
            e.overlay.paint (g);
            benchmark::ClobberMemory();
        }
    }

    void buildFeatheredMask (benchmark::State& state)
    {
        EditorOverlay e;

        for (auto _ : state)
        {
            // Called directly, so the loop times the build that overlayFrame keeps out of its
            // figure.
            e.probe.buildFeatheredMask();
            benchmark::ClobberMemory();
        }
    }

    void meterPaint (benchmark::State& state)
    {
        GRMeter meter;
        meter.setBounds (EditorLayout::meter.toRectangle());
        meter.setNumSegments (EditorLayout::meterDots);
        meter.setGainReduction (-10.5f);   // ten lit dots with halos, one edge dot
        // The meter eases towards its target on timer ticks, so they are made by hand here.
        for (int i = 0; i < 50; ++i)
            meter.timerCallback();

        // Only the meter's size matters, since paint draws from its own top left corner.
        juce::Image face (juce::Image::ARGB, meter.getWidth(), meter.getHeight(), true);
        juce::Graphics g (face);

        for (auto _ : state)
        {
            meter.paint (g);
            benchmark::ClobberMemory();
        }
    }
}

BENCHMARK (overlayFrame)->Unit (benchmark::kMillisecond);
BENCHMARK (buildFeatheredMask)->Unit (benchmark::kMillisecond);
BENCHMARK (meterPaint)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    // Must outlive the benchmarks, which create JUCE components while they run.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
