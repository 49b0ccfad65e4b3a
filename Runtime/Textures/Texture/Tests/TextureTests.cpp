/*
 * Checks texture state against a device that records calls and their arguments, so results are
 * read from lists of parameters, uploads and texture ids. The fixture registers the classes,
 * installs the device and the reload hooks, and puts the global anisotropy mode and master limit
 * back to known values. Tests then create textures through Make, change them or the shared
 * capabilities, and compare what was recorded. The recording textures, the hooks and the counters
 * are tied together by globals that SetUp resets. Teardown destroys the textures first, while the
 * device and the classes they need are still there.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/LowerResBlitTexture.h"
#include "Runtime/Textures/Texture/Texture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// A device that records the texture calls with their arguments.
class TextureRecordingDevice : public FakeThreadableDevice
{
public:
    struct Params
    {
        TextureID texture;
        int32_t filter, wrap, aniso;
        bool mips;
        int32_t colorSpace, compare;
    };
    struct Upload
    {
        TextureID texture;
        std::vector<uint8_t> bytes;
        int32_t width, height, format, mipCount;
    };
    std::vector<Params> params;
    std::vector<Upload> uploads;
    std::vector<TextureID> created, freed;

    // The dimension and the float argument are left unnamed and not recorded, so no check on
    // params can see them.
    void SetTextureParams(TextureID texture, TextureDimension, int32_t filter, int32_t wrap, int32_t aniso,
                          bool mips, int32_t colorSpace, float, int32_t compare) override
    {
        params.push_back({texture, filter, wrap, aniso, mips, colorSpace, compare});
    }
    void UploadTexture2D(TextureID texture, TextureDimension, const uint8_t* data, size_t size, int32_t width,
                         int32_t height, int32_t format, int32_t mipCount, uint32_t, int32_t, int32_t) override
    {
        // The bytes are copied because data belongs to the caller. Exactly size bytes are read, so
        // a wrong size shows up as a vector of another length.
        uploads.push_back({texture, std::vector<uint8_t>(data, data + size), width, height, format, mipCount});
    }
    TextureID CreateTextureID() override
    {
        // Calls the GfxDevice version by name and keeps the id, so a test can tell which id a new
        // texture was given.
        created.push_back(GfxDevice::CreateTextureID());
        return created.back();
    }
    // Notes the id and does not pass the call on to the base class.
    void FreeTextureID(TextureID texture) override { freed.push_back(texture); }
};

// Points at the running fixture's events between SetUp and TearDown and is null otherwise.
// Textures write through it because they hold no reference to the fixture.
std::vector<std::string>* g_TextureTestEvents = nullptr;

void NoteTextureTestEvent(const std::string& text)
{
    if (g_TextureTestEvents != nullptr)
        g_TextureTestEvents->push_back(text);
}

// A concrete texture recording its unloads and uploads.
class RecordingTexture : public Texture
{
public:
    RecordingTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

    int32_t GetDataWidth() const override { return width; }
    int32_t GetDataHeight() const override { return height; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    bool HasOriginalSizeCopy() const override { return originalSizeCopy; }
    // Takes nothing off a device; it leaves a line such as "unload 12 force", where the number is
    // the instance id. Since uploads go to the same list, the order of the two can be checked as
    // well.
    void UnloadFromGpu(bool force) override
    {
        NoteTextureTestEvent("unload " + std::to_string(GetInstanceID()) + (force ? " force" : ""));
    }
    void UploadToGpu() override { NoteTextureTestEvent("upload " + std::to_string(GetInstanceID())); }
    bool ExtractImage(ImageReference&, int, bool, int) const override { return false; }

    void SetMips(int32_t count) { SetMipCount(count); }
    void SetTexel(float x, float y) { SetTexelSize(x, y); }

    // Tests write these fields directly. The default of 64 x 64 is a power of two, so wrapping is
    // not limited unless a test picks another size.
    int32_t width = 64;
    int32_t height = 64;
    bool originalSizeCopy = false;
};
using PlainTexture = TestClass<28, RecordingTexture, "Texture2D">;
using ProceduralTestTexture = TestClass<186, RecordingTexture, "ProceduralTexture">;

// The capability fields these tests change, restored after each.
struct TextureTestCaps
{
    int32_t npotLevel, maxTextureSize;
    bool halfFiltering, floatFiltering, depthFiltering;
    bool supported[kTextureFormatCount];

    // Has to run before a test changes any capability; Restore puts back exactly these fields. A
    // test that changes another capability needs it added here in both methods, or the change
    // stays for the tests that follow.
    void Save(const GraphicsCaps& caps)
    {
        npotLevel = caps.npotLevel;
        maxTextureSize = caps.maxTextureSize;
        halfFiltering = caps.hasHalfFloatFiltering;
        floatFiltering = caps.hasFloatFiltering;
        depthFiltering = caps.hasDepthTextureFiltering;
        // The copy is driven by the length of the source array, so supported must be at least as
        // long as the array in GraphicsCaps. The same holds the other way round in Restore.
        std::copy(std::begin(caps.textureFormatSupported), std::end(caps.textureFormatSupported), supported);
    }
    void Restore(GraphicsCaps& caps) const
    {
        caps.npotLevel = npotLevel;
        caps.maxTextureSize = maxTextureSize;
        caps.hasHalfFloatFiltering = halfFiltering;
        caps.hasFloatFiltering = floatFiltering;
        caps.hasDepthTextureFiltering = depthFiltering;
        std::copy(std::begin(supported), std::end(supported), caps.textureFormatSupported);
    }
};

// One (unload, upload) pair per call of the procedural hook. This and the two counters are globals
// because the hook lambdas capture nothing, and SetUp clears them for each test.
std::vector<std::pair<bool, bool>> g_ProceduralReloads;
int g_SpriteRefreshes = 0;
int g_DiskReloads = 0;

// Base of the tests below. Objects from Make are owned by made and destroyed in TearDown, so a
// test that destroys one itself has to take it off the list first.
class TextureTest : public ::testing::Test
{
protected:
    // The order matters: classes are registered before they are initialized, and the device is in
    // place before any texture exists, because a new texture takes its id from it. Capabilities
    // are saved before the test body can touch them.
    void SetUp() override
    {
        RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                               &Texture::CleanupClass);
        RegisterClassCallbacks(PlainTexture::kClassID, &PlainTexture::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(ProceduralTestTexture::kClassID, &ProceduralTestTexture::RegisterClass, nullptr,
                               nullptr, nullptr);
        Object::RegisterAllClasses();
        Object::InitializeAllClasses();
        SetGfxDevice(&device);
        savedCaps.Save(GetGraphicsCaps());
        g_TextureTestEvents = &events;
        g_ProceduralReloads.clear();
        g_SpriteRefreshes = 0;
        g_DiskReloads = 0;
        TextureReloadHooks hooks;
        hooks.reloadProceduralMaterials = [](bool unload, bool upload) {
            g_ProceduralReloads.emplace_back(unload, upload);
        };
        hooks.refreshSprites = [] { ++g_SpriteRefreshes; };
        // Stands in for a disk read that overwrites the sampler: it sets the filter to 0, so a
        // test can tell whether the caller put its own setting back.
        hooks.reloadObjectFromDisk = [](Object& object) {
            ++g_DiskReloads;
            static_cast<Texture&>(object).GetSettings().m_FilterMode = 0;
        };
        SetTextureReloadHooks(hooks);
        // The mode is global and outlives a test. Passing true applies it even when it is already
        // 1, which also returns the user limits to 1 and 16 after a test that changed them
        // directly.
        Texture::SetAnisotropicFilteringMode(1, true);
        Texture::SetMasterTextureLimit(0, false);
        device.params.clear();
    }
    void TearDown() override
    {
        // Comes first, since destroying a texture still hands its id to the device and may write
        // to events.
        for (Object* object : made)
            DestroySingleObject(object);
        SetTextureReloadHooks(TextureReloadHooks());
        g_TextureTestEvents = nullptr;
        savedCaps.Restore(GetGraphicsCaps());
        SetGfxDevice(nullptr);
        Object::CleanupAllClasses();
    }
    // Creates the object by its class id and lists it for TearDown. The cast relies on T::kClassID
    // being registered for exactly T, as SetUp does for the two test classes.
    template <class T> T& Make()
    {
        T* texture = static_cast<T*>(Object::Produce(T::kClassID));
        made.push_back(texture);
        return *texture;
    }

    // Declared first, so it is constructed before the device and the lists, and destroyed after
    // them.
    RuntimeForTest runtime;
    TextureRecordingDevice device;
    TextureTestCaps savedCaps;
    std::vector<Object*> made;
    std::vector<std::string> events;
};
} // namespace

TEST_F(TextureTest, NewTextureHasDefaultsAndAFreshIdFreedAtCleanup)
{
    PlainTexture& texture = Make<PlainTexture>();
    EXPECT_EQ(texture.GetClassID(), 28);
    EXPECT_TRUE(texture.IsDerivedFrom(Texture::kClassID));
    // Guards the access to created[0] and shows that one new texture takes exactly one id.
    ASSERT_EQ(device.created.size(), 1u);
    const TextureID id = device.created[0];
    EXPECT_EQ(texture.GetTextureID(), id);
    EXPECT_EQ(texture.GetSettings().m_FilterMode, 1);
    EXPECT_EQ(texture.GetSettings().m_Aniso, 1);
    EXPECT_EQ(texture.GetSettings().m_WrapMode, 0);
    EXPECT_EQ(texture.GetMipmapCount(), 1);
    EXPECT_FALSE(texture.HasMipMap());
    EXPECT_EQ(texture.GetShadowSamplingMode(), 2);
    EXPECT_EQ(texture.GetTexelSizeX(), 1.0f);
    EXPECT_TRUE(texture.SkipInDependencyScan());

    // Registered by hand so that the destruction below has an entry to remove.
    Texture::RegisterTextureID(id, &texture);
    EXPECT_EQ(Texture::FindTextureByID(id), &texture);
    // Takes the texture off the fixture's list before it is destroyed here; otherwise TearDown
    // would destroy it a second time.
    made.clear();
    DestroySingleObject(&texture);
    EXPECT_EQ(device.freed, std::vector<TextureID>{id});
    EXPECT_EQ(Texture::FindTextureByID(id), nullptr);
    // False because the destruction has already removed the entry.
    EXPECT_FALSE(Texture::UnregisterTextureID(id));
}

TEST_F(TextureTest, RegistryKeepsTheFirstEntryOfAnId)
{
    PlainTexture& first = Make<PlainTexture>();
    PlainTexture& second = Make<PlainTexture>();
    Texture::RegisterTextureID(500, &first);
    // A second registration under the same id is ignored, not stacked. One unregister therefore
    // empties the entry, the next one returns false, and nothing stays under 500 for later tests.
    Texture::RegisterTextureID(500, &second);
    EXPECT_EQ(Texture::FindTextureByID(500), &first);
    EXPECT_TRUE(Texture::UnregisterTextureID(500));
    EXPECT_FALSE(Texture::UnregisterTextureID(500));
}

// The first five calls pass the values a new texture already has, so the device hears nothing. The
// next five each change one value and each cause one call.
TEST_F(TextureTest, SettersApplyOnlyChangedValues)
{
    PlainTexture& texture = Make<PlainTexture>();
    texture.SetFilterMode(1);
    texture.SetAnisoLevel(1);
    texture.SetWrapMode(0);
    texture.SetUsageMode(0);
    texture.SetStoredColorSpace(0);
    EXPECT_TRUE(device.params.empty());
    texture.SetFilterMode(2);
    texture.SetAnisoLevel(3);
    texture.SetWrapMode(1);
    texture.SetUsageMode(4);
    texture.SetStoredColorSpace(1);
    EXPECT_EQ(device.params.size(), 5u);
    // Stores the value without applying it: the getter sees 0 while the count stays at 5.
    texture.SetStoredColorSpaceNoDirty(0);
    EXPECT_EQ(texture.GetStoredColorSpace(), 0);
    EXPECT_EQ(device.params.size(), 5u);
}

TEST_F(TextureTest, AnisotropyAndWrapAsApplied)
{
    struct Case
    {
        int filter, aniso, minAniso, maxAniso;
        int width, height, npotLevel;
        int expectedAniso, expectedWrap;
    };
    // The aniso result is 1 for point filtering or a setting of 0, and otherwise the setting held
    // between the two limits: with limits 9 and 16, 4 becomes 9 and 24 becomes 16. The wrap
    // setting is 0 in every row, and it turns into 1 for the 100 x 64 texture on level 1.
    const Case cases[] = {
        {0, 8, 1, 16, 64, 64, 2, 1, 0},   // point filtering: no anisotropy
        {1, 0, 9, 16, 64, 64, 2, 1, 0},   // m_Aniso 0: none
        {1, 4, 9, 16, 64, 64, 2, 9, 0},   // below the minimum: the minimum
        {1, 24, 9, 16, 64, 64, 2, 16, 0}, // above the maximum: the maximum
        {2, 5, 1, 16, 64, 64, 2, 5, 0},
        {1, 1, 1, 16, 100, 64, 1, 1, 1},  // non-power-of-two on a device that cannot repeat it
        {1, 1, 1, 16, 100, 64, 2, 1, 0},
        {1, 1, 1, 16, 64, 64, 0, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "filter " << c.filter << " aniso " << c.aniso << " size " << c.width);
        LogCapture log;
        SetUserAnisoLimits(c.minAniso, c.maxAniso);
        GetGraphicsCaps().npotLevel = c.npotLevel;
        PlainTexture& texture = Make<PlainTexture>();
        texture.width = c.width;
        texture.height = c.height;
        // Written straight into the settings, past the setters, so nothing is applied until
        // ApplySettings below.
        texture.GetSettings().m_FilterMode = c.filter;
        texture.GetSettings().m_Aniso = c.aniso;
        // Drops what earlier steps recorded, so the single entry checked next comes from
        // ApplySettings.
        device.params.clear();
        texture.ApplySettings();
        ASSERT_EQ(device.params.size(), 1u);
        EXPECT_EQ(device.params[0].texture, texture.GetTextureID());
        EXPECT_EQ(device.params[0].aniso, c.expectedAniso);
        EXPECT_EQ(device.params[0].wrap, c.expectedWrap);
        EXPECT_EQ(device.params[0].compare, 2);
        EXPECT_EQ(device.params[0].colorSpace, 0);
    }
}

// Out-of-range limits are reported but not corrected: 0 and 20 come back as given. The forced mode
// in the next SetUp replaces them.
TEST_F(TextureTest, UserAnisoLimitsLogAndStoreOutOfRangeValues)
{
    LogCapture log;
    SetUserAnisoLimits(0, 20);
    EXPECT_TRUE(log.Contains("gUserMinAniso < 1"));
    EXPECT_TRUE(log.Contains("gUserMaxAniso > 16"));
    int32_t minimum = 0, maximum = 0;
    GetUserAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 20);
}

TEST_F(TextureTest, AnisotropicModeSetsLimitsAndReappliesEveryTexture)
{
    Make<PlainTexture>();
    Make<ProceduralTestTexture>();
    struct Case
    {
        int mode;
        int minimum, maximum;
    };
    // Starts with 2 because SetUp left the mode at 1 and an unchanged mode does nothing. Each step
    // is a real change, so the plain and the procedural texture are both applied again, which
    // makes two calls.
    for (const Case& c : {Case{2, 9, 16}, Case{0, 1, 1}, Case{1, 1, 16}})
    {
        device.params.clear();
        Texture::SetAnisotropicFilteringMode(c.mode);
        int32_t minimum = 0, maximum = 0;
        GetUserAnisoLimits(minimum, maximum);
        EXPECT_EQ(minimum, c.minimum) << c.mode;
        EXPECT_EQ(maximum, c.maximum) << c.mode;
        EXPECT_EQ(device.params.size(), 2u) << c.mode;
    }
    device.params.clear();
    // The loop ended on mode 1, so this is no change and nothing is applied. The same call with
    // true applies both textures all the same.
    Texture::SetAnisotropicFilteringMode(1);
    EXPECT_TRUE(device.params.empty());
    Texture::SetAnisotropicFilteringMode(1, true);
    EXPECT_EQ(device.params.size(), 2u);
}

TEST_F(TextureTest, MasterLimitReloadsTexturesButNotProceduralOnes)
{
    PlainTexture& texture = Make<PlainTexture>();
    Make<ProceduralTestTexture>();
    const std::string id = std::to_string(texture.GetInstanceID());

    // The limit is already 0 after SetUp, so even a call that asks for a reload does nothing.
    Texture::SetMasterTextureLimit(0, true);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(g_ProceduralReloads.empty());

    // A changed limit without a reload is stored, and the textures are left as they are.
    Texture::SetMasterTextureLimit(1, false);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 1);
    EXPECT_TRUE(events.empty());

    // The plain texture is unloaded and then uploaded, without force. The procedural one leaves no
    // event of its own; its class is handled by one hook call with both flags set, and the sprites
    // are refreshed once.
    Texture::SetMasterTextureLimit(2, true);
    EXPECT_EQ(events, (std::vector<std::string>{"unload " + id, "upload " + id}));
    EXPECT_EQ(g_ProceduralReloads, (std::vector<std::pair<bool, bool>>{{true, true}}));
    EXPECT_EQ(g_SpriteRefreshes, 1);
}

TEST_F(TextureTest, ReloadAllGoesInInstanceIdOrder)
{
    PlainTexture& a = Make<PlainTexture>();
    Make<ProceduralTestTexture>();
    PlainTexture& b = Make<PlainTexture>();
    // The ids are sorted here so that the test does not assume that a later texture has the higher
    // id.
    const std::string first = std::to_string(std::min(a.GetInstanceID(), b.GetInstanceID()));
    const std::string second = std::to_string(std::max(a.GetInstanceID(), b.GetInstanceID()));
    // Unload without upload, forced: each plain texture leaves one "force" line, and the
    // procedural hook receives the first two flags as (true, false).
    Texture::ReloadAll(true, false, true);
    EXPECT_EQ(events, (std::vector<std::string>{"unload " + first + " force", "unload " + second + " force"}));
    EXPECT_EQ(g_ProceduralReloads, (std::vector<std::pair<bool, bool>>{{true, false}}));
    EXPECT_EQ(g_SpriteRefreshes, 1);
}

TEST_F(TextureTest, ReloadFromDiskKeepsTheSamplerSettings)
{
    PlainTexture& texture = Make<PlainTexture>();
    texture.GetSettings().m_FilterMode = 2;
    // With either flag set the call returns false and touches neither the disk hook nor the
    // device.
    EXPECT_FALSE(texture.ReloadFromDiskIfNeeded(true, false));
    EXPECT_FALSE(texture.ReloadFromDiskIfNeeded(false, true));
    EXPECT_TRUE(device.params.empty());

    // Not persistent: nothing to read, the settings are applied.
    EXPECT_TRUE(texture.ReloadFromDiskIfNeeded(false, false));
    EXPECT_EQ(g_DiskReloads, 0);
    EXPECT_EQ(device.params.size(), 1u);

    texture.SetIsPersistent(true);
    // The hook sets the filter to 0 during this call. Finding 2 afterwards, in the settings and in
    // the device call, shows that the sampler was kept aside and put back before it was applied.
    EXPECT_TRUE(texture.ReloadFromDiskIfNeeded(false, false));
    EXPECT_EQ(g_DiskReloads, 1);
    EXPECT_EQ(texture.GetSettings().m_FilterMode, 2);
    ASSERT_EQ(device.params.size(), 2u);
    EXPECT_EQ(device.params[1].filter, 2);
    texture.SetIsPersistent(false);
}

TEST_F(TextureTest, ScriptTexelSize)
{
    PlainTexture& texture = Make<PlainTexture>();
    texture.width = 4;
    texture.height = 8;
    // Values that are not one over the data size, so the two sources can be told apart: 0.5 and
    // 0.25 are the stored ones, while 1/4 and 1/8 come from the 4 x 8 size once originalSizeCopy
    // is set.
    texture.SetTexel(0.5f, 0.25f);
    EXPECT_EQ(texture.GetScriptTexelSize().x, 0.5f);
    EXPECT_EQ(texture.GetScriptTexelSize().y, 0.25f);
    texture.originalSizeCopy = true;
    EXPECT_EQ(texture.GetScriptTexelSize().x, 0.25f);
    EXPECT_EQ(texture.GetScriptTexelSize().y, 0.125f);
}

TEST_F(TextureTest, SettingsConsistencyAndUnsupportedFilters)
{
    GLTextureSettings settings;
    settings.m_FilterMode = 7;
    settings.m_WrapMode = -3;
    settings.m_Aniso = 40;
    // Brings the filter into 0 to 2 and the wrap mode to 0 or more. The anisotropy of 40 is left
    // alone, since its limits are applied when the settings go to the device.
    settings.CheckConsistency();
    EXPECT_EQ(settings.m_FilterMode, 2);
    EXPECT_EQ(settings.m_WrapMode, 0);
    EXPECT_EQ(settings.m_Aniso, 40);

    struct Case
    {
        TextureFormat format;
        bool halfFiltering, floatFiltering;
        int expected;
    };
    // Each float format looks at its own capability: RGBAHalf drops to point filtering without
    // half filtering even though float filtering is there, and RFloat the other way round. RGBA32
    // keeps filter 2 with both missing.
    const Case cases[] = {
        {kTexFormatRGBAHalf, false, true, 0}, {kTexFormatRGBAHalf, true, false, 2},
        {kTexFormatRFloat, true, false, 0},   {kTexFormatRGBA32, false, false, 2},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().hasHalfFloatFiltering = c.halfFiltering;
        GetGraphicsCaps().hasFloatFiltering = c.floatFiltering;
        GLTextureSettings s;
        s.m_FilterMode = 2;
        s.LimitFilterForTextureFormat(c.format);
        EXPECT_EQ(s.m_FilterMode, c.expected) << c.format;
    }
}

TEST_F(TextureTest, SamplingSettingsRepairAndReachTheDevice)
{
    struct Repair
    {
        int32_t filter, wrap;
        int32_t expectedFilter, expectedWrap;
    };
    // One row above both ranges, one below and one inside: filter 5 becomes 2, wrap 3 becomes 1,
    // and -1 becomes 0 for both. The negative mip bias has to survive all three.
    for (const Repair& r : {Repair{5, 3, 2, 1}, Repair{-1, -1, 0, 0}, Repair{1, 1, 1, 1}})
    {
        GLTextureSettings settings;
        settings.m_FilterMode = r.filter;
        settings.m_WrapMode = r.wrap;
        settings.m_MipBias = -0.5f;
        settings.CheckConsistency();
        EXPECT_EQ(settings.m_FilterMode, r.expectedFilter) << r.filter;
        EXPECT_EQ(settings.m_WrapMode, r.expectedWrap) << r.wrap;
        EXPECT_EQ(settings.m_MipBias, -0.5f);
    }

    struct Case
    {
        const char* name;
        int32_t filter, aniso, maxAniso;
        TextureDimension dimension;
        bool npot;
        int32_t npotLevel;
        int32_t expectedAniso, expectedWrap;
    };
    // The last three rows separate the conditions for clamping: it takes a 2D texture, a size that
    // is not a power of two, and level 1. Changing the level to 2 or the dimension to 3D keeps
    // repeat.
    const Case cases[] = {
        {"point filtering drops anisotropy", 0, 9, 16, kTexDim2D, false, 2, 1, 0},
        {"anisotropy clamped to the maximum", 1, 9, 4, kTexDim2D, false, 2, 4, 0},
        {"npot 2D clamps on level 1", 1, 1, 16, kTexDim2D, true, 1, 1, 1},
        {"npot 2D repeats on level 2", 1, 1, 16, kTexDim2D, true, 2, 1, 0},
        {"npot 3D keeps repeat on level 1", 1, 1, 16, kTexDim3D, true, 1, 1, 0},
    };
    for (const Case& c : cases)
    {
        SetUserAnisoLimits(1, c.maxAniso);
        GetGraphicsCaps().npotLevel = c.npotLevel;
        GLTextureSettings settings;
        settings.m_FilterMode = c.filter;
        settings.m_Aniso = c.aniso;
        device.params.clear();
        // Called without a texture object, so the power-of-two answer is passed in and not worked
        // out from a size. The values 7, true, 1 and 3 have to arrive unchanged in the recorded
        // call.
        settings.Apply(device, 7, c.dimension, true, 1, 3, c.npot);
        ASSERT_EQ(device.params.size(), 1u) << c.name;
        EXPECT_EQ(device.params[0].texture, 7) << c.name;
        EXPECT_EQ(device.params[0].filter, c.filter) << c.name;
        EXPECT_EQ(device.params[0].aniso, c.expectedAniso) << c.name;
        EXPECT_EQ(device.params[0].wrap, c.expectedWrap) << c.name;
        EXPECT_TRUE(device.params[0].mips) << c.name;
        EXPECT_EQ(device.params[0].colorSpace, 1) << c.name;
        EXPECT_EQ(device.params[0].compare, 3) << c.name;
    }
    SetUserAnisoLimits(1, 16);
}

TEST_F(TextureTest, RenderTextureFormatsLimitTheFilterTheDeviceCannotDo)
{
    struct Case
    {
        int32_t format;
        bool halfFiltering, floatFiltering, depthFiltering;
        int32_t expected;
    };
    // Formats 2 and 13 drop to point filtering without half filtering, 11 and 14 without float
    // filtering. Format 1 needs both depth and half filtering, so it has a row with each one
    // missing. Formats 3 and 0 keep their filter when those capabilities are off.
    const Case cases[] = {
        {2, false, true, true, 0},  {13, false, true, true, 0}, {15, true, true, true, 2},
        {11, true, false, true, 0}, {14, true, false, true, 0}, {12, true, true, true, 2},
        {1, true, true, false, 0},  {1, false, true, true, 0},  {1, true, true, true, 2},
        {3, true, true, false, 2},  {0, false, false, false, 2},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().hasHalfFloatFiltering = c.halfFiltering;
        GetGraphicsCaps().hasFloatFiltering = c.floatFiltering;
        GetGraphicsCaps().hasDepthTextureFiltering = c.depthFiltering;
        GLTextureSettings s;
        s.m_FilterMode = 2;
        s.LimitFilterForRenderTextureFormat(static_cast<RenderTextureFormat>(c.format));
        EXPECT_EQ(s.m_FilterMode, c.expected) << c.format << " " << c.halfFiltering << c.floatFiltering
                                              << c.depthFiltering;
    }
}

TEST_F(TextureTest, UploadSkipsTopLevels)
{
    struct Case
    {
        int size, mips, limit, maxTextureSize;
        int width, mipCount;
        size_t offset;
    };
    // Levels are skipped for the limit or until the image fits the device. For 256 with limit 2,
    // the 256 and 128 levels go, which leaves 64 with 7 of 9 levels and starts 327680 bytes in.
    // For 64 with limit 0 and a device maximum of 16, two levels go as well.
    const Case cases[] = {
        {256, 9, 2, 4096, 64, 7, 256 * 256 * 4 + 128 * 128 * 4},
        {32, 6, 2, 4096, 8, 4, 32 * 32 * 4 + 16 * 16 * 4},
        {16, 5, 2, 4096, 8, 4, 16 * 16 * 4}, // never a top level under 8
        {8, 4, 2, 4096, 8, 4, 0},
        {16, 1, 3, 4096, 16, 1, 0},          // no mips to skip
        {64, 7, 0, 16, 16, 5, 64 * 64 * 4 + 32 * 32 * 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " with " << c.mips << " levels, limit " << c.limit);
        GetGraphicsCaps().maxTextureSize = c.maxTextureSize;
        const uint32_t bytes = CalculateImageMipMapSize(c.size, c.size, kTexFormatRGBA32, c.mips);
        std::vector<uint8_t> pixels(bytes);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i * 7);
        device.uploads.clear();
        UploadTexture2DData(42, pixels.data(), pixels.size(), c.size, c.size, c.mips, kTexFormatRGBA32, 3, 0, 0,
                            c.limit, device);
        ASSERT_EQ(device.uploads.size(), 1u);
        // The images are square, so c.width is also the expected height.
        const auto& upload = device.uploads[0];
        EXPECT_EQ(upload.texture, 42u);
        EXPECT_EQ(upload.width, c.width);
        EXPECT_EQ(upload.height, c.width);
        EXPECT_EQ(upload.mipCount, c.mipCount);
        // The upload has to start at the first level kept and run to the end of the buffer, so a
        // wrong length fails as well as a wrong offset.
        EXPECT_EQ(upload.bytes, std::vector<uint8_t>(pixels.begin() + c.offset, pixels.end()));
    }
}

TEST_F(TextureTest, UploadTooLargeForTheDeviceGivesAPlaceholder)
{
    GetGraphicsCaps().maxTextureSize = 8;
    std::vector<uint8_t> pixels(CalculateImageMipMapSize(64, 64, kTexFormatRGBA32, 2));
    // Skipping the one spare level leaves 32 x 32, still above the maximum of 8, and there is no
    // smaller level to use. A single 1 x 1 pixel in its own format is uploaded in place of the
    // image.
    UploadTexture2DData(7, pixels.data(), pixels.size(), 64, 64, 2, kTexFormatRGBA32, 3, 0, 0, 0, device);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].bytes, (std::vector<uint8_t>{255, 128, 128, 255}));
    EXPECT_EQ(device.uploads[0].width, 1);
    EXPECT_EQ(device.uploads[0].format, kTexFormatARGB32);
    EXPECT_EQ(device.uploads[0].mipCount, 1);

    // Short data is never skipped past: the level that does not fit stays.
    device.uploads.clear();
    GetGraphicsCaps().maxTextureSize = 4096;
    // The top level takes 64 * 64 * 4 = 16384 bytes, but the call declares 100. Skipping it for
    // limit 1 would move the start past the end of the data, so the full 64 x 64 size goes out
    // with the 100 bytes.
    UploadTexture2DData(7, pixels.data(), 100, 64, 64, 2, kTexFormatRGBA32, 3, 0, 0, 1, device);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].width, 64);
    EXPECT_EQ(device.uploads[0].bytes.size(), 100u);
}

TEST_F(TextureTest, CompressedFormatsTheDeviceLacks)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // Every format is switched off and one compressed format back on. RGBA32 is off as well, yet
    // the query returns false for it, because it asks about compressed formats. TearDown restores
    // the whole table.
    for (int f = 0; f < kTextureFormatCount; ++f)
        caps.textureFormatSupported[f] = false;
    caps.textureFormatSupported[kTexFormatETC_RGB4] = true;
    EXPECT_TRUE(IsCompressedFormatUnsupportedByDevice(kTexFormatDXT5));
    EXPECT_TRUE(IsCompressedFormatUnsupportedByDevice(kTexFormatASTC_RGBA_12x12));
    EXPECT_FALSE(IsCompressedFormatUnsupportedByDevice(kTexFormatETC_RGB4));
    EXPECT_FALSE(IsCompressedFormatUnsupportedByDevice(kTexFormatRGBA32));
}

TEST_F(TextureTest, LowerResBlitTextureNamesASurface)
{
    // The map must exist before the entry is written below; SetUp does not create it.
    CreateTextureIdMap();
    void* memory = NewWithLabel(sizeof(LowerResBlitTexture), kMemBaseObject, 16, "", __LINE__);
    auto* texture = new (memory) LowerResBlitTexture(kMemBaseObject, kCreateObjectDefault);
    // The object is built by placement new and not by Object::Produce, so the test assigns the
    // instance id itself. It is not listed in made either, and is destroyed at the end of the
    // test.
    Object::AssignNewInstanceID(texture);
    texture->SetSize(320, 240);
    (*GetTextureIdMap())[texture->GetTextureID()] = 99;
    EXPECT_EQ(texture->GetDataWidth(), 320);
    EXPECT_EQ(texture->GetGpuHeight(), 240);
    EXPECT_EQ(texture->GetDimension(), kTexDim2D);
    ImageReference image;
    EXPECT_FALSE(texture->ExtractImage(image, 0, false, 0));
    // Applying settings on this class makes no device call, unlike the plain texture in the tests
    // above.
    texture->ApplySettings();
    EXPECT_TRUE(device.params.empty());
    // Read before the destruction, because the object cannot be asked afterwards. Destroying it
    // has to remove its entry from the map.
    const TextureID id = texture->GetTextureID();
    DestroySingleObject(texture);
    EXPECT_EQ(GetTextureIdMap()->count(id), 0u);
}

TEST_F(TextureTest, QualityLevelsReachTheTextureState)
{
    QualitySettingsTargets targets;
    // Captures nothing, so it converts to a function pointer that can be compared below.
    auto lod = [](float, int32_t) {};
    targets.setLODValues = lod;
    // Fills in the two texture targets and leaves a target set by someone else, here the LOD one,
    // as it was.
    FillTextureQualitySettingsTargets(targets);
    EXPECT_EQ(targets.setLODValues, static_cast<void (*)(float, int32_t)>(lod));
    ASSERT_NE(targets.setGlobalAnisoMode, nullptr);
    ASSERT_NE(targets.setMasterTextureLimit, nullptr);
    // Called through the targets, these change the global state of Texture. The mode of 2 and the
    // limit of 3 last until the next SetUp sets them back to 1 and 0.
    targets.setGlobalAnisoMode(2);
    EXPECT_EQ(Texture::GetAnisotropicFilteringMode(), 2);
    targets.setMasterTextureLimit(3, false);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 3);
}
