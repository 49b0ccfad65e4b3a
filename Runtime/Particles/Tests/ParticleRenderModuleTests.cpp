/*
 * Runs the modules that change how particles are drawn (colour, size and position on a texture
 * sheet) on small hand-filled storages and compares the output with numbers worked out by hand.
 * The modules read ages, speeds and seeds from the storage and write to separate arrays, so the
 * simulated values must stay as they were. Random choices are checked by repeating the draw from
 * the particle's seed and the module's own constant. The last test runs three modules together
 * through EvaluateParticleRenderModules.
 */
#include "Runtime/Particles/ParticleGeometry.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemModules.h"
#include "Runtime/Particles/Tests/ParticleModuleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace particle_module_test;

namespace
{
// n white particles of size 1 at rest at the given ages.
void FillRenderStorage(ParticleStorage& storage, const std::vector<float>& ages, bool sizes3D = false)
{
    particle_module_test::FillModuleParticles(storage, ages.size(), 0.0f, 1.0f, sizes3D);
    // Ages are percentages of the lifetime: 50 reads a curve or gradient at time 0.5.
    for (size_t i = 0; i < ages.size(); ++i)
        storage.age[i] = ages[i];
}

// Opaque white at 0 to transparent white at 1.
Gradient FadingWhite()
{
    // The colour stays constant and only alpha falls, so the alpha of a result tells at which time
    // the gradient was read.
    Gradient g;
    const GradientColorKey colors[2] = {{ColorRGBA(1, 1, 1, 1), 0.0f}, {ColorRGBA(1, 1, 1, 1), 1.0f}};
    const GradientAlphaKey alphas[2] = {{1.0f, 0.0f}, {0.0f, 1.0f}};
    g.SetColorKeys(colors, 2);
    g.SetAlphaKeys(alphas, 2);
    return g;
}

// Only the x parts are set. Modules use the speed of the sum, so -1 and 1 cancel to 0.
void SetSpeed(ParticleStorage& storage, size_t i, float velocityX, float animatedX)
{
    storage.velocityX[i] = velocityX;
    storage.animatedVelocityX[i] = animatedX;
}

TEST(ColorModules, TintByAgeAndBySpeedInEightBits)
{
    ParticleStorage storage;
    FillRenderStorage(storage, {50.0f, 0.0f, 100.0f});
    ColorModule color;
    color.gradient.minMaxState = kMinMaxGradientSingleGradient;
    color.gradient.maxGradient = FadingWhite();
    // Update tints the colours it is given in place, so the output has to start as a copy of the
    // stored ones.
    std::vector<ColorRGBA32> out(storage.color.begin(), storage.color.end());
    color.Update(storage, out.data());
    // h = 32768, w = 128, multiplier alpha 127, tint (255 · 128) >> 8 = 127.
    EXPECT_EQ(out[0], ColorRGBA32(255, 255, 255, 127));
    // A multiplier of 255 changes nothing, as (255 · 256) >> 8 = 255, and one of 0 clears the
    // channel, as (255 · 1) >> 8 = 0.
    EXPECT_EQ(out[1], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(out[2], ColorRGBA32(255, 255, 255, 0));

    // One colour turns white red and keeps alpha; a half-grey channel is
    // tinted (p · (m + 1)) >> 8.
    color.gradient.minMaxState = kMinMaxGradientSingleColor;
    color.gradient.maxColor = ColorRGBA32(255, 0, 128, 255);
    // Blue becomes 200 · 129 = 25800, shifted right by 8 to 100. Alpha 77 meets a multiplier of
    // 255 and stays 77.
    out.assign(3, ColorRGBA32(255, 255, 200, 77));
    color.Update(storage, out.data());
    EXPECT_EQ(out[0], ColorRGBA32(255, 0, (200 * 129) >> 8, 77));

    // Colour by speed: range (0, 10), speed 5 counted with animated velocity.
    ColorBySpeedModule bySpeed;
    bySpeed.gradient.minMaxState = kMinMaxGradientSingleGradient;
    bySpeed.gradient.maxGradient = FadingWhite();
    bySpeed.range = Vector2f(0.0f, 10.0f);
    // The three speeds are 5, 30 and 0. They read the gradient at 0.5, at the end because 30 is
    // clamped to the range, and at the start.
    SetSpeed(storage, 0, 3.0f, 2.0f);
    SetSpeed(storage, 1, 30.0f, 0.0f);
    SetSpeed(storage, 2, -1.0f, 1.0f);
    out.assign(3, ColorRGBA32(255, 255, 255, 255));
    bySpeed.Update(storage, out.data());
    EXPECT_EQ(out[0].a, 127);
    EXPECT_EQ(out[1].a, 0);
    EXPECT_EQ(out[2].a, 255);

    // A range written as equal ends (scale infinite) maps NaN to time 0.
    bySpeed.range = Vector2f(2.0f, 2.0f);
    // Speed 2 less the low end 2 is 0, and 0 times an infinite scale is NaN. Full alpha shows that
    // the gradient was read at its start.
    SetSpeed(storage, 0, 2.0f, 0.0f);
    out.assign(3, ColorRGBA32(255, 255, 255, 255));
    bySpeed.Update(storage, out.data());
    EXPECT_EQ(out[0].a, 255);

    // Consistency lowers the low end.
    bySpeed.range = Vector2f(5.0f, 5.0f);
    bySpeed.CheckConsistency();
    // The low end moves to 0.001 below the high end, which leaves a width that can be divided by.
    EXPECT_FLOAT_EQ(bySpeed.range.x, 4.999f);
    EXPECT_FLOAT_EQ(bySpeed.range.y, 5.0f);
}

TEST(ColorModules, RandomColoursFollowTheSeedAndDifferPerModule)
{
    ParticleStorage storage;
    // All ages are equal, so any difference between the colours must come from the seeds.
    FillRenderStorage(storage, std::vector<float>(16, 10.0f));
    ColorModule color;
    ColorBySpeedModule bySpeed;
    for (MinMaxGradient* g : {&color.gradient, &bySpeed.gradient})
    {
        g->minMaxState = kMinMaxGradientRandomBetweenColors;
        g->minColor = ColorRGBA32(0, 0, 0, 255);
        g->maxColor = ColorRGBA32(255, 255, 255, 255);
    }
    std::vector<ColorRGBA32> a(16, ColorRGBA32(255, 255, 255, 255)), b = a, c = a;
    color.Update(storage, a.data());
    // The second run must repeat the first, since the draw depends on the seed and not on a
    // generator that moves on with each call.
    color.Update(storage, b.data());
    bySpeed.Update(storage, c.data());
    int differing = 0;
    for (size_t i = 0; i < 16; ++i)
    {
        EXPECT_EQ(a[i], b[i]);
        const uint32_t byte = SeededDrawByte(storage.randomSeed[i], ColorModule::kDrawConstant);
        const ColorRGBA32 m = BlendColorBytes(ColorRGBA32(0, 0, 0, 255), ColorRGBA32(255, 255, 255, 255), byte);
        // On white the tint gives the multiplier back: m = 128 gives 255 · 129 = 32895, shifted to
        // 128. The blended byte can therefore be compared directly.
        EXPECT_EQ(a[i].r, (255u * (m.r + 1u)) >> 8);
        // Checked in both directions: equal draws must give equal colours, and different draws
        // different ones.
        EXPECT_EQ(SeededDrawByte(storage.randomSeed[i], ColorBySpeedModule::kDrawConstant) == byte, a[i] == c[i]);
        differing += a[i] != c[i] ? 1 : 0;
    }
    // Two independent streams may agree on a few particles by chance, so only more than half of
    // the sixteen must differ.
    EXPECT_GT(differing, 8);
}

TEST(SizeModules, CurvesScaleTheDrawnSizesOnly)
{
    ParticleStorage storage;
    FillRenderStorage(storage, {0.0f, 50.0f, 100.0f}, true);
    // Starting from 1 makes each result the value of the curve itself.
    std::vector<float> x(3, 1.0f), y(3, 1.0f), z(3, 1.0f);
    SizeModule size;
    SetCurveConstant(size.curve, 2.0f);
    // A different value on an axis that is switched off: a 7 in the y results would show that it
    // was read too early.
    SetCurveConstant(size.y, 7.0f);
    size.Apply(storage, x.data(), y.data(), z.data());
    // Without separate axes every axis uses curve.
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(x[i], 2.0f);
        EXPECT_FLOAT_EQ(y[i], 2.0f);
        EXPECT_FLOAT_EQ(z[i], 2.0f);
        EXPECT_FLOAT_EQ(storage.sizeX[i], 1.0f);
    }
    size.separateAxes = true;
    // With separate axes, curve serves x alone. The negative scale must come out as 0, not as a
    // mirrored size.
    SetCurveConstant(size.curve, -3.0f);
    SetCurveRamp(size.z, 0.0f, 4.0f);
    x.assign(3, 1.0f), y.assign(3, 1.0f), z.assign(3, 1.0f);
    size.Apply(storage, x.data(), y.data(), z.data());
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(x[i], 0.0f);
        EXPECT_FLOAT_EQ(y[i], 7.0f);
    }
    EXPECT_NEAR(z[0], 0.0f, 1e-5f);
    EXPECT_NEAR(z[1], 2.0f, 1e-4f);
    EXPECT_NEAR(z[2], 4.0f, 1e-4f);

