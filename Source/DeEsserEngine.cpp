#include "DeEsserEngine.h"

#include "FloatLanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
    constexpr double octavesPerDb = 0.16609640474436813; // log2 (10) / 20

    // -100 dB of gain in octaves, as float bits: more negative floats have
    // larger patterns, so "above" is an unsigned "below" on the bits.
    constexpr std::uint32_t fullReductionBits = 0xc184e08bu; // -16.60964f

    inline std::uint32_t toBits (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    }

    inline float fromBits (std::uint32_t bits) noexcept
    {
        float x;
        std::memcpy (&x, &bits, sizeof x);
        return x;
    }

    // All ones where the condition holds: selections by masking keep the
    // gain loop free of branches, so it runs four samples at a time.
    inline std::uint32_t maskIf (bool condition) noexcept { return 0u - (std::uint32_t) condition; }

    // log2 of a positive float, less a whole number of octaves (the float
    // exponent `exponentBias` stands for), in two steps: the exponent is
    // exact; the mantissa, taken into [sqrt 1/2, sqrt 2), goes through the
    // atanh series in s = (m - 1) / (m + 1), |s| < 0.172.
    inline void log2Parts (std::uint32_t bits, std::int32_t exponentBias, float& exponent, float& s) noexcept
    {
        const auto aboveRootTwo = (std::uint32_t) ((bits & 0x7fffffu) > 0x3504f3u);
        exponent = (float) ((std::int32_t) (bits >> 23) - exponentBias + (std::int32_t) aboveRootTwo);
        const auto mantissa = fromBits (((bits & 0x7fffffu) | 0x3f800000u) - (aboveRootTwo << 23));
        s = (mantissa - 1.0f) / (mantissa + 1.0f);
    }

    // The series is summed in pairs of terms (Estrin's scheme) rather than by
    // Horner's rule: fewer dependent steps, so more samples are in flight at once.
    inline float log2FromParts (float exponent, float s) noexcept
    {
        const auto s2 = s * s;
        const auto s4 = s2 * s2;
        const auto series = s * ((2.8853900817779268f + s2 * 0.96179669392597560f)
                                 + s4 * ((0.57707801635558536f + s2 * 0.41219858311113240f) + s4 * 0.32059889797532520f));
        return exponent + series;
    }

    // 2^y for y in [-17, 0]: whole octaves through the exponent bits, the
    // remaining half octave by its Taylor polynomial.
    inline float exp2Negative (float y) noexcept
    {
        constexpr float roundingShift = 12582912.0f; // 1.5 * 2^23
        const auto whole = (y + roundingShift) - roundingShift;
        const auto f = y - whole;
        const auto f2 = f * f;
        const auto f4 = f2 * f2;
        const auto fraction = ((1.0f + f * 0.69314718f) + f2 * (0.24022651f + f * 0.055504109f))
                              + f4 * ((0.0096181291f + f * 0.0013333558f) + f2 * (0.00015403530f + f * 1.5252734e-5f));
        return fraction * fromBits ((std::uint32_t) ((std::int32_t) whole + 127) << 23);
    }
}

// Above the threshold the gain is a power law of the envelope:
// log2 g = -(1 - 1/R) / 2 * log2 (power) + (1 - 1/R) * T * log2 (10) / 20.
// The octaves of the threshold's own exponent are taken out of both terms,
// so near the threshold neither is large and single precision stays within
// about 1e-7 of the square root, log and pow chain. Without branches, the
// loop over a block runs four samples at a time.
DeEsserEngine::GainComputer::GainComputer (float thresholdDb, float ratio) noexcept
{
    // Below this power the gain is 1 for certain: the level is either at or
    // under the -80 dB floor or more than 4e-4 dB under the threshold, far
    // beyond the rounding of the logarithm.
    const auto thresholdPower = std::pow (10.0, thresholdDb / 10.0);
    const auto floorPower = std::nextafter (1.0e-8f, 1.0f);
    quietBits = toBits (std::max ((float) (thresholdPower * (1.0 - 1.0e-4)), floorPower));

    const auto thresholdOctave = (std::int32_t) (toBits ((float) thresholdPower) >> 23) - 127;
    exponentBias = 127 + thresholdOctave;

    const auto reductionPerDb = 1.0f - 1.0f / ratio;
    slope = -0.5f * reductionPerDb;
    offset = (float) (reductionPerDb * thresholdDb * octavesPerDb + (double) slope * thresholdOctave);
}

void DeEsserEngine::GainComputer::logParts (float power, float& exponent, float& s) const noexcept
{
    log2Parts (toBits (power), exponentBias, exponent, s);
}

float DeEsserEngine::GainComputer::octavesFromParts (float power, float exponent, float s) const noexcept
{
    const auto octaves = slope * log2FromParts (exponent, s) + offset;

    // At or under the threshold the exponent is 0: a gain of exactly 1.
    // Powers are never negative, so their bits order as their values do.
    const auto octavesBits = toBits (octaves);
    return fromBits (octavesBits & (std::uint32_t) ((std::int32_t) octavesBits >> 31) & maskIf (toBits (power) >= quietBits));
}

