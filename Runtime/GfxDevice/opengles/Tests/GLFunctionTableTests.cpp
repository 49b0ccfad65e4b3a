/*
 * Checks how the GL function table is filled, without any GL driver. A fake lookup hands out a
 * made-up address for each name the fake driver exports and notes the names it was asked for, so a
 * test can tell which name an entry came from and which names were not tried. Extension queries
 * are answered from the same fake driver, either as one string or as an indexed list depending on
 * the level. The lookup reaches the driver through a global pointer, which the fixture sets before
 * each test and clears after it. The level, the shared capabilities and the command line all have
 * to be in place before loading.
 */
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLCaps.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// A driver as the loader sees it: exported names, the extension list, and
// the names the loader asked for.
struct FakeDriver
{
    std::set<std::string> exported;
    std::vector<std::string> extensions;
    std::string extensionString; // level 1
    // Holds names that were not found as well, in the order asked and with repeats.
    std::vector<std::string> asked;
};
// The lookup and the GL queries have fixed signatures with no room for a context argument, so they
// find the driver here.
FakeDriver* g_Driver = nullptr;

// The same name gives the same address throughout a run. Values lie between 0x100000 and 0x1FFFE0,
// so none can be mistaken for the null of a name that is not exported.
void* AddressOf(const std::string& name)
{
    // Distinct, never called (except the three queries below).
    return reinterpret_cast<void*>(static_cast<uintptr_t>(0x10000 + std::hash<std::string>()(name) % 0xFFFF) << 4);
}

const GLubyte* FakeGetString(GLenum name)
{
    // The pointer is into extensionString and ends with the next assignment to it, so a caller
    // must not hold on to it.
    return name == GL_EXTENSIONS ? reinterpret_cast<const GLubyte*>(g_Driver->extensionString.c_str()) : nullptr;
}
void FakeGetIntegerv(GLenum name, GLint* value)
{
    *value = name == GL_NUM_EXTENSIONS ? static_cast<GLint>(g_Driver->extensions.size()) : 0;
}
const GLubyte* FakeGetStringi(GLenum, GLuint index)
{
    // The index is not checked; callers must stay below the count that FakeGetIntegerv reports.
    return reinterpret_cast<const GLubyte*>(g_Driver->extensions[index].c_str());
}

void* FakeLookup(const char* name)
{
    // Noted before the name is looked up, so Asked also sees names that ended in null.
    g_Driver->asked.push_back(name);
    const std::string n = name;
    // These three are real functions whatever `exported` says, because the extension queries call
    // them through the table.
    if (n == "glGetString")
        return reinterpret_cast<void*>(&FakeGetString);
    if (n == "glGetIntegerv")
        return reinterpret_cast<void*>(&FakeGetIntegerv);
    if (n == "glGetStringi")
        return reinterpret_cast<void*>(&FakeGetStringi);
    return g_Driver->exported.count(n) ? AddressOf(n) : nullptr;
}

class GLFunctionTable : public testing::Test
{
protected:
    void SetUp() override
    {
        // Load writes the level into the shared capabilities, so TearDown needs this copy to undo
        // it.
        m_Saved = GetGLCaps();
        g_Driver = &driver;
    }
    void TearDown() override
    {
        g_Driver = nullptr;
        GetGLCaps() = m_Saved;
        // Empties the command line so that an option set by one test does not reach the next.
        SetupCommandLine(0, nullptr);
    }
    void Load(int32_t level)
    {
        // The shared level and the argument are kept equal, so code reading either one sees the
        // same level.
        GetGLCaps().level = level;
        LoadGLFunctionTable(api, level, &FakeLookup);
    }
    bool Asked(const std::string& name) const
    {
        for (const std::string& n : driver.asked)
            if (n == name)
                return true;
        return false;
    }
    // A template because the table entries differ in signature; as void pointers they can be
    // compared with AddressOf.
    template <typename F> static void* Entry(F f) { return reinterpret_cast<void*>(f); }

    FakeDriver driver;
    GLApi api;

private:
    GraphicsCapsGL m_Saved;
};
} // namespace

