#include "TAMSELAudioProcessor.h"

#include <benchmark/benchmark.h>

// Each run is half a second of loud noise followed by six seconds of either
// silence or more noise, at 48 kHz in stereo blocks of 512. After loud
// material the filter memory and the envelope decay geometrically through
// the denormal range (the envelope, with the default 50 ms release, gets
// there after about four and a half seconds); without flushing, the silent
// tail would slow down. The processor flushes denormals for the whole block;
// the same run through the bare engine with flushing off shows the cost
// that the guard removes.

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int loudBlocks = (int) sampleRate / blockSize / 2;
    constexpr int tailBlocks = 12 * loudBlocks;

    enum class Tail { silence, noise };

    void fill (juce::AudioBuffer<float>& buffer, juce::Random& random, float level)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* x = buffer.getWritePointer (ch);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                x[i] = level * (random.nextFloat() * 2.0f - 1.0f);
        }
    }

    // Loud material, then the tail; only the tail is timed. The tail
    // costs one copy (noise) or one clear (silence) per block besides the
    // processing.
    void runProcessor (benchmark::State& state, Tail tail)
    {
        TAMSELAudioProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (1);
        juce::AudioBuffer<float> noise (2, blockSize);
        fill (noise, random, 0.9f);

        for (auto _ : state)
        {
            state.PauseTiming();
            processor.prepareToPlay (sampleRate, blockSize);

            for (int b = 0; b < loudBlocks; ++b)
            {
                fill (buffer, random, 0.9f);
                processor.processBlock (buffer, midi);
            }

            state.ResumeTiming();

            for (int b = 0; b < tailBlocks; ++b)
            {
                if (tail == Tail::silence)
                    buffer.clear();
                else
                    buffer.makeCopyOf (noise, true);

                processor.processBlock (buffer, midi);
            }

            benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
        }

        state.SetItemsProcessed (state.iterations() * tailBlocks * blockSize);
    }

    // The engine alone, with the floating-point environment left as it is
    // (denormals on): what the processor's flush protects against.
    void runBareEngine (benchmark::State& state, Tail tail)
    {
        DeEsserEngine engine;
        ChannelState records[2];
        ChannelState* states[] { &records[0], &records[1] };
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::Random random (1);
        juce::AudioBuffer<float> noise (2, blockSize);
        fill (noise, random, 0.9f);
        const DeEsserEngine::Settings settings;

        for (auto _ : state)
        {
            state.PauseTiming();
            engine.prepare (sampleRate, settings.frequencyHz);
            records[0].reset();
            records[1].reset();

            for (int b = 0; b < loudBlocks; ++b)
            {
                fill (buffer, random, 0.9f);
                engine.process (buffer.getArrayOfWritePointers(), 2, blockSize, settings, states, 2);
            }

            state.ResumeTiming();

            for (int b = 0; b < tailBlocks; ++b)
            {
                if (tail == Tail::silence)
                    buffer.clear();
                else
                    buffer.makeCopyOf (noise, true);

                engine.process (buffer.getArrayOfWritePointers(), 2, blockSize, settings, states, 2);
            }

            benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
        }

        state.SetItemsProcessed (state.iterations() * tailBlocks * blockSize);
    }

    void ProcessorSteadyNoise (benchmark::State& state) { runProcessor (state, Tail::noise); }
    void ProcessorSilenceAfterLoud (benchmark::State& state) { runProcessor (state, Tail::silence); }
    void BareEngineSteadyNoise (benchmark::State& state) { runBareEngine (state, Tail::noise); }
    void BareEngineSilenceAfterLoud (benchmark::State& state) { runBareEngine (state, Tail::silence); }
}

BENCHMARK (ProcessorSteadyNoise)->Unit (benchmark::kMillisecond);
BENCHMARK (ProcessorSilenceAfterLoud)->Unit (benchmark::kMillisecond);
BENCHMARK (BareEngineSteadyNoise)->Unit (benchmark::kMillisecond);
BENCHMARK (BareEngineSilenceAfterLoud)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
