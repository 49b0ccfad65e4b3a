/*
 * Evaluates lights and environments with nine-term (L2) spherical harmonics. A cube map or a
 * directional light becomes 27 floats, nine coefficients for each colour channel in turn, with the
 * cosine weighting already folded in, so EvaluateL2 only sums them against the same basis.
 * KitLightArrival works on a single light instead, giving a direction and a colour dimmed by
 * distance and cone. The RGBM encoder packs a colour into four bytes.
 */
#include "Platform/LightingKit/KitSolverMath.h"

#include <cmath>
#include <cstring>

namespace Enlighten
{
namespace
{
// Rows R0, R1, R2 of each cube face (see LightingKit.h).
const float kKitFaceRows[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

// The nine polynomials of the engine's convention.
void KitShBasis(const float n[3], float b[9])
{
    // The normalisation constants are left out here and appear squared in the factor tables of the
    // two projection functions, so a changed polynomial needs both tables changed too.
    const float x = n[0], y = n[1], z = n[2];
    b[0] = 1;
    b[1] = y;
    b[2] = z;
    b[3] = x;
    b[4] = x * y;
    b[5] = y * z;
    b[6] = 3 * z * z - 1;
    b[7] = x * z;
    b[8] = x * x - y * y;
}

float KitFalloffAt(const float table[kFalloffTableSize], float t)
{
    // Written as a negation so that NaN also ends in zero.
    if (!(t < 1.0f))
        return 0.0f;
    if (t < 0.0f)
        t = 0.0f;
    // The table runs from far to near: t = 0 reads the last entry, and t close to 1 approaches the
    // first.
    const float x = (1.0f - t) * float(kFalloffTableSize - 1);
    const int i = int(x);
    // At t = 0 there is no entry i + 1 to blend with.
    if (i >= kFalloffTableSize - 1)
        return table[kFalloffTableSize - 1];
    const float f = x - float(i);
    return table[i] + (table[i + 1] - table[i]) * f;
}

bool KitNormalise(float v[3])
{
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Rejects NaN as well as vectors too short to divide by, and leaves v unchanged then.
    if (!(len > 1e-20f))
        return false;
    for (int i = 0; i < 3; ++i)
        v[i] /= len;
    return true;
}
} // namespace

void FillDefaultFalloffTable(float table[kFalloffTableSize])
{
    table[0] = 0.0f;
    for (s32 i = 1; i < kFalloffTableSize; ++i)
    {
        // Entries 0 and 1 are both zero and the last is 1, so the light has faded out one table
        // step before its full range.
        const float f = float(i - 1) / float(kFalloffTableSize - 2);
        table[i] = f * f;
    }
}

void ProjectEnvironmentL2(s32 resolution, const float* faces, float out[27])
{
    std::memset(out, 0, sizeof(float) * 27);
    if (resolution <= 0 || faces == nullptr)
        return;
    double sums[27] = {};
    double totalWeight = 0;
    const float r = float(resolution);
    for (int f = 0; f < 6; ++f)
        for (s32 j = 0; j < resolution; ++j)
            for (s32 i = 0; i < resolution; ++i)
            {
                // Samples texel centres: at resolution 2, u is -0.5 then 0.5, while v is 0.5 then
                // -0.5 because rows run downwards.
                const float u = (2.0f * float(i) + 1.0f) / r - 1.0f;
                const float v = 1.0f - (2.0f * float(j) + 1.0f) / r;
                float d[3];
                // The third row is subtracted, so the centre of the first face (u = v = 0) looks
                // along +X.
                for (int k = 0; k < 3; ++k)
                    d[k] = u * kKitFaceRows[f][0][k] + v * kKitFaceRows[f][1][k] - kKitFaceRows[f][2][k];
                KitNormalise(d);
                // A texel covers less solid angle away from the face centre: the weight is 1 at
                // the centre and about 0.19 towards a corner.
                const double w = 1.0 / std::pow(1.0 + double(u) * u + double(v) * v, 1.5);
                totalWeight += w;
                float b[9];
                KitShBasis(d, b);
                // Four floats per texel, the fourth unread. Casting f first keeps the whole index
                // in size_t, beyond the reach of 32-bit overflow.
                const float* texel = faces + ((size_t(f) * resolution + j) * resolution + i) * 4;
                for (int c = 0; c < 3; ++c)
                    for (int k = 0; k < 9; ++k)
                        sums[c * 9 + k] += double(texel[c]) * b[k] * w;
            }
    // Cosine convolution (pi, 2pi/3, pi/4) × basis normalisation² / pi, over
    // weights normalised to 4 pi.
    const double pi = 3.14159265358979323846;
    const double factor[9] = {1.0 / (4 * pi),       1.0 / (2 * pi),       1.0 / (2 * pi),
                              1.0 / (2 * pi),       15.0 / (16 * pi),     15.0 / (16 * pi),
                              5.0 / (64 * pi),      15.0 / (16 * pi),     15.0 / (64 * pi)};
    // Makes the weights sum to 4 pi at any resolution. A cube filled with 1 then gives out[0] =
    // totalWeight * scale / (4 pi) = 1.
    const double scale = 4 * pi / totalWeight;
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 9; ++k)
        {
            const double v = sums[c * 9 + k] * scale * factor[k];
            // A NaN or infinite texel would otherwise spread into every later evaluation.
            out[c * 9 + k] = std::isfinite(v) ? float(v) : 0.0f;
        }
}

void EvaluateL2(const float sh[27], const float n[3], float out[3])
{
    float b[9];
    KitShBasis(n, b);
    for (int c = 0; c < 3; ++c)
    {
        float v = 0;
        for (int k = 0; k < 9; ++k)
            v += sh[c * 9 + k] * b[k];
        out[c] = v;
    }
}

void AddDirectionalLightL2(float sh[27], const float l[3], const float colour[3])
{
    // pi, 2pi/3, pi/4 × basis normalisation².
    const float factor[9] = {0.25f, 0.5f, 0.5f, 0.5f, 0.9375f, 0.9375f, 0.078125f, 0.9375f, 0.234375f};
    // Adds to what sh already holds and expects a unit l. A light of colour 1 along +Z evaluates
    // to 0.25 + 0.5 + 0.078125 * 2 * 2 = 1.0625 facing it and to 0.0625 facing away.
    float b[9];
    KitShBasis(l, b);
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 9; ++k)
            sh[c * 9 + k] += colour[c] * factor[k] * b[k];
}