float DeEsserEngine::GainComputer::gainForOctaves (float octaves) noexcept
{
    const auto gain = exp2Negative (octaves);
    return fromBits (toBits (gain) & maskIf (toBits (octaves) < fullReductionBits));
}

float DeEsserEngine::GainComputer::gainForPower (float power) const noexcept
{
    float exponent, s;
    logParts (power, exponent, s);
    return gainForOctaves (octavesFromParts (power, exponent, s));
}

bool DeEsserEngine::GainComputer::isQuiet (const float* powers, int count) const noexcept
{
    std::uint32_t loud = 0;
    for (int i = 0; i < count; ++i)
        loud |= maskIf (toBits (powers[i]) >= quietBits);
    return loud == 0;
}

DeEsserEngine::BlockConstants::BlockConstants (const Settings& s, double fs) noexcept
    : attackStep (1.0f - std::exp (-1.0f / ((float) fs * (s.attackMs * 0.001f)))),
      releaseStep (1.0f - std::exp (-1.0f / ((float) fs * (s.releaseMs * 0.001f)))),
      gain (s.thresholdDb, s.ratio)
{
}

const DeEsserEngine::BlockConstants& DeEsserEngine::constantsFor (const Settings& s) noexcept
{
    // Settings holds floats alone, so comparing its bytes compares every
    // field, one added later too.
    auto compared = s;
    compared.frequencyHz = constantsSettings.frequencyHz;
    if (std::memcmp (&compared, &constantsSettings, sizeof compared) != 0)
    {
        constantsSettings = s;
        constants = BlockConstants (s, sampleRate);
    }
    return constants;
}

namespace
{
    // Samples per pass: the high band and the envelope of a stretch wait on
    // the stack while its gains are applied.
    constexpr int chunkSize = 256;

    // Bit g of a stretch's loud groups is set where samples [8g, 8g + 8)
    // hold a power that may be reduced; a stretch has at most 32 groups.
    constexpr int loudGroup = 8;
    static_assert (chunkSize / loudGroup <= 32, "a stretch's groups fit one 32-bit mask");

    // Frames of a frequency glide designed ahead of filtering: the designs do
    // not depend on the audio, so they run as wide vector loops, not one
    // sample at a time between the filters' dependent steps.
    constexpr int glideStretch = 32;

    constexpr float invQ = 1.0f / static_cast<float> (0.70710678118654752440L);

    // One Butterworth section from n (1 / tan for the low-pass, tan for the
    // high-pass), in JUCE's order of operations. The high-pass differs only in
    // the signs of b1 and a1; negating is exact, so sign = -1 gives JUCE's
    // high-pass bit for bit.
    inline void designSection (float n, float sign, float& b0, float& b1, float& b2, float& a1, float& a2) noexcept
    {
        const auto nSquared = n * n;
        const auto c1 = 1.0f / (1.0f + invQ * n + nSquared);
        b0 = c1;
        b1 = sign * (c1 * 2.0f);
        b2 = c1;
        a1 = sign * (c1 * 2.0f * (1.0f - nSquared));
        a2 = c1 * (1.0f - invQ * n + nSquared);
    }

    inline float crossoverAngle (float frequencyHz, float fs, float highestHz) noexcept
    {
        return juce::MathConstants<float>::pi * std::min (frequencyHz, highestHz) / fs;
    }

    // Section coefficients for a stretch of a glide, one low-pass and one
    // high-pass per angle, in the order of the angles: slot 2k is the
    // low-pass of angle k, slot 2k + 1 its high-pass.
    struct GlideDesigns
    {
        static constexpr int maxAngles = 2 * glideStretch;
        static constexpr int maxSlots = 2 * maxAngles;
        alignas (16) float b0[maxSlots], b1[maxSlots], b2[maxSlots], a1[maxSlots], a2[maxSlots];

        // fast: whether the stretch may take the cheaper formula of designFast.
        void design (const float* angles, int numAngles, bool fast) noexcept
        {
            // Towards 0 and pi/2 one section's gain at DC or at Nyquist hangs
            // on the last bits of a1 and a2, so the rounding of a different
            // formula moves the output by more than 1e-6 of full scale: there
            // the stretch is designed as JUCE designs, from std::tan. Angles
            // are positive, so their bits order as they do, and a whole
            // stretch is checked at once without a branch.
            constexpr auto lowest = sensitiveAngle, highest = juce::MathConstants<float>::halfPi - sensitiveAngle;
            std::uint32_t sensitive = maskIf (! fast);
            for (int k = 0; k < numAngles; ++k)
                sensitive |= maskIf (toBits (angles[k]) < toBits (lowest)) | maskIf (toBits (angles[k]) > toBits (highest));

            if (sensitive != 0)
                designExactly (angles, numAngles);
            else
                designFast (angles, numAngles);
        }

    private:
        static constexpr float sensitiveAngle = 0.3f;

