/*
 * Tests RenderSettings inside a small engine state that the fixture builds anew for each test,
 * with a fake graphics device, a light list, a recording reflection target and one settings object
 * installed as the current manager. Most tests set fields on that object, call one update method
 * and read back the device's built-in vectors, the shader keywords or the recorded calls. The
 * storage tests write an object to bytes and read it through several readers, or write an older
 * layout and check how the read upgrades it. Colour space is shared state held by a player
 * settings object, so it has to be set before the update or read that depends on it.
 */
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/ForwardLighting.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightProbeProxyVolumeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Camera/PerObjectPropertyCaches.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GI/RenderSettingsSources.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/StoredTreeSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/PointerRemapTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/Cubemap.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The ambient fields of an older file, and the old single colour.
struct RenderSettingsStoredOld
{
    static const char* GetTypeString() { return "RenderSettings"; }
    // Both the stream writer and the TypeTreeBuilder run this one body, so the stored bytes and
    // the tree that describes them agree in fields and order, whichever flags are set.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        if (withAmbientLight)
            transfer.Transfer(ambientLight, "m_AmbientLight");
        transfer.Transfer(sky, "m_AmbientSkyColor");
        transfer.Transfer(equator, "m_AmbientEquatorColor");
        transfer.Transfer(ground, "m_AmbientGroundColor");
        // The intensity can be stored under either of two names. The flag picks the older one, and
        // a read has to find the value under both.
        transfer.Transfer(intensity, oldIntensityName ? "m_AmbientSkyboxAmount" : "m_AmbientIntensity");
        transfer.Transfer(mode, "m_AmbientMode");
        transfer.Transfer(reflectionIntensity, "m_ReflectionIntensity");
    }
    int32_t version = 7;
    bool withAmbientLight = false;
    bool oldIntensityName = false;
    ColorRGBA ambientLight{0, 0, 0, 0};
    // The three colours share no channel value, so a result shows which colour it came from. With
    // an alpha of 1, scaling a colour leaves the scale factor itself in alpha.
    ColorRGBA sky{0.1f, 0.2f, 0.3f, 1};
    ColorRGBA equator{0.4f, 0.5f, 0.6f, 1};
    ColorRGBA ground{0.7f, 0.8f, 0.9f, 1};
    float intensity = 1;
    int32_t mode = 1;
    float reflectionIntensity = 1;
};

// Returns each id unchanged, so a remap leaves the settings as they were and the only trace is the
// order of visits in seen.
struct RenderSettingsRemapRecorder : GenerateIDFunctor
{
    InstanceID GenerateInstanceID(InstanceID id, uint32_t) override
    {
        seen.push_back(id);
        return id;
    }
    std::vector<InstanceID> seen;
};

// Keeps each call in order, so a test can check both what was handed on and how many times the
// settings were applied.
struct RecordingReflectionTarget : DefaultReflectionTarget
{
    void SetDefaultReflection(InstanceID texture, float intensity) override
    {
        calls.push_back({texture, intensity});
    }
    std::vector<std::pair<InstanceID, float>> calls;
};

// Reports sRGB support. SetColorSpace installs it together with the player settings, and TearDown
// removes it again.
bool SRGBForRenderSettingsTests()
{
    return true;
}

// Members are destroyed in reverse order of declaration, so m_Runtime, declared first, outlasts
// the device, the lights and the recorder. TearDown runs before any of them go and detaches them
// from the global pointers.
class RenderSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The class functions are handed in before RegisterAllClasses runs. Light is not in this
        // list, so the sun is tested through bare ids and LightData, not through a Light object.
        for (auto [id, function] : std::initializer_list<std::pair<int32_t, ClassCallbackFunction>>{
                 {RenderSettings::kClassID, &RenderSettings::RegisterClass},
                 {Texture2D::kClassID, &Texture2D::RegisterClass},
                 {Cubemap::kClassID, &Cubemap::RegisterClass},
                 {Material::kClassID, &Material::RegisterClass},
                 {PlayerSettings::kClassID, &PlayerSettings::RegisterClass}})
            RegisterClassCallbacks(id, function, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();
        // The device is installed ahead of the keywords and the pass context, and TearDown removes
        // it after both of them.
        SetGfxDevice(&device);
        InitShaderKeywords();
        CreateSharedPassContext();
        SetLightManager(&lights);
        SetDefaultReflectionTarget(&reflection);
        settings = Make<RenderSettings>();
        // The tests build on these defaults and change only what they need. The fog end of 300
        // that several of them expect comes from here.
        settings->ResetToDefaults();
        SetManagerInContext(ManagerContext::kRenderSettings, settings);
    }
    void TearDown() override
    {
        // The context lets go of both managers before the loop below destroys the objects, so it
        // never points at a deleted one.
        SetManagerInContext(ManagerContext::kRenderSettings, nullptr);
        SetManagerInContext(ManagerContext::kPlayerSettings, nullptr);
        SetSRGBSupportFunction(nullptr);
        SetDefaultReflectionTarget(nullptr);
        SetLightManager(nullptr);
        // The built-in textures go while the device is still installed and the classes are still
        // registered.
        BuiltinTextures::DestroyAll();
        for (Object* object : made)
            DestroySingleObject(object);
        DestroySharedPassContext();
        CleanupShaderKeywords();
        SetGfxDevice(nullptr);
        Object::CleanupAllClasses();
    }

    // The fixture owns what this returns: the object is listed in made and destroyed in TearDown,
    // so a test must not destroy it itself. The cast relies on T::kClassID producing a T.
    template <class T> T* Make()
    {
        auto* object = static_cast<T*>(Object::Produce(T::kClassID));
        made.push_back(object);
        return object;
    }
    // 0 gamma, 1 linear; -1 removes the player settings.
    void SetColorSpace(int32_t space)
    {
        if (space < 0)
        {
            SetManagerInContext(ManagerContext::kPlayerSettings, nullptr);
            return;
        }
        // Each call makes another PlayerSettings and installs it in place of the one before.
        // Replaced ones stay in made until TearDown.
        auto* player = Make<PlayerSettings>();
        player->m_ActiveColorSpace = space;
        SetSRGBSupportFunction(&SRGBForRenderSettingsTests);
        SetManagerInContext(ManagerContext::kPlayerSettings, player);
    }
    // Reads what the fake device was given, so a field that was set but not yet pushed does not
    // show up here.
    Vector4f Builtin(const char* name) const
    {
        int32_t index = -1;
        EXPECT_TRUE(GetBuiltinVectorIndex(name, index)) << name;
        return device.GetBuiltinValues().vectors[index];
    }
    bool Keyword(const char* name) const
    {
        return GetSharedPassContext()->m_Keywords.IsEnabled(GetOrCreateShaderKeyword(name));
    }
    static void ExpectVector(const Vector4f& v, float x, float y, float z, float w, float tolerance = 1e-6f)
    {
        EXPECT_NEAR(v.x, x, tolerance);
        EXPECT_NEAR(v.y, y, tolerance);
        EXPECT_NEAR(v.z, z, tolerance);
        EXPECT_NEAR(v.w, w, tolerance);
    }
    // Distinct values in every field and reference.
    void Fill(RenderSettings& s)
    {
        // The references get 11 to 16 in the order in which they are stored, which the remap test
        // relies on. No objects stand behind these ids, so filled settings suit storing and
        // remapping rather than calls that look the references up.
        s.m_Fog = true;
        s.m_FogColor = ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f);
        s.m_FogMode = 2;
        s.m_FogDensity = 0.25f;
        s.m_AmbientMode = 4;
        s.m_SkyboxMaterial.SetInstanceID(11);
        s.m_HaloTexture.SetInstanceID(12);
        s.m_SpotCookie.SetInstanceID(13);
        s.m_CustomReflection.SetInstanceID(14);
        // Each coefficient is half its index, so sh[4] is 2 and sh[26], the last one, is 13. Later
        // tests look for these two values.
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
            s.m_AmbientProbe.sh[i] = static_cast<float>(i) * 0.5f;
        s.m_GeneratedSkyboxReflection.SetInstanceID(15);
        s.m_Sun.SetInstanceID(16);
        s.m_IndirectSpecularColor = ColorRGBA(0.6f, 0.7f, 0.8f, 0.9f);
    }

    RuntimeForTest m_Runtime;
    FakeThreadableDevice device;
    LightManager lights;
    RecordingReflectionTarget reflection;
    RenderSettings* settings = nullptr;
    std::vector<Object*> made;
};

