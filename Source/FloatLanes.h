#pragma once

#include <cstdint>

#include <simde/x86/sse2.h>

// Four floats in one vector register: the engine's only vector type. It is
// written against SIMDe's SSE2, which is SSE itself on x86-64 and keeps SSE's
// exact results on NEON, so every target computes the same bits.
class FloatLanes
{
public:
    FloatLanes() noexcept = default;

    static FloatLanes expand (float x) noexcept { return simde_mm_set1_ps (x); }
    static FloatLanes zero() noexcept { return simde_mm_setzero_ps(); }
    // The same bit pattern in every lane, for masks.
    static FloatLanes expandBits (std::uint32_t bits) noexcept { return simde_mm_castsi128_ps (simde_mm_set1_epi32 ((std::int32_t) bits)); }
    static FloatLanes of (float lane0, float lane1, float lane2, float lane3) noexcept { return simde_mm_setr_ps (lane0, lane1, lane2, lane3); }

    static FloatLanes load (const float* alignedTo16) noexcept { return simde_mm_load_ps (alignedTo16); }
    static FloatLanes loadUnaligned (const float* p) noexcept { return simde_mm_loadu_ps (p); }
    // p[0] in lane 0, the others 0.
    static FloatLanes loadFirst (const float* p) noexcept { return simde_mm_load_ss (p); }

    void store (float* alignedTo16) const noexcept { simde_mm_store_ps (alignedTo16, v); }
    void storeFirst (float* p) const noexcept { simde_mm_store_ss (p, v); }
    float first() const noexcept { return simde_mm_cvtss_f32 (v); }

    friend FloatLanes operator+ (FloatLanes a, FloatLanes b) noexcept { return simde_mm_add_ps (a.v, b.v); }
    friend FloatLanes operator- (FloatLanes a, FloatLanes b) noexcept { return simde_mm_sub_ps (a.v, b.v); }
    friend FloatLanes operator* (FloatLanes a, FloatLanes b) noexcept { return simde_mm_mul_ps (a.v, b.v); }
    friend FloatLanes operator/ (FloatLanes a, FloatLanes b) noexcept { return simde_mm_div_ps (a.v, b.v); }

    // Bitwise, for masks and for picking bits by a mask.
    friend FloatLanes operator& (FloatLanes a, FloatLanes b) noexcept { return simde_mm_and_ps (a.v, b.v); }
    friend FloatLanes operator^ (FloatLanes a, FloatLanes b) noexcept { return simde_mm_xor_ps (a.v, b.v); }

    // All ones in the lanes where a > b, zero elsewhere.
    static FloatLanes greaterThan (FloatLanes a, FloatLanes b) noexcept { return simde_mm_cmpgt_ps (a.v, b.v); }

    // Lane 1 in every lane.
    FloatLanes broadcastSecond() const noexcept { return simde_mm_shuffle_ps (v, v, SIMDE_MM_SHUFFLE (1, 1, 1, 1)); }
    // { a0, b0, a1, b1 } and { a2, b2, a3, b3 }.
    static FloatLanes interleaveLow (FloatLanes a, FloatLanes b) noexcept { return simde_mm_unpacklo_ps (a.v, b.v); }
    static FloatLanes interleaveHigh (FloatLanes a, FloatLanes b) noexcept { return simde_mm_unpackhi_ps (a.v, b.v); }
    // { a0, a1, b2, b3 }: a's lower half, b's upper half.
    static FloatLanes halves (FloatLanes a, FloatLanes b) noexcept { return simde_mm_shuffle_ps (a.v, b.v, SIMDE_MM_SHUFFLE (3, 2, 1, 0)); }
    // { a2, a3, b0, b0 }: a's upper half moved down, b's first lane twice above it.
    static FloatLanes upperThenFirst (FloatLanes a, FloatLanes b) noexcept { return simde_mm_shuffle_ps (a.v, b.v, SIMDE_MM_SHUFFLE (0, 0, 3, 2)); }

private:
    FloatLanes (simde__m128 lanes) noexcept : v (lanes) {}

    simde__m128 v;
};
