// The engine on 48 kHz blocks of 512, in nanoseconds per sample per channel:
// steady frequency (the common case) and a crossover that never stops gliding
// (the worst case, one coefficient design per sample), in stereo and in mono;
// and blocks of 32, as hosts run at low latency, where the work done once
// per block weighs most.
#include "DeEsserEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int maxChannels = 2, blockSize = 512, numBlocks = 64;

    // A second of voice-like material: a low tone with bright bursts.
    std::vector<float> makeVoice()
    {
        std::vector<float> voice ((size_t) (blockSize * numBlocks));
        std::mt19937 rng (1);
        std::normal_distribution<float> noise (0.0f, 0.2f);
        for (size_t i = 0; i < voice.size(); ++i)
        {
            const auto t = (double) i / sampleRate;
            voice[i] = (float) (0.3 * std::sin (2.0 * 3.14159265 * 160.0 * t)) + (std::fmod (t, 0.2) < 0.06 ? noise (rng) : 0.0f);
        }
        return voice;
    }

    void runEngine (benchmark::State& state, float thresholdDb, bool ramp, int numChannels = maxChannels, int frames = blockSize)
    {
        const auto voice = makeVoice();
        std::vector<float> left ((size_t) frames), right ((size_t) frames);
        float* channels[] = { left.data(), right.data() };

        ChannelState records[maxChannels];
        ChannelState* recordPointers[] = { &records[0], &records[1] };

        DeEsserEngine engine;
        DeEsserEngine::Settings settings;
        settings.thresholdDb = thresholdDb;
        engine.prepare (sampleRate, settings.frequencyHz);

        // As in the processor's processBlock, which the engine runs inside.
        const juce::ScopedNoDenormals noDenormals;

        long block = 0;
        for (auto _ : state)
        {
            const auto* source = voice.data() + (size_t) block * (size_t) frames % voice.size();
            std::copy (source, source + frames, left.begin());
            if (numChannels > 1)
                std::copy (source, source + frames, right.begin());

            // A new target every block restarts the glide before it ends.
            if (ramp)
                settings.frequencyHz = (block % 2 == 0) ? 5000.0f : 9000.0f;

            benchmark::DoNotOptimize (engine.process (channels, numChannels, frames, settings, recordPointers, numChannels));
            benchmark::ClobberMemory();
            ++block;
        }

        state.counters["time_per_sample_per_channel"] = benchmark::Counter (
            (double) state.iterations() * frames * numChannels,
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

static void SteadyDefaults (benchmark::State& s) { runEngine (s, -38.0f, false); }
static void SteadyReducingEverySibilant (benchmark::State& s) { runEngine (s, -60.0f, false); }
static void SteadyNeverReducing (benchmark::State& s) { runEngine (s, -10.0f, false); }
static void RampingFrequency (benchmark::State& s) { runEngine (s, -38.0f, true); }
static void SteadyDefaultsIn32FrameBlocks (benchmark::State& s) { runEngine (s, -38.0f, false, maxChannels, 32); }
static void MonoSteadyDefaults (benchmark::State& s) { runEngine (s, -38.0f, false, 1); }
static void MonoSteadyReducingEverySibilant (benchmark::State& s) { runEngine (s, -60.0f, false, 1); }
static void MonoSteadyNeverReducing (benchmark::State& s) { runEngine (s, -10.0f, false, 1); }
static void MonoRampingFrequency (benchmark::State& s) { runEngine (s, -38.0f, true, 1); }

BENCHMARK (SteadyDefaults);
BENCHMARK (SteadyReducingEverySibilant);
BENCHMARK (SteadyNeverReducing);
BENCHMARK (RampingFrequency);
BENCHMARK (SteadyDefaultsIn32FrameBlocks);
BENCHMARK (MonoSteadyDefaults);
BENCHMARK (MonoSteadyReducingEverySibilant);
BENCHMARK (MonoSteadyNeverReducing);
BENCHMARK (MonoRampingFrequency);
BENCHMARK_MAIN();