        // The tangents first, then the sections in loops of their own, whose
        // divisions the compiler runs four at a time.
        void designExactly (const float* angles, int numAngles) noexcept
        {
            alignas (16) float t[maxAngles], n[maxSlots];
            for (int k = 0; k < numAngles; ++k)
                t[k] = std::tan (angles[k]);

            for (int k = 0; k < numAngles; ++k)
            {
                n[2 * k] = 1.0f / t[k];
                n[2 * k + 1] = t[k];
            }

            for (int j = 0; j < 2 * numAngles; ++j)
                designSection (n[j], (j & 1) == 0 ? 1.0f : -1.0f, b0[j], b1[j], b2[j], a1[j], a2[j]);
        }

        // The same sections with tan x = s / c for s = sin x and c = cos x,
        // and both sides of every fraction multiplied by c^2. The low- and
        // high-pass then share one denominator, r = 1 / (c^2 + s c / Q + s^2),
        // and the poles a1 and a2, which JUCE's formula reaches by two
        // divisions of its own: one division per angle instead of three and a
        // tangent. Four angles at a time; the tail repeats the last angle.
        void designFast (const float* angles, int numAngles) noexcept
        {
            alignas (16) float x[maxAngles];
            const auto rounded = (numAngles + 3) & ~3;
            std::copy (angles, angles + numAngles, x);
            std::fill (x + numAngles, x + rounded, angles[numAngles - 1]);

            const auto invQs = FloatLanes::expand (invQ), two = FloatLanes::expand (2.0f), minusTwo = FloatLanes::expand (-2.0f);
            for (int k = 0; k < rounded; k += 4)
            {
                const auto angle = FloatLanes::load (x + k);
                const auto s = sine (angle), c = cosine (angle);
                const auto ss = s * s, cc = c * c, sc = (s * c) * invQs;
                const auto r = FloatLanes::expand (1.0f) / ((cc + sc) + ss);

                const auto lowB0 = ss * r, highB0 = cc * r;
                const auto poleA1 = (two * (ss - cc)) * r;
                const auto poleA2 = ((cc - sc) + ss) * r;

                store (b0 + 2 * k, lowB0, highB0);
                store (b1 + 2 * k, two * lowB0, minusTwo * highB0);
                store (b2 + 2 * k, lowB0, highB0);
                store (a1 + 2 * k, poleA1, poleA1);
                store (a2 + 2 * k, poleA2, poleA2);
            }
        }

        // Four low-pass values and four high-pass values into eight slots, pairwise.
        static void store (float* slots, FloatLanes low, FloatLanes high) noexcept
        {
            FloatLanes::interleaveLow (low, high).store (slots);
            FloatLanes::interleaveHigh (low, high).store (slots + 4);
        }

        // Taylor series for x in [0.3, pi/2 - 0.3], cut where the next term
        // falls well under float rounding (x^13 / 13! and x^14 / 14!).
        static FloatLanes sine (FloatLanes x) noexcept
        {
            const auto xx = x * x;
            auto sum = FloatLanes::expand (-1.0f / 39916800.0f);
            for (const auto term : { 1.0f / 362880.0f, -1.0f / 5040.0f, 1.0f / 120.0f, -1.0f / 6.0f, 1.0f })
                sum = sum * xx + FloatLanes::expand (term);
            return sum * x;
        }

        static FloatLanes cosine (FloatLanes x) noexcept
        {
            const auto xx = x * x;
            auto sum = FloatLanes::expand (1.0f / 479001600.0f);
            for (const auto term : { -1.0f / 3628800.0f, 1.0f / 40320.0f, -1.0f / 720.0f, 1.0f / 24.0f, -0.5f, 1.0f })
                sum = sum * xx + FloatLanes::expand (term);
            return sum;
        }
    };

    // Four filter chains side by side: left low, left high, right low and
    // right high. One vector operation runs the same step of all four, with
    // exactly the scalar result of each chain.
    struct PairSplitter
    {
        struct Coefficients
        {
            FloatLanes b0, b1, b2, a1, a2;
        };

        struct Section
        {
            FloatLanes s1, s2;

            inline FloatLanes process (const Coefficients& c, FloatLanes x) noexcept
            {
                const auto y = c.b0 * x + s1;
                s1 = c.b1 * x - c.a1 * y + s2;
                s2 = c.b2 * x - c.a2 * y;
                return y;
            }
        };

        struct Outputs
        {
            float* leftLow;   // over the left input
            float* leftHigh;
            float* leftEnvelope;
            float* rightLow;  // over the right input
            float* rightHigh;
            float* rightEnvelope;
        };

