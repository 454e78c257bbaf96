#pragma once

#include <atomic>

// The two stored samples of one transposed direct form II biquad section.
struct BiquadState
{
    float s1 = 0.0f;
    float s2 = 0.0f;
};

// One channel's reduction over one block, gathered sample by sample.
struct BlockReduction
{
    float deepestGain = 1.0f;
    int reducedSamples = 0; // samples whose gain was below 1
};

// The engine's record of one channel: crossover filter memory, the envelope
// and the gain it last applied. gain and gainDb are what the engine
// publishes, written for every sample: atomics, so that a reader between or
// during blocks sees whole values. The editor reads neither, since prepare
// may replace the records under it: it reads the processor's copy of record
// 0's gainDb.
struct ChannelState
{
    BiquadState lowPass1, lowPass2, highPass1, highPass2;
    float envelope = 0.0f; // mean square of the high band: power, not amplitude
    std::atomic<float> gain { 1.0f };
    std::atomic<float> gainDb { 0.0f };

    // Over the last block, for whoever processes it (the offline renderer's summary).
    BlockReduction lastBlock;

    void reset() noexcept
    {
        lowPass1 = lowPass2 = highPass1 = highPass2 = {};
        envelope = 0.0f;
        lastBlock = {};
        gain.store (1.0f, std::memory_order_relaxed);
        gainDb.store (0.0f, std::memory_order_relaxed);
    }
};
