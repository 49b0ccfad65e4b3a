#include "Runtime/Core/Math/Gradient.h"

#include <utility>

namespace
{
// A NaN falls into the first branch: a defined 0 instead of an undefined
// float-to-integer conversion.
uint8_t UnitToByte(float c)
{
    if (!(c > 0.0f))
        return 0;
    if (c > 1.0f)
        return 255;
    return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

int ClampCount(int count)
{
    return count > Gradient::kMaxKeys ? Gradient::kMaxKeys : count;
}

// Stable in-place sort of the first count slots by time; swap moves whatever
// belongs to a key along with its time.
template <class Swap> void GnomeSortByTime(uint16_t* times, int count, Swap swap)
{
    int j = 0;
    while (j + 1 < count)
    {
        if (times[j + 1] < times[j])
        {
            std::swap(times[j], times[j + 1]);
            swap(j, j + 1);
            if (j > 0)
                --j;
        }
        else
        {
            ++j;
        }
    }
}

// The segment around t among count >= 2 ascending times (t already clamped
// to their range) and the 0..256 fraction into it.
void FindSegment(const uint16_t* times, int count, uint32_t t, int& index, int& fraction)
{
    int i = 0;
    while (i + 2 < count && times[i + 1] < t)
        ++i;
    // t lies in [times[i], times[i + 1]], so the product fits 32 unsigned bits.
    uint32_t delta = static_cast<uint32_t>(times[i + 1] - times[i]);
    if (delta == 0)
        delta = 1;
    index = i;
    fraction = static_cast<int>(((t - times[i]) * 65536u / delta) / 256u);
    // Times read from stored data may be out of order, leaving t outside the
    // segment; the fraction stays a blend weight.
    if (fraction > 256)
        fraction = 256;
}

// Byte to unit float, each entry exactly byte / 255 (as ColorRGBA32::ToColorRGBA
// computes it) without four divisions per evaluation.
struct UnitTable
{
    float values[256];
    constexpr UnitTable() : values()
    {
        for (int i = 0; i < 256; ++i)
            values[i] = static_cast<float>(i) / 255.0f;
    }
};
constexpr UnitTable kByteToUnit;

uint32_t ClampTime(uint32_t t, uint16_t lo, uint16_t hi)
{
    if (t < lo)
        return lo;
    if (t > hi)
        return hi;
    return t;
}

// c0 + floor((c1 - c0)·f / 256); the shift of a negative product rounds
// towards minus infinity.
uint8_t Blend(uint8_t c0, uint8_t c1, int fraction)
{
    return static_cast<uint8_t>(c0 + (((static_cast<int>(c1) - static_cast<int>(c0)) * fraction) >> 8));
}
} // namespace

Gradient::Gradient()
{
    for (int i = 0; i < kMaxKeys; ++i)
    {
        m_Keys[i] = ColorRGBA32(0, 0, 0, 0);
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_Keys[0] = ColorRGBA32(255, 255, 255, 255);
    m_Keys[1] = ColorRGBA32(255, 255, 255, 255);
    m_ColorTimes[1] = kTimeOne;
    m_AlphaTimes[1] = kTimeOne;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
}

void Gradient::SetColorKeys(const GradientColorKey* keys, unsigned count)
{
    const int n = count > static_cast<unsigned>(kMaxKeys) ? kMaxKeys : static_cast<int>(count);
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].r = UnitToByte(keys[i].color.r);
        m_Keys[i].g = UnitToByte(keys[i].color.g);
        m_Keys[i].b = UnitToByte(keys[i].color.b);
        m_ColorTimes[i] = Gradient::UnitToTime(keys[i].time);
    }
    m_NumColorKeys = static_cast<uint8_t>(n);
    if (n >= 2)
    {
        // The alpha bytes stay in their slots: they belong to the alpha keys.
        GnomeSortByTime(m_ColorTimes, n,
                        [this](int a, int b)
                        {
                            std::swap(m_Keys[a].r, m_Keys[b].r);
                            std::swap(m_Keys[a].g, m_Keys[b].g);
                            std::swap(m_Keys[a].b, m_Keys[b].b);
                        });
    }
    RepairKeyCounts();
}

void Gradient::SetAlphaKeys(const GradientAlphaKey* keys, unsigned count)
{
    const int n = count > static_cast<unsigned>(kMaxKeys) ? kMaxKeys : static_cast<int>(count);
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].a = UnitToByte(keys[i].alpha);
        m_AlphaTimes[i] = Gradient::UnitToTime(keys[i].time);
    }
    m_NumAlphaKeys = static_cast<uint8_t>(n);
    if (n >= 2)
        GnomeSortByTime(m_AlphaTimes, n, [this](int a, int b) { std::swap(m_Keys[a].a, m_Keys[b].a); });
    RepairKeyCounts();
}

