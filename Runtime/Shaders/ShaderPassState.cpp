/*
 * Holds a pass's render state and stage programs and puts both on the device. Applying first
 * chooses a variant per stage, from a per-thread memo when possible, then prepares their parameter
 * values, then sets blend, depth, raster and stencil state. State objects are cached in
 * m_StateSets under a key made from property values, with the set made first as the fallback.
 * Keyword sets that cannot run are collected from the programs into a list guarded by m_KeysLock,
 * and a pass left without a usable stage draws with the error shader's variants.
 */
#include "Runtime/Shaders/ShaderPassState.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertyResolve.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace
{
constexpr uint32_t kStateKeySeed = 0x9747B28C;

// State values name user properties only, so resolving them never reads the
// built-in store; material code that keys state sets has no device at hand.
const BuiltinShaderValues& NoBuiltinValues()
{
    static const BuiltinShaderValues values{};
    return values;
}

// A constant is returned without any lookup. For a property both sources are passed on in order,
// and either may be null, as when the key-0 set is built.
float ResolveValue(const ShaderStateValue& value, const ShaderPropertyLookup* first, const ShaderPropertyLookup* second,
                   const BuiltinShaderValues& builtins)
{
    if (value.IsConstant())
        return value.val;
    return *ResolveFloatProperty(value.name, first, second, builtins).value;
}

// Saturates and clamps before narrowing, so big values do not wrap: with a high of 10, 2.9 gives
// 2, -1 gives 0 and 256 gives 10 rather than 0.
uint8_t ClampToByte(float value, int32_t high)
{
    return static_cast<uint8_t>(std::clamp(SaturatingTruncateToInt32(value), 0, high));
}

// Keeps the order of first appearance. The search is linear, which suits the short lists used
// here.
template <class T> void AppendUnique(dynamic_array<T>& list, const T& value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}

bool InRange(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value <= high;
}
} // namespace