// Pins the stored form: class id, version, field names, types and order, flags and byte size. A
// deliberate change to the layout has to be matched here.
TEST_F(RenderSettingsTest, TheStoredFormHasItsLayout)
{
    EXPECT_EQ(settings->GetClassID(), 104);
    EXPECT_STREQ(Object::ClassIDToString(104), "RenderSettings");
    EXPECT_EQ(Object::GetBaseClassID(104), LevelGameManager::kClassID);
    EXPECT_EQ(&GetRenderSettings(), settings);

    const std::unique_ptr<TypeTree> tree = BuildObjectTree(*settings);
    TypeTreeIterator root = tree->Root();
    EXPECT_EQ(root->m_Version, 7);
    ExpectChildFields(root, {{"m_Fog", "bool"},
                             {"m_FogColor", "ColorRGBA"},
                             {"m_FogMode", "int"},
                             {"m_FogDensity", "float"},
                             {"m_LinearFogStart", "float"},
                             {"m_LinearFogEnd", "float"},
                             {"m_AmbientSkyColor", "ColorRGBA"},
                             {"m_AmbientEquatorColor", "ColorRGBA"},
                             {"m_AmbientGroundColor", "ColorRGBA"},
                             {"m_AmbientIntensity", "float"},
                             {"m_AmbientMode", "int"},
                             {"m_SkyboxMaterial", "PPtr<Material>"},
                             {"m_HaloStrength", "float"},
                             {"m_FlareStrength", "float"},
                             {"m_FlareFadeSpeed", "float"},
                             {"m_HaloTexture", "PPtr<Texture2D>"},
                             {"m_SpotCookie", "PPtr<Texture2D>"},
                             {"m_DefaultReflectionMode", "int"},
                             {"m_DefaultReflectionResolution", "int"},
                             {"m_ReflectionBounces", "int"},
                             {"m_ReflectionIntensity", "float"},
                             {"m_CustomReflection", "PPtr<Cubemap>"},
                             {"m_AmbientProbe", "SphericalHarmonicsL2"},
                             {"m_GeneratedSkyboxReflection", "PPtr<Cubemap>"},
                             {"m_Sun", "PPtr<Light>"},
                             {"m_IndirectSpecularColor", "ColorRGBA"}});
    // The names are gathered in tree order, so the comparison fails when a direct child gains or
    // loses the flag as well as when flagged fields change places.
    std::vector<std::string> flagged;
    for (TypeTreeIterator child = root.Children(); child; child = child.Next())
        if ((child->m_MetaFlag & kMetaScriptField) != 0)
            flagged.push_back(child.Name());
    EXPECT_EQ(flagged, (std::vector<std::string>{"m_Fog", "m_FogColor", "m_FogMode", "m_FogDensity",
                                                 "m_LinearFogStart", "m_LinearFogEnd", "m_SkyboxMaterial",
                                                 "m_CustomReflection", "m_GeneratedSkyboxReflection"}));
    TypeTreeIterator probe = FindChild(root, "m_AmbientProbe");
    // The blank before the digit is part of the stored field name.
    EXPECT_STREQ(probe.Children().Name(), "sh[ 0]");
    int probeFields = 0;
    for (TypeTreeIterator child = probe.Children(); child; child = child.Next())
        ++probeFields;
    // Three colour channels with nine coefficients each.
    EXPECT_EQ(probeFields, 27);

    // A default object: the fog byte padded to a word, every later field whole words.
    const StoredBytes plain = StoreObject(*settings);
    // The sum is 4 bytes for the padded fog flag, 80 for five colours, 72 for six references of 12
    // bytes, 108 for the 27 probe floats and 52 for thirteen single words, which makes 316.
    EXPECT_EQ(plain.Size(), 316u);
    const Bytes bytes = plain.Bytes();
    EXPECT_EQ(bytes[0], 0);
    float fogRed = 0;
    // Red at offset 4 shows that the one-byte flag before it takes a whole word.
    std::memcpy(&fogRed, bytes.data() + 4, 4);
    EXPECT_EQ(fogRed, 0.5f);
}

