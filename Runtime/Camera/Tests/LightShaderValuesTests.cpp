/*
 * Feeds hand-made lights to the functions that turn them into shader values and compares the
 * results with numbers worked out by hand. A LightValuesCase owns the lights, the records pointing
 * at them, and the pass context and value table that the setters write; the tests then read
 * vectors, keywords and the light texture back by name. Several tests first put in a wrong
 * keyword, texture or vector, so that a setter that fails to clear it, or that overwrites what it
 * should leave, shows up.
 */
#include "Runtime/Camera/LightShaderValues.h"

#include "Runtime/Camera/ForwardLighting.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/TexturePropertyValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Lights, their culled records and a block over them; the values and
// keywords the setters write.
struct LightValuesCase
{
    // The value table is assigned a value-initialised one, so a check on a vector that a setter
    // left alone compares against a fixed start value.
    LightValuesCase() : passContext(kMemTempAlloc), data(kMemTempAlloc) { builtins = BuiltinShaderValues{}; }

    // Adds a light and its record under the same index in both lists. Both are held by pointer, so
    // the returned record and record.light stay valid when later calls grow the vectors. What has
    // no parameter here, such as intensity, cookie or spot angle, keeps its LightData default
    // until a test sets it through lights[i].
    ActiveLight& Light(int32_t type, const Vector3f& position, float range, const Vector3f& color = {1, 1, 1})
    {
        lights.push_back(std::make_unique<LightData>());
        LightData& light = *lights.back();
        light.type = type;
        light.range = range;
        light.color = color;
        light.worldMatrix.SetTranslate(position);
        records.push_back(std::make_unique<ActiveLight>());
        ActiveLight& record = *records.back();
        record = ActiveLight{};
        record.light = &light;
        record.lightType = type;
        record.fade = 1.0f;
        return record;
    }
    // A block whose vertex lights are the records, in order.
    ForwardLightBlock& Block(const ActiveLight* main, float pixelFade, float vertexFade)
    {
        uint32_t offset = 0;
        // The block gets room for the records present now, so lights have to be added before
        // Block() is called.
        ForwardLightBlock& block = AppendForwardLightBlock(data, static_cast<int32_t>(records.size()), offset);
        // The main light normally comes from Light() and is then in the records as well, so it
        // also lands in the vertex light list. A test that wants it as main light alone sets
        // vertexLightCount back to 0.
        block.mainLight = main;
        block.vertexLightCount = static_cast<int32_t>(records.size());
        block.lastAdditionalLightFade = pixelFade;
        block.lastVertexLightFade = vertexFade;
        block.mainLightOcclusion = 1.0f;
        for (size_t i = 0; i < records.size(); ++i)
            block.GetLights()[i] = records[i].get();
        return block;
    }
    std::vector<const ActiveLight*> Records() const
    {
        std::vector<const ActiveLight*> out;
        for (const auto& r : records)
            out.push_back(r.get());
        return out;
    }

    // An unknown name fails the test without stopping it; the -99 vector then avoids indexing with
    // -1 and matches none of the expected values.
    Vector4f Vec(const char* name) const
    {
        int32_t index = -1;
        EXPECT_TRUE(GetBuiltinVectorIndex(name, index)) << name;
        return index >= 0 ? builtins.vectors[index] : Vector4f(-99, -99, -99, -99);
    }
    Matrix4x4f WorldToLight() const
    {
        int32_t index = -1;
        EXPECT_TRUE(GetBuiltinMatrixIndex("kavel_WorldToLight", index));
        return builtins.matrices[index];
    }
    // The enabled light-type keywords and "VERTEXLIGHT_ON", by name.
    std::string Keywords() const
    {
        // The position in this array is the keyword number given to IsEnabled, so the order has to
        // follow the numbering of the light-type keywords. A string with several names therefore
        // means that several keywords are on at once.
        static const char* const names[] = {"SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE"};
        std::string out;
        for (int32_t i = 0; i < 5; ++i)
            if (passContext.m_Keywords.IsEnabled(i))
                out += std::string(out.empty() ? "" : " ") + names[i];
        if (passContext.m_Keywords.IsEnabled(kKeywordVertexLightOn))
            out += std::string(out.empty() ? "" : " ") + "VERTEXLIGHT_ON";
        return out;
    }
    // Gives 0 when the property was never set, which is how a test sees that nothing was bound in
    // a fresh context.
    TextureID LightTexture() const
    {
        FastPropertyName name;
        name.Init("_LightTexture0");
        const int32_t offset = passContext.m_Properties.GetTextureValueOffset(name);
        return offset >= 0 ? passContext.m_Properties.GetTextureEntryAt(offset).texID : 0;
    }

