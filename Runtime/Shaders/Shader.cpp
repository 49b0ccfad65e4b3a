/*
 * Turns a shader asset's stored text and compressed sub-programs into a runtime shader, and puts
 * one shared error runtime shader in its place when that fails. Reading fills the blob and marks
 * the shader for parsing; the main-thread awake then reaches Parse, which calls the installed text
 * builder and drops the blob afterwards. The shared pointer g_ErrorRuntimeShader doubles as the
 * mark of an unsupported shader, so DestroyOwnRuntimeShader compares against it before freeing.
 * Trouble the runtime reports later is queued by instance id and settled in ProcessPendingChanges.
 */
#include "Runtime/Shaders/Shader.h"

#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Files/Archive/Compressor.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Serialization/StoredAsVector.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <cstdio>
#include <cstring>

KAVEL_IMPLEMENT_CLASS(Shader)

namespace
{
// The blob is stored with LZ4 in its high-compression form.
constexpr uint32_t kLz4CompressionType = kCompressionLz4HC;

// While this is null, Parse builds nothing and puts the shader on the error runtime shader.
ShaderTextBuilder g_TextBuilder = nullptr;
Shader* g_ErrorShader = nullptr;
Shader* g_ClearShader = nullptr;
// Shared by pointer among the shaders that failed; only ReleaseErrorShader destroys it.
Shadeform::RuntimeShader* g_ErrorRuntimeShader = nullptr;
// Instance ids; filled and drained on the main thread.
std::vector<InstanceID> g_RecheckList;
// Also filled by ProcessPendingChanges itself, when a recheck leaves a shader without sub-shaders.
std::vector<InstanceID> g_RevertList;

// Assembles the value byte by byte, so neither the alignment of the pointer nor the byte order of
// the machine matters: 01 02 00 00 reads as 513.
uint32_t ReadLittleEndian32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The stored size sizes the blob before decompression: it must be one LZ4
// can produce from the stored bytes, and decompression must yield exactly it.
bool DecompressSubProgramBlob(const dynamic_array<uint8_t>& compressed, uint32_t decompressedSize,
                              dynamic_array<uint8_t>& blob, InstanceID owner)
{
    // LZ4 expands a stored byte to at most 255 bytes, so 10 stored bytes allow a claim of up to
    // 2566. The 64-bit arithmetic keeps the product from wrapping, and checking before the resize
    // keeps a corrupt size from causing a huge allocation.
    const uint64_t largest = 255ull * compressed.size() + 16;
    if (decompressedSize > largest)
    {
        LogMessage("Shader sub-program data claims a larger size than its compressed bytes can hold", 0, "", __LINE__,
                   kLogModeError, owner);
        return false;
    }
    IDecompressor* decompressor = CreateDecompressor(kLz4CompressionType, kMemShader);
    if (decompressor == nullptr)
        return false;
    blob.resize_uninitialized(decompressedSize);
    uint32_t sourceSize = static_cast<uint32_t>(compressed.size());
    uint32_t produced = decompressedSize;
    const bool decoded = decompressor->Decompress(compressed.data(), sourceSize, blob.data(), produced);
    // Released before the result is examined, so success and failure both free it.
    KavelDelete(decompressor, kMemShader);
    if (!decoded || produced != decompressedSize)
    {
        LogMessage("Shader sub-program data could not be decompressed", 0, "", __LINE__, kLogModeError, owner);
        // Drops partly written bytes; with an empty blob GetSubProgram answers false for any
        // index.
        blob = dynamic_array<uint8_t>(kMemShader);
        return false;
    }
    return true;
}

void DestroyRuntimeShader(Shadeform::RuntimeShader* shader)
{
    KavelDelete(shader, kMemShader);
}

// Null until the built-in resources are up, so the callers' caches stay empty and they ask again
// on the next call.
Shader* FetchBuiltinShader(const char* name)
{
    if (!AreBuiltinResourcesInitialized())
        return nullptr;
    return static_cast<Shader*>(GetBuiltinResourceManager().GetResource(Shader::kClassID, name));
}
} // namespace

void SetShaderTextBuilder(ShaderTextBuilder builder)
{
    g_TextBuilder = builder;
}

ShaderTextBuilder GetShaderTextBuilder()
{
    return g_TextBuilder;
}

