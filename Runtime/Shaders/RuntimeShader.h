#pragma once

// The runtime form of a shader: sub-shaders, best first, each an ordered list
// of passes with tags and render state. Unsupported passes and sub-shaders
// are removed when the shader loads, the fallback's sub-shaders are appended,
// and one sub-shader is chosen as the active one and one per render path.
// Built and changed on the main thread; render code reads finished records.

#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Files/ShaderRuntimeInterface.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassState.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class GfxDevice;
class GrabMap;
struct GraphicsCaps;
class ShaderPassContext;
class ShaderPropertySheet;

// Sub-shaders whose LOD is above this are not used, for shaders without a
// maximum LOD of their own. Main thread.
int32_t GetGlobalMaximumShaderLOD();
void SetGlobalMaximumShaderLOD(int32_t lod);
// Sets the global maximum to the largest int the first time after start or
// after the clean-up; the first shader construction and graphics start-up call it.
void InitGlobalMaximumShaderLODOnce();
// Graphics clean-up: forgets the current shader name and re-arms the first-time set.
void CleanupGlobalMaximumShaderLOD();

namespace Shadeform
{
class RuntimeShader;

// Kinds of a pass: a normal pass, one that is never supported, a grab pass.
enum PassKind : int32_t
{
    kPassKindNormal = kShaderPassNormal,
    kPassKindUnsupported = 1,
    kPassKindGrab = kShaderPassGrab,
};

// One pass, shared by reference count between the sub-shaders that use it
// (fallback copies, UsePass); created with the Shader label by Create.
class Pass
{
public:
    static Pass* Create(int32_t kind);
    void AddRef() { ++m_RefCount; }
    // The last release destroys the pass.
    void Release();
    int32_t GetRefCount() const { return m_RefCount; }

    // Light mode and pass flags from the tags.
    void ParseTags();
    // Whether the device can run the pass; a normal pass without a vertex or
    // fragment program says why on the console.
    bool IsSupported(const GraphicsCaps& caps) const;

    // Applies the pass for a draw on the current device: a grab pass grabs
    // (through the grab map when given), a normal pass binds its variants
    // with their values and the state set of the key. out (optional)
    // receives the six chosen variants, all null for other kinds. Returns the
    // vertex variant's channel bindings, or null.
    const ShaderChannelBindings* ApplyPass(int32_t stateKey, const ShaderPropertySheet* properties,
                                           ShaderPassContext& context, InstanceID shader, int32_t subShaderIndex,
                                           GrabMap* grabMap, SubProgram* out[kPassStageCount]);
    // A hash of the pass, the keywords and the parameter values its variants
    // would be given: equal hashes let draws share a pass.
    int32_t ComputeValuesHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet* properties,
                              const ShaderPassContext& context) const;

    PassState m_State;
    std::string m_Name; // UsePass finds passes by this name, case-sensitively
    int32_t m_Kind;
    uint8_t m_PassFlags = 0;
    ShaderTagMap m_Tags;
    // -1 for the default "_GrabTexture".
    FastPropertyName m_GrabTextureName;
    // The user properties the pass's programs read, sorted.
    std::vector<int32_t> m_ProgramPropertyIds;

    explicit Pass(int32_t kind) : m_Kind(kind) {}
    ~Pass() = default;
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

private:
    int32_t m_RefCount = 1;
};

class SubShader
{
public:
    SubShader() = default;
    // Shares the passes and takes over tags, LOD and the shadow settings;
    // the pass analysis and the queue start over.
    SubShader(const SubShader& other);
    SubShader& operator=(const SubShader&) = delete;
    // Gives back its pass references.
    ~SubShader();

    // Takes over the caller's reference.
    void AddPass(Pass* pass) { m_Passes.push_back(pass); }
    int32_t GetPassCount() const { return static_cast<int32_t>(m_Passes.size()); }
    bool HasPasses() const { return !m_Passes.empty(); }
    Pass& GetPass(int32_t index) const { return *m_Passes[index]; }

    // Removes the passes the device cannot run, with every pass of their
    // light mode or render path. False when the whole sub-shader must go.
    bool RemoveUnsupportedPasses(const GraphicsCaps& caps);
    // Render-path mask, lighting and shadow flags, shadow caster and queue from the passes and tags.
    void UpdatePassInfo();
    // Appends, with a reference each, the passes with exactly this name.
    void CollectPassesByName(const std::string& name, SubShader& out) const;

