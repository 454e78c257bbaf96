#pragma once

#include <atomic>

// The two stored samples of one transposed direct form II biquad section.
struct BiquadState
{
    float s1 = 0.0f;
    float s2 = 0.0f;
};

// The engine's record of one channel: crossover filter memory, the envelope
// and the gain it last applied. gain and gainDb are public and may be read on
// any thread while the audio thread writes them, hence atomics; the editor's
// meter reads the processor's own copy of record 0's instead.
struct ChannelState
{
    BiquadState lowPass1, lowPass2, highPass1, highPass2;
    float envelope = 0.0f; // mean square of the high band: power, not amplitude
    std::atomic<float> gain { 1.0f };
    std::atomic<float> gainDb { 0.0f };

    void reset() noexcept
    {
        lowPass1 = lowPass2 = highPass1 = highPass2 = {};
        envelope = 0.0f;
        gain.store (1.0f, std::memory_order_relaxed);
        gainDb.store (0.0f, std::memory_order_relaxed);
    }
};