    std::vector<std::unique_ptr<LightData>> lights;
    std::vector<std::unique_ptr<ActiveLight>> records;
    ShaderPassContext passContext;
    BuiltinShaderValues builtins;
    ForwardLightData data;
};

TextureBindingInfo Binding(TextureID id)
{
    TextureBindingInfo info{};
    info.textureID = id;
    info.dimension = kTexDim2D;
    return info;
}
// The IDs differ from one another, from the 5 bound beforehand in the pixel light test and from
// the 0 that LightTexture() gives for no binding, so the ID read back tells which texture was
// chosen.
const TextureBindingInfo kCookie = Binding(7), kSpotDefault = Binding(8), kAttenuation = Binding(9);
const Texture* const kSomeCookie = reinterpret_cast<const Texture*>(&kCookie); // only its presence is read

void ExpectVec(const Vector4f& actual, const Vector4f& expected, const std::string& what, float tolerance = 1e-5f)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " component " << i;
}
} // namespace

TEST(LightShaderValues, BaseVertexLightsFillTheUsedComponentsFadeAndSetTheKeyword)
{
    LightValuesCase c;
    c.Light(kLightPoint, Vector3f(1, 2, 3), 5.0f, Vector3f(1, 0.5f, 0.25f));
    c.Light(kLightPoint, Vector3f(4, 5, 6), 10.0f);
    // The first light is weighted by 1 - 0.49988 = 0.50012, the second by 0.75 directly. Light 0
    // with colour (1, 0.5, 0.25) thus becomes (0.50012, 0.25006, 0.12503), and its alpha is the
    // weight itself.
    const ForwardLightBlock& block = c.Block(nullptr, 0.49988f, 0.75f);
    SetupBaseLights(block, c.passContext, c.builtins, kSpotDefault, kAttenuation);
    // Positions are stored by axis: the component is the light's index, so the x values 1 and 4 of
    // the two lights share one vector.
    ExpectVec(c.Vec("kavel_4LightPosX0"), Vector4f(1, 4, 0, 0), "x");
    ExpectVec(c.Vec("kavel_4LightPosY0"), Vector4f(2, 5, 0, 0), "y");
    ExpectVec(c.Vec("kavel_4LightPosZ0"), Vector4f(3, 6, 0, 0), "z");
    // Range 5 gives 25 / 25 = 1 and range 10 gives 25 / 100 = 0.25.
    ExpectVec(c.Vec("kavel_4LightAtten0"), Vector4f(1.0f, 0.25f, 1.0f, 1.0f), "25 / r^2, 1 where unused");
    // The first vertex light takes what the last pixel light gave up, the
    // last one the block's vertex fade.
    ExpectVec(c.Vec("kavel_LightColor0"), Vector4f(0.50012f, 0.25006f, 0.12503f, 0.50012f), "colour 0");
    ExpectVec(c.Vec("kavel_LightColor1"), Vector4f(0.75f, 0.75f, 0.75f, 0.75f), "colour 1");
    ExpectVec(c.Vec("kavel_LightColor2"), Vector4f(0, 0, 0, 0), "colour 2");
    ExpectVec(c.Vec("kavel_LightColor3"), Vector4f(0, 0, 0, 0), "colour 3");
    EXPECT_EQ(c.Keywords(), "VERTEXLIGHT_ON");
    ExpectVec(c.Vec("_WorldSpaceLightPos0"), Vector4f(0, 0, 0, 0), "no main light");
    ExpectVec(c.Vec("_LightColor0"), Vector4f(0, 0, 0, 0), "no main light");

    // Without vertex lights nothing is written and the keyword goes.
    LightValuesCase none;
    // A marker that the setter must leave in place. It is written by index and read back by name
    // below, so the check relies on kavel_LightColor0 being vector 0.
    none.builtins.vectors[0] = Vector4f(3, 3, 3, 3);
    none.passContext.m_Keywords.Enable(kKeywordVertexLightOn);
    SetupBaseLights(none.Block(nullptr, 1.0f, 1.0f), none.passContext, none.builtins, kSpotDefault, kAttenuation);
    ExpectVec(none.Vec("kavel_LightColor0"), Vector4f(3, 3, 3, 3), "untouched");
    EXPECT_EQ(none.Keywords(), "");
}

