// The artistic effects' frames: the values each writes, in order, and its
// pass; the halftone's screens, the Kuwahara radius and the dithering
// pattern loaded once.
#include "Game/ImageEffects/ArtisticEffects.h"
#include "Game/ImageEffects/Tests/ResourceEffectTest.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SharedMaterialData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace effects_test
{
namespace
{
using kvfx::ComicBook;
using kvfx::CrossStitch;
using kvfx::Dithering;
using kvfx::Halftone;
using kvfx::Kuwahara;
using kvfx::Strokes;
using kvfx::StrokesMode;

// Adds nothing to its base: it gives these tests a suite name of their own. Each test creates an
// effect, renders one or more frames and checks either the recorded trace or the state the frame
// left in the effect and its material.
class ArtisticEffectTest : public ResourceEffectTest
{
};

// Expected line for a draw from the source to the destination. The default size matches the frame
// size of the table rows that give none; the format is fixed at f0, so a frame with another source
// format can't use it.
std::string ArtBlit(int32_t pass, int32_t width = 640, int32_t height = 480)
{
    return "blit source>destination pass " + std::to_string(pass) + " " + std::to_string(width) + "x" +
           std::to_string(height) + " f0";
}
// Expected line for a vector property. The numbers are formatted by TraceVector, so a test can
// pass an expression such as std::cos(0.6f) instead of digits rounded by hand.
std::string ArtVector(const char* name, float x, float y, float z, float w)
{
    return std::string("vector ") + name + " " + TraceVector(x, y, z, w);
}
// The trace line of the halftone's screen matrix: the rotations of the angle
// plus 15, 75, 0 and 45 degrees in rows 0 to 3, traced column by column.
std::string HalftoneScreens(float angle)
{
    // In radians: 15 degrees is 0.2617994, 75 is 1.3089969 and 45 is 0.7853982. Their order is the
    // row order of the matrix.
    const float offsets[4] = {0.2617994f, 1.3089969f, 0.0f, 0.7853982f};
    float m[16];
    for (int32_t row = 0; row < 4; ++row)
    {
        const KavelEngine::Vector4 r = Halftone::RotationRow(angle + offsets[row]);
        const float values[4] = {r.x, r.y, r.z, r.w};
        // Column-major storage: the y of row 2 goes to m[1 * 4 + 2], which is m[6].
        for (int32_t column = 0; column < 4; ++column)
            m[column * 4 + row] = values[column];
    }
    std::string line = "matrix _ScreenMatrix";
    // Walks m in storage order, which is the column order of the trace line; the values can't be
    // regrouped by row here.
    for (float value : m)
        line += " " + TraceNumber(value);
    return line;
}
} // namespace

TEST_F(ArtisticEffectTest, RotationRowPacksA2x2Rotation)
{
    // An angle a packs as (cos a, -sin a, sin a, cos a). For a quarter turn backwards the cosine
    // is 0 and the sine -1, hence (0, 1, -1, 0); this row would expose swapped signs of the two
    // sines.
    const struct
    {
        float angle;
        float row[4];
    } rows[] = {{0.0f, {1, 0, 0, 1}},
                {0.5f, {std::cos(0.5f), -std::sin(0.5f), std::sin(0.5f), std::cos(0.5f)}},
                {-1.5707964f, {0, 1, -1, 0}}};
    for (const auto& row : rows)
    {
        const KavelEngine::Vector4 r = Halftone::RotationRow(row.angle);
        // A tolerance is needed because the float nearest to a quarter turn isn't exact: its
        // cosine comes out near -4e-8, not 0.
        EXPECT_NEAR(r.x, row.row[0], 1e-6f);
        EXPECT_NEAR(r.y, row.row[1], 1e-6f);
        EXPECT_NEAR(r.z, row.row[2], 1e-6f);
        EXPECT_NEAR(r.w, row.row[3], 1e-6f);
    }
}

// The screen matrix holds the rotations of the angle plus 15, 75, 0 and 45
// degrees in rows 0 to 3.
TEST_F(ArtisticEffectTest, HalftoneWritesItsFourScreens)
{
    auto* effect = AddEffect<Halftone>(MakeEffectShader("Halftone", 2));
    effect->Angle = 0.5f;
    // The frame has to come before the lookup below, since drawing is what writes _ScreenMatrix to
    // the material.
    RenderFrame(effect);
    ::Material* material = reinterpret_cast<::Material*>(effect->runtimeMaterial.object()->m_NativePtr.value);
    // The acquired data is given back at the end of the test with the kMemMaterial label. The
    // pointer m reads from this data, so the release has to stay after the last use of m.
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    FastPropertyName name;
    name.Init("_ScreenMatrix");
    int32_t count = 0;
    const auto* m = static_cast<const float*>(data->properties.FindValue(kShaderPropertyMatrix, name, count));
    ASSERT_NE(m, nullptr);
    const float offsets[4] = {0.2617994f, 1.3089969f, 0.0f, 0.7853982f};
    for (int32_t row = 0; row < 4; ++row)
    {
        const KavelEngine::Vector4 r = Halftone::RotationRow(0.5f + offsets[row]);
        const float expected[4] = {r.x, r.y, r.z, r.w};
        for (int32_t column = 0; column < 4; ++column)
            EXPECT_NEAR(m[column * 4 + row], expected[column], 1e-6f) << row << " " << column;
    }
    // Row 2 has offset 0, so its first two entries must be the plain cosine and negative sine of
    // 0.5. These two checks don't go through RotationRow, so they also catch an error that the
    // loop above would share with it.
    EXPECT_NEAR(m[0 * 4 + 2], std::cos(0.5f), 1e-6f);
    EXPECT_NEAR(m[1 * 4 + 2], -std::sin(0.5f), 1e-6f);
    data->ReleaseWithLabel(kMemMaterial);
}

TEST_F(ArtisticEffectTest, EffectsWriteTheirValuesAndPasses)
{
    // A row is a name, a factory, the expected trace and, if not 640x480, the frame size. Values
    // that depend on the size are derived from it: cross stitch with stitches of 8 writes a scale
    // of 640 / 8 = 80 and a ratio of 4/3, and both only when pixelated. Kuwahara draws pass radius
    // - 1 after clamping, so 9 gives pass 5 and 0 gives pass 0. Dithering at amount 0 copies
    // without writing a property.
    ExpectFrames({
        {"halftone: the centre in pixels",
         Effect<Halftone>(),
         {"vector _Center (640, 360, 0, 0)", ArtVector("_Params", 12, 1.35f, 0.08f, 0), HalftoneScreens(1.2f),
          ArtBlit(0, 1280, 720)},
         1280,
         720},
        {"halftone, desaturated",
         Effect<Halftone>(
             [](Halftone& e)
             {
                 // Desaturate changes the pass from 0 to 1 and leaves the written values as they
                 // are.
                 e.Desaturate = true;
                 // The centre is a fraction of the frame: 0.25 * 640 = 160 and 1.0 * 480 = 480.
                 e.Center = kvfx::MakeVector2(0.25f, 1.0f);
             }),
         {"vector _Center (160, 480, 0, 0)", ArtVector("_Params", 12, 1.35f, 0.08f, 0), HalftoneScreens(1.2f),
          ArtBlit(1)}},
        {"comic book at its defaults",
         Effect<ComicBook>(),
         {ArtVector("_StripParams", std::cos(0.6f), std::sin(0.6f), 0.25f, 0.4f),
          "vector _StripParams2 (1800, 0.5, 1, 0)", "vector _StripInner (0.3, 0.3, 0.3, 1)",
          "vector _StripOuter (0.8, 0.8, 0.8, 1)", "vector _FillColor (0.1, 0.1, 0.1, 1)", "vector _Paper (1, 1, 1, 1)",
          ArtBlit(0)}},
        {"comic book with outlines",
         Effect<ComicBook>(
             [](ComicBook& e)
             {
                 // Outlines add two writes after the shared six and change the pass to 1.
                 e.Outline = true;
                 // Not written as given: 2 reaches the shader as 0.005.
                 e.OutlineThreshold = 2.0f;
                 e.OutlineColor = kvfx::MakeColor(1, 0, 0, 1);
             }),
         {ArtVector("_StripParams", std::cos(0.6f), std::sin(0.6f), 0.25f, 0.4f),
          "vector _StripParams2 (1800, 0.5, 1, 0)", "vector _StripInner (0.3, 0.3, 0.3, 1)",
          "vector _StripOuter (0.8, 0.8, 0.8, 1)", "vector _FillColor (0.1, 0.1, 0.1, 1)", "vector _Paper (1, 1, 1, 1)",
          "float _EdgeThreshold 0.005", "vector _EdgeColor (1, 0, 0, 1)", ArtBlit(1)}},
        {"cross stitch, pixelated and inverted",
         Effect<CrossStitch>([](CrossStitch& e) { e.Invert = true; }),
         {"float _StitchSize 8", "float _Brightness 1.5", "float _Scale 80", "float _Ratio " + TraceNumber(4.0f / 3.0f),
          ArtBlit(3)}},
        {"cross stitch, not pixelated",
         Effect<CrossStitch>([](CrossStitch& e) { e.Pixelated = false; }),
         {"float _StitchSize 8", "float _Brightness 1.5", ArtBlit(0)}},
        {"kuwahara above its range",
         Effect<Kuwahara>([](Kuwahara& e) { e.Radius = 9; }),
         {ArtVector("_TexelSize", 1.0f / 640, 1.0f / 480, 0, 0), ArtBlit(5)}},
        {"kuwahara below its range",
         Effect<Kuwahara>([](Kuwahara& e) { e.Radius = 0; }),
         {ArtVector("_TexelSize", 1.0f / 640, 1.0f / 480, 0, 0), ArtBlit(0)}},
        {"strokes",
         Effect<Strokes>([](Strokes& e) { e.Mode = StrokesMode::ColorOnBlack; }),
         {ArtVector("_Params1", 0.025f, 10, 7.5f / 480, 7.5f / 480 * 0.2f),
          ArtVector("_Params2", 0.299f, 0.587f, 0.114f, 0), "vector _Params3 (0.7, 0, 0, 0)", ArtBlit(5)}},
        {"dithering without amount",
         Effect<Dithering>([](Dithering& e) { e.Amount = 0; }),
         {"copy source>destination"}},
    });
}

TEST_F(ArtisticEffectTest, KuwaharaStoresTheClampedRadius)
{
    // The range is 1 to 6, matching the six passes of the shader; 4 lies inside it and must come
    // through unchanged.
    for (const auto& [given, kept] : {std::pair{9, 6}, {0, 1}, {4, 4}})
    {
        auto* effect = AddEffect<Kuwahara>(MakeEffectShader("Kuwahara", 6));
        effect->Radius = given;
        RenderFrame(effect);
        // The clamped value is written back to the public field, so it is visible to whoever set
        // it.
        EXPECT_EQ(effect->Radius, kept);
    }
}

// The pattern is loaded on the first frame and kept, even when the resource
// changes; the pass bits are linear 1, black and white 2, keep colours 4.
TEST_F(ArtisticEffectTest, DitheringLoadsItsPatternOnceAndChoosesItsPass)
{
    KavelEngine::Texture2D* pattern = Strip(4, 4, "pattern");
    // Registered before the first frame, because that frame does the loading.
    AddResource("coloureffects/ditherpattern", pattern);
    auto* effect = AddEffect<Dithering>(MakeEffectShader("Dithering", 8));
    EXPECT_EQ(RenderFrame(effect),
              (Trace{"texture _Pattern pattern", ArtVector("_Params", 0.299f, 0.587f, 0.114f, 1), ArtBlit(0)}));
    EXPECT_EQ(effect->patternTexture.object(), pattern);
    // Replaces the resource under the same path. If the effect loaded again, the frames below
    // would trace "another" instead of "pattern".
    resources->m_Container.clear();
    AddResource("coloureffects/ditherpattern", Strip(4, 4, "another"));
    // The loop counter doubles as the expected pass: bits 5 means linear with kept colours and
    // must draw pass 1 + 4 = 5. The eight combinations use up the eight passes of the shader.
    for (int32_t bits = 0; bits < 8; ++bits)
    {
        SetLinearColorSpace((bits & 1) != 0);
        effect->BlackAndWhite = (bits & 2) != 0;
        effect->KeepColors = (bits & 4) != 0;
        const Trace trace = RenderFrame(effect);
        EXPECT_EQ(trace.front(), "texture _Pattern pattern");
        EXPECT_EQ(trace.back(), ArtBlit(bits));
    }
}
} // namespace effects_test