// Starts on the shared error runtime shader, or on null if there is none yet. Off the main thread
// the search for the shadow caster is skipped, and AwakeAfterLoadThreaded takes the placeholder
// away again.
Shader::Shader(MemLabelId label, ObjectCreationMode mode) : TextAsset(label, mode), m_SubProgramBlob(kMemShader)
{
    InitGlobalMaximumShaderLODOnce();
    m_RuntimeShader = g_ErrorRuntimeShader;
    if (mode != kCreateObjectFromNonMainThread)
        FindShadowCasterPass();
}

// Clears the global pointers to this object, so that GetErrorShader and GetClearShader fetch anew
// instead of returning a destroyed shader.
Shader::~Shader()
{
    if (g_ErrorShader == this)
        g_ErrorShader = nullptr;
    if (g_ClearShader == this)
        g_ClearShader = nullptr;
}

void Shader::CleanupBeforeDestroy()
{
    DestroyOwnRuntimeShader();
    // DestroyOwnRuntimeShader leaves a shared error pointer in place, so it is dropped here
    // without being freed.
    m_RuntimeShader = nullptr;
    ClearShadowCaster();
    TextAsset::CleanupBeforeDestroy();
}

void Shader::AwakeAfterLoad(int32_t awakeMode)
{
    TextAsset::AwakeAfterLoad(awakeMode);
    ParseIfNeeded();
}

void Shader::AwakeAfterLoadThreaded()
{
    TextAsset::AwakeAfterLoadThreaded();
    // The placeholder from construction; the main thread parses.
    if (m_RuntimeShader == g_ErrorRuntimeShader)
    {
        m_RuntimeShader = nullptr;
        ClearShadowCaster();
        // Makes the later ParseIfNeeded on the main thread build the real runtime shader.
        m_NeedsParse = true;
    }
}

// Replaces the text and rebuilds at once. The result is false when the new text ended on the error
// runtime shader; the text itself is kept either way.
bool Shader::AssignScript(const std::string& script)
{
    TextAsset::AssignScript(script);
    m_NeedsParse = true;
    ClearShadowCaster();
    ParseIfNeeded();
    return m_RuntimeShader != g_ErrorRuntimeShader;
}

namespace
{
LastScriptedPass g_LastScriptedPass;
}

void SetLastScriptedPass(InstanceID shader, const ShaderChannelBindings* channels)
{
    g_LastScriptedPass.shader = shader;
    g_LastScriptedPass.channels = channels;
}

const LastScriptedPass& GetLastScriptedPass()
{
    return g_LastScriptedPass;
}

// Frees the runtime shader only if this shader owns it. The shared error one is left alone, since
// other shaders may still point to it. m_ShadowCasterPass points into the freed object, so callers
// must clear it or search again.
void Shader::DestroyOwnRuntimeShader()
{
    if (m_RuntimeShader == nullptr || m_RuntimeShader == g_ErrorRuntimeShader)
        return;
    // Its channel set-up goes with the runtime shader.
    if (g_LastScriptedPass.shader == GetInstanceID())
        g_LastScriptedPass = LastScriptedPass();
    DestroyRuntimeShader(m_RuntimeShader);
    m_RuntimeShader = nullptr;
}

void Shader::UseErrorRuntimeShader()
{
    m_RuntimeShader = g_ErrorRuntimeShader;
}

void Shader::ClearShadowCaster()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
}

// Parses when marked or when there is no runtime shader. The search for the shadow caster follows
// in both cases, because Parse clears the caster without finding the new one.
void Shader::ParseIfNeeded()
{
    if (m_NeedsParse || m_RuntimeShader == nullptr)
        Parse();
    FindShadowCasterPass();
}