        PairSplitter (const ChannelState& left, const ChannelState& right) noexcept
            : envelopes (FloatLanes::of (0.0f, left.envelope, 0.0f, right.envelope))
        {
            first.s1 = FloatLanes::of (left.lowPass1.s1, left.highPass1.s1, right.lowPass1.s1, right.highPass1.s1);
            first.s2 = FloatLanes::of (left.lowPass1.s2, left.highPass1.s2, right.lowPass1.s2, right.highPass1.s2);
            second.s1 = FloatLanes::of (left.lowPass2.s1, left.highPass2.s1, right.lowPass2.s1, right.highPass2.s1);
            second.s2 = FloatLanes::of (left.lowPass2.s2, left.highPass2.s2, right.lowPass2.s2, right.highPass2.s2);
        }

        static Coefficients steady (const DeEsserEngine::CrossoverCoefficients& c) noexcept
        {
            const auto& lp = c.lowPass;
            const auto& hp = c.highPass;
            return { FloatLanes::of (lp.b0, hp.b0, lp.b0, hp.b0), FloatLanes::of (lp.b1, hp.b1, lp.b1, hp.b1),
                     FloatLanes::of (lp.b2, hp.b2, lp.b2, hp.b2), FloatLanes::of (lp.a1, hp.a1, lp.a1, hp.a1),
                     FloatLanes::of (lp.a2, hp.a2, lp.a2, hp.a2) };
        }

        // Designs made from angles interleaved left, right: the four slots
        // of frame i are then exactly this pass's lanes.
        static Coefficients ofFrame (const GlideDesigns& d, int i) noexcept
        {
            return { FloatLanes::load (d.b0 + 4 * i), FloatLanes::load (d.b1 + 4 * i), FloatLanes::load (d.b2 + 4 * i),
                     FloatLanes::load (d.a1 + 4 * i), FloatLanes::load (d.a2 + 4 * i) };
        }

        // Frames [from, to) of the outputs; coefficientsOf (i - from) gives
        // frame i's coefficients. The envelopes follow in the same loop, so
        // their dependent steps overlap those of the filters.
        //
        // The envelopes run in the high-band lanes of one register, the
        // follower's arithmetic step for step; the low-band lanes follow the
        // low band to no purpose, which costs nothing. Rising or falling picks
        // the step's bits by a mask: release's bits, with those that differ
        // in attack's flipped where the power rises. No branch, and no
        // addition on the envelope's chain of dependent steps.
        template <typename CoefficientsOf>
        inline void run (const Outputs& out, int from, int to, CoefficientsOf&& coefficientsOf,
                         float attackStep, float releaseStep) noexcept
        {
            const auto release = FloatLanes::expand (releaseStep);
            const auto attackFlips = FloatLanes::expandBits (toBits (attackStep) ^ toBits (releaseStep));

            for (int i = from; i < to; ++i)
            {
                const auto& c = coefficientsOf (i - from);
                alignas (16) float frame[4] = { out.leftLow[i], out.leftLow[i], out.rightLow[i], out.rightLow[i] };
                const auto bands = second.process (c, first.process (c, FloatLanes::load (frame)));

                const auto power = bands * bands;
                const auto rising = FloatLanes::greaterThan (power, envelopes);
                const auto step = release ^ (rising & attackFlips);
                envelopes = (power - envelopes) * step + envelopes;

                alignas (16) float levels[4];
                bands.store (frame);
                envelopes.store (levels);
                out.leftLow[i] = frame[0];
                out.leftHigh[i] = frame[1];
                out.leftEnvelope[i] = levels[1];
                out.rightLow[i] = frame[2];
                out.rightHigh[i] = frame[3];
                out.rightEnvelope[i] = levels[3];
            }
        }

        void store (ChannelState& left, ChannelState& right) const noexcept
        {
            alignas (16) float s1[4], s2[4], t1[4], t2[4];
            first.s1.store (s1);
            first.s2.store (s2);
            second.s1.store (t1);
            second.s2.store (t2);
            left.lowPass1 = { s1[0], s2[0] };
            left.highPass1 = { s1[1], s2[1] };
            right.lowPass1 = { s1[2], s2[2] };
            right.highPass1 = { s1[3], s2[3] };
            left.lowPass2 = { t1[0], t2[0] };
            left.highPass2 = { t1[1], t2[1] };
            right.lowPass2 = { t1[2], t2[2] };
            right.highPass2 = { t1[3], t2[3] };
            alignas (16) float levels[4];
            envelopes.store (levels);
            left.envelope = levels[1];
            right.envelope = levels[3];
        }

        Section first, second;
        FloatLanes envelopes; // left and right in lanes 1 and 3
    };

    // One channel's four sections in one register, software-pipelined: a
    // section's step at a sample needs only the previous section's output at
    // that sample, so lanes 0 and 1 run the second low- and high-pass sections
    // on the sample before the one that lanes 2 and 3 take through the first.
    // Each lane does exactly the scalar section's operations in their order,
    // and one vector step per sample does what two did with spare lanes.
    struct MonoSplitter
    {
        struct Coefficients
        {
            FloatLanes b0, b1, b2, a1, a2;
        };

