// The modules that only change how particles look: colour and size over
// lifetime and speed, and the texture-sheet position. They run on the drawn
// copies in the geometry preparation; the storage is never written.

#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemModules.h"

#include <algorithm>
#include <cmath>

namespace
{
// |velocity + animated velocity| of particle i.
inline float RenderSpeedOf(const ParticleStorage& storage, size_t i)
{
    const float x = storage.velocityX[i] + storage.animatedVelocityX[i];
    const float y = storage.velocityY[i] + storage.animatedVelocityY[i];
    const float z = storage.velocityZ[i] + storage.animatedVelocityZ[i];
    return std::sqrt(x * x + y * y + z * z);
}

// The curve time of a speed: clamped to [0, 1], NaN kept for the curve.
inline float RenderSpeedTime(float speed, const SpeedScaleOffset& so)
{
    const float t = speed * so.scale + so.offset;
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// A normalized time in 16 bits: NaN and anything not above 0 give 0.
inline uint32_t QuantiseGradientTime(float x)
{
    if (!(x > 0.0f))
        return 0;
    if (x > 1.0f)
        return 65535;
    return static_cast<uint32_t>(x * 65535.0f + 0.5f);
}

// Each channel (p · (m + 1)) >> 8.
inline ColorRGBA32 TintColorBytes(const ColorRGBA32& p, const ColorRGBA32& m)
{
    auto tint = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>((uint32_t(a) * (uint32_t(b) + 1u)) >> 8); };
    return ColorRGBA32(tint(p.r, m.r), tint(p.g, m.g), tint(p.b, m.b), tint(p.a, m.a));
}

// Tints every particle's colour by gradient at the time timeOf(i) gives;
// the loop is chosen by the gradient's mode once per call.
template <class TimeOf>
void TintByGradient(const MinMaxGradient& gradient, uint32_t drawConstant, const ParticleStorage& storage,
                    ColorRGBA32* colors, TimeOf timeOf)
{
    const size_t n = storage.GetParticleCount();
    BakedGradient tables[2];
    gradient.BuildKeyTables(tables);
    const uint32_t* seeds = storage.randomSeed.data();
    switch (gradient.minMaxState)
    {
    case kMinMaxGradientSingleGradient:
        for (size_t i = 0; i < n; ++i)
            colors[i] = TintColorBytes(colors[i], EvaluateKeyTable(tables[0], QuantiseGradientTime(timeOf(i))));
        break;
    case kMinMaxGradientRandomBetweenGradients:
        for (size_t i = 0; i < n; ++i)
        {
            const uint32_t h = QuantiseGradientTime(timeOf(i));
            const ColorRGBA32 m = BlendColorBytes(EvaluateKeyTable(tables[1], h), EvaluateKeyTable(tables[0], h),
                                                  SeededDrawByte(seeds[i], drawConstant));
            colors[i] = TintColorBytes(colors[i], m);
        }
        break;
    default:
    {
        // One colour, or a blend of two colours by the particle's byte.
        const bool random = gradient.minMaxState == kMinMaxGradientRandomBetweenColors;
        for (size_t i = 0; i < n; ++i)
        {
            const ColorRGBA32 m =
                random ? BlendColorBytes(gradient.minColor, gradient.maxColor, SeededDrawByte(seeds[i], drawConstant))
                       : gradient.maxColor;
            colors[i] = TintColorBytes(colors[i], m);
        }
        break;
    }
    }
}

// Multiplies the drawn sizes by max(v, 0) of each axis's curve at timeOf(i).
template <class TimeOf>
void ScaleDrawnSizes(MinMaxCurve* const curves[3], uint32_t drawConstant, const ParticleStorage& storage,
                     float* const sizes[3], TimeOf timeOf)
{
    const size_t n = storage.GetParticleCount();
    const int axes = storage.has3DSize ? 3 : 1;
    const uint32_t* seeds = storage.randomSeed.data();
    for (int axis = 0; axis < axes; ++axis)
    {
        MinMaxCurve& curve = *curves[axis];
        float* __restrict out = sizes[axis];
        if (out == nullptr)
            continue;
        if (curve.minMaxState == kMinMaxCurveConstant)
        {
            const float v = std::max(curve.scalar, 0.0f);
            for (size_t i = 0; i < n; ++i)
                out[i] *= v;
        }
        else if (curve.minMaxState == kMinMaxCurveCurve)
        {
            for (size_t i = 0; i < n; ++i)
                out[i] *= std::max(curve.Evaluate(timeOf(i), 1.0f), 0.0f);
        }
        else
        {
            for (size_t i = 0; i < n; ++i)
                out[i] *= std::max(curve.Evaluate(timeOf(i), SeededDrawFraction(seeds[i], drawConstant)), 0.0f);
        }
    }
}
} // namespace