void Shader::Parse()
{
    // The old runtime shader goes before the new one is built, so a failed build leaves the shader
    // on the error runtime shader and not on its former state.
    m_NeedsParse = false;
    DestroyOwnRuntimeShader();

    Shadeform::RuntimeShader* built = g_TextBuilder != nullptr ? g_TextBuilder(GetScript(), *this) : nullptr;
    // The builder reads sub-programs through this shader, so the blob may be emptied only after it
    // returns. From here on GetSubProgram answers false until the asset is read again.
    m_SubProgramBlob = dynamic_array<uint8_t>(kMemShader);
    ClearShadowCaster();
    // The builder leaves the declared name as the current shader name; it is taken before the
    // failure checks so that the messages below can use it.
    m_ParsedName = GetCurrentShaderName();

    if (built == nullptr)
    {
        ConsolePrintf("WARNING: Shader ");
        ConsolePrintf("Unsupported: '%s' - Setting to default shader.\n", m_ParsedName.c_str());
        UseErrorRuntimeShader();
        return;
    }
    if (built->GetSubShaderCount() == 0)
    {
        ConsolePrintf("ERROR: Shader ");
        ConsolePrintf("%s - Has No SubShaders - Setting to default shader.\n", m_ParsedName.c_str());
        char message[256];
        std::snprintf(message, sizeof(message), "No valid subshaders in '%s'.shader", m_ParsedName.c_str());
        LogMessage(message, 0, "", __LINE__, kLogModeError, GetInstanceID());
        // The built object was never stored in m_RuntimeShader, so it has to be freed here.
        DestroyRuntimeShader(built);
        UseErrorRuntimeShader();
        return;
    }
    m_RuntimeShader = built;
}

// Keeps the first shadow caster pass in sub-shader order, then pass order. The stored index counts
// within that pass's own sub-shader: a caster that is the third pass of the second sub-shader
// gives 2.
void Shader::FindShadowCasterPass()
{
    ClearShadowCaster();
    if (m_RuntimeShader == nullptr)
        return;
    for (int32_t s = 0; s < m_RuntimeShader->GetSubShaderCount(); ++s)
    {
        const Shadeform::SubShader& subShader = m_RuntimeShader->GetSubShader(s);
        for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
            if (subShader.GetPass(p).m_State.lightMode == kShaderLightModeShadowCaster)
            {
                m_ShadowCasterPass = &subShader.GetPass(p);
                m_ShadowCasterPassIndex = static_cast<uint32_t>(p);
                return;
            }
    }
}

// Decided by pointer alone. The error shader itself therefore also answers false once its runtime
// shader is shared, which keeps ProcessPendingChanges from touching it.
bool Shader::IsSupported() const
{
    return m_RuntimeShader != g_ErrorRuntimeShader;
}

int32_t Shader::GetActiveSubShaderIndex() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->m_ActiveSubShader : 0;
}

// Returns the first sub-shader whose tag has exactly this value, or -1 when none matches or there
// is no runtime shader.
int32_t Shader::GetSubShaderWithTagValue(int32_t tagID, int32_t valueID) const
{
    if (m_RuntimeShader == nullptr)
        return -1;
    for (int32_t s = 0; s < m_RuntimeShader->GetSubShaderCount(); ++s)
    {
        const ShaderTagMap& tags = m_RuntimeShader->GetSubShader(s).m_Tags;
        const auto found = tags.find(tagID);
        if (found != tags.end() && found->second == valueID)
            return s;
    }
    return -1;
}

// Prefers the sub-shader's own caster pass and otherwise falls back to the one found for the whole
// shader. In the fallback passIndex counts within the sub-shader where that pass was found, which
// need not be subShaderIndex, and the result may be null.
const Shadeform::Pass* Shader::GetShadowCasterPassFor(int32_t subShaderIndex, int32_t& passIndex) const
{
    passIndex = 0;
    if (m_RuntimeShader == nullptr || subShaderIndex < 0 || subShaderIndex >= m_RuntimeShader->GetSubShaderCount())
        return nullptr;
    const Shadeform::SubShader& subShader = m_RuntimeShader->GetSubShader(subShaderIndex);
    if (!subShader.m_CastsShadows)
        return nullptr;
    if (subShader.m_ShadowCasterPass >= 0 && subShader.m_ShadowCasterPass < subShader.GetPassCount())
    {
        passIndex = subShader.m_ShadowCasterPass;
        return &subShader.GetPass(passIndex);
    }
    passIndex = static_cast<int32_t>(m_ShadowCasterPassIndex);
    return m_ShadowCasterPass;
}

bool Shader::CastsShadowsFor(float value) const
{
    if (m_RuntimeShader == nullptr)
        return false;
    switch (m_RuntimeShader->m_BatchingMode)
    {
    case Shadeform::kShaderBatchingDisabled:
        return true;
    case Shadeform::kShaderBatchingDisabledForLodFading:
        return value != 0.0f;
    default:
        return false;
    }
}