        explicit MonoSplitter (const ChannelState& s) noexcept
            : s1 (FloatLanes::of (s.lowPass2.s1, s.highPass2.s1, s.lowPass1.s1, s.highPass1.s1)),
              s2 (FloatLanes::of (s.lowPass2.s2, s.highPass2.s2, s.lowPass1.s2, s.highPass1.s2)),
              envelopes (FloatLanes::expand (s.envelope))
        {
        }

        // One frame's low- and high-pass in both halves.
        static Coefficients ofPair (const float* b0, const float* b1, const float* b2, const float* a1, const float* a2) noexcept
        {
            return { FloatLanes::of (b0[0], b0[1], b0[0], b0[1]), FloatLanes::of (b1[0], b1[1], b1[0], b1[1]),
                     FloatLanes::of (b2[0], b2[1], b2[0], b2[1]), FloatLanes::of (a1[0], a1[1], a1[0], a1[1]),
                     FloatLanes::of (a2[0], a2[1], a2[0], a2[1]) };
        }

        static Coefficients steady (const DeEsserEngine::CrossoverCoefficients& c) noexcept
        {
            const auto& lp = c.lowPass;
            const auto& hp = c.highPass;
            const float b0[] = { lp.b0, hp.b0 }, b1[] = { lp.b1, hp.b1 }, b2[] = { lp.b2, hp.b2 },
                        a1[] = { lp.a1, hp.a1 }, a2[] = { lp.a2, hp.a2 };
            return ofPair (b0, b1, b2, a1, a2);
        }

        // Designs made from one angle per frame: slots 2i - 2 to 2i + 1 hold
        // frame i - 1's pair and then frame i's, just the lanes of the step
        // that takes frame i through the first sections.
        static Coefficients ofFrame (const GlideDesigns& d, int i) noexcept
        {
            const auto at = 2 * i - 2;
            return { FloatLanes::loadUnaligned (d.b0 + at), FloatLanes::loadUnaligned (d.b1 + at), FloatLanes::loadUnaligned (d.b2 + at),
                     FloatLanes::loadUnaligned (d.a1 + at), FloatLanes::loadUnaligned (d.a2 + at) };
        }

        static Coefficients ofSingleFrame (const GlideDesigns& d, int i) noexcept
        {
            const auto at = 2 * i;
            return ofPair (d.b0 + at, d.b1 + at, d.b2 + at, d.a1 + at, d.a2 + at);
        }

        // Samples [from, to): the low band over the input, the high band and
        // the envelope beside it. pipelined (i - from) gives the coefficients of
        // the step at frame i, single (i - from) frame i's alone. The pipeline
        // fills at from and drains after to - 1, steps that keep the idle
        // half's state. The envelope follows in the same loop, as in the pair's
        // pass, in lane 1, and each sample marks its group loud there too:
        // integer work, for which the sections' dependent steps leave room,
        // where the pair's pass scans its envelopes again afterwards.
        template <typename Pipelined, typename Single>
        inline void run (float* lowInOut, float* high, float* envelopeOut, int from, int to,
                         Pipelined&& pipelined, Single&& single, float attackStep, float releaseStep,
                         const DeEsserEngine::GainComputer& gain, std::uint32_t& loudGroups) noexcept
        {
            const auto release = FloatLanes::expand (releaseStep);
            const auto attackFlips = FloatLanes::expand (attackStep) ^ release;
            const auto zero = FloatLanes::zero();

            const auto follow = [&] (FloatLanes bands, int i)
            {
                const auto power = bands * bands;
                const auto rising = FloatLanes::greaterThan (power, envelopes);
                const auto step = release ^ (rising & attackFlips);
                envelopes = (power - envelopes) * step + envelopes;

                bands.storeFirst (lowInOut + i);
                bands.broadcastSecond().storeFirst (high + i);
                const auto level = envelopes.broadcastSecond();
                level.storeFirst (envelopeOut + i);
                loudGroups |= (std::uint32_t) gain.isLoud (level.first()) << (i / loudGroup);
            };

            const auto secondS1 = s1, secondS2 = s2;
            auto bands = step (single (0), FloatLanes::upperThenFirst (zero, FloatLanes::loadFirst (lowInOut + from)));
            s1 = FloatLanes::halves (secondS1, s1);
            s2 = FloatLanes::halves (secondS2, s2);

            for (int i = from + 1; i < to; ++i)
            {
                // The shuffle takes the new sample from lane 0 alone, so a
                // scalar load does without a broadcast.
                bands = step (pipelined (i - from), FloatLanes::upperThenFirst (bands, FloatLanes::loadFirst (lowInOut + i)));
                follow (bands, i - 1);
            }

            const auto firstS1 = s1, firstS2 = s2;
            bands = step (single (to - 1 - from), FloatLanes::upperThenFirst (bands, zero));
            s1 = FloatLanes::halves (s1, firstS1);
            s2 = FloatLanes::halves (s2, firstS2);
            follow (bands, to - 1);
        }