TEST_F(GLFunctionTable, CorePassStoresWhatTheDriverExportsAndNullForTheRest)
{
    driver.exported = {"glBindBuffer", "glTexStorage2D"};
    Load(kGLLevelES30);
    EXPECT_EQ(Entry(api.glBindBuffer), AddressOf("glBindBuffer"));
    EXPECT_EQ(Entry(api.glTexStorage2D), AddressOf("glTexStorage2D"));
    // Not exported, so the entry must hold null, which lets callers test an entry before using it.
    EXPECT_EQ(api.glDrawBuffer, nullptr);
    EXPECT_EQ(api.glBlitFramebuffer, nullptr);
    // Not exported yet still asked for. glClearBufferSubData is not part of OpenGL ES at all, so
    // the core pass does not filter names by level.
    EXPECT_TRUE(Asked("glViewport"));
    EXPECT_TRUE(Asked("glClearBufferSubData"));
}

TEST_F(GLFunctionTable, MultisampleFallbacksReplaceOrFill)
{
    driver.exported = {"glRenderbufferStorageMultisample",
                       "glRenderbufferStorageMultisampleEXT",
                       "glRenderbufferStorageMultisampleIMG",
                       "glFramebufferTexture2DMultisampleIMG",
                       "glBufferStorage",
                       "glBufferStorageEXT"};
    driver.extensions = {"GL_EXT_multisampled_render_to_texture", "GL_IMG_multisampled_render_to_texture",
                         "GL_EXT_buffer_storage"};
    Load(kGLLevelES30);
    // The EXT storage wins over the core one; the IMG ones only fill what is still empty.
    EXPECT_EQ(Entry(api.glRenderbufferStorageMultisample), AddressOf("glRenderbufferStorageMultisampleEXT"));
    // Only the IMG name is exported for this entry, so it finds an empty slot to fill.
    EXPECT_EQ(Entry(api.glFramebufferTexture2DMultisample), AddressOf("glFramebufferTexture2DMultisampleIMG"));
    // The EXT name is exported and its extension listed, but the core entry was already found and
    // is kept.
    EXPECT_EQ(Entry(api.glBufferStorage), AddressOf("glBufferStorage"));
}

TEST_F(GLFunctionTable, DebugNamesDependOnTheLevel)
{
    driver.exported = {"glDebugMessageControlKHR", "glObjectLabelKHR",         "glDebugMessageControl", "glObjectLabel",
                       "glDebugMessageInsertARB",  "glDebugMessageCallbackARB"};
    driver.extensions = {"GL_KHR_debug", "GL_ARB_debug_output"};
    struct Case
    {
        int32_t level;
        const char* control;
        const char* label;
        const char* notAsked;
    } cases[] = {
        {kGLLevelES31, "glDebugMessageControlKHR", "glObjectLabelKHR", "glObjectLabel"},
        {kGLLevelGL45, "glDebugMessageControl", "glObjectLabel", "glObjectLabelKHR"},
    };
    // Both spellings are exported, so the level alone decides: ES 3.1 takes the KHR names, GL 4.5
    // the plain ones.
    for (const Case& c : cases)
    {
        // Cleared for each level; otherwise the names asked for at ES 3.1 would break the negative
        // check at GL 4.5.
        driver.asked.clear();
        // A new table for each level, so no entry can come from the earlier pass.
        GLApi fresh;
        GetGLCaps().level = c.level;
        LoadGLFunctionTable(fresh, c.level, &FakeLookup);
        EXPECT_EQ(Entry(fresh.glDebugMessageControl), AddressOf(c.control)) << c.level;
        EXPECT_EQ(Entry(fresh.glObjectLabel), AddressOf(c.label)) << c.level;
        EXPECT_FALSE(Asked(c.notAsked)) << c.level;
        // The ARB message names are tried everywhere and fill only empty entries.
        EXPECT_TRUE(Asked("glDebugMessageInsertARB")) << c.level;
        EXPECT_EQ(Entry(fresh.glDebugMessageInsert), AddressOf("glDebugMessageInsertARB")) << c.level;
    }
}

