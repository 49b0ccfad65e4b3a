/*
 * Builds and owns the table of GL function pointers that the device calls through, and answers
 * questions about the driver's extensions. InitGLApi drives the sequence: it publishes the object
 * as the current one, stores the context level in the shared caps, fills the table, and then runs
 * detection and enum translation on top of it. The level must be stored before loading, because
 * QueryExtension reads it to choose how to ask the driver. The core entry points must also be
 * loaded before the fallbacks, because the extension queries themselves call through the table.
 */
#include "Runtime/GfxDevice/opengles/GLApi.h"

#include "Platform/System/EGLSurfaceless.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/GfxDevice/opengles/GLCaps.h"
#include "Runtime/GfxDevice/opengles/GLCapsDetection.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <cstring>

namespace
{
// Not an owning pointer: SetCurrentGLApi only stores the address, and the object's destructor
// clears it. It is null until the first call of the setter, and it is not guarded by a lock.
GLApi* g_CurrentGLApi = nullptr;
} // namespace

// Returns a reference into the shared GraphicsCaps, not a copy, so a level written through it is
// what QueryExtension reads on its next call.
GraphicsCapsGL& GetGLCaps()
{
    return GetGraphicsCaps().gl;
}

void* GetGLProcAddress(const char* name)
{
    return sys::LookUpGLEntryPoint(name);
}

GLApi* GetCurrentGLApi()
{
    return g_CurrentGLApi;
}

void SetCurrentGLApi(GLApi* api)
{
    g_CurrentGLApi = api;
}

// Puts each cached binding at 0, with the cache itself switched off, so nothing recorded here is
// used to skip a GL call. Nothing in the constructor calls GL, so it needs no current context.
GLApi::GLApi()
{
    // The table and the cache start zeroed: no entry point, nothing known.
#define GL_ZERO_CORE_ENTRY(name) name = nullptr;
// The source type matters only where the header declares the member, so it is ignored here.
// Zeroing these entries is essential: the loader's Fill reads an entry first and leaves it alone
// unless it is null.
#define GL_ZERO_EXT_ENTRY(member, typeSource) member = nullptr;
    GL_CORE_ENTRIES(GL_ZERO_CORE_ENTRY)
    GL_EXT_ENTRIES(GL_ZERO_EXT_ENTRY)
#undef GL_ZERO_CORE_ENTRY
#undef GL_ZERO_EXT_ENTRY
    m_Translation = new GLEnumTranslation();
    // Both pointers name the same object. Only m_Translation owns it, so the destructor deletes it
    // once and the view must not be deleted.
    m_TranslationView = m_Translation;
    m_CurrentProgram = 0;
    m_CurrentProgramHasTessellation = 0;
    m_DrawFramebuffer = 0;
    m_ReadFramebuffer = 0;
    std::memset(m_BufferBindings, 0, sizeof(m_BufferBindings));
    std::memset(m_UniformBuffers, 0, sizeof(m_UniformBuffers));
    std::memset(m_TransformFeedbackBuffers, 0, sizeof(m_TransformFeedbackBuffers));
    std::memset(m_StorageBuffers, 0, sizeof(m_StorageBuffers));
    std::memset(m_AtomicCounterBuffers, 0, sizeof(m_AtomicCounterBuffers));
    m_VertexArray = 0;
    std::memset(m_VertexAttribs, 0, sizeof(m_VertexAttribs));
    m_DefaultVertexArray = 0;
    m_EnabledAttribs = 0;
    m_CullMode = 0;
    m_PatchVertices = 0;
    m_StencilState = nullptr;
    m_StencilReference = 0;
    m_EnabledCaps = 0;
    m_Wireframe = 0;
    m_ActiveUnit = 0;
    for (int i = 0; i < kGLMaxTextureUnits; ++i)
    {
        m_UnitTextures[i] = 0;
        m_UnitDimensions[i] = kTexDim2D;
        m_UnitSamplers[i] = 0;
    }
    m_CacheEnabled = false;
    // Must come after m_EnabledCaps and m_CacheEnabled are set, as both masks are computed from
    // them. With the cache off both masks become 0, so the inline Enable and Disable each go on to
    // ChangeCapability.
    UpdateKnownCaps();
}

GLApi::~GLApi()
{
    // Clears the global only when it still points here, so destroying an older object does not
    // unset a newer one that has become current. No GL objects are deleted.
    if (g_CurrentGLApi == this)
        g_CurrentGLApi = nullptr;
    delete m_Translation;
}

