/*
 * Checks what the realtime GI solver is fed: the list, hashes and colours of lights, the hash and
 * six faces of the ambient environment, and the dilation and downsampling of GI images. Hashes are
 * tested by what does and does not change them, and some are rebuilt step by step with
 * ChainGIHash, which fixes the order and the types of the chained values. The light and image
 * tests call plain functions. The environment tests need registered classes, a fake device and a
 * RenderSettings in the manager context, which their fixture sets up and takes down.
 */
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GIEnvironment.h"
#include "Runtime/GI/Enlighten/GILights.h"
#include "Runtime/GI/Enlighten/GIMetaPostProcess.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/ColorSpaceTestSupport.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
FastPropertyName Property(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property;
}

// Elements 12 to 14 hold the translation. The other fields keep their defaults, which the tests
// count on: enabled, active, not persistent, an unrotated matrix and a mode that mask 4 lets
// through.
GILight MakeLight(int32_t type, float x = 0, float y = 0, float z = 0)
{
    GILight light;
    light.type = type;
    light.worldMatrix.m_Data[12] = x;
    light.worldMatrix.m_Data[13] = y;
    light.worldMatrix.m_Data[14] = z;
    return light;
}
} // namespace

// Include all skips only the mode test; persistent, disabled and inactive lights stay out even
// then.
TEST(GILights, EnumerationSkipsUnseenLightsAndAppliesTheModeMask)
{
    struct Case
    {
        const char* what;
        GILight light;
        uint32_t mask;
        bool includeAll;
        bool listed;
    };
    GILight persistent = MakeLight(kLightPoint), disabled = persistent, inactive = persistent;
    persistent.persistent = true;
    disabled.enabled = false;
    inactive.activeInHierarchy = false;
    GILight baked = MakeLight(kLightPoint), area = MakeLight(kLightArea), mixed = MakeLight(kLightPoint);
    baked.lightmappingMode = 2;
    // Set to 4 to show that an area light is taken as 2 all the same: it is left out under mask 4
    // and listed under mask 2.
    area.lightmappingMode = 4;
    // All mode bits must lie in the mask. 4 | 2 is refused under 4, because bit 2 is outside it,
    // and passes under 6.
    mixed.lightmappingMode = 4 | 2;
    const Case cases[] = {
        {"realtime under 4", MakeLight(kLightPoint), 4, false, true},
        {"realtime under 0", MakeLight(kLightPoint), 0, false, false},
        {"persistent", persistent, 4, true, false},
        {"disabled", disabled, 4, true, false},
        {"inactive", inactive, 4, true, false},
        {"baked under 4", baked, 4, false, false},
        {"baked with include all", baked, 4, true, true},
        {"area counts as 2", area, 4, false, false},
        {"area under 2", area, 2, false, true},
        {"mixed bits under 4", mixed, 4, false, false},
        {"mixed bits under 6", mixed, 6, false, true},
    };
    for (const Case& c : cases)
    {
        // One light is already in the vector, so a size of 2 shows that the function appends,
        // while its return value counts only what it added.
        std::vector<GILight> out(1);
        EXPECT_EQ(EnumerateGILights(std::vector<GILight>{c.light}, out, c.mask, c.includeAll), c.listed ? 1u : 0u)
            << c.what;
        EXPECT_EQ(out.size(), c.listed ? 2u : 1u) << c.what;
    }
    std::vector<GILight> out;
    EXPECT_EQ(EnumerateGILights(static_cast<const LightManager*>(nullptr), out, 4, true), 0u);
}