TEST(LightShaderValues, MainLightIsDimmedByTheProbeOcclusion)
{
    LightValuesCase c;
    ActiveLight& main = c.Light(kLightDirectional, Vector3f(0, 0, 0), 10.0f, Vector3f(1, 0.5f, 1));
    c.lights[0]->intensity = 2.0f;
    c.lights[0]->worldMatrix.SetIdentity(); // forward +z
    ForwardLightBlock& block = c.Block(&main, 1.0f, 1.0f);
    // The main light is also the block's one record; without this it would be set up as a vertex
    // light too and VERTEXLIGHT_ON would join the keywords.
    block.vertexLightCount = 0;
    block.mainLightOcclusion = 0.25f;
    // Switched on beforehand so that the check for "DIRECTIONAL" alone also proves that the other
    // light type is switched off.
    c.passContext.m_Keywords.Enable(kKeywordLightPoint);
    SetupBaseLights(block, c.passContext, c.builtins, kSpotDefault, kAttenuation);
    ExpectVec(c.Vec("_WorldSpaceLightPos0"), Vector4f(0, 0, -1, 0), "towards the light");
    // Red is 1 * 2 * 0.25 = 0.5. Alpha is 0.25 because it takes the occlusion but not the
    // intensity.
    ExpectVec(c.Vec("_LightColor0"), Vector4f(0.5f, 0.25f, 0.5f, 0.25f), "colour x intensity x occlusion");
    EXPECT_EQ(c.Keywords(), "DIRECTIONAL");
    EXPECT_EQ(c.LightTexture(), 0u) << "a directional light without cookie binds nothing";
}

TEST(LightShaderValues, PixelLightPositionKeywordsAndTexture)
{
    struct Case
    {
        int32_t type;
        bool cookie;
        const char* keywords;
        TextureID texture; // "_LightTexture0" afterwards; 5 is the previous binding
        // w is 1 for a position and 0 for a directional light, whose xyz is the reversed forward
        // axis, unaffected by the translation to (1, 2, 3).
        Vector4f position;
    };
    // A cookie takes precedence over the default texture. Without one, a point light gets the
    // attenuation texture and a spot light the default spot texture, while directional and area
    // lights leave the previous binding. An area light ends up with no light-type keyword at all.
    const Case cases[] = {
        {kLightPoint, false, "POINT", 9, Vector4f(1, 2, 3, 1)},
        {kLightPoint, true, "POINT_COOKIE", 7, Vector4f(1, 2, 3, 1)},
        {kLightSpot, false, "SPOT", 8, Vector4f(1, 2, 3, 1)},
        {kLightSpot, true, "SPOT", 7, Vector4f(1, 2, 3, 1)},
        {kLightDirectional, false, "DIRECTIONAL", 5, Vector4f(0, 0, -1, 0)},
        {kLightDirectional, true, "DIRECTIONAL_COOKIE", 7, Vector4f(0, 0, -1, 0)},
        {kLightArea, false, "", 5, Vector4f(1, 2, 3, 1)},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.keywords);
        LightValuesCase c;
        c.Light(k.type, Vector3f(1, 2, 3), 4.0f, Vector3f(0.5f, 1, 1));
        c.lights[0]->areaSize = 2.0f;
        c.lights[0]->cookie = k.cookie ? kSomeCookie : nullptr;
        // With the five light-type keywords on at the start, the expected string holds only if the
        // setter clears those that don't belong to the light.
        for (int32_t i = 0; i < 5; ++i)
            c.passContext.m_Keywords.Enable(i);
        FastPropertyName name;
        name.Init("_LightTexture0");
        c.passContext.m_Properties.SetTextureByID(name, 5, kTexDim2D);
        SetupPixelLight(*c.lights[0], c.passContext, c.builtins, kCookie, kSpotDefault, kAttenuation, 0.5f);
        EXPECT_EQ(c.Keywords(), k.keywords);
        EXPECT_EQ(c.LightTexture(), k.texture);
        ExpectVec(c.Vec("_WorldSpaceLightPos0"), k.position, "position");
        ExpectVec(c.Vec("_LightColor0"), Vector4f(0.25f, 0.5f, 0.5f, 0.5f), "colour x weight");
    }
}