ShaderPropertySheet* Shader::MakeProperties(MemLabelId label) const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->CreatePropertySheetCopy(label) : nullptr;
}

int32_t Shader::GetGlobalMaximumLOD()
{
    return GetGlobalMaximumShaderLOD();
}

// The blob starts with a 32-bit count, followed by one offset and length pair of 8 bytes per
// sub-program; offsets count from the start of the blob. The returned pointer refers into the blob
// and is valid only until the blob is replaced, as Parse does.
bool Shader::GetSubProgram(uint32_t index, const uint8_t*& bytes, uint32_t& length) const
{
    const uint64_t size = m_SubProgramBlob.size();
    if (size < 4)
        return false;
    const uint32_t count = ReadLittleEndian32(m_SubProgramBlob.data());
    if (index >= count)
        return false;
    // Index 1 has its entry at byte 12, so the blob needs at least 20 bytes. The 64-bit sums here
    // and below keep large indices and offsets from wrapping past the checks.
    const uint64_t entry = 4 + 8ull * index;
    if (entry + 8 > size)
        return false;
    const uint32_t offset = ReadLittleEndian32(m_SubProgramBlob.data() + entry);
    const uint32_t entryLength = ReadLittleEndian32(m_SubProgramBlob.data() + entry + 4);
    if (static_cast<uint64_t>(offset) + entryLength > size)
        return false;
    bytes = m_SubProgramBlob.data() + offset;
    length = entryLength;
    return true;
}

// Only notes the id, so the runtime shader is not destroyed while the runtime is still reporting
// on it.
void Shader::QueueRevert()
{
    g_RevertList.push_back(GetInstanceID());
}

void Shader::QueueRecheck()
{
    g_RecheckList.push_back(GetInstanceID());
}

// Runs the rechecks first, since a shader that loses its last sub-shader there joins the revert
// list and is reverted in the same call. An id queued twice does no harm: after the first revert
// IsSupported is false and the second is skipped.
void Shader::ProcessPendingChanges()
{
    if (g_RecheckList.empty() && g_RevertList.empty())
        return;
    std::vector<InstanceID> recheck;
    // Swapping into a local list leaves the global one empty and keeps the loop valid if something
    // is queued meanwhile.
    recheck.swap(g_RecheckList);
    for (InstanceID id : recheck)
    {
        Shader* shader = PPtr<Shader>(id);
        if (shader == nullptr || shader->m_RuntimeShader == nullptr || !shader->IsSupported())
            continue;
        // Removing sub-shaders can invalidate the cached caster pass, so it is searched again
        // below.
        shader->m_RuntimeShader->RemoveUnsupportedSubShaders();
        if (shader->m_ShadowCasterPass != nullptr)
            shader->FindShadowCasterPass();
        if (shader->m_RuntimeShader->GetSubShaderCount() == 0)
            g_RevertList.push_back(id);
    }
    std::vector<InstanceID> revert;
    revert.swap(g_RevertList);
    for (InstanceID id : revert)
    {
        Shader* shader = PPtr<Shader>(id);
        if (shader == nullptr || !shader->IsSupported())
            continue;
        shader->DestroyOwnRuntimeShader();
        shader->UseErrorRuntimeShader();
        shader->ClearShadowCaster();
    }
}

// Passing null only forgets the error shader; a runtime shader already shared stays in use.
void Shader::InstallErrorShader(Shader* shader)
{
    g_ErrorShader = shader;
    if (shader == nullptr)
        return;
    shader->ParseIfNeeded();
    // A failed error shader keeps its placeholder; only a built one is shared.
    if (shader->m_RuntimeShader != nullptr && shader->m_RuntimeShader != g_ErrorRuntimeShader)
        g_ErrorRuntimeShader = shader->m_RuntimeShader;
}

Shader* Shader::GetErrorShader()
{
    if (g_ErrorShader == nullptr)
        InstallErrorShader(FetchBuiltinShader("Internal-ErrorShader.shader"));
    return g_ErrorShader;
}