// ---------------------------------------------------------------------------
// Extensions

bool GLApi::QueryExtension(const char* name) const
{
    // This switch makes the answer false for any name, so LoadGLFunctionTable then also skips each
    // fallback that depends on a listed extension. GetExtensionString does not look at the switch.
    if (HasCommandLineArgument("no-extensions"))
        return false;
    // ES 2.0 has only the single space-separated string. The indexed query arrived with ES 3.0 and
    // desktop GL 3.0, and desktop core profiles no longer accept GL_EXTENSIONS in glGetString.
    if (GetGLCaps().level == kGLLevelES20)
    {
        if (glGetString == nullptr)
            return false;
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        if (extensions == nullptr)
            return false;
        // Only the first occurrence counts, as drivers list each name once.
        const char* found = std::strstr(extensions, name);
        if (found == nullptr)
            return false;
        // The match has to end at a space or at the end of the string, so a longer name that
        // merely begins with the requested one is not taken for it.
        const char after = found[std::strlen(name)];
        return after == '\0' || after == ' ';
    }
    if (glGetIntegerv == nullptr || glGetStringi == nullptr)
        return false;
    // Starts at 0 so that a failed query, which writes nothing, leaves the loop with no iterations
    // and the result false.
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (extension != nullptr && std::strcmp(extension, name) == 0)
            return true;
    }
    return false;
}

// On ES 2.0 this is the driver's own string, or an empty one when there is none. On other levels
// the list is rebuilt from the indexed names.
std::string GLApi::GetExtensionString() const
{
    std::string result;
    if (GetGLCaps().level == kGLLevelES20)
    {
        const char* extensions =
            glGetString != nullptr ? reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)) : nullptr;
        return extensions != nullptr ? extensions : "";
    }
    if (glGetIntegerv == nullptr || glGetStringi == nullptr)
        return result;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        // The separator goes in front of each name, so two extensions A and B give " A B" with a
        // leading space. A null name still adds its space.
        result += ' ';
        if (extension != nullptr)
            result += extension;
    }
    return result;
}

// The index counts from GL_VENDOR, whose neighbours are consecutive enum values: 0 is the vendor,
// 1 the renderer and 2 the version. Call it only after the table has been loaded.
const char* GLApi::GetDriverString(int index) const
{
    return reinterpret_cast<const char*>(glGetString(GL_VENDOR + index));
}

// ---------------------------------------------------------------------------
// Function table

namespace
{
// The extensions that define the suffixed names of the fallback passes. The
// GL dispatch library answers for any name, so a suffixed name is looked up
// only when one of its extensions is listed.
struct SuffixedEntry
{
    const char* name;
    // Either extension is enough to allow the lookup. An unused second slot is null and is
    // skipped.
    const char* extensions[2];
};
// A new suffixed fallback that goes through TableLoader::Suffixed needs a row here, otherwise it
// resolves to null even on drivers that support it.
const SuffixedEntry kSuffixedEntries[] = {
    {"glBufferStorageEXT", {"GL_EXT_buffer_storage", nullptr}},
    {"glRenderbufferStorageMultisampleEXT",
     {"GL_EXT_multisampled_render_to_texture", "GL_EXT_framebuffer_multisample"}},
    {"glFramebufferTexture2DMultisampleEXT", {"GL_EXT_multisampled_render_to_texture", nullptr}},
    {"glRenderbufferStorageMultisampleIMG", {"GL_IMG_multisampled_render_to_texture", nullptr}},
    {"glFramebufferTexture2DMultisampleIMG", {"GL_IMG_multisampled_render_to_texture", nullptr}},
    {"glRenderbufferStorageMultisampleAPPLE", {"GL_APPLE_framebuffer_multisample", nullptr}},
    {"glResolveMultisampleFramebufferAPPLE", {"GL_APPLE_framebuffer_multisample", nullptr}},
    {"glRenderbufferStorageMultisampleNV", {"GL_NV_framebuffer_multisample", nullptr}},
    {"glDebugMessageControlKHR", {"GL_KHR_debug", nullptr}},
    {"glDebugMessageCallbackKHR", {"GL_KHR_debug", nullptr}},
    {"glDebugMessageInsertKHR", {"GL_KHR_debug", nullptr}},
    {"glObjectLabelKHR", {"GL_KHR_debug", nullptr}},
    {"glGetObjectLabelKHR", {"GL_KHR_debug", nullptr}},
    {"glPushDebugGroupKHR", {"GL_KHR_debug", nullptr}},
    {"glPopDebugGroupKHR", {"GL_KHR_debug", nullptr}},
    {"glDebugMessageControlARB", {"GL_ARB_debug_output", nullptr}},
    {"glDebugMessageCallbackARB", {"GL_ARB_debug_output", nullptr}},
    {"glDebugMessageInsertARB", {"GL_ARB_debug_output", nullptr}},
    {"glPushGroupMarkerEXT", {"GL_EXT_debug_marker", nullptr}},
    {"glPopGroupMarkerEXT", {"GL_EXT_debug_marker", nullptr}},
    {"glLabelObjectEXT", {"GL_EXT_debug_label", nullptr}},
    {"glGetObjectLabelEXT", {"GL_EXT_debug_label", nullptr}},
    {"glGenQueriesEXT", {"GL_EXT_disjoint_timer_query", "GL_EXT_occlusion_query_boolean"}},
    {"glDeleteQueriesEXT", {"GL_EXT_disjoint_timer_query", "GL_EXT_occlusion_query_boolean"}},
    {"glQueryCounterEXT", {"GL_EXT_disjoint_timer_query", nullptr}},
    {"glGetQueryObjectui64vEXT", {"GL_EXT_disjoint_timer_query", nullptr}},
    {"glQueryCounterNV", {"GL_NV_timer_query", nullptr}},
    {"glGetQueryObjectui64vNV", {"GL_NV_timer_query", nullptr}},
};

// Pairs the lookup function with the API object whose QueryExtension decides which suffixed names
// may be looked up. It holds a reference to that object, so it must not outlive it.
class TableLoader
{
public:
    TableLoader(GLApi& api, GLProcLookup lookup) : m_Api(api), m_Lookup(lookup) {}