TEST_F(GLFunctionTable, ExtensionGatedFallbacksFollowTheirElseIfOrder)
{
    driver.exported = {"glDrawBuffersEXT",      "glDrawBuffersNV",         "glCopyImageSubDataOES",
                       "glCopyImageSubDataEXT", "glDiscardFramebufferEXT", "glBindVertexArrayOES",
                       "glPatchParameteriEXT",  "glBlendBarrierNV"};
    driver.extensions = {"GL_NV_draw_buffers",         "GL_EXT_draw_buffers",        "GL_EXT_copy_image",
                         "GL_EXT_discard_framebuffer", "GL_EXT_tessellation_shader", "GL_NV_blend_equation_advanced"};
    Load(kGLLevelES30);
    // Both draw-buffer extensions are listed, NV first, yet EXT is taken and the NV name is not
    // even asked for: the order of the checks counts, not that of the list.
    EXPECT_EQ(Entry(api.glDrawBuffers), AddressOf("glDrawBuffersEXT"));
    EXPECT_FALSE(Asked("glDrawBuffersNV"));
    // The OES function is exported, but only the EXT extension is listed, and the list decides
    // which name is tried.
    EXPECT_EQ(Entry(api.glCopyImageSubData), AddressOf("glCopyImageSubDataEXT"));
    EXPECT_FALSE(Asked("glCopyImageSubDataOES"));
    // The fallback has a different name from the entry it fills; the two functions take the same
    // parameters.
    EXPECT_EQ(Entry(api.glInvalidateFramebuffer), AddressOf("glDiscardFramebufferEXT"));
    EXPECT_EQ(api.glBindVertexArray, nullptr); // its extension is not listed
    EXPECT_FALSE(Asked("glBindVertexArrayOES"));
    EXPECT_EQ(Entry(api.glPatchParameteri), AddressOf("glPatchParameteriEXT"));
    EXPECT_EQ(Entry(api.glBlendBarrier), AddressOf("glBlendBarrierNV"));
}

TEST_F(GLFunctionTable, NoExtensionsOptionLoadsNoFallback)
{
    const char* argv[] = {"player", "-no-extensions"};
    // Set before Load, because the loader has to see the option when it decides about fallbacks.
    SetupCommandLine(2, argv);
    driver.exported = {"glRenderbufferStorageMultisampleEXT", "glDrawBuffersEXT", "glLabelObjectEXT"};
    driver.extensions = {"GL_EXT_multisampled_render_to_texture", "GL_EXT_draw_buffers", "GL_EXT_debug_label"};
    Load(kGLLevelES30);
    // Listed by the driver but reported as absent. The null entries below follow from that,
    // although their EXT functions are exported.
    EXPECT_FALSE(api.QueryExtension("GL_EXT_draw_buffers"));
    EXPECT_EQ(api.glRenderbufferStorageMultisample, nullptr);
    EXPECT_EQ(api.glDrawBuffers, nullptr);
    EXPECT_EQ(api.glLabelObjectEXT, nullptr);
}

TEST_F(GLFunctionTable, QueryExtensionOnTheSingleStringLooksAtTheFirstOccurrenceOnly)
{
    // In the first case the first match is the start of a longer name, and the search ends there
    // with false. A match counts when a space or the end of the string follows it, as the second
    // and third cases show.
    struct Case
    {
        const char* extensions;
        const char* name;
        bool expected;
    } cases[] = {
        {"GL_EXT_sRGB_write_control GL_EXT_sRGB", "GL_EXT_sRGB", false},
        {"GL_EXT_sRGB GL_EXT_sRGB_write_control", "GL_EXT_sRGB", true},
        {"GL_OES_foo GL_EXT_sRGB", "GL_EXT_sRGB", true},
        {"GL_OES_foo", "GL_EXT_sRGB", false},
    };
    // Loaded once, with an empty string. The loop then changes the string and expects new answers,
    // so a query has to read it afresh and not from a stored copy.
    Load(kGLLevelES20);
    for (const Case& c : cases)
    {
        driver.extensionString = c.extensions;
        EXPECT_EQ(api.QueryExtension(c.name), c.expected) << c.extensions;
    }
    driver.extensionString = "GL_A GL_B";
    EXPECT_EQ(api.GetExtensionString(), "GL_A GL_B");
}

TEST_F(GLFunctionTable, QueryExtensionOnIndexedListsComparesExactly)
{
    driver.extensions = {"GL_EXT_sRGB_write_control", "GL_KHR_debug"};
    Load(kGLLevelES30);
    // The start of a listed name is not a match: GL_EXT_sRGB against GL_EXT_sRGB_write_control,
    // GL_KHR against GL_KHR_debug.
    EXPECT_FALSE(api.QueryExtension("GL_EXT_sRGB"));
    EXPECT_FALSE(api.QueryExtension("GL_KHR"));
    EXPECT_TRUE(api.QueryExtension("GL_KHR_debug"));
    // The joined string puts a space before each name, so it begins with one, unlike the ES 2.0
    // string, which comes back unchanged.
    EXPECT_EQ(api.GetExtensionString(), " GL_EXT_sRGB_write_control GL_KHR_debug");
}
