#pragma once

// Exact four-wide float fused multiply-add with SSE2 only, for CPUs without
// FMA instructions. A float product is exact in double; the sum with c is
// formed in double with round-to-odd (TwoSum tells whether it was exact and on
// which side the true value lies), and the final rounding to float then gives
// the correctly rounded a·b + c: 53 bits leave more than the 2 · 24 + 2 that
// round-to-odd needs before a second rounding.

#include <emmintrin.h>

namespace kavel_simd
{
inline __m128d RoundToOddSum(__m128d p, __m128d c)
{
    const __m128d s = _mm_add_pd(p, c);
    const __m128d cPart = _mm_sub_pd(s, p);
    const __m128d error = _mm_add_pd(_mm_sub_pd(p, _mm_sub_pd(s, cPart)), _mm_sub_pd(c, cPart));

    // Inexact when the error is non-zero; a NaN error (infinite operands)
    // compares false both ways and leaves s as it is.
    const __m128d zero = _mm_setzero_pd();
    const __m128i inexact = _mm_castpd_si128(_mm_or_pd(_mm_cmplt_pd(error, zero), _mm_cmpgt_pd(error, zero)));

    // Even when the lowest mantissa bit is clear; SSE2 compares 32-bit parts,
    // so the low part's answer is copied over its whole 64-bit lane.
    const __m128i bits = _mm_castpd_si128(s);
    const __m128i one = _mm_set_epi32(0, 1, 0, 1);
    const __m128i evenLow = _mm_cmpeq_epi32(_mm_and_si128(bits, one), _mm_setzero_si128());
    const __m128i even = _mm_shuffle_epi32(evenLow, _MM_SHUFFLE(2, 2, 0, 0));

    // Step one unit in the last place towards the true value: up in magnitude
    // when the error has the sign of s, down otherwise.
    const __m128i signDiffers = _mm_srli_epi64(_mm_xor_si128(bits, _mm_castpd_si128(error)), 63);
    const __m128i step = _mm_sub_epi64(_mm_set_epi32(0, 1, 0, 1), _mm_slli_epi64(signDiffers, 1));
    const __m128i adjust = _mm_and_si128(step, _mm_and_si128(inexact, even));
    return _mm_castsi128_pd(_mm_add_epi64(bits, adjust));
}

// a·b + c with one rounding, lane by lane.
inline __m128 FusedMultiplyAddSse2(__m128 a, __m128 b, __m128 c)
{
    const __m128d lo = RoundToOddSum(_mm_mul_pd(_mm_cvtps_pd(a), _mm_cvtps_pd(b)), _mm_cvtps_pd(c));
    const __m128 aHi = _mm_movehl_ps(a, a);
    const __m128 bHi = _mm_movehl_ps(b, b);
    const __m128 cHi = _mm_movehl_ps(c, c);
    const __m128d hi = RoundToOddSum(_mm_mul_pd(_mm_cvtps_pd(aHi), _mm_cvtps_pd(bHi)), _mm_cvtps_pd(cHi));
    return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
}
} // namespace kavel_simd