namespace Shadeform
{
// Judges the stored values without resolving any property.
bool PassStencilGroup::IsDefault() const
{
    return compare == ShaderStateValue::Constant(8.0f) && pass == ShaderStateValue::Constant(0.0f) &&
           fail == ShaderStateValue::Constant(0.0f) && depthFail == ShaderStateValue::Constant(0.0f);
}

// Gives back the reference AddProgram took for each stage.
PassState::~PassState()
{
    for (Program*& program : m_Programs)
    {
        if (program != nullptr)
            program->ReleaseWithLabel(kMemShader);
        program = nullptr;
    }
}

// Turns the stored values into plain descriptors and creates nothing on the device, so it also
// serves IsBlendSupported, which has no device. Numbers out of range are clamped to the nearest
// valid one instead of being refused.
PassDeviceStateDescs PassState::MakeDeviceStateDescs(const ShaderPropertyLookup* first,
                                                     const ShaderPropertyLookup* second,
                                                     const BuiltinShaderValues& builtins) const
{
    auto value = [&](const ShaderStateValue& v) { return ResolveValue(v, first, second, builtins); };
    PassDeviceStateDescs out;

    BlendStateDesc& blend = out.blend;
    blend.srcBlend = ClampToByte(value(srcBlend), 10);
    blend.dstBlend = ClampToByte(value(destBlend), 10);
    blend.srcBlendAlpha = ClampToByte(value(srcBlendAlpha), 10);
    blend.dstBlendAlpha = ClampToByte(value(destBlendAlpha), 10);
    blend.blendOp = ClampToByte(value(blendOp), 35);
    blend.blendOpAlpha = ClampToByte(value(blendOpAlpha), 35);
    blend.renderTargetWriteMask = ClampToByte(value(colorMask), 15);
    // Any non-zero value switches it on, with no truncation first: 0.5 counts as on.
    blend.alphaToMask = value(alphaToMask) != 0.0f ? 1 : 0;

    out.depth.depthWrite = value(zWrite) != 0.0f ? 1 : 0;
    out.depth.depthFunc = ClampToByte(value(zTest), 8);

    RasterStateDesc& raster = out.raster;
    raster.cullMode = std::clamp(SaturatingTruncateToInt32(value(cull)), 0, 2);
    // The constant bias loses its fraction, so 1.5 becomes 1, while the slope-scaled bias stays a
    // float.
    raster.depthBias = SaturatingTruncateToInt32(value(depthBias));
    raster.slopeScaledDepthBias = value(slopeScaledDepthBias);

    StencilStateDesc& desc = out.stencil;
    // The masks are not clamped like the other bytes; their low eight bits are kept. 255 gives
    // 0xFF, -1 gives 0xFF too, and 256 gives 0.
    desc.readMask = static_cast<uint8_t>(SaturatingTruncateToInt32(value(stencilReadMask)));
    desc.writeMask = static_cast<uint8_t>(SaturatingTruncateToInt32(value(stencilWriteMask)));
    const PassStencilGroup* front = &stencil[kPassStencilFront];
    const PassStencilGroup* back = &stencil[kPassStencilBack];
    if (!stencil[kPassStencilGeneral].IsDefault())
    {
        // Culling one face hands the general settings to the other side.
        const PassStencilGroup* general = &stencil[kPassStencilGeneral];
        // With a general group set, culling off uses it for both faces. Culling front uses the
        // front group and general for the back; culling back uses general for the front and the
        // back group.
        front = raster.cullMode == kCullFront ? &stencil[kPassStencilFront] : general;
        back = raster.cullMode == kCullOff || raster.cullMode == kCullFront ? general : &stencil[kPassStencilBack];
    }
    // A default group is skipped, which leaves that face as the descriptor was constructed.
    if (!front->IsDefault())
        desc.SetFrontFace(ClampToByte(value(front->compare), 8), ClampToByte(value(front->pass), 7),
                          ClampToByte(value(front->fail), 7), ClampToByte(value(front->depthFail), 7));
    if (!back->IsDefault())
        desc.SetBackFace(ClampToByte(value(back->compare), 8), ClampToByte(value(back->pass), 7),
                         ClampToByte(value(back->fail), 7), ClampToByte(value(back->depthFail), 7));
    return out;
}

PassStateSet PassState::MakeDeviceStates(GfxDevice& device, const ShaderPropertyLookup* first,
                                         const ShaderPropertyLookup* second) const
{
    const PassDeviceStateDescs descs = MakeDeviceStateDescs(first, second, device.GetBuiltinValues());
    PassStateSet set;
    set.blend = device.CreateBlendState(descs.blend);
    set.depth = device.CreateDepthState(descs.depth);
    set.raster = device.CreateRasterState(descs.raster);
    set.stencil = device.CreateStencilState(descs.stencil);
    return set;
}

// Returns true only when a set was made. An existing key is never rebuilt, so changed property
// values need a different key to take effect. Sets are appended, which keeps the first one made at
// index 0, where other methods expect the fallback.
bool PassState::GetOrCreateStateSet(GfxDevice& device, int32_t key, const ShaderPropertyLookup* first,
                                    const ShaderPropertyLookup* second)
{
    for (const PassStateSet& set : m_StateSets)
        if (set.key == key)
            return false;
    PassStateSet set = MakeDeviceStates(device, first, second);
    set.key = key;
    m_StateSets.push_back(set);
    return true;
}

// Works out which user properties the cached states depend on. The pass's own list is rebuilt on
// each call, while shaderIds keeps growing, so one list can gather the ids of several passes. The
// stencil reference is not visited because no state set contains it.
void PassState::CollectStateProperties(const ShaderPropertySheet& shaderProperties, dynamic_array<int32_t>& shaderIds)
{
    m_StatePropertyIds.clear();
    m_UsesNonMaterialProperties = false;
    auto visit = [&](const ShaderStateValue& value)
    {
        if (!value.name.IsUserProperty())
            return;
        AppendUnique(m_StatePropertyIds, value.name.index);
        // The shader's own sheet has no float of this name, so the value may come from elsewhere,
        // such as the globals. Sets cached by key cannot be relied on then, and ApplyPassPrograms
        // makes the states anew on each apply.
        if (shaderProperties.GetFloatValueOffset(value.name) < 0)
            m_UsesNonMaterialProperties = true;
    };
    for (const ShaderStateValue* value :
         {&srcBlend, &destBlend, &srcBlendAlpha, &destBlendAlpha, &colorMask, &alphaToMask, &blendOp, &blendOpAlpha,
          &zWrite, &zTest, &cull, &depthBias, &slopeScaledDepthBias, &stencilReadMask, &stencilWriteMask})
        visit(*value);
    for (const PassStencilGroup& group : stencil)
        for (const ShaderStateValue* value : {&group.compare, &group.pass, &group.fail, &group.depthFail})
            visit(*value);
    for (int32_t id : m_StatePropertyIds)
        AppendUnique(shaderIds, id);
}

// Tells whether the device can blend the way this pass asks. The checks run on clamped descriptor
// values, so operations lie in 0-35 and factors in 0-10.
bool PassState::IsBlendSupported(const GraphicsCaps& caps) const
{
    if (m_HasUnusableStage)
        return false;
    // Every built pass has its key-0 set; a bare state, or a device that made
    // no blend object, is judged by the constants.
    const bool haveSet = !m_StateSets.empty() && m_StateSets[0].blend != nullptr;
    const BlendStateDesc blend =
        haveSet ? m_StateSets[0].blend->sourceState : MakeDeviceStateDescs(nullptr, nullptr, NoBuiltinValues()).blend;
    const int32_t srcColor = blend.srcBlend, dstColor = blend.dstBlend;
    const int32_t colorOp = blend.blendOp, alphaOp = blend.blendOpAlpha;
    if ((srcColor == 3 || srcColor == 6 || dstColor == 2 || dstColor == 4) && !caps.hasColourBlendFactors)
        return false;
    // Without separate alpha blending the alpha settings must repeat the colour ones: source
    // factors 5 for colour and 1 for alpha are refused.
    if (!caps.hasSeparateAlphaBlend &&
        (blend.srcBlendAlpha != blend.srcBlend || blend.dstBlendAlpha != blend.dstBlend || alphaOp != colorOp))
        return false;
    if ((InRange(colorOp, 1, 2) || InRange(alphaOp, 1, 2)) && !caps.hasBlendSubtract)
        return false;
    if ((InRange(colorOp, 3, 4) || InRange(alphaOp, 3, 4)) && !caps.hasBlendMinMax)
        return false;
    if (InRange(colorOp, 5, 20) && !caps.hasBlendLogicOps)
        return false;
    // Operations 21-35 need their own capability and must be the same for colour and alpha.
    if (InRange(colorOp, 21, 35) && (!caps.hasAdvancedBlendOps || alphaOp != colorOp))
        return false;
    // Covers the reverse case, which the test above misses: an alpha operation of 21 with a colour
    // operation of 0 is refused as well.
    return !InRange(alphaOp, 21, 35) || alphaOp == colorOp;
}

// Takes its own reference, so the caller still releases the one it holds. A program without
// variants is not stored; it marks the pass unusable, which makes later binds use the error
// shader.
void PassState::AddProgram(int32_t stage, Program* program)
{
    if (stage < 0 || stage >= kPassStageCount || program == nullptr)
        return;
    if (!program->HasVariants())
    {
        m_HasUnusableStage = true;
        return;
    }
    CopyUnsupportedKeys(*program);
    // The new reference is taken before the old program is released, so adding the program already
    // stored at this stage cannot destroy it.
    program->AddRef();
    if (m_Programs[stage] != nullptr)
        m_Programs[stage]->ReleaseWithLabel(kMemShader);
    m_Programs[stage] = program;
    program->UpdateShadowVariantsFlag();
}

// Merges the program's list into the pass's without duplicates. The program's lock is taken first
// and the pass's inside it; code that needs both must keep this order to avoid a deadlock.
void PassState::CopyUnsupportedKeys(Program& program)
{
    const dynamic_array<ShaderKeywordSet>& keys = program.LockUnsupportedKeys();
    ReadWriteSpinLock::AutoWrite lock(m_KeysLock);
    for (const ShaderKeywordSet& key : keys)
        AppendUnique(m_UnsupportedKeys, key);
    program.UnlockUnsupportedKeys();
}

// Returns a copy, so the lock is free again before the caller goes on to call into the programs.
dynamic_array<ShaderKeywordSet> PassState::GetUnsupportedKeys() const
{
    ReadWriteSpinLock::AutoRead lock(m_KeysLock);
    return m_UnsupportedKeys;
}

bool PassState::HasVariantsWithKeys(const dynamic_array<ShaderKeywordSet>& keys) const
{
    for (const Program* program : m_Programs)
        if (program != nullptr && program->HasVariantsWithKeys(keys))
            return true;
    return false;
}

// Removes the listed keyword sets from the stages together, so no stage keeps a variant whose
// partner is gone. A stage emptied by this makes the whole pass unusable.
void PassState::RemoveUnsupportedVariants()
{
    const dynamic_array<ShaderKeywordSet> keys = GetUnsupportedKeys();
    if (!HasVariantsWithKeys(keys))
        return;
    for (Program* program : m_Programs)
    {
        if (program == nullptr)
            continue;
        // This ends the life of variants in the program's list, so it must not run while render
        // jobs may use them; ChoosePassPrograms skips it when rendering is split into jobs.
        program->RemoveVariantsWithKeys(keys);
        if (!program->HasVariants())
            m_HasUnusableStage = true;
    }
}

namespace
{
// Limits how often one bind may start over, so a pass whose lookups keep ending in unsupported
// variants cannot loop for ever.
constexpr int32_t kMaxBindRestarts = 10;
constexpr size_t kLocalValueBytes = 2048;
// The OpenGL ES back end links every stage into its GLSL programs: a
// fragment variant of that kind cannot run without a vertex variant.
constexpr int32_t kGlslProgramKind = 6;

// The error shader's first pass of its active sub-shader, or null.
const Pass* FindErrorPass(ShaderAssetHost* host)
{
    const RuntimeShader* error = host != nullptr ? host->GetErrorRuntimeShader() : nullptr;
    if (error == nullptr || error->GetSubShaderCount() == 0)
        return nullptr;
    // The stored index is clamped, so an active sub-shader that is negative or past the end still
    // picks an existing one.
    const int32_t active = std::clamp(error->m_ActiveSubShader, 0, error->GetSubShaderCount() - 1);
    const SubShader& subShader = error->GetSubShader(active);
    return subShader.HasPasses() ? &subShader.GetPass(0) : nullptr;
}
// Prepares each stage's values one after another into memory large enough
// for all and hands programs, layouts and values to the device. Inlined into
// the apply, which runs for every draw.
__attribute__((always_inline)) inline void PrepareAndSetShaders(GfxDevice& device, GpuProgram* const* programs,
                                                                const GpuProgramParameters* const* layouts,
                                                                const ShaderPropertySheet* properties,
                                                                const ShaderPropertySheet* globals, uint8_t* at)
{
    // A stage without a layout keeps a null buffer.
    const uint8_t* buffers[kPassStageCount] = {};
    // The per-draw loops over the six stages are unrolled: their counting
    // cost as much as the stages' own work.
#pragma GCC unroll 6
    for (int32_t stage = 0; stage < kPassStageCount; ++stage)
        if (layouts[stage] != nullptr)
        {
            // Each stage starts where the one before it ended: if two stages write 64 and 32
            // bytes, their buffers begin at offsets 0 and 64. The caller must have sized the
            // memory for the sum.
            buffers[stage] = at;
            at = layouts[stage]->PrepareValues(properties, globals, at);
        }
    // The cast holds only for threadable devices, which is why the caller asks
    // PreparesProgramParameters first.
    static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(programs, layouts, buffers);
}

// The stage variants a pass bound for a keyword set, per thread: bound again
// for the same keywords while every stage program's cache generation holds,
// the pass binds the same variants without asking each program. Only binds
// that needed no retry and no fallback are kept. Plain words only, so the
// thread-local table needs no initialisation check. Two cache lines an
// entry: the slot's address is a shift away.
struct alignas(64) PassBindMemo
{
    // Compared as an address and never followed. A fresh entry is all zero, and its null here
    // matches no pass.
    const PassState* state;
    // The full keyword set is kept because different sets can land in the same slot.
    uint64_t keys[2];
    uint64_t generations[kPassStageCount]; // 0: no program at the stage
    // Plain pointers without a reference. They are handed out only while the generations match, so
    // a program has to change its generation whenever it drops a variant.
    SubProgram* chosen[kPassStageCount];

