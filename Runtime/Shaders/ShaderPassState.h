#pragma once

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Files/ShaderRuntimeInterface.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ReadWriteSpinLock.h"
#include "Runtime/Shaders/ShaderStateValue.h"

#include <cstdint>

class GfxDevice;
struct GraphicsCaps;
class ShaderPropertyLookup;
class ShaderPropertySheet;
class ShaderPassContext;
struct BuiltinShaderValues;

namespace Shadeform
{
class Program;
class SubProgram;
class RuntimeShader;

constexpr int32_t kPassStageCount = 6;

// The device state objects of a pass for one state key; the device owns them.
struct PassStateSet
{
    int32_t key = 0;
    DeviceBlendState* blend = nullptr;
    DeviceDepthState* depth = nullptr;
    DeviceRasterState* raster = nullptr;
    DeviceStencilState* stencil = nullptr;
};

// The descriptions the four device state objects are made from.
struct PassDeviceStateDescs
{
    BlendStateDesc blend;
    DepthStateDesc depth;
    RasterStateDesc raster;
    StencilStateDesc stencil;
};

// Stencil settings of one face group.
struct PassStencilGroup
{
    ShaderStateValue compare = ShaderStateValue::Constant(8.0f);
    ShaderStateValue pass, fail, depthFail;

    // Compare "always" and every operation "keep", as constants.
    bool IsDefault() const;
};

enum PassStencilGroupIndex
{
    kPassStencilGeneral = 0,
    kPassStencilFront = 1,
    kPassStencilBack = 2,
};

// The fixed render state of a normal pass (blend, depth, cull and bias,
// stencil), its stage programs and the device states made from it per state
// key. Values are filled when the pass is built; state sets are added while
// it lives and never removed.
class PassState
{
public:
    PassState() = default;
    // Gives back the stage programs' references.
    ~PassState();
    PassState(const PassState&) = delete;
    PassState& operator=(const PassState&) = delete;

    // Factors 0-10 (one, zero, ... as the device numbers them), operations 0-35.
    ShaderStateValue srcBlend, destBlend, srcBlendAlpha, destBlendAlpha;
    ShaderStateValue blendOp, blendOpAlpha;
    ShaderStateValue colorMask;
    ShaderStateValue alphaToMask;
    ShaderStateValue zWrite, zTest;
    ShaderStateValue cull, depthBias, slopeScaledDepthBias;
    ShaderStateValue stencilReadMask = ShaderStateValue::Constant(255.0f);
    ShaderStateValue stencilWriteMask = ShaderStateValue::Constant(255.0f);
    PassStencilGroup stencil[3];
    ShaderStateValue stencilRef;
    int32_t lightMode = 0;
    int32_t programIndex = -1;

    // The descriptions the values give with the two sheets (the material's
    // first, the global one second); out-of-range values are clamped.
    PassDeviceStateDescs MakeDeviceStateDescs(const ShaderPropertyLookup* first, const ShaderPropertyLookup* second,
                                              const BuiltinShaderValues& builtins) const;
    // The four objects from the device for those descriptions (key 0).
    PassStateSet MakeDeviceStates(GfxDevice& device, const ShaderPropertyLookup* first,
                                  const ShaderPropertyLookup* second) const;
    // Adds the set for the key unless one exists; true when it was added.
    bool GetOrCreateStateSet(GfxDevice& device, int32_t key, const ShaderPropertyLookup* first,
                             const ShaderPropertyLookup* second);
    const dynamic_array<PassStateSet>& GetStateSets() const { return m_StateSets; }

    // Gathers the user properties the values read (the stencil reference
    // aside) into this state's list and, each once, the shader's; values the
    // shader's sheet does not declare as floats mark the state as reading
    // non-material properties.
    void CollectStateProperties(const ShaderPropertySheet& shaderProperties, dynamic_array<int32_t>& shaderIds);
    const dynamic_array<int32_t>& GetStatePropertyIds() const { return m_StatePropertyIds; }
    bool UsesNonMaterialProperties() const { return m_UsesNonMaterialProperties; }

    // Whether the device can blend as the first state set says.
    bool IsBlendSupported(const GraphicsCaps& caps) const;

    // Stores the stage program with a reference of its own; a program without
    // variants is not stored and marks the state as having an unusable stage.
    void AddProgram(int32_t stage, Program* program);
    Program* GetProgram(int32_t stage) const { return m_Programs[stage]; }
    bool HasUnusableStage() const { return m_HasUnusableStage; }
    // A copy of the unsupported variant keys, taken under the state's lock.
    dynamic_array<ShaderKeywordSet> GetUnsupportedKeys() const;
    // Removes from every stage program the variants whose keys the state
    // lists as unsupported; a program left without variants makes the stage unusable.
    void RemoveUnsupportedVariants();

    // Chooses the variant of each stage for the context's keywords, retrying
    // without variants the device cannot run; falls back to the error
    // shader's programs when a stage cannot be served. Each thread remembers
    // recent plain binds while the stage programs' caches hold.
    void BindPassPrograms(InstanceID shader, SubProgram* out[kPassStageCount], const ShaderPassContext& context);
    // Binds the chosen variants with their values and makes the state set
    // of the key current; the vertex variant's channel bindings, or null.
    const ShaderChannelBindings* ApplyPassPrograms(GfxDevice& device, int32_t stateKey,
                                                   const ShaderPropertySheet* properties, ShaderPassContext& context,
                                                   InstanceID shader, SubProgram* out[kPassStageCount]);

private:
    // BindPassPrograms without the memo of earlier binds; true when the bind
    // needed no retry and no fallback, so that it may be remembered.
    bool ChoosePassPrograms(InstanceID shader, SubProgram* out[kPassStageCount], const ShaderPassContext& context);
    void CopyUnsupportedKeys(Program& program);
    bool HasVariantsWithKeys(const dynamic_array<ShaderKeywordSet>& keys) const;

    dynamic_array<PassStateSet> m_StateSets;
    Program* m_Programs[kPassStageCount] = {};
    bool m_HasUnusableStage = false;
    dynamic_array<int32_t> m_StatePropertyIds;
    bool m_UsesNonMaterialProperties = false;
    dynamic_array<ShaderKeywordSet> m_UnsupportedKeys;
    mutable ReadWriteSpinLock m_KeysLock;
};
} // namespace Shadeform

// What the shader runtime needs of the shader assets: their runtime
// shaders, the error shader's, and the record of shaders that fell back to
// it. The shader asset module installs it; without one a failed pass binds
// no programs and no shader is found by instance id.
class ShaderAssetHost
{
public:
    // The runtime shader of the shader with this instance id, loading the
    // shader when needed; null when the id gives no shader or it has none.
    virtual Shadeform::RuntimeShader* GetRuntimeShader(InstanceID shader) = 0;
    // Null when the error shader has no runtime shader.
    virtual const Shadeform::RuntimeShader* GetErrorRuntimeShader() = 0;
    // retried: the bind needed retries before it gave up.
    virtual void NoteShaderFellBack(InstanceID shader, bool retried) = 0;

protected:
    ~ShaderAssetHost() = default;
};

void SetShaderAssetHost(ShaderAssetHost* host);
ShaderAssetHost* GetShaderAssetHost();

// The key of a material's state sets: 0 for no ids, else MurmurHash2A of the
// ids' current float values (their bit patterns, in list order).
int32_t ComputeStateKey(const dynamic_array<int32_t>& ids, const ShaderPropertyLookup* first,
                        const ShaderPropertyLookup* second);