TEST(LightShaderValues, WorldToLightMatrices)
{
    LightData light;
    light.worldMatrix.SetTranslate(Vector3f(1, 2, 3));
    light.range = 4.0f;
    light.spotConeFactor = 2.0f;
    light.cookieSize = 2.0f;
    Matrix4x4f m;
    // Point: Scale(1/r) x W.
    light.type = kLightPoint;
    ASSERT_TRUE(ComputeWorldToLightMatrix(light, m));
    // (3, 2, 7) less the light's position (1, 2, 3) is (2, 0, 4), and divided by the range 4 it is
    // (0.5, 0, 1).
    const Vector3f p = m.MultiplyPoint3(Vector3f(3, 2, 7));
    EXPECT_NEAR(p.x, 0.5f, 1e-6f);
    EXPECT_NEAR(p.z, 1.0f, 1e-6f);
    // Spot: the bottom row is (0, 0, 2/c, 0) over the range-scaled local space.
    light.type = kLightSpot;
    ASSERT_TRUE(ComputeWorldToLightMatrix(light, m));
    // The row gives w = 0.25 * z - 0.75, which is 0 at the light's own z = 3 and 1 at z = 7, one
    // range further along the axis.
    const float bottom[4] = {m.Get(3, 0), m.Get(3, 1), m.Get(3, 2), m.Get(3, 3)};
    EXPECT_NEAR(bottom[0], 0.0f, 1e-6f);
    EXPECT_NEAR(bottom[1], 0.0f, 1e-6f);
    EXPECT_NEAR(bottom[2], 2.0f / 2.0f / 4.0f, 1e-6f);
    EXPECT_NEAR(bottom[3], -3.0f * 0.25f, 1e-6f) << "the light's position moved to the origin first";
    EXPECT_NEAR(m.Get(0, 0), 0.25f, 1e-6f);
    // Directional with cookie: Translate(0.5, 0.5, 0) x Scale(1/s, 1/s, 0) x W.
    light.type = kLightDirectional;
    light.cookie = kSomeCookie;
    ASSERT_TRUE(ComputeWorldToLightMatrix(light, m));
    // Relative to the light the point is (1, 1, 6). The cookie size 2 halves x and y, the shift by
    // 0.5 brings both to 1, and the zero scale flattens z.
    const Vector3f d = m.MultiplyPoint3(Vector3f(2, 3, 9));
    EXPECT_NEAR(d.x, 1.0f, 1e-6f);
    EXPECT_NEAR(d.y, 1.0f, 1e-6f);
    EXPECT_NEAR(d.z, 0.0f, 1e-6f);
    // Directional without cookie and area lights leave the output.
    for (int32_t type : {kLightDirectional, kLightArea})
    {
        light.type = type;
        // The light still carries the cookie of the case above, with which a directional light
        // does get a matrix.
        light.cookie = nullptr;
        Matrix4x4f kept;
        // A recognisable scale, so that a write to the output is noticed even though the function
        // returns false.
        kept.SetScale(Vector3f(7, 7, 7));
        EXPECT_FALSE(ComputeWorldToLightMatrix(light, kept));
        EXPECT_EQ(kept.Get(0, 0), 7.0f) << type;
    }
}