    bool Holds(const PassState* owner, const ShaderKeywordSet& requested,
               Program* const (&programs)[kPassStageCount]) const
    {
        // Differences are collected with XOR and OR, leaving a single test at the end instead of a
        // branch per word and stage.
        uint64_t differs = (keys[0] ^ requested.words[0]) | (keys[1] ^ requested.words[1]);
#pragma GCC unroll 6
        for (int32_t stage = 0; stage < kPassStageCount; ++stage)
            differs |= generations[stage] ^ (programs[stage] != nullptr ? programs[stage]->GetCacheGeneration() : 0);
        return state == owner && differs == 0;
    }
};
constexpr size_t kPassBindMemoSize = 32; // the top five bits of the slot hash
thread_local PassBindMemo t_PassBindMemo[kPassBindMemoSize];

PassBindMemo& PassBindMemoSlot(const PassState* state, const ShaderKeywordSet& keys)
{
    const uint64_t mixed =
        ((reinterpret_cast<uintptr_t>(state) >> 4) ^ keys.words[0] ^ keys.words[1]) * 0x9E3779B97F4A7C15ull;
    // Shifting 64 bits right by 59 leaves five, so the index is 0-31. The shift and
    // kPassBindMemoSize must change together. Passes that share a slot simply overwrite each
    // other's entry.
    return t_PassBindMemo[mixed >> 59];
}
} // namespace

void PassState::BindPassPrograms(InstanceID shader, SubProgram* out[kPassStageCount], const ShaderPassContext& context)
{
    const ShaderKeywordSet requested = context.m_Keywords;
    PassBindMemo& memo = PassBindMemoSlot(this, requested);
    // A pass with an unusable stage skips the memo, so each of its binds goes through the fallback
    // and is reported to the host.
    if (!m_HasUnusableStage && memo.Holds(this, requested, m_Programs))
    {
        std::memcpy(out, memo.chosen, sizeof memo.chosen);
        return;
    }
    // Read before the lookups: a cache reset meanwhile leaves the memo stale.
    uint64_t generations[kPassStageCount];
    for (int32_t stage = 0; stage < kPassStageCount; ++stage)
        generations[stage] = m_Programs[stage] != nullptr ? m_Programs[stage]->GetCacheGeneration() : 0;
    // A retry or a fallback returns false, and the memo entry is left as it was.
    if (!ChoosePassPrograms(shader, out, context))
        return;
    memo.state = this;
    memo.keys[0] = requested.words[0];
    memo.keys[1] = requested.words[1];
    std::memcpy(memo.generations, generations, sizeof generations);
    std::memcpy(memo.chosen, out, sizeof memo.chosen);
}

// Looks up a variant for each stage and starts over without the offending keywords when one is
// unsupported. Returns true only when no restart and no fallback was needed, which is the
// condition for remembering the result.
bool PassState::ChoosePassPrograms(InstanceID shader, SubProgram* out[kPassStageCount],
                                   const ShaderPassContext& context)
{
    const ShaderKeywordSet requested = context.m_Keywords;
    ShaderKeywordSet matched;
    int32_t restarts = 0;
    bool gaveUp = false;
    for (int32_t stage = 0; stage < kPassStageCount; ++stage)
    {
        out[stage] = nullptr;
        if (m_Programs[stage] == nullptr)
            continue;
        SubProgramStatus status;
        out[stage] = m_Programs[stage]->FindSubProgram(requested, matched, status);
        if (status != kSubProgramUnsupported)
            continue;
        // After ten restarts a stage that is still unsupported no longer restarts the loop. The
        // remaining stages are looked up, and then the error shader takes over.
        if (restarts == kMaxBindRestarts)
        {
            gaveUp = true;
            continue;
        }
        // Whatever the other stages chose was chosen for keys that cannot
        // run here: every stage chooses again without them.
        for (Program* program : m_Programs)
            if (program != nullptr)
            {
                // Both the keywords asked for and those of the variant actually matched are
                // marked, so the next round can find neither.
                program->MarkKeysUnsupported(requested);
                program->MarkKeysUnsupported(matched);
            }
        std::fill(out, out + kPassStageCount, nullptr);
        ++restarts;
        // The loop's increment turns -1 into 0, so the search begins again at the first stage.
        stage = -1;
    }

    if (restarts > 0)
    {
        // Lookups mark keys in the programs alone, so the pass's list has to catch up before it
        // can decide on removal.
        for (Program* program : m_Programs)
            if (program != nullptr)
                CopyUnsupportedKeys(*program);
        // Nothing is logged or removed when the marked keys match no variant still in the
        // programs.
        const bool listed = HasVariantsWithKeys(GetUnsupportedKeys());
        if (listed && context.m_JobifiedRendering)
            LogMessage("ShaderProgram is unsupported, but because jobified rendering is enabled the ShaderProgram can "
                       "not be removed.",
                       0, "", __LINE__, kLogModeWarningWithLocation);
        else if (listed)
            RemoveUnsupportedVariants();
    }

    const SubProgram* fragment = out[kShaderFragment];
    // Tested only when nothing was restarted. The fragment variant may have no GPU program yet, so
    // that pointer is checked before its back end is read.
    const bool glslWithoutVertex = restarts == 0 && out[kShaderVertex] == nullptr && fragment != nullptr &&
                                   fragment->GetGpuProgram() != nullptr &&
                                   fragment->GetGpuProgram()->GetBackEndKind() == kGlslProgramKind;
    // The choice stands, even after restarts, but only a bind without them may be kept in the
    // memo.
    if (!m_HasUnusableStage && !gaveUp && !glslWithoutVertex)
        return restarts == 0;

    ShaderAssetHost* host = GetShaderAssetHost();
    const Pass* errorPass = FindErrorPass(host);
    for (int32_t stage = 0; stage < kPassStageCount; ++stage)
    {
        // The choice made so far is replaced at every stage, so error and original variants never
        // mix. A stage the error pass lacks becomes null, and with no error pass they are all
        // null.
        Program* program = errorPass != nullptr ? errorPass->m_State.GetProgram(stage) : nullptr;
        out[stage] = program != nullptr && program->GetVariantCount() > 0 ? program->GetVariant(0) : nullptr;
        // Variants taken directly by index have not gone through FindSubProgram, so their GPU
        // program is ensured here.
        if (out[stage] != nullptr)
            out[stage]->EnsureGpuProgram();
    }
    if (host != nullptr)
        host->NoteShaderFellBack(shader, restarts > 0);
    return false;
}

// Binds programs with their values, then sets the render state chosen by stateKey. The stencil
// reference is set last, with the state or on its own. Returns the vertex variant's channel
// bindings, which belong to that variant, or null when no vertex variant was bound.
const ShaderChannelBindings* PassState::ApplyPassPrograms(GfxDevice& device, int32_t stateKey,
                                                          const ShaderPropertySheet* properties,
                                                          ShaderPassContext& context, InstanceID shader,
                                                          SubProgram* out[kPassStageCount])
{
    SubProgram* chosen[kPassStageCount];
    BindPassPrograms(shader, chosen, context);
    if (out != nullptr)
        std::copy(chosen, chosen + kPassStageCount, out);

    GpuProgram* programs[kPassStageCount] = {};
    const GpuProgramParameters* layouts[kPassStageCount] = {};
    size_t size = 0;
#pragma GCC unroll 6
    for (int32_t stage = 0; stage < kPassStageCount; ++stage)
        if (chosen[stage] != nullptr)
        {
            // Empty stages keep null in both arrays. The prepared sizes are summed in the same
            // pass to decide where the values will be stored.
            programs[stage] = chosen[stage]->GetGpuProgram();
            layouts[stage] = &chosen[stage]->GetParameters();
            size += static_cast<size_t>(layouts[stage]->GetPreparedSize());
        }
    const ShaderPropertySheet* globals = &context.m_Properties;
    // Only the real devices, all threadable, prepare values on the calling thread.
    if (device.PreparesProgramParameters())
    {
        // Most passes' values fit on the stack; this runs for every draw.
        if (size > kLocalValueBytes)
        {
            // Freed at the end of this block, as the stack buffer is in the other branch, so the
            // device has to be done with the values when the call returns.
            dynamic_array<uint8_t> heap(kMemTempAlloc);
            heap.resize_uninitialized(size);
            PrepareAndSetShaders(device, programs, layouts, properties, globals, heap.data());
        }
        else
        {
            alignas(16) uint8_t local[kLocalValueBytes];
            PrepareAndSetShaders(device, programs, layouts, properties, globals, local);
        }
    }
    else
    {
        // This device does the preparing itself and gets the sheets in the usual order: the given
        // properties first, the globals second.
        const ShaderPropertySheet* sheets[2] = {properties, globals};
        device.SetShadersMainThread(programs, layouts, sheets);
    }

    PassStateSet set;
    // The states depend on values the key may not cover, or no set exists yet, so they are made
    // for this apply and not cached.
    if (m_UsesNonMaterialProperties || m_StateSets.empty())
        set = MakeDeviceStates(device, properties, globals);
    else
    {
        // Starts from the first set made, normally key 0, so a key without a set still gets a
        // complete state.
        set = m_StateSets[0];
        for (const PassStateSet& candidate : m_StateSets)
            if (candidate.key == stateKey)
            {
                set = candidate;
                break;
            }
    }
    device.SetBlendState(set.blend);
    device.SetDepthState(set.depth);
    device.SetRasterState(set.raster);
    // Resolved on each apply because state sets do not contain it, so a changed reference needs no
    // new set. A value of 2.7 becomes 2.
    const int32_t reference =
        SaturatingTruncateToInt32(ResolveValue(stencilRef, properties, globals, device.GetBuiltinValues()));
    if (context.m_ApplyStencilState)
        device.SetStencilState(set.stencil, reference);
    else
        device.SetStencilRefBits(reference);
    return chosen[kShaderVertex] != nullptr ? &chosen[kShaderVertex]->GetChannelBindings() : nullptr;
}
} // namespace Shadeform