TEST_F(RenderSettingsTest, EveryReaderReadsWhatTheWriterWrote)
{
    Fill(*settings);
    for (int way = 0; way < 3; ++way)
    {
        SCOPED_TRACE(way);
        // Each way gets a new object, so a value left behind by one reader cannot pass for the
        // work of the next.
        auto* copy = Make<RenderSettings>();
        CopyThroughReader(*settings, *copy, way);
        EXPECT_TRUE(copy->m_Fog);
        EXPECT_EQ(copy->m_FogColor, settings->m_FogColor);
        EXPECT_EQ(copy->m_FogMode, 2);
        EXPECT_EQ(copy->m_FogDensity, 0.25f);
        EXPECT_EQ(copy->m_AmbientMode, 4);
        EXPECT_EQ(copy->m_AmbientSkyColor, settings->m_AmbientSkyColor);
        EXPECT_EQ(copy->m_SkyboxMaterial.GetInstanceID(), 11);
        EXPECT_EQ(copy->m_SpotCookie.GetInstanceID(), 13);
        EXPECT_EQ(copy->m_CustomReflection.GetInstanceID(), 14);
        EXPECT_EQ(copy->m_AmbientProbe.sh[26], 13.0f);
        EXPECT_EQ(copy->m_GeneratedSkyboxReflection.GetInstanceID(), 15);
        EXPECT_EQ(copy->m_Sun.GetInstanceID(), 16);
        EXPECT_EQ(copy->m_IndirectSpecularColor, settings->m_IndirectSpecularColor);
        // Fill does not set the resolution, so 128 is the default that SetUp gave the source.
        EXPECT_EQ(copy->m_DefaultReflectionResolution, 128);
    }
    // The swapped stream reverses each word, and the path id's two halves.
    const Bytes plain = StoreObject(*settings).Bytes();
    const Bytes swapped = StoreObject(*settings, kTransferSwapEndianness).Bytes();
    ASSERT_EQ(plain.size(), swapped.size());
    // The fog flag is a single byte, so swapping has nothing to reverse in it.
    EXPECT_EQ(swapped[0], plain[0]);
    // The skybox reference sits at byte 92: file id, then the 8-byte path id.
    int64_t path = 0, swappedPath = 0;
    // The fields before the skybox take 4 bytes for the flag, 64 for four colours and 24 for six
    // words, so the reference starts at 92. The file id fills 92 to 95 and the path id starts at
    // 96.
    std::memcpy(&path, plain.data() + 96, 8);
    std::memcpy(&swappedPath, swapped.data() + 96, 8);
    // Reversing all eight bytes is the same as reversing each 4-byte half and exchanging the
    // halves. Swapping the two words in place would not match.
    EXPECT_EQ(static_cast<uint64_t>(swappedPath), __builtin_bswap64(static_cast<uint64_t>(path)));
    uint32_t mode = 0, swappedMode = 0;
    // Offset 8 holds the green channel of the fog colour, 0.2, taken here as raw bits. The fog
    // mode itself starts at offset 20.
    std::memcpy(&mode, plain.data() + 8, 4);
    std::memcpy(&swappedMode, swapped.data() + 8, 4);
    EXPECT_EQ(swappedMode, __builtin_bswap32(mode));
}

TEST_F(RenderSettingsTest, RemappingVisitsTheReferencesInStreamOrder)
{
    Fill(*settings);
    RenderSettingsRemapRecorder functor;
    PointerRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&functor);
    settings->TransferRemapPointers(remap);
    // Comparing the whole list catches a reference that is skipped, visited twice or visited out
    // of turn.
    EXPECT_EQ(functor.seen, (std::vector<InstanceID>{11, 12, 13, 14, 15, 16}));
}