void Gradient::RepairKeyCounts()
{
    // Evaluation and baking read only the eight slots (and a 16-entry table).
    if (m_NumColorKeys > kMaxKeys)
        m_NumColorKeys = kMaxKeys;
    if (m_NumAlphaKeys > kMaxKeys)
        m_NumAlphaKeys = kMaxKeys;
    if (m_NumColorKeys < 2)
    {
        m_NumColorKeys = 2;
        m_Keys[1].r = m_Keys[0].r;
        m_Keys[1].g = m_Keys[0].g;
        m_Keys[1].b = m_Keys[0].b;
        m_ColorTimes[0] = 0;
        m_ColorTimes[1] = kTimeOne;
    }
    if (m_NumAlphaKeys < 2)
    {
        m_NumAlphaKeys = 2;
        m_Keys[1].a = m_Keys[0].a;
        m_AlphaTimes[0] = 0;
        m_AlphaTimes[1] = kTimeOne;
    }
}

uint16_t Gradient::UnitToTime(float t)
{
    if (!(t > 0.0f))
        return 0;
    if (t > 1.0f)
        return kTimeOne;
    return static_cast<uint16_t>(t * 65535.0f + 0.5f);
}

ColorRGBA32 Gradient::EvaluateFixed(uint32_t time) const
{
    const int colorCount = ClampCount(m_NumColorKeys);
    const int alphaCount = ClampCount(m_NumAlphaKeys);

    ColorRGBA32 result(255, 255, 255, 255);
    if (colorCount >= 2)
    {
        const uint32_t t = ClampTime(time, m_ColorTimes[0], m_ColorTimes[colorCount - 1]);
        int i;
        int f;
        FindSegment(m_ColorTimes, colorCount, t, i, f);
        const ColorRGBA32& k0 = m_Keys[i];
        const ColorRGBA32& k1 = m_Keys[i + 1];
        result = ColorRGBA32(Blend(k0.r, k1.r, f), Blend(k0.g, k1.g, f), Blend(k0.b, k1.b, f), Blend(k0.a, k1.a, f));
    }
    if (alphaCount >= 2)
    {
        const uint32_t t = ClampTime(time, m_AlphaTimes[0], m_AlphaTimes[alphaCount - 1]);
        int i;
        int f;
        FindSegment(m_AlphaTimes, alphaCount, t, i, f);
        result.a = Blend(m_Keys[i].a, m_Keys[i + 1].a, f);
    }
    return result;
}

ColorRGBA Gradient::Evaluate(float time) const
{
    if (!(time > 0.0f))
        time = 0.0f;
    else if (time > 1.0f)
        time = 1.0f;
    const ColorRGBA32 c = EvaluateFixed(static_cast<uint32_t>(time * 65535.0f + 0.5f));
    return ColorRGBA(kByteToUnit.values[c.r], kByteToUnit.values[c.g], kByteToUnit.values[c.b],
                     kByteToUnit.values[c.a]);
}

void Gradient::Bake(BakedGradient& out) const
{
    const int colorCount = ClampCount(m_NumColorKeys);
    const int alphaCount = ClampCount(m_NumAlphaKeys);

    int count = 0;
    for (int i = 0; i < colorCount; ++i)
        out.times[count++] = m_ColorTimes[i];
    for (int i = 0; i < alphaCount; ++i)
        out.times[count++] = m_AlphaTimes[i];

    // Later duplicates go to the end and drop off.
    for (int i = 0; i < count; ++i)
    {
        int j = i + 1;
        while (j < count)
        {
            if (out.times[j] == out.times[i])
                std::swap(out.times[j], out.times[--count]);
            else
                ++j;
        }
    }

    int j = 0;
    while (j + 1 < count)
    {
        if (out.times[j + 1] < out.times[j])
        {
            std::swap(out.times[j], out.times[j + 1]);
            if (j > 0)
                --j;
        }
        else
        {
            ++j;
        }
    }

    for (int i = 0; i < count; ++i)
        out.colors[i] = EvaluateFixed(out.times[i]);
    out.count = static_cast<uint32_t>(count);
    for (int k = 1; k < count; ++k)
    {
        uint32_t delta = out.times[k] - out.times[k - 1];
        if (delta == 0)
            delta = 1;
        out.reciprocals[k] = (1u << 24) / delta + 1;
    }
}