namespace
{
ShaderAssetHost* g_ShaderAssetHost = nullptr;
}

void SetShaderAssetHost(ShaderAssetHost* host)
{
    // Only the pointer is kept. The host must outlive its use here, or null be set before it goes.
    g_ShaderAssetHost = host;
}

ShaderAssetHost* GetShaderAssetHost()
{
    return g_ShaderAssetHost;
}

// Builds the key for PassState's state sets from the current values of the listed properties. The
// values are hashed in list order, so the same ids in another order give another key.
int32_t ComputeStateKey(const dynamic_array<int32_t>& ids, const ShaderPropertyLookup* first,
                        const ShaderPropertyLookup* second)
{
    // With no properties the key is 0, the same key BuildPass uses for the set it makes up front.
    if (ids.empty())
        return 0;
    dynamic_array<uint32_t> bits(kMemTempAlloc);
    bits.reserve(ids.size());
    for (int32_t id : ids)
    {
        FastPropertyName name;
        name.index = id;
        const float value = *ResolveFloatProperty(name, first, second, NoBuiltinValues()).value;
        uint32_t pattern;
        // The hash works on the float's bits, not its value: 1.0 enters as 0x3F800000, and 0.0 and
        // -0.0 enter as different patterns though they compare equal.
        std::memcpy(&pattern, &value, sizeof pattern);
        bits.push_back(pattern);
    }
    return static_cast<int32_t>(MurmurHash2A(bits.data(), bits.size() * sizeof(uint32_t), kStateKeySeed));
}