TEST(GILights, HashFollowsWhatTheSolverSees)
{
    // Directional lights ignore position; point lights do not, to thousandths.
    EXPECT_EQ(ComputeGILightHash(MakeLight(kLightDirectional, 1, 2, 3)),
              ComputeGILightHash(MakeLight(kLightDirectional, -5, 0, 9)));
    EXPECT_NE(ComputeGILightHash(MakeLight(kLightPoint, 1, 2, 3)), ComputeGILightHash(MakeLight(kLightPoint, 1, 2, 4)));
    // 1.0001 × 1000 + 0.5 is 1000.6, which is cut to 1000, the same as for 1.0.
    EXPECT_EQ(ComputeGILightHash(MakeLight(kLightPoint, 1, 2, 3)),
              ComputeGILightHash(MakeLight(kLightPoint, 1.0001f, 2, 3)));

    const GILight base = MakeLight(kLightSpot, 1, 2, 3);
    const Hash128 baseHash = ComputeGILightHash(base);
    // Eight copies with one field changed in each, so a field that drops out of the hash fails at
    // its own index. The last one changes a matrix element outside the translation.
    std::vector<GILight> changed(8, base);
    changed[0].type = kLightPoint;
    changed[1].range = 11.0f;
    changed[2].spotAngle = 31.0f;
    changed[3].color.a = 0.5f;
    changed[4].intensity = 2.0f;
    changed[5].bounceIntensity = 0.5f;
    changed[6].shadowType = 1;
    changed[7].worldMatrix.m_Data[0] = 0.5f;
    for (size_t i = 0; i < changed.size(); ++i)
        EXPECT_NE(ComputeGILightHash(changed[i]), baseHash) << i;
    // These fields do not enter the hash of a spot light, so a change in them alone cannot be
    // noticed by comparing hashes.
    GILight untracked = base;
    untracked.instanceID = 77;
    untracked.lightmappingMode = 2;
    untracked.areaRange = 3.0f;
    EXPECT_EQ(ComputeGILightHash(untracked), baseHash);
    // Area lights take their own range.
    GILight area = MakeLight(kLightArea);
    const Hash128 areaHash = ComputeGILightHash(area);
    area.range = 99.0f;
    EXPECT_EQ(ComputeGILightHash(area), areaHash);
    area.areaRange = 2.0f;
    EXPECT_NE(ComputeGILightHash(area), areaHash);

    // The chain in its order, from seeds 0, 0.
    Hash128 expected{};
    // Each call takes the hash so far as its seed, so these steps have to follow
    // ComputeGILightHash in the same order and with the same types.
    ChainGIHash(expected, base.type);
    ChainGIHash(expected, HashMatrixQuantized(base.worldMatrix));
    ChainGIHash(expected, base.range);
    ChainGIHash(expected, base.spotAngle);
    ChainGIHash(expected, base.color);
    ChainGIHash(expected, base.intensity);
    ChainGIHash(expected, base.bounceIntensity);
    ChainGIHash(expected, base.shadowType);
    // The explicit types keep the closing zeros 32, 32 and 64 bits wide; a plain 0 would pass the
    // last one as an int.
    ChainGIHash(expected, int32_t(0));
    ChainGIHash(expected, int32_t(0));
    ChainGIHash(expected, int64_t(0));
    EXPECT_EQ(baseHash, expected);
    // Quantised as truncate(v * 1000 + 0.5).
    Matrix4x4f m;
    m.SetIdentity();
    int32_t quantized[16];
    // The cast cuts toward zero: the 1s of the identity become 1000 and the 0s stay 0, while -1
    // would become -999.
    for (int i = 0; i < 16; ++i)
        quantized[i] = static_cast<int32_t>(m.m_Data[i] * 1000.0f + 0.5f);
    Hash128 matrixHash{};
    SpookyHash128(quantized, sizeof(quantized), &matrixHash.u64[0], &matrixHash.u64[1]);
    EXPECT_EQ(HashMatrixQuantized(m), matrixHash);
}