    // By speed over (0, 10): speed 5 reads the ramp at 0.5, speed 20 at 1.
    SizeBySpeedModule bySpeed;
    bySpeed.range = Vector2f(0.0f, 10.0f);
    SetCurveRamp(bySpeed.curve, 0.0f, 2.0f);
    SetSpeed(storage, 0, 5.0f, 0.0f);
    SetSpeed(storage, 1, 10.0f, 10.0f);
    SetSpeed(storage, 2, 0.0f, 0.0f);
    x.assign(3, 1.0f);
    // The y and z arrays may be null, in which case x alone is scaled.
    bySpeed.Apply(storage, x.data(), nullptr, nullptr);
    EXPECT_NEAR(x[0], 1.0f, 1e-4f);
    EXPECT_NEAR(x[1], 2.0f, 1e-4f);
    EXPECT_NEAR(x[2], 0.0f, 1e-5f);

    // With the ends reversed the high end is kept, and the low end becomes 2 - 0.001 = 1.999.
    bySpeed.range = Vector2f(3.0f, 2.0f);
    bySpeed.CheckConsistency();
    EXPECT_FLOAT_EQ(bySpeed.range.x, 1.999f);
    EXPECT_FLOAT_EQ(bySpeed.range.y, 2.0f);
}

TEST(SizeModules, RandomBlendsUseEachModulesOwnStream)
{
    ParticleStorage storage;
    FillRenderStorage(storage, std::vector<float>(8, 30.0f));
    SizeModule size;
    size.curve.minMaxState = kMinMaxCurveRandomBetweenConstants;
    size.curve.scalar = 1.0f;
    // One key makes a flat curve, here 1 for the minimum and 3 for the maximum, so the size
    // depends on the draw and not on the age.
    size.curve.minCurve.GetKeys().clear();
    size.curve.minCurve.GetKeys().push_back(Keyframe(0.0f, 1.0f, 0.0f, 0.0f));
    size.curve.maxCurve.GetKeys().clear();
    size.curve.maxCurve.GetKeys().push_back(Keyframe(0.0f, 3.0f, 0.0f, 0.0f));
    // The keys were edited in place, so the caches are dropped and the optimized form rebuilt
    // before the curve is read.
    size.curve.minCurve.InvalidateCache();
    size.curve.maxCurve.InvalidateCache();
    size.curve.BuildOptimized();
    for (int frame = 0; frame < 2; ++frame)
    {
        std::vector<float> x(8, 1.0f);
        size.Apply(storage, x.data(), nullptr, nullptr);
        for (size_t i = 0; i < 8; ++i)
        {
            // A draw of 0.25 would give 0.75 · 1 + 0.25 · 3 = 1.5.
            const float u = SeededDrawFraction(storage.randomSeed[i], SizeModule::kDrawConstant);
            EXPECT_NEAR(x[i], (1.0f - u) * 1.0f + u * 3.0f, 1e-5f) << i;
        }
    }
    // Unsigned subtraction wraps modulo 2^32, which gives the unsigned form of the negative
    // number. Another constant would give the same seeds other sizes.
    EXPECT_EQ(SizeModule::kDrawConstant, uint32_t(0) - 1926462415u);
    EXPECT_EQ(SizeBySpeedModule::kDrawConstant, uint32_t(0) - 209354897u);
}