    ShaderTagMap m_Tags;
    int32_t m_LOD = 0;
    // Bit p: some pass belongs to render path p.
    int32_t m_RenderPathMask = 0;
    bool m_HasForwardAdd = false;
    bool m_ForwardBaseOnlyDirectional = false;
    bool m_ForwardAddHandlesShadows = false;
    bool m_HasLightingPasses = false;
    bool m_CastsShadows = true;
    int32_t m_ShadowCasterPass = -1;
    // -1 when the sub-shader has no queue of its own.
    int32_t m_Queue = -1;

private:
    void RemovePassAt(int32_t index);
    int32_t FindShadowCasterPass() const;

    dynamic_array<Pass*> m_Passes{kMemShader};
};

// How fallbacks and dependencies find other shaders: the shader assets'
// lookup by name, with the shader list and search mode of the load behind it.
class ShaderDependencyLookup
{
public:
    // False when no shader has the name; otherwise runtime is that shader's
    // runtime shader, or null when it has none.
    virtual bool FindShader(const std::string& name, const RuntimeShader*& runtime) = 0;

protected:
    ~ShaderDependencyLookup() = default;
};

enum ShaderBatchingMode : int32_t
{
    kShaderBatchingAllowed = 0,
    kShaderBatchingDisabled = 1,
    kShaderBatchingDisabledForLodFading = 2,
};

class RuntimeShader
{
public:
    RuntimeShader();
    // Destroys the sub-shaders (removed ones too) and gives back the properties.
    ~RuntimeShader();
    RuntimeShader(const RuntimeShader&) = delete;
    RuntimeShader& operator=(const RuntimeShader&) = delete;

    // Takes ownership of a sub-shader created with the Shader label.
    void AddSubShader(SubShader* subShader) { m_SubShaders.push_back(subShader); }
    int32_t GetSubShaderCount() const { return static_cast<int32_t>(m_SubShaders.size()); }
    SubShader& GetSubShader(int32_t index) const { return *m_SubShaders[index]; }
    int32_t GetRemovedSubShaderCount() const { return static_cast<int32_t>(m_RemovedSubShaders.size()); }

    // Analyses every sub-shader and picks the active one, one per render
    // path, the queue, the projector and batching settings.
    void ChooseSubShaders();
    // Appends copies of the fallback shader's sub-shaders, or says on the
    // console why it cannot.
    void ResolveFallback(ShaderDependencyLookup& lookup);
    // Reports missing dependencies, drops unsupported sub-shaders for good
    // and gathers the properties the pass states read.
    void CheckDependencies(ShaderDependencyLookup& lookup);
    // Moves the sub-shaders that cannot run to the removed list.
    void RemoveUnsupportedSubShaders();
    void RemoveUnsupportedSubShaders(const GraphicsCaps& caps);

    // The value id of the tag, or -1: in the active sub-shader only, or the
    // first sub-shader that has it.
    int32_t GetTag(int32_t key, bool activeSubShaderOnly) const;
    // The sub-shader's own queue, else (or for an index out of range) the shader's.
    int32_t GetSubShaderQueue(int32_t subShader) const;
    // A new sheet (allocated with the Shader label, its arrays with the given
    // one) holding the shader's default values.
    ShaderPropertySheet* CreatePropertySheetCopy(MemLabelId label) const;
    // Makes sure every pass has the state set for the key.
    void PrepareStateSets(GfxDevice& device, int32_t stateKey, const ShaderPropertyLookup* first,
                          const ShaderPropertyLookup* second);

    // Takes over the caller's reference.
    void SetProperties(ShaderPropertySheet* properties);
    const ShaderPropertySheet* GetProperties() const { return m_Properties; }

    int32_t m_RenderPathSubShaders[kRenderPathCount];
    int32_t m_ActiveSubShader = 0;
    int32_t m_Queue = kShaderQueueGeometry;
    // -1: the global maximum applies.
    int32_t m_MaximumLOD = -1;
    bool m_IgnoreProjector = false;
    int32_t m_BatchingMode = kShaderBatchingAllowed;
    bool m_HasLightingPasses = false;
    // User properties the pass states read, each once.
    dynamic_array<int32_t> m_StatePropertyIds{kMemDynamicArray};
    std::string m_EditorName;
    std::string m_FallbackName;
    // {dependency name, shader name}.
    std::vector<std::pair<std::string, std::string>> m_Dependencies;

private:
    void DeleteRemovedSubShaders();

    std::vector<SubShader*> m_SubShaders;
    std::vector<SubShader*> m_RemovedSubShaders;
    ShaderPropertySheet* m_Properties = nullptr;
};
} // namespace Shadeform