TEST(GILights, KitTypesDirectionsAndColours)
{
    EXPECT_EQ(GetGIKitLightType(kLightSpot), 0);
    EXPECT_EQ(GetGIKitLightType(kLightDirectional), 2);
    EXPECT_EQ(GetGIKitLightType(kLightPoint), 1);
    EXPECT_EQ(GetGIKitLightType(kLightArea), -1);
    EXPECT_EQ(GetGIKitLightType(9), -1);

    const Vector4f point = GetGILightDirection(MakeLight(kLightPoint));
    EXPECT_EQ(point.x + point.y + point.z + point.w, 0.0f);
    const Vector4f spot = GetGILightDirection(MakeLight(kLightSpot));
    // The matrix has no rotation here, so the direction is the light's own +z axis.
    EXPECT_FLOAT_EQ(spot.z, 1.0f);
    EXPECT_EQ(spot.w, 0.0f);

    GILight light = MakeLight(kLightPoint);
    light.color = ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f);
    light.intensity = 2.0f;
    light.bounceIntensity = 1.0f;
    const Vector4f c = GetGILightColor(light);
    // Intensity is multiplied in before the conversion to linear. Red is 1 × 2 = 2, above 1, and
    // becomes 2^2.2 = 4.5948; green is 0.5 × 2 = 1 and stays 1; blue is 0.25 × 2 = 0.5 and follows
    // the sRGB curve to 0.2140. Alpha is scaled but not converted.
    EXPECT_NEAR(c.x, 4.5947934f, 1e-5f);
    EXPECT_FLOAT_EQ(c.y, 1.0f);
    EXPECT_NEAR(c.z, 0.2140411f, 1e-6f);
    EXPECT_FLOAT_EQ(c.w, 2.0f);
    light.intensity = 1.0f;
    light.color = ColorRGBA(0.5f, 0.0f, 0.02f, 0.25f);
    const Vector4f d = GetGILightColor(light);
    EXPECT_NEAR(d.x, 0.2140411f, 1e-6f);
    EXPECT_EQ(d.y, 0.0f);
    // 0.02 lies on the straight part of the sRGB curve near zero, where the value is divided by
    // 12.92.
    EXPECT_FLOAT_EQ(d.z, 0.02f / 12.92f);
    EXPECT_FLOAT_EQ(d.w, 0.25f);

    // Not sent without a manager, without bounce or without a kit type.
    GILight bounceless = MakeLight(kLightPoint);
    bounceless.bounceIntensity = 0.0f;
    EXPECT_FALSE(SendGILightToUpdateManager({}, MakeLight(kLightPoint), nullptr, nullptr));
    EXPECT_FALSE(SendGILightToUpdateManager({}, bounceless, nullptr, nullptr));
}

TEST(GILights, FalloffTableEnds)
{
    float table[Enlighten::kFalloffTableSize];
    FillGILightFalloff(table);
    EXPECT_EQ(table[0], 0.0f);
    EXPECT_EQ(table[1], 0.0f);
    EXPECT_EQ(table[15], 1.0f);
    EXPECT_NEAR(table[3], 0.1228070f, 1e-6f);
    EXPECT_FLOAT_EQ(table[5], 0.21875f);
    EXPECT_NEAR(table[14], 0.8868778f, 1e-6f);
    // Entries 0 and 1 are both zero, so strict growth cannot hold from the start. The loop
    // compares entries 2 to 14, and entry 14, about 0.887, is below the closing 1.
    for (int i = 3; i < 15; ++i)
        EXPECT_GT(table[i], table[i - 1]) << i;
}

class GIEnvironmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts from an empty name registry, whatever an earlier test in the process left in it.
        CleanupPropertyNameRegistry();
        InitializePropertyNameRegistry();
        RegisterClassCallbacks(RenderSettings::kClassID, &RenderSettings::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Material::kClassID, &Material::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                               &Texture::CleanupClass);
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        // The callbacks of the four classes have to be in place before this call, and the settings
        // can be produced only after the classes are registered and initialised.
        Object::RegisterAllClasses();
        Object::InitializeAllClasses();
        SetGfxDevice(&device);
        settings = static_cast<RenderSettings*>(Object::Produce(RenderSettings::kClassID));
        settings->ResetToDefaults();
        // Mode 3 is the flat sky colour. The tests switch to 1 for trilight and to 0 for the
        // skybox.
        settings->m_AmbientMode = 3;
        settings->m_AmbientIntensity = 1.0f;
        SetManagerInContext(ManagerContext::kRenderSettings, settings);
    }
    void TearDown() override
    {
        linear.Disable();
        // The context has to forget the settings before the live objects are destroyed, and the
        // builtin textures go while the device is still set.
        SetManagerInContext(ManagerContext::kRenderSettings, nullptr);
        DestroyLiveObjects();
        BuiltinTextures::DestroyAll();
        SetGfxDevice(nullptr);
        Object::CleanupAllClasses();
        CleanupPropertyNameRegistry();
    }

    RuntimeForTest runtime;
    FakeThreadableDevice device;
    RenderSettings* settings = nullptr;
    LinearColorSpaceForTest linear;
};