        void store (ChannelState& s) const noexcept
        {
            alignas (16) float t1[4], t2[4], levels[4];
            s1.store (t1);
            s2.store (t2);
            envelopes.store (levels);
            s.lowPass2 = { t1[0], t2[0] };
            s.highPass2 = { t1[1], t2[1] };
            s.lowPass1 = { t1[2], t2[2] };
            s.highPass1 = { t1[3], t2[3] };
            s.envelope = levels[1];
        }

    private:
        // The section step of PairSplitter::Section, lane for lane.
        inline FloatLanes step (const Coefficients& c, FloatLanes x) noexcept
        {
            const auto y = c.b0 * x + s1;
            s1 = c.b1 * x - c.a1 * y + s2;
            s2 = c.b2 * x - c.a2 * y;
            return y;
        }

        FloatLanes s1, s2; // second sections in lanes 0 and 1, first in 2 and 3
        FloatLanes envelopes; // the envelope in lane 1
    };

    inline bool isFinite (const ChannelState& s) noexcept
    {
        // One sum is non-finite as soon as any of its terms is.
        const auto sum = s.lowPass1.s1 + s.lowPass1.s2 + s.lowPass2.s1 + s.lowPass2.s2
                       + s.highPass1.s1 + s.highPass1.s2 + s.highPass2.s1 + s.highPass2.s2
                       + s.envelope;
        return std::isfinite (sum);
    }
}

void DeEsserEngine::prepare (double newSampleRate, float frequencyHz) noexcept
{
    sampleRate = newSampleRate;
    frequencySmoother.reset (newSampleRate, 0.05);
    frequencySmoother.setCurrentAndTargetValue (frequencyHz);
    coefficientFrequency = frequencyHz;
    coefficients = makeCrossover (sampleRate, coefficientFrequency);
    constants = BlockConstants (constantsSettings, sampleRate);
}

DeEsserEngine::CrossoverCoefficients DeEsserEngine::makeCrossover (double fs, float frequencyHz) noexcept
{
    const auto angle = crossoverAngle (frequencyHz, (float) fs, highestCrossoverHz (fs));

    // JUCE's Butterworth low- and high-pass designs (Q = 1/sqrt 2), step for
    // step, sharing the one tangent that both compute.
    const auto tangent = std::tan (angle);

    CrossoverCoefficients c;
    designSection (1.0f / tangent, 1.0f, c.lowPass.b0, c.lowPass.b1, c.lowPass.b2, c.lowPass.a1, c.lowPass.a2);
    designSection (tangent, -1.0f, c.highPass.b0, c.highPass.b1, c.highPass.b2, c.highPass.a1, c.highPass.a2);
    return c;
}

bool DeEsserEngine::hasSignal (const float* samples, int numSamples) noexcept
{
    // Eight running sums instead of one: one chain of dependent additions
    // would cost a whole addition's latency per sample.
    constexpr int ways = 8;
    float sums[ways] {};
    int i = 0;
    for (; i + ways <= numSamples; i += ways)
        for (int j = 0; j < ways; ++j)
            sums[j] += samples[i + j] * samples[i + j];

    for (int j = 0; i < numSamples; ++i, ++j)
        sums[j] += samples[i] * samples[i];

    const auto sum = ((sums[0] + sums[4]) + (sums[1] + sums[5])) + ((sums[2] + sums[6]) + (sums[3] + sums[7]));
    return numSamples > 0 && std::sqrt (sum / (float) numSamples) > 0.001f;
}

void DeEsserEngine::useFrequency (float frequencyHz) noexcept
{
    if (frequencyHz != coefficientFrequency)
    {
        coefficientFrequency = frequencyHz;
        coefficients = makeCrossover (sampleRate, frequencyHz);
    }
}

bool DeEsserEngine::process (float* const* channels, int numChannels, int numSamples,
                             const Settings& settings, ChannelState* const* states, int numStates) noexcept
{
    const auto& k = constantsFor (settings);
    frequencySmoother.setTargetValue (settings.frequencyHz);

    const auto numProcessed = std::min (numChannels, numStates);

    // Channels go two at a time through the four-lane pass; an odd last one
    // goes through the pipelined pass of its own.
    int ch = 0;
    for (; ch + 1 < numProcessed; ch += 2)
        processPair (channels[ch], channels[ch + 1], numSamples, *states[ch], *states[ch + 1], k);

    if (ch < numProcessed)
        processMono (channels[ch], numSamples, *states[ch], k);

    return numChannels > 0 && hasSignal (channels[0], numSamples);
}

namespace
{
    // Returns the gain of the last sample; adds this stretch to the block's reduction.
    float applyReduction (float* __restrict lowInSumOut, const float* __restrict high, const float* __restrict envelope,
                          int n, const DeEsserEngine::GainComputer& gain, BlockReduction& reduction) noexcept
    {
        float exponents[chunkSize], series[chunkSize], octaves[chunkSize];
        for (int i = 0; i < n; ++i)
            gain.logParts (envelope[i], exponents[i], series[i]);

        for (int i = 0; i < n; ++i)
            octaves[i] = gain.octavesFromParts (envelope[i], exponents[i], series[i]);

        auto* gains = exponents; // done with: the gains take its place
        for (int i = 0; i < n; ++i)
            gains[i] = DeEsserEngine::GainComputer::gainForOctaves (octaves[i]);

        for (int i = 0; i < n; ++i)
            lowInSumOut[i] = gains[i] * high[i] + lowInSumOut[i];

        auto deepest = reduction.deepestGain;
        auto reduced = 0;
        for (int i = 0; i < n; ++i)
        {
            deepest = std::min (deepest, gains[i]);
            reduced += gains[i] < 1.0f ? 1 : 0;
        }

        reduction.deepestGain = deepest;
        reduction.reducedSamples += reduced;
        return gains[n - 1];
    }

