#pragma once

#include "Runtime/Core/Math/Color.h"

#include <cstdint>
#include <type_traits>

// Key setter inputs, in the scripting layout.
struct GradientColorKey
{
    ColorRGBA color;
    float time;
};
static_assert(sizeof(GradientColorKey) == 20);

struct GradientAlphaKey
{
    float alpha;
    float time;
};
static_assert(sizeof(GradientAlphaKey) == 8);

// The per-particle form: colours at the merged key times, and per segment
// the reciprocal 2^24 / (time[k] - time[k-1]) + 1, so that evaluation needs
// no division. reciprocals[0] is never written.
struct BakedGradient
{
    ColorRGBA32 colors[16];
    uint32_t times[16];
    uint32_t reciprocals[16];
    uint32_t count;
};
static_assert(sizeof(BakedGradient) == 49 * 4 && std::is_standard_layout_v<BakedGradient>);

// A colour ramp over [0, 1]: up to eight colour keys and, independently, up
// to eight alpha keys, interpolated in 8-bit fixed point. Slot i holds colour
// key i in its r, g, b bytes and alpha key i in its a byte; times are 16-bit,
// 65535 standing for 1.0. Both counts stay within 2..8 and the first count
// times of each set stay ascending.
struct Gradient
{
    static constexpr int kMaxKeys = 8;
    static constexpr uint16_t kTimeOne = 65535;

    ColorRGBA32 m_Keys[kMaxKeys];
    uint16_t m_ColorTimes[kMaxKeys];
    uint16_t m_AlphaTimes[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;

    // Opaque white at both ends.
    Gradient();

    // Keys beyond the eighth are ignored; fewer than two give one colour at
    // both ends (with none, slot 0 keeps its colour). Keys are stored sorted
    // by time, equal times in input order.
    void SetColorKeys(const GradientColorKey* keys, unsigned count);
    void SetAlphaKeys(const GradientAlphaKey* keys, unsigned count);

    ColorRGBA Evaluate(float time) const;
    // The colour at a 16-bit time, bytes exactly as Evaluate computes them.
    ColorRGBA32 EvaluateFixed(uint32_t time) const;
    // A time in [0, 1] as 16 bits: 0 for t not above 0 (NaN too), 65535 above 1.
    static uint16_t UnitToTime(float t);
    void Bake(BakedGradient& out) const;

    // Brings counts read from stored data back within 2..8, the way the
    // setters repair short key sets.
    void RepairKeyCounts();

    // "GradientNEW": "key0".."key7" (byte colours), "ctime0".."ctime7",
    // "atime0".."atime7", the two counts, then alignment: 66 bytes padded to
    // 68. Every read ends with RepairKeyCounts. Instantiated for every
    // transfer kind in the .cpp file.
    static const char* GetTypeString();
    static constexpr bool kMightContainReferences = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};