TEST_F(GIEnvironmentTest, HashCases)
{
    settings->m_AmbientSkyColor = ColorRGBA(0.5f, 0.25f, 0.0f, 1.0f);
    const Hash128 flat = ComputeGIEnvironmentHash(settings);
    EXPECT_NE(flat, Hash128{});
    EXPECT_EQ(ComputeGIEnvironmentHash(nullptr), Hash128{});

    // An intensity of zero or less gives the zero hash, the same as having no settings at all, so
    // an environment that is switched off cannot be told from a missing one.
    settings->m_AmbientIntensity = -0.5f;
    EXPECT_EQ(ComputeGIEnvironmentHash(settings), Hash128{});
    settings->m_AmbientIntensity = 0.0f;
    EXPECT_EQ(ComputeGIEnvironmentHash(settings), Hash128{});

    // A black sky: only the intensity and the constant.
    settings->m_AmbientIntensity = 1.5f;
    settings->m_AmbientSkyColor = ColorRGBA(0, 0, 0, 1);
    Hash128 expected{};
    ChainGIHash(expected, 1.5f);
    ChainGIHash(expected, uint32_t(0x0C02C18Au));
    EXPECT_EQ(ComputeGIEnvironmentHash(settings), expected);

    // Trilight takes all three colours.
    settings->m_AmbientMode = 1;
    const Hash128 trilight = ComputeGIEnvironmentHash(settings);
    // The sky colour is still black here, so the difference can come only from the ground colour.
    settings->m_AmbientGroundColor = ColorRGBA(0.1f, 0, 0, 1);
    EXPECT_NE(ComputeGIEnvironmentHash(settings), trilight);

    // The colour space takes part.
    settings->m_AmbientMode = 3;
    settings->m_AmbientSkyColor = ColorRGBA(0.5f, 0.25f, 0.0f, 1.0f);
    settings->m_AmbientIntensity = 1.0f;
    // The old values give the old hash again, so the difference after Enable comes from the colour
    // space alone.
    ASSERT_EQ(ComputeGIEnvironmentHash(settings), flat);
    linear.Enable();
    EXPECT_NE(ComputeGIEnvironmentHash(settings), flat);
}

TEST_F(GIEnvironmentTest, SkyboxHashTakesTheMaterialsValuesButNotItsTextures)
{
    auto* material = static_cast<Material*>(Object::Produce(Material::kClassID));
    auto* first = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
    auto* second = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
    material->SetTexture(Property("_Tex"), first);
    settings->m_AmbientMode = 0;
    settings->m_SkyboxMaterial = material;
    const Hash128 base = ComputeGIEnvironmentHash(settings);
    EXPECT_NE(base, Hash128{});
    // Another texture in the same property leaves the hash as it was, so swapping the sky texture
    // alone does not show up as a change.
    material->SetTexture(Property("_Tex"), second);
    EXPECT_EQ(ComputeGIEnvironmentHash(settings), base);
    material->SetLightmapFlags(2);
    const Hash128 flagged = ComputeGIEnvironmentHash(settings);
    EXPECT_NE(flagged, base);
    material->EnableKeyword("SKY_TINT");
    EXPECT_NE(ComputeGIEnvironmentHash(settings), flagged);
    EXPECT_EQ(ComputeGIMaterialHash(nullptr), Hash128{});
    // Without a skybox material the skybox mode is a flat sky.
    settings->m_SkyboxMaterial = nullptr;
    settings->m_AmbientSkyColor = ColorRGBA(0, 0, 0, 1);
    Hash128 flatBlack{};
    ChainGIHash(flatBlack, settings->m_AmbientIntensity);
    ChainGIHash(flatBlack, uint32_t(0x0C02C18Au));
    EXPECT_EQ(ComputeGIEnvironmentHash(settings), flatBlack);
    // Back to the skybox path, which fails on the fake device. Without the material the flat path
    // would run, and that one writes the faces.
    settings->m_SkyboxMaterial = material;

    // A device that cannot render the skybox into the faces: nothing is written.
    std::vector<float> faces(6 * 4 * 4, -1.0f);
    EXPECT_FALSE(RenderGIEnvironment(settings, 2, faces.data()));
    EXPECT_EQ(faces[0], -1.0f);
}