bool KitLightArrival(const KitLight& light, const float p[3], float l[3], float colour[3])
{
    const LightRecord& r = light.record;
    float strength = 1.0f;
    if (r.m_Type == DirectionalLight::kType)
    {
        for (int i = 0; i < 3; ++i)
            l[i] = -r.m_Direction[i];
        if (!KitNormalise(l))
            return false;
    }
    else
    {
        for (int i = 0; i < 3; ++i)
            l[i] = r.m_Position[i] - p[i];
        // Taken before KitNormalise overwrites l. A point exactly at the light has no direction
        // and gets nothing.
        const float distance = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
        if (!(r.m_Range > 0.0f) || !KitNormalise(l))
            return false;
        strength = KitFalloffAt(light.falloff, distance / r.m_Range);
        if (r.m_Type == Spotlight::kType)
        {
            float axis[3] = {r.m_Direction[0], r.m_Direction[1], r.m_Direction[2]};
            if (!KitNormalise(axis))
                return false;
            const float c = -(axis[0] * l[0] + axis[1] * l[1] + axis[2] * l[2]);
            // The record holds full cone angles, hence the halves.
            const float cosOuter = std::cos(r.m_OuterConeAngle * 0.5f);
            const float cosInner = std::cos(r.m_InnerConeAngle * 0.5f);
            float cone;
            // Cosines grow towards the axis: with cosOuter 0.5 and cosInner 0.9, c = 0.7 gives
            // 0.5. An inner cone no narrower than the outer one gives a hard edge and avoids a
            // zero divisor.
            if (c <= cosOuter)
                cone = 0.0f;
            else if (c >= cosInner || cosInner <= cosOuter)
                cone = 1.0f;
            else
                cone = (c - cosOuter) / (cosInner - cosOuter);
            strength *= cone;
        }
    }
    // l may already be overwritten when this returns false; colour is written only on success.
    if (!(strength > 0.0f))
        return false;
    for (int i = 0; i < 3; ++i)
        colour[i] = r.m_Colour[i] * strength;
    return true;
}

float KitLuminance(const float c[3])
{
    return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
}

void EncodeKitRGBM(const float value[3], float y, Geo::u8 out[4])
{
    float m = 0.0f;
    for (int i = 0; i < 3; ++i)
        if (value[i] > m)
            m = value[i];
    // Black, all-negative and infinite colours become four zero bytes.
    if (!(m > 0.0f) || !std::isfinite(m))
    {
        std::memset(out, 0, 4);
        return;
    }
    // The smallest alpha whose range holds the largest channel.
    const float a = std::pow(m, 1.0f / y) / 5.0f;
    // With y = 1 and m = 2, a is 0.4 and a8 is 102, so scale is 2 and the largest channel encodes
    // as 255. The small offset keeps rounding noise from lifting 102 to 103.
    int a8 = int(std::ceil(a * 255.0f - 1e-4f));
    if (a8 < 1)
        a8 = 1;
    if (a8 > 255)
        a8 = 255;
    const float scale = std::pow(5.0f * float(a8) / 255.0f, y);
    for (int i = 0; i < 3; ++i)
    {
        float v = value[i] > 0.0f ? value[i] / scale : 0.0f;
        // Reached when m exceeds 5^y: alpha stays at 255 and the channels clip.
        if (v > 1.0f)
            v = 1.0f;
        out[i] = Geo::u8(std::lround(v * 255.0f));
    }
    out[3] = Geo::u8(a8);
}
} // namespace Enlighten