struct SheetCase
{
    const char* name;
    int32_t tilesY;
    // 0 runs over the whole sheet, 1 over a single row. rowIndex counts only for type 1 with
    // randomRow off.
    int32_t animationType;
    int32_t rowIndex;
    float cycles;
    float startFrame;
    bool randomRow;
    // Expected position at ages 0, 25, 50 (before wrapping tests below).
    float expected[3];
};

TEST(UVModuleApply, SheetPositionsByMode)
{
    // Positions are fractions of the whole sheet, and a full run ends at 0.9999: age 25 gives 0.25
    // · 0.9999 = 0.249975. Cycles of 2.7 count as 2, so age 50 reaches 0.9999. In row mode the run
    // shrinks to a quarter and starts at row / 4, so row 2 begins at 0.5.
    const SheetCase cases[] = {
        {"whole sheet", 4, 0, 0, 1.0f, 0.0f, true, {0.0f, 0.249975f, 0.49995f}},
        {"two cycles from 2.7", 4, 0, 0, 2.7f, 0.0f, true, {0.0f, 0.49995f, 0.9999f}},
        {"half-sheet start wraps", 4, 0, 0, 1.0f, 0.5f, true, {0.5f, 0.749975f, 0.99995f}},
        {"row 2 of 4", 4, 1, 2, 1.0f, 0.0f, false, {0.5f, 0.5f + 0.249975f / 4, 0.5f + 0.49995f / 4}},
        {"row 7 clamped to 3", 4, 1, 7, 1.0f, 0.0f, false, {0.75f, 0.75f + 0.249975f / 4, 0.75f + 0.49995f / 4}},
    };
    for (const SheetCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleStorage storage;
        FillRenderStorage(storage, {0.0f, 25.0f, 50.0f});
        UVModule uv;
        uv.tilesX = 4;
        uv.tilesY = c.tilesY;
        uv.animationType = c.animationType;
        uv.rowIndex = c.rowIndex;
        uv.cycles = c.cycles;
        uv.randomRow = c.randomRow;
        SetCurveConstant(uv.startFrame, c.startFrame);
        uv.CheckConsistency();
        // No sheet position is negative, so an entry left unwritten would show.
        std::vector<float> frames(3, -1.0f);
        uv.Apply(storage, frames.data());
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(frames[i], c.expected[i], 1e-4f) << i;
    }
    // Past the halfway point the half-sheet start wraps below 0.5.
    ParticleStorage storage;
    // 0.75 · 0.9999 + 0.5 = 1.249925, of which the fraction 0.249925 remains.
    FillRenderStorage(storage, {75.0f});
    UVModule uv;
    SetCurveConstant(uv.startFrame, 0.5f);
    std::vector<float> frames(1);
    uv.Apply(storage, frames.data());
    EXPECT_NEAR(frames[0], 0.249925f, 1e-4f);

    // A NaN or infinite offset stays on the sheet.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        uv.startFrame.scalar = bad;
        uv.startFrame.BuildOptimized();
        uv.Apply(storage, frames.data());
        EXPECT_EQ(frames[0], 0.0f);
    }

    // An animation type beyond the known ones writes nothing.
    uv.animationType = 2;
    // The marker -7 cannot be a sheet position, so finding it again proves that the entry was not
    // touched.
    frames[0] = -7.0f;
    uv.Apply(storage, frames.data());
    EXPECT_EQ(frames[0], -7.0f);
}