TEST(LightShaderValues, VertexLitLightsInViewSpace)
{
    LightValuesCase c;
    // Even indices are directional and odd ones point lights, with x equal to the index. Ten are
    // passed, two more than the eight slots, so lights 8 and 9 are dropped and slot 7 holds the
    // point light at x = 7.
    for (int32_t i = 0; i < 10; ++i)
        c.Light(i % 2 == 0 ? kLightDirectional : kLightPoint, Vector3f(float(i), 0, 0), 2.0f);
    c.records[1]->fade = 0.5f; // the intensity factor
    // The setter takes the view matrix from the value table, so it has to be in place before the
    // call; the reference edits it there directly.
    Matrix4x4f& view = c.builtins.matrices[kBuiltinMatrixView];
    view.SetTranslate(Vector3f(0, 0, -10));
    view.Get(0, 0) = -1.0f; // a mirrored view: directions go through the 3x3 part
    const std::vector<const ActiveLight*> records = c.Records();
    SetupVertexLitLights(10, records.data(), c.passContext, c.builtins);
    ExpectVec(c.Vec("kavel_VertexLightParams"), Vector4f(8, 0, 1, 0), "at most eight");
    ExpectVec(c.Vec("kavel_LightPosition0"), Vector4f(0, 0, -1, 0), "directional: -(V dir)");
    // x = 1 is mirrored to -1 and z = 0 moves to -10. The directional light in slot 0 has w = 0
    // and takes no part of that translation.
    ExpectVec(c.Vec("kavel_LightPosition1"), Vector4f(-1, 0, -10, 1), "point: V p");
    ExpectVec(c.Vec("kavel_LightColor1"), Vector4f(0.5f, 0.5f, 0.5f, 1.0f), "colour x intensity factor");
    ExpectVec(c.Vec("kavel_SpotDirection1"), Vector4f(0, 0, 1, 0), "not a spot");
    // -1 and 1 stand where a spot light has its cone terms; the rest is 25 / r^2 = 6.25 and r^2 =
    // 4 for range 2.
    ExpectVec(c.Vec("kavel_LightAtten1"), Vector4f(-1, 1, 25.0f / 4.0f, 4.0f), "not a spot");
    ExpectVec(c.Vec("kavel_LightPosition7"), Vector4f(-7, 0, -10, 1), "the eighth");
    EXPECT_EQ(c.Keywords(), "POINT");

    // Directional lights only: no light-type keyword.
    LightValuesCase directional;
    directional.Light(kLightDirectional, Vector3f(0, 0, 0), 1.0f);
    directional.passContext.m_Keywords.Enable(kKeywordLightSpot);
    std::vector<const ActiveLight*> one = directional.Records();
    SetupVertexLitLights(1, one.data(), directional.passContext, directional.builtins);
    EXPECT_EQ(directional.Keywords(), "");
    ExpectVec(directional.Vec("kavel_LightColor1"), Vector4f(0, 0, 0, 0), "unused");
    ExpectVec(directional.Vec("kavel_LightPosition1"), Vector4f(0, 0, 1, 0), "unused");

    // A spot light: its cone in the attenuation, "SPOT" over "POINT".
    LightValuesCase spot;
    // The point light comes first, so the final "SPOT" shows that the choice doesn't depend on
    // which type is met first.
    spot.Light(kLightPoint, Vector3f(0, 0, 0), 1.0f);
    spot.Light(kLightSpot, Vector3f(0, 0, 0), 2.0f);
    spot.lights[1]->spotAngle = 90.0f;
    spot.builtins.matrices[kBuiltinMatrixView].SetIdentity();
    std::vector<const ActiveLight*> two = spot.Records();
    SetupVertexLitLights(2, two.data(), spot.passContext, spot.builtins);
    // Cosines of half and a quarter of the 90 degree cone: cos 45 = 0.7071 and cos 22.5 = 0.9239.
    // The second attenuation component is then 1 / 0.2168, about 4.61.
    const float half = std::cos(3.1415927f / 4.0f), quarter = std::cos(3.1415927f / 8.0f);
    ExpectVec(spot.Vec("kavel_LightAtten1"), Vector4f(half, 1.0f / (quarter - half), 25.0f / 4.0f, 4.0f), "cone");
    ExpectVec(spot.Vec("kavel_SpotDirection1"), Vector4f(0, 0, -1, 0), "-(V spot direction)");
    EXPECT_EQ(spot.Keywords(), "SPOT");

    // Count 0 resets all eight.
    SetupVertexLitLights(0, nullptr, c.passContext, c.builtins);
    for (int32_t i = 0; i < 8; ++i)
        ExpectVec(c.Vec(("kavel_LightColor" + std::to_string(i)).c_str()), Vector4f(0, 0, 0, 0), "black");
    ExpectVec(c.Vec("kavel_VertexLightParams"), Vector4f(0, 0, 1, 0), "none");
    EXPECT_EQ(c.Keywords(), "");
}