    std::uint32_t loudGroupsOf (const float* envelope, int n, const DeEsserEngine::GainComputer& gain) noexcept
    {
        std::uint32_t loud = 0;
        for (int g = 0; g * loudGroup < n; ++g)
            loud |= (std::uint32_t) ! gain.isQuiet (envelope + g * loudGroup, std::min (loudGroup, n - g * loudGroup)) << g;
        return loud;
    }
}

float DeEsserEngine::applyGain (float* __restrict lowInSumOut, const float* __restrict high, const float* __restrict envelope,
                                int n, std::uint32_t loudGroups, const BlockConstants& k, BlockReduction& reduction) noexcept
{
    // Most of a voice lies under the threshold, where the gain is exactly 1:
    // runs of all-quiet groups skip the logarithm and the power, and the
    // stretches between them go through the gain loop whole, four samples at
    // a time.
    const auto isLoudGroup = [loudGroups] (int i) { return ((loudGroups >> (i / loudGroup)) & 1u) != 0; };

    auto lastGain = 1.0f;
    for (int i = 0; i < n;)
    {
        auto loud = i;
        while (loud < n && ! isLoudGroup (loud))
            loud += loudGroup;
        loud = std::min (loud, n);

        for (; i < loud; ++i)
            lowInSumOut[i] = high[i] + lowInSumOut[i];

        auto end = loud;
        while (end < n && isLoudGroup (end))
            end = std::min (end + loudGroup, n);

        if (end > i)
            lastGain = applyReduction (lowInSumOut + i, high + i, envelope + i, end - i, k.gain, reduction);
        i = end;
    }

    return isLoudGroup (n - 1) ? lastGain : 1.0f;
}

namespace
{
    using Smoother = juce::SmoothedValue<float>;

    // The frames a pair's left channel keeps: its frequencies of a glide are
    // taken once, by the copy that runs ahead for the right channel.
    constexpr int keptFrames = 2 * chunkSize;

    // A pair's right channel takes the smoother's values after the left
    // channel has taken its numSamples of them, so `ahead` steps through the
    // left's first, keeping them in `kept` while it glides, so that the left
    // need not step through them again. Returns the smoother where the left's
    // unkept frames begin; numKept counts the kept frames, glideFrames those
    // of them taken while still gliding. Called on locals, so that their
    // values stay in registers while stepping.
    forcedinline Smoother runAheadOfLeft (Smoother& ahead, int numSamples, float* kept, int& numKept, int& glideFrames) noexcept
    {
        numKept = ahead.isSmoothing() ? std::min (numSamples, keptFrames) : 0;
        glideFrames = 0;
        for (int i = 0; i < numKept; ++i)
        {
            glideFrames += ahead.isSmoothing() ? 1 : 0;
            kept[i] = ahead.getNextValue();
        }

        const auto left = ahead;
        for (int i = numKept; i < numSamples && ahead.isSmoothing(); ++i)
            ahead.getNextValue();
        return left;
    }

    // The angles of frames [first, first + m) of a glide, left and right
    // interleaved: the left's from the kept frequencies while they last.
    forcedinline void pairAngles (float* angles, int first, int m, const float* kept, int numKept, Smoother& left, Smoother& right,
                                  float fs, float highest) noexcept
    {
        if (first + m <= numKept)
            for (int j = 0; j < m; ++j)
                angles[2 * j] = kept[first + j];
        else
            for (int j = 0; j < m; ++j)
                angles[2 * j] = first + j < numKept ? kept[first + j] : left.getNextValue();

        for (int j = 0; j < m; ++j)
            angles[2 * j + 1] = right.getNextValue();

        // The smoothed frequencies become angles in a loop of their
        // own, apart from the stepping: its divisions then go four at a time.
        for (int j = 0; j < 2 * m; ++j)
            angles[j] = crossoverAngle (angles[j], fs, highest);
    }
}