TEST_F(GIEnvironmentTest, FacesFromTheAmbientColours)
{
    const int32_t r = 2;
    // Six faces of 2 × 2 texels with four floats make 96 values. The -1 marks those that were not
    // written.
    std::vector<float> faces(size_t(6 * r * r * 4), -1.0f);
    EXPECT_FALSE(RenderGIEnvironment(settings, r, nullptr));

    // Flat: linear sky × intensity, alpha sky alpha × intensity.
    settings->m_AmbientSkyColor = ColorRGBA(0.5f, 1.0f, 0.0f, 0.5f);
    settings->m_AmbientIntensity = 2.0f;
    ASSERT_TRUE(RenderGIEnvironment(settings, r, faces.data()));
    for (size_t i = 0; i < faces.size(); i += 4)
    {
        // Here too the intensity comes before the conversion: red is 0.5 × 2 = 1 and stays 1,
        // green is 1 × 2 = 2 and becomes 2^2.2, about 4.59. Alpha is only scaled, 0.5 × 2 = 1.
        ASSERT_FLOAT_EQ(faces[i], 1.0f);
        ASSERT_NEAR(faces[i + 1], std::pow(2.0f, 2.2f), 1e-4f);
        ASSERT_EQ(faces[i + 2], 0.0f);
        ASSERT_FLOAT_EQ(faces[i + 3], 1.0f);
    }

    // Trilight: equator on 0, 1, 4, 5, sky on 2, ground on 3, 8-bit first.
    settings->m_AmbientMode = 1;
    settings->m_AmbientIntensity = 1.0f;
    settings->m_AmbientSkyColor = ColorRGBA(1, 1, 1, 1);
    settings->m_AmbientEquatorColor = ColorRGBA(0.2f, 0.2f, 0.2f, 1);
    settings->m_AmbientGroundColor = ColorRGBA(0, 0, 0, 1);
    ASSERT_TRUE(RenderGIEnvironment(settings, r, faces.data()));
    // 0.2 is exactly 51 / 255, so rounding to 8 bits changes nothing in this step and the value is
    // the plain sRGB conversion.
    const float expected[6] = {0.0331048f, 0.0331048f, 1.0f, 0.0f, 0.0331048f, 0.0331048f};
    for (int face = 0; face < 6; ++face)
        for (int t = 0; t < r * r; ++t)
        {
            // Texels are stored face after face, four floats each: texel 1 of face 3 starts at (3
            // × 4 + 1) × 4 = 52.
            const float* texel = &faces[size_t((face * r * r + t) * 4)];
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(texel[c], expected[face], 1e-6f) << face;
            ASSERT_EQ(texel[3], 1.0f);
        }
    settings->m_AmbientSkyColor = ColorRGBA(0.5f, 0.5f, 0.5f, 1);
    ASSERT_TRUE(RenderGIEnvironment(settings, r, faces.data()));
    // Here the rounding shows: 0.5 becomes 128 / 255, which converts to 0.21586, while 0.5 itself
    // would give 0.21404. The index is the start of face 2, the sky, at 2 × 4 × 4 = 32.
    EXPECT_NEAR(faces[size_t(2 * r * r * 4)], 0.2158605f, 1e-5f);
}

namespace
{
struct Texel
{
    uint8_t r, g, b, a;
};
std::vector<uint8_t> TexelBytes(const std::vector<Texel>& texels)
{
    std::vector<uint8_t> bytes;
    for (const Texel& t : texels)
        bytes.insert(bytes.end(), {t.r, t.g, t.b, t.a});
    return bytes;
}
} // namespace

