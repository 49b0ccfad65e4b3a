// Texture entries by id, binding them for draws and setting their sampling,
// against a recording GL table.

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/MemoryBarriersGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLRecorder.h"
#include "Runtime/GfxDevice/opengles/TextureEntriesGLES.h"

namespace
{
// Checks the table that maps texture ids to GL textures, together with the unit state and barrier
// tracking that binding relies on. An entry can exist before it has a GL name; setting parameters
// names it and records its dimension. Binding looks up entries by id, updates the units and asks
// for a barrier when a shader wrote the texture. The table outlives a test, so tear-down deletes
// both ids.
constexpr TextureID kFirst = 900001;
constexpr TextureID kSecond = 900002;

class TextureEntries : public RecordedGLTest
{
protected:
    void SetUp() override
    {
        RecordedGLTest::SetUp();
        // Name generation goes through the recorder's own function, so entries get names without a
        // driver.
        api.glGenTextures = &glrec::GenNames;
        ResetAndClear();
    }
    void TearDown() override
    {
        DeleteGLTextureEntry(kFirst);
        DeleteGLTextureEntry(kSecond);
        RecordedGLTest::TearDown();
    }
    GLUnitTextureState units;
    MemoryBarriersGLES barriers;
};
} // namespace

TEST_F(TextureEntries, EntriesStartAsOneTexelTwoDimensionalAndGoAway)
{
    EXPECT_EQ(FindGLTextureEntry(kFirst), nullptr);
    GLTextureEntry* entry = GetOrCreateGLTextureEntry(kFirst);
    ASSERT_NE(entry, nullptr);
    // Name 0 means that no GL texture has been generated yet.
    EXPECT_EQ(entry->name, 0u);
    EXPECT_EQ(entry->dimension, kTexDim2D);
    EXPECT_EQ(entry->format, 3u);
    EXPECT_EQ(entry->width * entry->height * entry->depth * entry->mipCount, 1);
    EXPECT_EQ(GetOrCreateGLTextureEntry(kFirst), entry);
    // The map marks free slots with this key, so it cannot serve as an id and no entry is made.
    EXPECT_EQ(GetOrCreateGLTextureEntry(kTextureIdMapEmptyKey), nullptr);

    DeleteGLTextureEntry(kFirst);
    EXPECT_EQ(FindGLTextureEntry(kFirst), nullptr);
    DeleteGLTextureEntry(kFirst); // unknown: nothing
}

TEST_F(TextureEntries, ParametersNameTheTextureOnceAndTrilinearNeedsMips)
{
    struct Case
    {
        int32_t filter;
        bool mips;
        GLint minFilter;
    };
    for (const Case& c :
         {Case{2, false, GL_LINEAR}, Case{2, true, GL_LINEAR_MIPMAP_LINEAR}, Case{0, false, GL_NEAREST}})
    {
        calls().clear();
        SetGLTextureParams(api, units, kFirst, kTexDimCUBE, c.filter, 0, 0, c.mips, 0, 0.0f, 1);
        EXPECT_NE(std::find(calls().begin(), calls().end(),
                            glrec::Call("glTexParameteri", GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, c.minFilter)),
                  calls().end())
            << c.filter << c.mips;
    }
    const GLTextureEntry* entry = FindGLTextureEntry(kFirst);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->dimension, kTexDimCUBE);
    // The calls are cleared for each case, so this looks at the last case alone, where the entry
    // already had its name.
    EXPECT_EQ(glrec::Calls("glGenTextures").size(), 0u) << "named by the first call only";
    EXPECT_EQ(units.names[0], entry->name);

    // Other dimensions are not textures with parameters.
    SetGLTextureParams(api, units, kSecond, static_cast<TextureDimension>(1), 1, 0, 0, false, 0, 0.0f, 1);
    EXPECT_EQ(FindGLTextureEntry(kSecond), nullptr);
}

TEST_F(TextureEntries, BindingsUseEntriesAndWaitForShaderWrites)
{
    GLTextureEntry* written = GetOrCreateGLTextureEntry(kFirst);
    written->name = 77;
    written->dimension = kTexDim3D;
    // The stamp is the current one, so no barrier has covered this write yet and binding has to
    // request one.
    written->writeStamp = barriers.GetWriteStamp();
    // Unit 3 gets the written texture. Id 424242 has no entry, so unit 5 ends up with name 0
    // instead of failing.
    const GfxTextureBinding bindings[2] = {{3, 0, kFirst}, {5, 0, 424242}};
    BindGLTextures(api, units, barriers, 2, bindings);
    EXPECT_EQ(units.names[3], 77u);
    EXPECT_EQ(units.dimensions[3], kTexDim3D);
    EXPECT_EQ(units.names[5], 0u);
    EXPECT_EQ(barriers.GetPendingBits(), static_cast<uint32_t>(GL_TEXTURE_FETCH_BARRIER_BIT));
}