void DeEsserEngine::processPair (float* left, float* right, int numSamples, ChannelState& leftState, ChannelState& rightState,
                                 const BlockConstants& k) noexcept
{
    if (numSamples <= 0)
        return;

    float leftFrequencies[keptFrames];
    int kept, leftGlideFrames;
    auto rightSmoother = frequencySmoother;
    auto leftSmoother = runAheadOfLeft (rightSmoother, numSamples, leftFrequencies, kept, leftGlideFrames);

    const auto fs = (float) sampleRate, highest = highestCrossoverHz (sampleRate);
    PairSplitter filters (leftState, rightState);
    auto leftGain = 1.0f, rightGain = 1.0f;
    BlockReduction leftReduction, rightReduction;

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const auto n = std::min (chunkSize, numSamples - start);
        float leftHigh[chunkSize], leftEnvelopes[chunkSize], rightHigh[chunkSize], rightEnvelopes[chunkSize];
        const PairSplitter::Outputs out { left + start, leftHigh, leftEnvelopes, right + start, rightHigh, rightEnvelopes };

        const auto leftGliding = start < kept ? start < leftGlideFrames : leftSmoother.isSmoothing();
        if (leftGliding || rightSmoother.isSmoothing())
        {
            for (int i = 0; i < n; i += glideStretch)
            {
                const auto m = std::min (glideStretch, n - i);
                float angles[2 * glideStretch];
                pairAngles (angles, start + i, m, leftFrequencies, kept, leftSmoother, rightSmoother, fs, highest);

                GlideDesigns designs;
                designs.design (angles, 2 * m, fastGlides());
                filters.run (out, i, i + m, [&designs] (int j) { return PairSplitter::ofFrame (designs, j); },
                             k.attackStep, k.releaseStep);
            }

            forgetSteadyDesign();
        }
        else
        {
            useFrequency (frequencySmoother.getTargetValue());
            const auto c = PairSplitter::steady (coefficients);
            filters.run (out, 0, n, [&c] (int) -> const PairSplitter::Coefficients& { return c; },
                         k.attackStep, k.releaseStep);
        }

        leftGain = applyGain (out.leftLow, leftHigh, leftEnvelopes, n, loudGroupsOf (leftEnvelopes, n, k.gain), k, leftReduction);
        rightGain = applyGain (out.rightLow, rightHigh, rightEnvelopes, n, loudGroupsOf (rightEnvelopes, n, k.gain), k, rightReduction);
    }

    frequencySmoother = rightSmoother;

    filters.store (leftState, rightState);
    finishChannel (left, numSamples, leftState, leftGain, leftReduction);
    finishChannel (right, numSamples, rightState, rightGain, rightReduction);
}

void DeEsserEngine::processMono (float* samples, int numSamples, ChannelState& state, const BlockConstants& k) noexcept
{
    if (numSamples <= 0)
        return;

    // A local copy, so that its values stay in registers while stepping.
    auto smoother = frequencySmoother;
    const auto fs = (float) sampleRate, highest = highestCrossoverHz (sampleRate);
    MonoSplitter filters (state);
    auto lastGain = 1.0f;
    BlockReduction reduction;

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const auto n = std::min (chunkSize, numSamples - start);
        float high[chunkSize], envelopes[chunkSize];
        std::uint32_t loudGroups = 0;
        auto* x = samples + start;

        if (smoother.isSmoothing())
        {
            for (int i = 0; i < n; i += glideStretch)
            {
                const auto m = std::min (glideStretch, n - i);
                float angles[glideStretch];
                for (int j = 0; j < m; ++j)
                    angles[j] = smoother.getNextValue();

                for (int j = 0; j < m; ++j)
                    angles[j] = crossoverAngle (angles[j], fs, highest);

                GlideDesigns designs;
                designs.design (angles, m, fastGlides());
                filters.run (x, high, envelopes, i, i + m, [&designs] (int j) { return MonoSplitter::ofFrame (designs, j); },
                             [&designs] (int j) { return MonoSplitter::ofSingleFrame (designs, j); }, k.attackStep, k.releaseStep,
                             k.gain, loudGroups);
            }

            forgetSteadyDesign();
        }
        else
        {
            useFrequency (frequencySmoother.getTargetValue());
            const auto c = MonoSplitter::steady (coefficients);
            const auto same = [&c] (int) -> const MonoSplitter::Coefficients& { return c; };
            filters.run (x, high, envelopes, 0, n, same, same, k.attackStep, k.releaseStep, k.gain, loudGroups);
        }

        lastGain = applyGain (x, high, envelopes, n, loudGroups, k, reduction);
    }

    frequencySmoother = smoother;

    filters.store (state);
    finishChannel (samples, numSamples, state, lastGain, reduction);
}

void DeEsserEngine::finishChannel (float* x, int numSamples, ChannelState& s, float lastGain, const BlockReduction& reduction) noexcept
{
    if (! isFinite (s))
    {
        // A non-finite input poisons the recursive filters until the block
        // ends; drop what it touched and start the channel afresh.
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (x[i]))
                x[i] = 0.0f;

        s.reset();
        return;
    }

    // Most blocks end under the threshold, at exactly 0 dB: no logarithm.
    s.gain.store (lastGain, std::memory_order_relaxed);
    s.gainDb.store (lastGain == 1.0f ? 0.0f : juce::Decibels::gainToDecibels (lastGain), std::memory_order_relaxed);
    s.lastBlock = reduction;
}