    void* Core(const char* name) { return m_Lookup(name); }

    // A suffixed name of the ungated passes: looked up only when listed.
    void* Suffixed(const char* name)
    {
        // Names without a vendor suffix, such as glBufferStorage, skip the extension check and go
        // straight to the lookup.
        if (!sys::HasGLVendorSuffix(name))
            return m_Lookup(name);
        for (const SuffixedEntry& entry : kSuffixedEntries)
        {
            if (std::strcmp(entry.name, name) != 0)
                continue;
            for (const char* extension : entry.extensions)
                if (extension != nullptr && m_Api.QueryExtension(extension))
                    return m_Lookup(name);
            // The name was found but none of its extensions is listed. Returning null keeps the
            // entry free for the next fallback.
            return nullptr;
        }
        return nullptr;
    }

    // The first address wins: an entry that already has one is never replaced, and a null address
    // changes nothing. The order of the calls in LoadGLFunctionTable is therefore the order of
    // preference.
    template <typename F> static void Fill(F& entry, void* address)
    {
        if (entry == nullptr && address != nullptr)
            entry = reinterpret_cast<F>(address);
    }

private:
    GLApi& m_Api;
    GLProcLookup m_Lookup;
};
} // namespace

// Runs in three stages: core names, suffixed names checked against kSuffixedEntries, then groups
// guarded by an explicit QueryExtension. GetGLCaps().level must already hold the context's level,
// since the queries read it from there and not from the level parameter.
void LoadGLFunctionTable(GLApi& api, int32_t level, GLProcLookup lookup)
{
    TableLoader loader(api, lookup);
// Assigns unconditionally, so a core name that is not found leaves null for the fallbacks to fill.
// This pass also supplies glGetString, glGetIntegerv and glGetStringi, without which every later
// QueryExtension would answer false.
#define GL_LOAD_CORE_ENTRY(name) api.name = reinterpret_cast<decltype(api.name)>(loader.Core(#name));
    GL_CORE_ENTRIES(GL_LOAD_CORE_ENTRY)
#undef GL_LOAD_CORE_ENTRY
#define FILL(entry, name) TableLoader::Fill(api.entry, loader.Suffixed(name))
#define FILL_GATED(entry, name) TableLoader::Fill(api.entry, lookup(name))

    FILL(glBufferStorage, "glBufferStorage");
    FILL(glBufferStorage, "glBufferStorageEXT");

    // Drivers with both prefer the EXT multisampled storage.
    if (void* address = loader.Suffixed("glRenderbufferStorageMultisampleEXT"))
        api.glRenderbufferStorageMultisample =
            reinterpret_cast<decltype(api.glRenderbufferStorageMultisample)>(address);
    FILL(glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleEXT");
    // Takes effect only if neither the core name nor the EXT one gave an address. For example,
    // with both absent and the IMG extension listed, the IMG function is stored here and the APPLE
    // and NV lines below then change nothing.
    FILL(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleIMG");
    FILL(glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleIMG");
    FILL(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE");
    FILL(glResolveMultisampleFramebufferAPPLE, "glResolveMultisampleFramebufferAPPLE");
    FILL(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV");

    // ES contexts use the KHR-suffixed debug functions, while desktop core contexts use the same
    // functions without a suffix. Both land in the same entries, so callers need not know which
    // was found.
    if (IsGLESLevel(level))
    {
        FILL(glDebugMessageControl, "glDebugMessageControlKHR");
        FILL(glDebugMessageCallback, "glDebugMessageCallbackKHR");
        FILL(glDebugMessageInsert, "glDebugMessageInsertKHR");
        FILL(glObjectLabel, "glObjectLabelKHR");
        FILL(glGetObjectLabel, "glGetObjectLabelKHR");
        FILL(glPushDebugGroup, "glPushDebugGroupKHR");
        FILL(glPopDebugGroup, "glPopDebugGroupKHR");
    }
    else if (IsGLCoreLevel(level))
    {
        FILL(glDebugMessageControl, "glDebugMessageControl");
        FILL(glDebugMessageCallback, "glDebugMessageCallback");
        FILL(glDebugMessageInsert, "glDebugMessageInsert");
        FILL(glObjectLabel, "glObjectLabel");
        FILL(glGetObjectLabel, "glGetObjectLabel");
        FILL(glPushDebugGroup, "glPushDebugGroup");
        FILL(glPopDebugGroup, "glPopDebugGroup");
    }
    // Outside the level branches, so it is tried on any level, but it fills only what those
    // branches left null.
    FILL(glDebugMessageControl, "glDebugMessageControlARB");
    FILL(glDebugMessageCallback, "glDebugMessageCallbackARB");
    FILL(glDebugMessageInsert, "glDebugMessageInsertARB");

    FILL(glPushGroupMarkerEXT, "glPushGroupMarkerEXT");
    FILL(glPopGroupMarkerEXT, "glPopGroupMarkerEXT");
    FILL(glLabelObjectEXT, "glLabelObjectEXT");
    FILL(glGetObjectLabelEXT, "glGetObjectLabelEXT");

    // The EXT query object functions are accepted with either the timer or the occlusion
    // extension, but the counter functions need the timer one. A driver listing only the occlusion
    // extension can thus get glGenQueries here while glQueryCounter stays null unless core or NV
    // supplies it.
    FILL(glGenQueries, "glGenQueriesEXT");
    FILL(glDeleteQueries, "glDeleteQueriesEXT");
    FILL(glQueryCounter, "glQueryCounterEXT");
    FILL(glGetQueryObjectui64v, "glGetQueryObjectui64vEXT");
    FILL(glGenQueries, "glGenQueriesEXT");
    FILL(glDeleteQueries, "glDeleteQueriesEXT");
    FILL(glQueryCounter, "glQueryCounterNV");
    FILL(glGetQueryObjectui64v, "glGetQueryObjectui64vNV");

    // From here on the extension is tested once for a whole group, so the names go directly to the
    // lookup and need no row in kSuffixedEntries.
    if (api.QueryExtension("GL_OES_texture_3D"))
    {
        FILL_GATED(glTexImage3D, "glTexImage3DOES");
        FILL_GATED(glTexSubImage3D, "glTexSubImage3DOES");
    }
    if (api.QueryExtension("GL_OES_vertex_array_object"))
    {
        FILL_GATED(glBindVertexArray, "glBindVertexArrayOES");
        FILL_GATED(glDeleteVertexArrays, "glDeleteVertexArraysOES");
        FILL_GATED(glGenVertexArrays, "glGenVertexArraysOES");
    }
    if (api.QueryExtension("GL_EXT_draw_buffers"))
        FILL_GATED(glDrawBuffers, "glDrawBuffersEXT");
    else if (api.QueryExtension("GL_NV_draw_buffers"))
        FILL_GATED(glDrawBuffers, "glDrawBuffersNV");
    if (api.QueryExtension("GL_NV_read_buffer"))
        FILL_GATED(glReadBuffer, "glReadBufferNV");
    if (api.QueryExtension("GL_NV_framebuffer_blit"))
        FILL_GATED(glBlitFramebuffer, "glBlitFramebufferNV");
    // The EXT discard function takes the same parameters as glInvalidateFramebuffer (target,
    // count, attachment list), so it can share the entry.
    if (api.QueryExtension("GL_EXT_discard_framebuffer"))
        FILL_GATED(glInvalidateFramebuffer, "glDiscardFramebufferEXT");
    if (api.QueryExtension("GL_EXT_map_buffer_range"))
    {
        FILL_GATED(glMapBufferRange, "glMapBufferRangeEXT");
        FILL_GATED(glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT");
        FILL_GATED(glUnmapBuffer, "glUnmapBufferOES");
        FILL_GATED(glUnmapBuffer, "glUnmapBufferEXT");
    }
    if (api.QueryExtension("GL_OES_map_buffer"))
    {
        FILL_GATED(glMapBufferOES, "glMapBufferOES");
        // Does nothing if the map_buffer_range group above has already found an unmap function.
        FILL_GATED(glUnmapBuffer, "glUnmapBufferOES");
    }
    if (api.QueryExtension("GL_OES_get_program_binary"))
    {
        FILL_GATED(glGetProgramBinary, "glGetProgramBinaryOES");
        FILL_GATED(glProgramBinary, "glProgramBinaryOES");
    }
    // In these if/else pairs the second extension is considered only when the first is not listed.
    // A listed first extension whose lookup returns null does not fall through to the second.
    if (api.QueryExtension("GL_OES_copy_image"))
        FILL_GATED(glCopyImageSubData, "glCopyImageSubDataOES");
    else if (api.QueryExtension("GL_EXT_copy_image"))
        FILL_GATED(glCopyImageSubData, "glCopyImageSubDataEXT");
    if (api.QueryExtension("GL_OES_tessellation_shader"))
    {
        FILL_GATED(glPatchParameteri, "glPatchParameteriOES");
        FILL_GATED(glPatchParameterfv, "glPatchParameterfvOES");
    }
    else if (api.QueryExtension("GL_EXT_tessellation_shader"))
    {
        FILL_GATED(glPatchParameteri, "glPatchParameteriEXT");
        FILL_GATED(glPatchParameterfv, "glPatchParameterfvEXT");
    }
    if (api.QueryExtension("GL_OES_draw_elements_base_vertex"))
    {
        FILL_GATED(glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES");
        FILL_GATED(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES");
    }
    else if (api.QueryExtension("GL_EXT_draw_elements_base_vertex"))
    {
        FILL_GATED(glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT");
        FILL_GATED(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT");
    }
    if (api.QueryExtension("GL_ARB_sparse_texture"))
        FILL_GATED(glTexPageCommitment, "glTexPageCommitmentARB");
    else if (api.QueryExtension("GL_EXT_sparse_texture"))
        FILL_GATED(glTexPageCommitment, "glTexPageCommitmentEXT");
    if (api.QueryExtension("GL_EXT_texture_storage"))
    {
        FILL_GATED(glTexStorage2D, "glTexStorage2DEXT");
        FILL_GATED(glTexStorage3D, "glTexStorage3DEXT");
    }
    if (api.QueryExtension("GL_KHR_blend_equation_advanced"))
        FILL_GATED(glBlendBarrier, "glBlendBarrierKHR");
    else if (api.QueryExtension("GL_NV_blend_equation_advanced"))
        FILL_GATED(glBlendBarrier, "glBlendBarrierNV");
#undef FILL
#undef FILL_GATED
}

// Needs a current GL context, since loading and detection query the driver. The level goes in as
// the caller's choice and is passed on to detection, so read it again after the call.
void InitGLApi(GLApi& api, GLContextDefaults* defaults, int32_t& level)
{
    (void)defaults;
    SetCurrentGLApi(&api);
    // Has to precede the table load: the extension queries made there pick the string or the
    // indexed form by this value.
    GetGLCaps().level = level;
    GetGraphicsCaps().glLevel = level;
    LoadGLFunctionTable(api, level);
    DetectGLCaps(api, GetGraphicsCaps(), level);
    // Runs after detection because the translation is built from the detected caps and from the
    // level as it stands by then.
    InitGLEnumTranslation(*api.m_TranslationView, GetGLCaps(), level);
    DetectGLRenderTextureFormats(api, GetGraphicsCaps());
}