TEST_F(RenderSettingsTest, ResetWritesTheDefaultsAndKeepsTheLoadedReferences)
{
    // Starting from filled values is what separates a field the reset writes from one it leaves
    // alone. On a fresh object the two would look the same.
    Fill(*settings);
    LogCapture log;
    settings->ResetToDefaults();
    EXPECT_FALSE(settings->m_Fog);
    EXPECT_EQ(settings->m_FogColor, ColorRGBA(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(settings->m_FogMode, 3);
    EXPECT_EQ(settings->m_FogDensity, 0.01f);
    EXPECT_EQ(settings->m_LinearFogEnd, 300.0f);
    EXPECT_EQ(settings->m_AmbientSkyColor, ColorRGBA(0.212f, 0.227f, 0.259f, 1));
    EXPECT_EQ(settings->m_AmbientGroundColor, ColorRGBA(0.047f, 0.043f, 0.035f, 1));
    EXPECT_EQ(settings->m_AmbientMode, 0);
    EXPECT_EQ(settings->m_DefaultReflectionResolution, 128);
    EXPECT_EQ(settings->m_ReflectionBounces, 1);
    EXPECT_EQ(settings->m_HaloTexture.GetInstanceID(), 0);
    EXPECT_EQ(settings->m_CustomReflection.GetInstanceID(), 0);
    EXPECT_EQ(settings->m_IndirectSpecularColor, ColorRGBA(0, 0, 0, 1));
    // No built-in resources: the cookie is 0, silently.
    EXPECT_EQ(settings->m_SpotCookie.GetInstanceID(), 0);
    // ApplySettings logs this name when the cookie id leads to no object, but a reset must stay
    // quiet about it.
    EXPECT_EQ(log.Count("Soft.psd"), 0);
    EXPECT_EQ(settings->m_SkyboxMaterial.GetInstanceID(), 11);
    EXPECT_EQ(settings->m_GeneratedSkyboxReflection.GetInstanceID(), 15);
    EXPECT_EQ(settings->m_Sun.GetInstanceID(), 16);
    // The ambient probe survives a reset just as the skybox, the generated reflection and the sun
    // do: 4 * 0.5 from Fill is still there.
    EXPECT_EQ(settings->m_AmbientProbe.sh[4], 2.0f);
}

TEST_F(RenderSettingsTest, ConsistencyBringsValuesIntoRange)
{
    struct Case
    {
        float density, halo, start, end;
        int32_t resolution, bounces;
        float wantDensity, wantHalo, wantEnd;
        int32_t wantResolution, wantBounces;
    };
    // Density and halo strength are held to 0 to 1, bounces to 1 to 5, and the resolution is at
    // least 2. The fog end is kept at least 0.01 beyond the start: with a start of 10, an end of
    // 10.004 becomes 10.01, and with a start of 50, an end of 20 becomes 50.01. The last two rows
    // mostly hold values already in range, which have to come through unchanged.
    const Case cases[] = {
        {1.7f, 1.5f, 10, 10.004f, 1, 7, 1, 1, 10.01f, 2, 5},
        {-0.3f, 0.5f, 50, 20, -4, -2, 0, 0.5f, 50.01f, 2, 1},
        {0.5f, -1, 0, 300, 128, 0, 0.5f, 0, 300, 128, 1},
        {0.02f, 0.2f, 10, 10.01f, 2, 9, 0.02f, 0.2f, 10.01f, 2, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.density);
        // CheckConsistency repairs the object in place, so each case writes all six inputs again.
        settings->m_FogDensity = c.density;
        settings->m_HaloStrength = c.halo;
        settings->m_LinearFogStart = c.start;
        settings->m_LinearFogEnd = c.end;
        settings->m_DefaultReflectionResolution = c.resolution;
        settings->m_ReflectionBounces = c.bounces;
        LogCapture log;
        settings->CheckConsistency();
        EXPECT_EQ(settings->m_FogDensity, c.wantDensity);
        EXPECT_EQ(settings->m_HaloStrength, c.wantHalo);
        // The raised end is the result of a float addition, so it is compared with a tolerance.
        // The other values are clamped to exact limits.
        EXPECT_FLOAT_EQ(settings->m_LinearFogEnd, c.wantEnd);
        EXPECT_EQ(settings->m_DefaultReflectionResolution, c.wantResolution);
        EXPECT_EQ(settings->m_ReflectionBounces, c.wantBounces);
        EXPECT_EQ(log.Count(""), 0);
    }
}

TEST_F(RenderSettingsTest, OlderDataIsUpgradedWhenRead)
{
    struct Case
    {
        const char* name;
        int32_t colorSpace;
        RenderSettingsStoredOld stored;
        ColorRGBA sky, equator, ground;
        int32_t mode;
        float intensity, reflection;
    };
    // Only version, mode and intensity vary here. The colours and the reflection intensity keep
    // the defaults of the struct unless a case changes them afterwards.
    auto old = [](int32_t version, int32_t mode, float intensity)
    {
        RenderSettingsStoredOld s;
        s.version = version;
        s.mode = mode;
        s.intensity = intensity;
        return s;
    };
    RenderSettingsStoredOld v1 = old(1, 1, 1);
    v1.withAmbientLight = true;
    v1.ambientLight = ColorRGBA(0.2f, 0.3f, 0.4f, 1);
    RenderSettingsStoredOld v1Bare = old(1, 1, 1);
    RenderSettingsStoredOld v6 = old(6, 1, 0.4f);
    // A reflection intensity other than 1 shows that the ambient factor of 0.4 is applied to the
    // colours and not to this value.
    v6.reflectionIntensity = 0.5f;
    RenderSettingsStoredOld v7Renamed = old(7, 1, 0.25f);
    v7Renamed.oldIntensityName = true;
    // In linear colour space a version 5 intensity of 0.5 is converted to gamma, about 0.7354, and
    // that number becomes both the colour factor and the stored intensity.
    const float g = LinearToGammaSpace(0.5f);
    // Version 1 ends in mode 3 with one colour in all three places: the single ambient colour if
    // it was stored, else the sky. Version 4 in mode 3 takes the equator as its sky and keeps the
    // ground. Versions 5 and 6 multiply every colour, alpha included, by the intensity, so in
    // version 6 a sky red of 0.1 at 0.4 becomes 0.04. Version 7 is left as stored, even with an
    // intensity of 0.25.
    const Case cases[] = {
        {"v1 with the single colour", 0, v1, {0.2f, 0.3f, 0.4f, 1}, {0.2f, 0.3f, 0.4f, 1}, {0.2f, 0.3f, 0.4f, 1}, 3,
         1, 1},
        {"v1 without it", 0, v1Bare, {0.1f, 0.2f, 0.3f, 1}, {0.1f, 0.2f, 0.3f, 1}, {0.1f, 0.2f, 0.3f, 1}, 3, 1, 1},
        {"v4 flat", 0, old(4, 3, 1), {0.4f, 0.5f, 0.6f, 1}, {0.4f, 0.5f, 0.6f, 1}, {0.7f, 0.8f, 0.9f, 1}, 3, 1, 1},
        {"v6 trilight", 0, v6, {0.04f, 0.08f, 0.12f, 0.4f}, {0.16f, 0.2f, 0.24f, 0.4f}, {0.28f, 0.32f, 0.36f, 0.4f},
         1, 0.4f, 0.5f},
        {"v5 flat gamma", 0, old(5, 3, 0.5f), {0.05f, 0.1f, 0.15f, 0.5f}, {0.2f, 0.25f, 0.3f, 0.5f},
         {0.35f, 0.4f, 0.45f, 0.5f}, 3, 0.5f, 1},
        {"v5 flat linear", 1, old(5, 3, 0.5f), {0.1f * g, 0.2f * g, 0.3f * g, g}, {0.4f * g, 0.5f * g, 0.6f * g, g},
         {0.7f * g, 0.8f * g, 0.9f * g, g}, 3, g, 1},
        {"v7 under the old intensity name", 0, v7Renamed, {0.1f, 0.2f, 0.3f, 1}, {0.4f, 0.5f, 0.6f, 1},
         {0.7f, 0.8f, 0.9f, 1}, 1, 0.25f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The colour space must be in place before the read, because the version 5 upgrade picks
        // its factor by it.
        SetColorSpace(c.colorSpace);
        // Transfer is not a const method and the case is const, so a copy is written.
        RenderSettingsStoredOld stored = c.stored;
        const StoredBytes bytes([&](BinaryStreamWriter& writer) { writer.Transfer(stored, "Base"); });
        TypeTree tree;
        TypeTreeBuilder builder(0, tree, nullptr, 0);
        builder.Transfer(stored, "Base");
        auto* read = Make<RenderSettings>();
        // The old layout has no fog or reflection mode fields, for example, so the object starts
        // from known defaults.
        read->ResetToDefaults();
        ReadObjectConverting(*read, tree, bytes);
        for (auto [got, want] : {std::pair{read->m_AmbientSkyColor, c.sky}, std::pair{read->m_AmbientEquatorColor, c.equator},
                                 std::pair{read->m_AmbientGroundColor, c.ground}})
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(got[i], want[i], 1e-5f) << i;
        EXPECT_EQ(read->m_AmbientMode, c.mode);
        EXPECT_NEAR(read->m_AmbientIntensity, c.intensity, 1e-5f);
        EXPECT_NEAR(read->m_ReflectionIntensity, c.reflection, 1e-5f);
    }
    // Pins the helper behind the expected values. If it were wrong in the same way on both sides,
    // the comparisons above would still agree.
    EXPECT_NEAR(g, 0.7354f, 1e-4f);
}

TEST_F(RenderSettingsTest, FogFactorIgnoresTheModeAndFollowsTheSwitch)
{
    // The factor is 1 - exp(-density * distance). With a density of 0.1 and a distance of 10 that
    // is 1 - exp(-1) = 0.6321206, and at distance 0 it is exactly 0. Mode 7, which selects no fog
    // keyword, gives the same result as the others.
    settings->m_FogDensity = 0.1f;
    for (int32_t mode : {1, 2, 3, 7})
    {
        settings->m_FogMode = mode;
        settings->m_Fog = true;
        EXPECT_NEAR(settings->CalcFogFactor(10), 0.6321206f, 1e-6f) << mode;
        EXPECT_EQ(settings->CalcFogFactor(0), 0.0f) << mode;
        settings->m_Fog = false;
        EXPECT_EQ(settings->CalcFogFactor(10), 0.0f) << mode;
    }
}

TEST_F(RenderSettingsTest, TheSunFallsBackToTheBrightestDirectionalLight)
{
    // With no lights listed and no sun set, the answer is null.
    EXPECT_EQ(settings->GetSun(), nullptr);
    LightData dim, bright, point;
    dim.type = bright.type = kLightDirectional;
    dim.color = bright.color = point.color = Vector3f(1, 1, 1);
    dim.intensity = 0.5f;
    bright.intensity = 2;
    // The point light is the brightest of the three, so a fallback that went by intensity alone
    // would pick it.
    point.intensity = 10;
    dim.instanceID = 501;
    bright.instanceID = 502;
    point.instanceID = 503;
    LightListNode nodes[] = {LightListNode(&dim), LightListNode(&bright), LightListNode(&point)};
    for (LightListNode& node : nodes)
        lights.AddLight(node);
    // Id 0 and an id that no listed light has both lead to the fallback, the brightest directional
    // light. An id that matches is taken as it is: 501 wins although it is dimmer, and 503
    // although it is not directional.
    const std::pair<InstanceID, const LightData*> cases[] = {
        {0, &bright}, {-777, &bright}, {501, &dim}, {503, &point}};
    for (const auto& [sun, want] : cases)
    {
        settings->m_Sun.SetInstanceID(sun);
        EXPECT_EQ(settings->GetSun(), want) << sun;
    }
}

TEST_F(RenderSettingsTest, OnlyTheCurrentSettingsWokenWithModeZeroPushTheirValues)
{
    auto* other = Make<RenderSettings>();
    other->ResetToDefaults();
    other->m_Fog = true;
    settings->m_Fog = true;
    // The first entry has the right mode but is not the current manager. The second is the current
    // manager woken with another mode.
    const std::pair<RenderSettings*, int32_t> quiet[] = {{other, 0}, {settings, 4}};
    for (const auto& [object, mode] : quiet)
    {
        object->AwakeAfterLoad(mode);
        // SetUp fills the fields without pushing them, so the device still holds zero. Fog is on
        // in both objects, so a push would leave 300 here.
        ExpectVector(Builtin("kavel_FogEnd"), 0, 0, 0, 0);
        EXPECT_TRUE(reflection.calls.empty());
    }
    settings->AwakeAfterLoad(0);
    ExpectVector(Builtin("kavel_FogEnd"), 300, 300, 300, 300);
    EXPECT_EQ(reflection.calls.size(), 1u);
}

TEST_F(RenderSettingsTest, AMissingBuiltinCookieIsLoggedOnceAndBecomesZero)
{
    // The id is not zero, yet no object stands behind it.
    settings->m_SpotCookie.SetInstanceID(-4242);
    LogCapture log;
    settings->ApplySettings();
    EXPECT_EQ(log.Count("The resource Soft.psd could not be loaded from the resource file!"), 1);
    // The field itself is cleared, so the dead id is not stored with the settings afterwards.
    EXPECT_EQ(settings->m_SpotCookie.GetInstanceID(), 0);
}

TEST_F(RenderSettingsTest, FogValuesAndKeywordsFollowTheMode)
{
    struct Case
    {
        bool fog;
        int32_t mode;
        float density, start, end;
        Vector4f params;
        const char* keyword;
        float wantStart, wantEnd, wantDensity;
    };
    // x is density / sqrt(ln 2) and y is density / ln 2: for 0.05 that gives 0.0600561 and
    // 0.0721348. In linear mode z is -1 / (end - start) and w is end / (end - start), so 20 to 120
    // gives -0.01 and 1.2. A range as narrow as 0.00005 leaves both at 0 instead of dividing by
    // it. With fog off the params and density are 0, and start and end move out to 10000 and
    // 20000. Modes 5 and 7 still fill x and y but enable no keyword.
    const Case cases[] = {
        {true, 2, 0.05f, 0, 300, {0.06005612f, 0.07213475f, 0, 0}, "FOG_EXP", 0, 300, 0.05f},
        {true, 3, 0.02f, 0, 300, {0.02402245f, 0.0288539f, 0, 0}, "FOG_EXP2", 0, 300, 0.02f},
        {true, 3, 0.01f, 0, 300, {0.012011224f, 0.01442695f, 0, 0}, "FOG_EXP2", 0, 300, 0.01f},
        {true, 1, 0.01f, 20, 120, {0.012011224f, 0.01442695f, -0.01f, 1.2f}, "FOG_LINEAR", 20, 120, 0.01f},
        {true, 1, 0.01f, 0, 300, {0.012011224f, 0.01442695f, -1.0f / 300, 1}, "FOG_LINEAR", 0, 300, 0.01f},
        {true, 1, 0.01f, 10, 10.00005f, {0.012011224f, 0.01442695f, 0, 0}, "FOG_LINEAR", 10, 10.00005f, 0.01f},
        {false, 3, 0.5f, 5, 50, {0, 0, 0, 0}, nullptr, 10000, 20000, 0},
        {true, 5, 0.01f, 0, 300, {0.012011224f, 0.01442695f, 0, 0}, nullptr, 0, 300, 0.01f},
        {true, 7, 0.01f, 0, 300, {0.012011224f, 0.01442695f, 0, 0}, nullptr, 0, 300, 0.01f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + (c.fog ? " on" : " off"));
        settings->m_FogMode = c.mode;
        settings->m_FogDensity = c.density;
        settings->m_LinearFogStart = c.start;
        settings->m_LinearFogEnd = c.end;
        // This call pushes the fields set above. It has to do so even when the switch does not
        // change, since the first six cases all turn fog on.
        settings->SetUseFog(c.fog);
        ExpectVector(Builtin("kavel_FogParams"), c.params.x, c.params.y, c.params.z, c.params.w);
        ExpectVector(Builtin("kavel_FogStart"), c.wantStart, c.wantStart, c.wantStart, c.wantStart);
        ExpectVector(Builtin("kavel_FogEnd"), c.wantEnd, c.wantEnd, c.wantEnd, c.wantEnd);
        ExpectVector(Builtin("kavel_FogDensity"), c.wantDensity, c.wantDensity, c.wantDensity, c.wantDensity);
        // All three keywords are checked in each case, so one left on by the case before is
        // caught, such as FOG_EXP after the step from mode 2 to mode 3.
        for (const char* keyword : {"FOG_LINEAR", "FOG_EXP", "FOG_EXP2"})
            EXPECT_EQ(Keyword(keyword), c.keyword != nullptr && std::string(keyword) == c.keyword) << keyword;
    }
    // The colour is linear in linear colour space, alpha as stored.
    settings->m_FogColor = ColorRGBA(0.5f, 0.5f, 0.5f, 0.7f);
    SetColorSpace(0);
    settings->UpdateFog();
    ExpectVector(Builtin("kavel_FogColor"), 0.5f, 0.5f, 0.5f, 0.7f);
    SetColorSpace(1);
    // Changing the colour space pushes nothing by itself. The fog has to be updated again before
    // the device sees the converted colour, 0.5 becoming 0.2140411.
    settings->UpdateFog();
    ExpectVector(Builtin("kavel_FogColor"), 0.2140411f, 0.2140411f, 0.2140411f, 0.7f);
}

TEST_F(RenderSettingsTest, TheAmbientProbeFollowsTheMode)
{
    auto* skybox = Make<Material>();
    // The stored coefficients run from 1 to 27. None of them is zero or near the computed values,
    // so a stored probe cannot be taken for a computed one.
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        settings->m_AmbientProbe.sh[i] = 1.0f + i;
    settings->m_AmbientSkyColor = ColorRGBA(0.5f, 0.5f, 0.5f, 1);
    settings->m_AmbientEquatorColor = ColorRGBA(0, 0, 0, 1);
    settings->m_AmbientGroundColor = ColorRGBA(0, 0, 0, 1);
    // The linear value is expected in both colour spaces: mode 3 is run with 0 and with 1 and
    // gives the same probe. The ambient shader values behave differently and follow the setting.
    const float sky = GammaToLinearSpace(0.5f);
    struct Case
    {
        int32_t mode;
        bool withSkybox;
        int32_t colorSpace;
        bool stored; // the stored probe, else computed
        bool flat;   // computed from the sky colour alone
    };
    // Mode 4 uses the stored probe, and so does mode 0 as long as there is a skybox. Mode 0
    // without one falls back to the flat sky colour, like mode 3. Modes 1 and 2 both compute the
    // three-colour gradient.
    const Case cases[] = {
        {4, false, 0, true, false}, {0, true, 0, true, false}, {0, false, 0, false, true},
        {3, false, 0, false, true}, {3, false, 1, false, true}, {1, false, 0, false, false},
        {2, false, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        SetColorSpace(c.colorSpace);
        settings->m_AmbientMode = c.mode;
        // Writing 0 also removes the skybox that an earlier case may have set.
        settings->m_SkyboxMaterial.SetInstanceID(c.withSkybox ? skybox->GetInstanceID() : 0);
        settings->UpdateAmbientProbe();
        const SphericalHarmonicsL2& probe = settings->GetAmbientProbeInUse();
        for (int channel = 0; channel < 3; ++channel)
            for (int k = 0; k < 9; ++k)
            {
                const float got = probe.GetCoefficient(channel, k);
                if (c.stored)
                    EXPECT_EQ(got, settings->m_AmbientProbe.GetCoefficient(channel, k));
                else if (c.flat)
                    EXPECT_NEAR(got, k == 0 ? sky : 0.0f, 1e-6f) << k;
                else
                {
                    // Trilight: sky from above over a black equator and ground.
                    const float want[9] = {0.0503626f, 0.1007252f, 0, 0, 0, 0, -0.0157383f, 0, -0.0472149f};
                    // One table serves all three channels because the sky is grey. The absolute
                    // values of its four nonzero entries add up to 0.214041, the linear sky value.
                    EXPECT_NEAR(got, want[k], 1e-6f) << k;
                }
            }
    }
    EXPECT_NEAR(sky, 0.2140411f, 1e-6f);
}

// The first vector is the sky colour halved, with an alpha of 0.5, and the others carry their
// colours whole with alpha as stored.
TEST_F(RenderSettingsTest, ForwardAmbientValuesFollowTheColourSpace)
{
    settings->m_AmbientSkyColor = ColorRGBA(0.4f, 0.6f, 0.8f, 1);
    settings->m_AmbientEquatorColor = ColorRGBA(0.5f, 0.5f, 0.5f, 0.25f);
    settings->m_AmbientGroundColor = ColorRGBA(0.1f, 0.2f, 0.3f, 1);
    settings->m_IndirectSpecularColor = ColorRGBA(0.5f, 0.6f, 0.7f, 0.8f);
    SetColorSpace(0);
    settings->SetupAmbientShaderValues();
    ExpectVector(Builtin("glstate_lightmodel_ambient"), 0.2f, 0.3f, 0.4f, 0.5f);
    ExpectVector(Builtin("kavel_AmbientSky"), 0.4f, 0.6f, 0.8f, 1);
    ExpectVector(Builtin("kavel_AmbientEquator"), 0.5f, 0.5f, 0.5f, 0.25f);
    ExpectVector(Builtin("kavel_IndirectSpecColor"), 0.5f, 0.6f, 0.7f, 0.8f);
    SetColorSpace(1);
    settings->SetupAmbientShaderValues();
    const float l = GammaToLinearSpace(0.5f);
    ExpectVector(Builtin("kavel_AmbientEquator"), l, l, l, 0.25f);
    // The colour is converted first and halved afterwards. The conversion is not linear, so
    // converting 0.2 instead of halving the converted 0.4 would give a different number.
    ExpectVector(Builtin("glstate_lightmodel_ambient"), GammaToLinearSpace(0.4f) * 0.5f,
                 GammaToLinearSpace(0.6f) * 0.5f, GammaToLinearSpace(0.8f) * 0.5f, 0.5f);
    ExpectVector(Builtin("kavel_AmbientGround"), GammaToLinearSpace(0.1f), GammaToLinearSpace(0.2f),
                 GammaToLinearSpace(0.3f), 1);
    // The specular colour is passed on unconverted in both colour spaces, because
    // UpdateIndirectSpecularColor already stores it in the active one.
    ExpectVector(Builtin("kavel_IndirectSpecColor"), 0.5f, 0.6f, 0.7f, 0.8f);
}

TEST_F(RenderSettingsTest, IndirectSpecularComesFromTheStoredProbeWithASkybox)
{
    auto* skybox = Make<Material>();
    settings->m_AmbientProbe.SetZero();
    // The channels lie nine floats apart, so 0, 9 and 18 are the constant terms of red, green and
    // blue.
    settings->m_AmbientProbe.sh[0] = 0.2f;
    settings->m_AmbientProbe.sh[9] = 0.3f;
    settings->m_AmbientProbe.sh[18] = 0.4f;
    // In mode 3 the ambient probe in use would be computed from the sky colour. The specular
    // colour still comes from the stored probe, as the skybox cases show.
    settings->m_AmbientMode = 3;
    struct Case
    {
        bool withSkybox;
        int32_t colorSpace;
        float intensity;
        ColorRGBA want;
    };
    // Without a skybox the result is black. In gamma space the constant term is converted, 0.2
    // becoming 0.4845. In linear space it is only scaled, so 0.2 at an intensity of 0.5 gives 0.1,
    // and alpha carries the intensity.
    const Case cases[] = {
        {false, 0, 1, {0, 0, 0, 1}},
        {true, 0, 1, {0.4845f, 0.5838f, 0.6652f, 1}},
        {true, 1, 0.5f, {0.1f, 0.15f, 0.2f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        SetColorSpace(c.colorSpace);
        settings->m_ReflectionIntensity = c.intensity;
        settings->m_SkyboxMaterial.SetInstanceID(c.withSkybox ? skybox->GetInstanceID() : 0);
        settings->UpdateIndirectSpecularColor();
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(settings->m_IndirectSpecularColor[i], c.want[i], 1e-4f) << i;
    }
}

TEST_F(RenderSettingsTest, ApplyingSetsTheGlobalDefaultsAndHandsOnTheDefaultReflection)
{
    // The built-in textures are made before ApplySettings runs, which the texture checks below
    // count on.
    BuiltinTextures::Initialize();
    auto* halo = Make<Texture2D>();
    settings->m_GeneratedSkyboxReflection.SetInstanceID(71);
    settings->m_CustomReflection.SetInstanceID(72);
    settings->m_ReflectionIntensity = 0.75f;
    int refreshed = 0;
    LightData light;
    LightListNode node(&light);
    // The callback gets the counter as its owner pointer, so refreshed counts how many times this
    // light was told to refresh its effects.
    node.SetEffectsRefresh([](void* owner) { ++*static_cast<int*>(owner); }, &refreshed);
    lights.AddLight(node);

    // No object stands behind this id, yet _HaloFalloff is still expected to hold a texture below.
    settings->m_HaloTexture.SetInstanceID(-5);
    settings->ApplySettings();
    ShaderPropertySheet& sheet = GetSharedPassContext()->m_Properties;
    auto texture = [&](const char* name)
    {
        FastPropertyName id;
        id.Init(name);
        const int32_t offset = sheet.GetTextureValueOffset(id);
        // A negative offset means that the sheet has no such property. Otherwise the offset counts
        // bytes from the start of the value buffer.
        return offset < 0 ? nullptr : reinterpret_cast<const TexturePropertyValue*>(sheet.GetValueBuffer() + offset);
    };
    auto vector = [&](const char* name)
    {
        FastPropertyName id;
        id.Init(name);
        const int32_t offset = sheet.GetVectorValueOffset(id);
        EXPECT_GE(offset, 0) << name;
        return *reinterpret_cast<const Vector4f*>(sheet.GetValueBuffer() + offset);
    };
    for (const char* name : {"_LightTextureB0", "_LightTexture0", "_ShadowMapTexture", "_HaloFalloff"})
        EXPECT_NE(texture(name), nullptr) << name;
    ExpectVector(vector("_LightPos"), 0, 0, 0, 1);
    ExpectVector(vector("_LightDir"), 0, 0, 1, 0);
    ExpectVector(vector("kavel_Lightmap_HDR"), 0, 0, 0, 0);
    EXPECT_EQ(refreshed, 1);
    ASSERT_EQ(reflection.calls.size(), 1u);
    // In the reflection mode that the reset leaves, the generated cubemap is handed on, id 71,
    // while mode 3 further down picks the custom one, 72. Neither id has an object, so the target
    // receives the bare id, with the intensity unchanged.
    EXPECT_EQ(reflection.calls[0], (std::pair<InstanceID, float>{71, 0.75f}));

    settings->m_DefaultReflectionMode = 3;
    settings->m_HaloTexture.SetInstanceID(halo->GetInstanceID());
    settings->ApplySettings();
    EXPECT_EQ(reflection.calls[1], (std::pair<InstanceID, float>{72, 0.75f}));
    // One refresh for each ApplySettings call, not just for the first.
    EXPECT_EQ(refreshed, 2);
}
TEST_F(RenderSettingsTest, TheLightingSeamsAnswerFromTheCurrentSettings)
{
    InstallRenderSettingsSources();
    auto* skybox = Make<Material>();
    auto* cookie = Make<Texture2D>();
    settings->m_SkyboxMaterial.SetInstanceID(skybox->GetInstanceID());
    settings->m_SpotCookie.SetInstanceID(cookie->GetInstanceID());
    settings->m_AmbientSkyColor = ColorRGBA(0.4f, 0.6f, 0.8f, 1);
    settings->m_AmbientMode = 3;
    settings->m_HaloStrength = 0.25f;
    settings->m_FlareStrength = 2;
    settings->m_FlareFadeSpeed = 7;
    settings->m_Fog = true;
    settings->m_FogDensity = 0.1f;
    // The probe in use is computed here, after the mode and sky colour are set, so that the scene
    // source below has a current one to hand out.
    settings->UpdateAmbientProbe();
    SetColorSpace(0);

    GetForwardLightingSource().SetupAmbientShaderValues();
    ExpectVector(Builtin("glstate_lightmodel_ambient"), 0.2f, 0.3f, 0.4f, 0.5f);
    // Deferred lighting gets the whole sky colour, while the forward value above is half of it.
    ExpectVector(GetDeferredLightingSource().GetAmbientColor(), 0.4f, 0.6f, 0.8f, 1);
    EXPECT_EQ(GetDeferredLightingSource().GetSpotCookie(), cookie);
    SphericalHarmonicsL2 probe;
    GetLightingSceneSource().GetAmbientProbe(probe);
    EXPECT_EQ(probe.sh[9], settings->GetAmbientProbeInUse().sh[9]);
    // Two empty probes would pass the comparison before this one, so the value must also differ
    // from zero.
    EXPECT_NE(probe.sh[9], 0.0f);
    // This reference is used again after the settings have left the context, which shows that the
    // source looks up the current settings on each call.
    const FlareLightingSource& flares = GetFlareLightingSource();
    // A flare's brightness is scaled by one minus this.
    EXPECT_NEAR(flares.CalcFogFactor(10), 0.6321206f, 1e-6f);
    EXPECT_EQ(flares.GetHaloStrength(), 0.25f);
    EXPECT_EQ(flares.GetFlareStrength(), 2.0f);
    EXPECT_EQ(flares.GetFlareFadeSpeed(), 7.0f);
    EXPECT_EQ(GetCameraRenderSetupHooks().getSceneSkyboxMaterial(), skybox);

    // Without settings the seams answer as their bases.
    SetManagerInContext(ManagerContext::kRenderSettings, nullptr);
    EXPECT_EQ(flares.CalcFogFactor(10), 0.0f);
    // The hook is still installed here and answers null. After the uninstall below, the hook
    // pointer itself is null and must not be called.
    EXPECT_EQ(GetCameraRenderSetupHooks().getSceneSkyboxMaterial(), nullptr);
    EXPECT_EQ(GetDeferredLightingSource().GetSpotCookie(), nullptr);
    UninstallRenderSettingsSources();
    EXPECT_EQ(GetCameraRenderSetupHooks().getSceneSkyboxMaterial, nullptr);
}
TEST_F(RenderSettingsTest, TheDataToolsSettingsLoadThroughEveryReader)
{
    // The current layout with a new scene's values: the engine writes the same bytes.
    settings->m_SpotCookie.SetInstanceID(0);
    const tools::BuiltObject defaults = tools::RenderSettingsObject({});
    // The data tools and the engine each produce these bytes with their own writer. The comparison
    // ties the two layouts together, so a change to one has to be made in the other.
    EXPECT_EQ(defaults.data, StoreObject(*settings).Bytes());
    tools::RenderSettingsSource bigSource;
    bigSource.bigEndian = true;
    bigSource.fogDensity = 0.25f;
    const tools::BuiltObject big = tools::RenderSettingsObject(bigSource);
    auto* swapped = Make<RenderSettings>();
    const StoredBytes bigBytes([&](BinaryStreamWriter& writer) { writer.WriteDirect(big.data.data(), big.data.size()); });
    // The returned count equals the full size, so the reader has consumed the object to its last
    // byte.
    EXPECT_EQ(ReadObject(*swapped, bigBytes, kTransferSwapEndianness), big.data.size());
    EXPECT_EQ(swapped->m_FogDensity, 0.25f);
    EXPECT_EQ(swapped->m_LinearFogEnd, 300.0f);

    // Older versions through the converting reader, upgraded and repaired.
    struct Case
    {
        int16_t version;
        int32_t mode;
        float intensity;
        ColorRGBA sky, ground;
        int32_t wantMode;
    };
    // Version 1 spreads the single ambient colour over the others. Version 4 in mode 3 takes the
    // equator for its sky. Versions 5 and 6 scale by the intensity, 0.212 * 0.5 giving 0.106, and
    // version 7 keeps its colours.
    const Case cases[] = {
        {1, 1, 1, {0.2f, 0.3f, 0.4f, 1}, {0.2f, 0.3f, 0.4f, 1}, 3},
        {4, 3, 1, {0.114f, 0.125f, 0.133f, 1}, {0.047f, 0.043f, 0.035f, 1}, 3},
        {5, 3, 0.5f, {0.106f, 0.1135f, 0.1295f, 0.5f}, {0.0235f, 0.0215f, 0.0175f, 0.5f}, 3},
        {6, 1, 0.5f, {0.106f, 0.1135f, 0.1295f, 0.5f}, {0.0235f, 0.0215f, 0.0175f, 0.5f}, 1},
        {7, 1, 0.5f, {0.212f, 0.227f, 0.259f, 1}, {0.047f, 0.043f, 0.035f, 1}, 1},
    };
    // In gamma space the version 5 intensity of 0.5 is used as it stands. In linear space the
    // factor would be about 0.7354 and the table would not hold.
    SetColorSpace(0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        tools::RenderSettingsSource source;
        source.version = c.version;
        source.ambientMode = c.mode;
        source.ambientIntensity = c.intensity;
        source.ambientLight = {0.2f, 0.3f, 0.4f, 1};
        // Density and bounces are out of range in every case, so the consistency check after the
        // read has to bring them to 1 and 5 whatever the version.
        source.fogDensity = 1.7f;
        source.reflectionBounces = 9;
        source.oldIntensityName = c.version == 5;
        const tools::BuiltObject written = tools::RenderSettingsObject(source);
        auto* read = Make<RenderSettings>();
        read->ResetToDefaults();
        EXPECT_FALSE(ReadAgainstStoredTree(written, 0, [&](ConvertingBinaryReader& reader)
                                           { read->TransferReadConverting(reader); }));
        read->CheckConsistency();
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(read->m_AmbientSkyColor[i], c.sky[i], 1e-5f) << i;
            EXPECT_NEAR(read->m_AmbientGroundColor[i], c.ground[i], 1e-5f) << i;
        }
        EXPECT_EQ(read->m_AmbientMode, c.wantMode);
        EXPECT_EQ(read->m_FogDensity, 1.0f);
        EXPECT_EQ(read->m_ReflectionBounces, 5);
    }
}
TEST_F(RenderSettingsTest, TheClassMakesTheEngineWideServicesAndFollowsTheActiveScene)
{
    // The fixture's own light list is taken out first, so that InitializeClass has to make one.
    SetLightManager(nullptr);
    RenderSettings::InitializeClass();
    EXPECT_NE(GetLightManager(), nullptr);
    EXPECT_NE(GetLightProbeProxyVolumeManagerPtr(), nullptr);
    // The fog fields are set without pushing them, so the keyword can come on only through the
    // scene change callback.
    settings->m_Fog = true;
    settings->m_FogMode = 1;
    GlobalCallbacks::Get().activeSceneChanged.Invoke(1, 2);
    EXPECT_TRUE(Keyword("FOG_LINEAR"));
    EXPECT_EQ(reflection.calls.size(), 1u);

    RenderSettings::CleanupClass();
    EXPECT_EQ(GetLightManager(), nullptr);
    EXPECT_EQ(GetLightProbeProxyVolumeManagerPtr(), nullptr);
    GlobalCallbacks::Get().activeSceneChanged.Invoke(2, 3);
    // The count stays at 1: after CleanupClass a scene change no longer reaches the settings.
    EXPECT_EQ(reflection.calls.size(), 1u);

    // An installed light list is kept.
    SetLightManager(&lights);
    RenderSettings::InitializeClass();
    EXPECT_EQ(GetLightManager(), &lights);
    RenderSettings::CleanupClass();
    // CleanupClass removes the light list it made itself, as checked above, but leaves one that
    // was installed from outside. Here that is a fixture member, which the class does not own.
    EXPECT_EQ(GetLightManager(), &lights);
}
} // namespace