Shader* Shader::GetClearShader()
{
    if (g_ClearShader == nullptr)
        g_ClearShader = FetchBuiltinShader("Internal-Clear.shader");
    return g_ClearShader;
}

Shadeform::RuntimeShader* Shader::GetErrorRuntimeShader()
{
    return g_ErrorRuntimeShader;
}

void Shader::ReleaseErrorShader()
{
    if (g_ErrorRuntimeShader == nullptr)
        return;
    if (g_ErrorShader != nullptr && g_ErrorShader->m_RuntimeShader == g_ErrorRuntimeShader)
    {
        // Detached before the destruction, so the error shader keeps no pointer to freed memory
        // and its next ParseIfNeeded builds again.
        g_ErrorShader->m_RuntimeShader = nullptr;
        g_ErrorShader->ClearShadowCaster();
    }
    Shadeform::RuntimeShader* released = g_ErrorRuntimeShader;
    g_ErrorRuntimeShader = nullptr;
    DestroyRuntimeShader(released);
    CleanupGlobalMaximumShaderLOD();
}

// Reading and writing must pass the same fields in the same order: size, blob, dependencies, baked
// flag, with the same alignment steps. Remapping needs only the dependencies, the references this
// class adds.
template <class TransferFunction> void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsRemapping())
    {
        TRANSFER(m_Dependencies);
    }
    else if constexpr (TransferFunction::IsReading())
    {
        uint32_t decompressedSize = 0;
        dynamic_array<uint8_t> compressed(kMemTempAlloc);
        transfer.Transfer(decompressedSize, "decompressedSize");
        StoredAsVector<dynamic_array<uint8_t>> stored{compressed};
        transfer.Transfer(stored, "m_SubProgramBlob");
        transfer.Align();
        m_SubProgramBlob = dynamic_array<uint8_t>(kMemShader);
        // A failure is logged by the callee and leaves the blob empty; the read goes on, so the
        // fields that follow stay in step.
        if (decompressedSize != 0 && !compressed.empty())
            DecompressSubProgramBlob(compressed, decompressedSize, m_SubProgramBlob, GetInstanceID());
        TRANSFER(m_Dependencies);
        TRANSFER(m_ShaderIsBaked);
        transfer.Align();
        m_NeedsParse = true;
    }
    else
    {
        // A parsed shader keeps no compressed blob.
        uint32_t decompressedSize = 0;
        dynamic_array<uint8_t> empty(kMemTempAlloc);
        bool baked = true;
        transfer.Transfer(decompressedSize, "decompressedSize");
        StoredAsVector<dynamic_array<uint8_t>> stored{empty};
        transfer.Transfer(stored, "m_SubProgramBlob");
        transfer.Align();
        TRANSFER(m_Dependencies);
        transfer.Transfer(baked, "m_ShaderIsBaked");
        transfer.Align();
    }
}

KAVEL_IMPLEMENT_SERIALIZE(Shader)

namespace
{
// Resolves the runtime's instance ids to shaders on each call, so an id that no longer yields a
// shader is ignored or answered with null.
class ShaderAssetRuntimeHost final : public ShaderAssetHost
{
public:
    Shadeform::RuntimeShader* GetRuntimeShader(InstanceID id) override
    {
        Shader* shader = PPtr<Shader>(id);
        return shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    }
    const Shadeform::RuntimeShader* GetErrorRuntimeShader() override { return Shader::GetErrorRuntimeShader(); }
    void NoteShaderFellBack(InstanceID id, bool retried) override
    {
        Shader* shader = PPtr<Shader>(id);
        if (shader == nullptr)
            return;
        // A retried shader may still have usable sub-shaders and is only rechecked; otherwise the
        // whole shader reverts.
        if (retried)
            shader->QueueRecheck();
        else
            shader->QueueRevert();
    }
};
} // namespace

void InstallShaderAssetSlots()
{
    // Static, because the runtime keeps using the host through this pointer after the function
    // returns.
    static ShaderAssetRuntimeHost host;
    SetShaderAssetHost(&host);
    InstallShaderTextBuilder();
    PlayerSubsystems& subsystems = GetPlayerSubsystems();
    subsystems.loadErrorShader = [] { Shader::GetErrorShader(); };
    subsystems.shaderEndOfFrame = &Shader::ProcessPendingChanges;
}