void ColorModule::Update(const ParticleStorage& storage, ColorRGBA32* colors) const
{
    const float* age = storage.age.data();
    TintByGradient(gradient, kDrawConstant, storage, colors, [age](size_t i) { return age[i] * 0.01f; });
}

void ColorBySpeedModule::Update(const ParticleStorage& storage, ColorRGBA32* colors) const
{
    const SpeedScaleOffset so = SpeedRangeToScaleOffset(range.x, range.y);
    TintByGradient(gradient, kDrawConstant, storage, colors, [&storage, so](size_t i)
                   { return RenderSpeedTime(RenderSpeedOf(storage, i), so); });
}

void SizeModule::Apply(const ParticleStorage& storage, float* sizeX, float* sizeY, float* sizeZ)
{
    MinMaxCurve* const curves[3] = {&curve, separateAxes ? &y : &curve, separateAxes ? &z : &curve};
    float* const sizes[3] = {sizeX, sizeY, sizeZ};
    const float* age = storage.age.data();
    ScaleDrawnSizes(curves, kDrawConstant, storage, sizes, [age](size_t i) { return age[i] * 0.01f; });
}

void SizeBySpeedModule::Apply(const ParticleStorage& storage, float* sizeX, float* sizeY, float* sizeZ)
{
    MinMaxCurve* const curves[3] = {&curve, separateAxes ? &y : &curve, separateAxes ? &z : &curve};
    float* const sizes[3] = {sizeX, sizeY, sizeZ};
    const SpeedScaleOffset so = SpeedRangeToScaleOffset(range.x, range.y);
    ScaleDrawnSizes(curves, kDrawConstant, storage, sizes,
                    [&storage, so](size_t i) { return RenderSpeedTime(RenderSpeedOf(storage, i), so); });
}

void UVModule::Apply(const ParticleStorage& storage, float* frames)
{
    if (animationType != 0 && animationType != 1)
        return;
    const size_t n = storage.GetParticleCount();
    const float* age = storage.age.data();
    const uint32_t* seeds = storage.randomSeed.data();
    const float cycleCount = cycles;
    // The fractional part of start offset + position over the life · cycles.
    auto sheetPosition = [&](size_t i)
    {
        const float s = startFrame.Evaluate(0.0f, SeededDrawFraction(seeds[i], kStartFrameDrawConstant));
        const float f = frameOverTime.Evaluate(age[i] * 0.01f, SeededDrawFraction(seeds[i], kFrameDrawConstant));
        const float p = s + f * cycleCount;
        const float c = p - std::floor(p);
        // NaN or infinite settings show the first tile: the geometry turns
        // the position into a tile index.
        return c >= 0.0f && c < 1.0f ? c : 0.0f;
    };
    if (animationType == 0)
    {
        for (size_t i = 0; i < n; ++i)
            frames[i] = sheetPosition(i);
        return;
    }
    const int32_t rows = std::clamp(tilesY, 1, kMaxTiles);
    const float h = 1.0f / static_cast<float>(rows);
    for (size_t i = 0; i < n; ++i)
    {
        const float c = sheetPosition(i);
        float row;
        if (randomRow)
        {
            // A fraction of exactly 1 would pick the row past the last one.
            const float u = SeededDrawFraction(seeds[i], kRowDrawConstant);
            row = std::min(std::floor(static_cast<float>(rows) * u), static_cast<float>(rows - 1));
            frames[i] = row * h + c * h;
        }
        else
        {
            row = static_cast<float>(std::clamp(rowIndex, 0, rows - 1));
            frames[i] = (1.0f - c) * row * h + c * (row + 1.0f) * h;
        }
    }
}