TEST(GIMetaPostProcess, DilationFillsHolesFromTheirNeighbours)
{
    // Alpha 0 marks a hole that may be filled; texels with alpha keep their own colour.
    const Texel o{100, 50, 20, 255}, _{0, 0, 0, 0};
    // A hole surrounded by equal opaque texels takes their colour.
    {
        const std::vector<uint8_t> source = TexelBytes({o, o, o, o, _, o, o, o, o});
        std::vector<uint8_t> target(source.size(), 0);
        DilateGIImage(source.data(), target.data(), 3, 3, nullptr);
        EXPECT_EQ(target, TexelBytes({o, o, o, o, o, o, o, o, o}));
    }
    // A corner averages only the texels inside the image, weighted by alpha;
    // alpha is the mean alpha of the non-empty ones.
    {
        const Texel half{200, 0, 0, 128}, full{0, 200, 0, 255};
        const std::vector<uint8_t> source = TexelBytes({_, half, _, full, _, _, _, _, _});
        std::vector<uint8_t> target(source.size(), 0);
        DilateGIImage(source.data(), target.data(), 3, 3, nullptr);
        // Texel 0 sees half on its right and full below; the diagonal one is empty. The weights
        // are 0.502 and 1, so red is 200 × 0.502 / 1.502, cut to 66, and green is 133. Alpha is
        // (128 + 255) / 2 = 191.5, cut to 191.
        const float wh = 128.0f / 255.0f, wf = 1.0f;
        EXPECT_EQ(target[0], uint8_t(200.0f / 255.0f * wh / (wh + wf) * 255.0f));
        EXPECT_EQ(target[1], uint8_t(200.0f / 255.0f * wf / (wh + wf) * 255.0f));
        EXPECT_EQ(target[3], uint8_t((wh + wf) / 2.0f * 255.0f));
        // The far corner has no non-empty neighbour: left as it was.
        EXPECT_EQ(target[8 * 4 + 3], 0);
    }
    // With ids, a neighbour of another id does not count.
    {
        const std::vector<uint8_t> source = TexelBytes({_, o});
        const int32_t ids[2] = {1, 2};
        std::vector<uint8_t> target(source.size(), 0);
        DilateGIImage(source.data(), target.data(), 2, 1, ids);
        EXPECT_EQ(target, TexelBytes({_, o}));
        const int32_t same[2] = {3, 3};
        DilateGIImage(source.data(), target.data(), 2, 1, same);
        EXPECT_EQ(target, TexelBytes({o, o}));
    }
}

TEST(GIMetaPostProcess, DownsamplingAndTheWholeChain)
{
    int32_t w = 2, h = 2;
    std::vector<uint8_t> image = TexelBytes({{10, 0, 0, 255}, {11, 0, 0, 255}, {12, 1, 0, 255}, {13, 2, 0, 255}});
    // Works in place and halves w and h through the references. The mean is cut, not rounded: red
    // is 46 / 4 = 11.5 and gives 11, green is 3 / 4 and gives 0.
    DownsampleGIImage(image.data(), w, h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(image[0], 11);
    EXPECT_EQ(image[1], 0);

    // 4 × 2 with a hole, one pass and one level into 2 × 1. A map of another
    // size is not used (it would be read past its values).
    const Texel o{40, 80, 120, 255}, _{0, 0, 0, 0};
    // Dilation has to run before the reduction. With the hole still empty, the left block would
    // average three texels of 40 and one of 0 to a red of 30.
    const std::vector<uint8_t> source = TexelBytes({o, _, o, o, o, o, o, o});
    int32_t mapValues[2] = {1, 2};
    const TexelIdMap wrongSize{mapValues, 2, 1};
    std::vector<uint8_t> out(8, 0xee);
    ASSERT_TRUE(PostProcessGIImage(source.data(), 4, 2, 1, 1, &wrongSize, out.data()));
    EXPECT_EQ(out, TexelBytes({o, o}));

    // A 16 × 16 image (work buffers from the temporary allocator) that is
    // all empty stays zero.
    std::vector<uint8_t> empty(16 * 16 * 4, 0), reduced(8 * 8 * 4, 0xee);
    // The output is filled with 0xee beforehand, so the zeros compared below must have been
    // written by the call.
    ASSERT_TRUE(PostProcessGIImage(empty.data(), 16, 16, 1, 1, nullptr, reduced.data()));
    EXPECT_EQ(reduced, std::vector<uint8_t>(8 * 8 * 4, 0));
}