TEST(UVModuleApply, RandomRowsStayOnTheSheetAndWithTheParticle)
{
    ParticleStorage storage;
    std::vector<float> ages(64, 0.0f);
    FillRenderStorage(storage, ages);
    UVModule uv;
    uv.tilesX = 2;
    uv.tilesY = 4;
    uv.animationType = 1;
    uv.randomRow = true;
    uv.CheckConsistency();
    std::vector<float> first(64), again(64);
    uv.Apply(storage, first.data());
    // A later age moves the frame along its row, but the row itself must stay the one chosen by
    // the seed.
    for (size_t i = 0; i < 64; ++i)
        storage.age[i] = 60.0f;
    uv.Apply(storage, again.data());
    for (size_t i = 0; i < 64; ++i)
    {
        // The small addend keeps a row start that was rounded down, such as 2.99999 for row 3,
        // from being floored into the row before.
        const float row = std::floor(first[i] * 4.0f + 1e-4f);
        EXPECT_GE(row, 0.0f);
        EXPECT_LE(row, 3.0f);
        EXPECT_EQ(std::floor(again[i] * 4.0f + 1e-4f), row) << i;
    }

    // Tile counts stay within what the geometry packs.
    uv.tilesX = 0;
    uv.tilesY = 1 << 20;
    uv.CheckConsistency();
    EXPECT_EQ(uv.tilesX, 1);
    EXPECT_EQ(uv.tilesY, UVModule::kMaxTiles);
}

TEST(RenderModulePass, EnabledModulesChangeTheCopiesInOrder)
{
    ParticleStorage storage;
    FillRenderStorage(storage, {50.0f, 50.0f, 50.0f, 50.0f, 50.0f});
    ColorModule color;
    color.enabled = true;
    color.gradient.minMaxState = kMinMaxGradientSingleGradient;
    color.gradient.maxGradient = FadingWhite();
    SizeModule size;
    size.enabled = true;
    SetCurveConstant(size.curve, 3.0f);
    UVModule uv;
    uv.enabled = true;
    ParticleRenderParts parts{};
    parts.colorModule = &color;
    parts.sizeModule = &size;
    parts.uvModule = &uv;
    // The second frame would show a module writing back to the storage: size would grow to 9 and
    // alpha drop to (127 · 128) >> 8 = 63.
    for (int frame = 0; frame < 2; ++frame)
    {
        ParticleRenderArrays arrays;
        ASSERT_TRUE(arrays.Allocate(5, true, false));
        EvaluateParticleRenderModules(parts, storage, arrays);
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(arrays.colors[i].a, 127);
            EXPECT_FLOAT_EQ(arrays.sizeX[i], 3.0f);
            EXPECT_NEAR(arrays.frames[i], 0.49995f, 1e-4f);
            EXPECT_EQ(storage.color[i].a, 255);
            EXPECT_EQ(storage.sizeX[i], 1.0f);
        }
        arrays.Free();
    }
}
} // namespace
