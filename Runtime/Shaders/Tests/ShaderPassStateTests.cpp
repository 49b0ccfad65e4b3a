/*
 * Checks how a PassState turns its values, constants or property references, into device state and
 * decides whether the device can run the pass. Values are resolved through up to two property
 * sheets, then converted into blend, depth, raster and stencil descriptions. State sets built from
 * those descriptions are cached under a key, and the property ids a pass collects are what
 * ComputeStateKey hashes. The last tests cover blend support against the capabilities and the
 * reference counts of the programs a state holds.
 */
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPassState.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShaderProgramTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace Shadeform;

namespace
{
// Sets the index directly instead of registering a name, so these tests need no property-name
// registry.
FastPropertyName UserId(int32_t index)
{
    FastPropertyName name;
    name.index = index;
    return name;
}

ShaderStateValue Const(float v)
{
    return ShaderStateValue::Constant(v);
}

ShaderStateValue Prop(int32_t index)
{
    return ShaderStateValue::Property(UserId(index));
}

// Resolves against the first sheet, then the second; either may be null. The zeroed built-in
// values are shared by all calls and never change.
PassDeviceStateDescs Descs(const PassState& state, const ShaderPropertySheet* first = nullptr,
                           const ShaderPropertySheet* second = nullptr)
{
    static const BuiltinShaderValues builtins{};
    return state.MakeDeviceStateDescs(first, second, builtins);
}

// Takes the values in the order of the runtime group, compare first. Parsed stencil groups put
// compare last.
void SetStencilGroup(PassState& state, int group, float compare, float pass, float fail, float depthFail)
{
    state.stencil[group] = {Const(compare), Const(pass), Const(fail), Const(depthFail)};
}
} // namespace

TEST(PassState, ValuesAreTruncatedAndClampedIntoDeviceDescriptions)
{
    struct Case
    {
        const char* what;
        // A pointer to member lets one loop set a different field for each case, leaving the
        // others at their defaults.
        ShaderStateValue PassState::*field;
        float value;
        int expected;
        // The lambdas capture nothing, so they convert to a plain function pointer. Each picks the
        // one description field that its case is about.
        int (*read)(const PassDeviceStateDescs&);
    };
    // The cases show upper limits of 10 for blend factors, 35 for operations, 15 for the write
    // mask, 8 for the depth test and 2 for cull. Fractions are cut toward zero, so 5.9 gives 5 and
    // -2.7 gives -2. The on/off values test for non-zero instead: 0.5 and -2 both mean on, though
    // 0.5 would truncate to 0. NaN gives 0. The read mask keeps its low 8 bits: 300 - 256 = 44.
    const Case cases[] = {
        {"factor above", &PassState::srcBlend, 12, 10,
         [](const PassDeviceStateDescs& d) { return int(d.blend.srcBlend); }},
        {"factor below", &PassState::destBlendAlpha, -3, 0,
         [](const PassDeviceStateDescs& d) { return int(d.blend.dstBlendAlpha); }},
        {"factor truncated", &PassState::destBlend, 5.9f, 5,
         [](const PassDeviceStateDescs& d) { return int(d.blend.dstBlend); }},
        {"operation", &PassState::blendOp, 40, 35, [](const PassDeviceStateDescs& d) { return int(d.blend.blendOp); }},
        {"write mask", &PassState::colorMask, 20, 15,
         [](const PassDeviceStateDescs& d) { return int(d.blend.renderTargetWriteMask); }},
        {"alpha to mask", &PassState::alphaToMask, 0.5f, 1,
         [](const PassDeviceStateDescs& d) { return int(d.blend.alphaToMask); }},
        {"ztest", &PassState::zTest, 9, 8, [](const PassDeviceStateDescs& d) { return int(d.depth.depthFunc); }},
        {"zwrite off", &PassState::zWrite, 0, 0, [](const PassDeviceStateDescs& d) { return int(d.depth.depthWrite); }},
        {"zwrite on", &PassState::zWrite, -2, 1, [](const PassDeviceStateDescs& d) { return int(d.depth.depthWrite); }},
        {"cull", &PassState::cull, 7, 2, [](const PassDeviceStateDescs& d) { return d.raster.cullMode; }},
        {"cull NaN", &PassState::cull, std::numeric_limits<float>::quiet_NaN(), 0,
         [](const PassDeviceStateDescs& d) { return d.raster.cullMode; }},
        {"depth bias", &PassState::depthBias, -2.7f, -2,
         [](const PassDeviceStateDescs& d) { return d.raster.depthBias; }},
        {"huge bias saturates", &PassState::depthBias, 1e20f, INT_MAX,
         [](const PassDeviceStateDescs& d) { return d.raster.depthBias; }},
        {"read mask wraps, unclamped", &PassState::stencilReadMask, 300, 44,
         [](const PassDeviceStateDescs& d) { return int(d.stencil.readMask); }},
    };
    for (const Case& c : cases)
    {
        PassState state;
        state.*c.field = Const(c.value);
        EXPECT_EQ(c.read(Descs(state)), c.expected) << c.what;
    }
    PassState state;
    // The slope-scaled bias stays a float, sign and fraction included, so it does not fit the
    // table of int results.
    state.slopeScaledDepthBias = Const(-1.5f);
    EXPECT_EQ(Descs(state).raster.slopeScaledDepthBias, -1.5f);
}

TEST(PassState, PropertyValuesResolveFromTheMaterialThenTheGlobalSheet)
{
    ShaderPropertySheet material(kMemShader), global(kMemShader);
    // Id 1 is in both sheets and the material wins. Its 12 is clamped only after the lookup, which
    // gives 10.
    material.SetFloat(UserId(1), 0, 12.0f);
    global.SetFloat(UserId(1), 0, 3.0f);
    global.SetFloat(UserId(2), 0, 4.0f);
    PassState state;
    state.srcBlend = Prop(1);
    state.destBlend = Prop(2);
    state.blendOp = Prop(3);         // declared nowhere: 0
    state.zTest = {7.0f, UserId(2)}; // the constant part is ignored for a property
    PassDeviceStateDescs d = Descs(state, &material, &global);
    EXPECT_EQ(d.blend.srcBlend, 10);
    EXPECT_EQ(d.blend.dstBlend, 4);
    EXPECT_EQ(d.blend.blendOp, 0);
    EXPECT_EQ(d.depth.depthFunc, 4);
    // Without a material the global value 3 shows through for the same id.
    d = Descs(state, nullptr, &global);
    EXPECT_EQ(d.blend.srcBlend, 3);
}

TEST(PassState, StencilGroupsChooseTheFacesByCullMode)
{
    struct Case
    {
        const char* what;
        // With this off the general group keeps its defaults, and the front and back groups each
        // serve their own face.
        bool generalSet;
        float cull;
        int frontCompare; // 8 with enable off means untouched
        int backCompare;
        // Also drives the set-up: the front and back groups are filled only when this is true.
        bool enabled;
    };
    // General compare 3, front 4, back 5.
    const Case cases[] = {
        {"all default", false, 2, 8, 8, false},
        {"general default: front and back groups", false, 2, 4, 5, true},
        {"cull front: front group in front, general behind", true, 1, 4, 3, true},
        {"cull off: general on both", true, 0, 3, 3, true},
        {"cull back: general in front, back group behind", true, 2, 3, 5, true},
    };
    for (const Case& c : cases)
    {
        PassState state;
        state.cull = Const(c.cull);
        if (c.generalSet)
            SetStencilGroup(state, kPassStencilGeneral, 3, 2, 1, 6);
        if (c.enabled)
        {
            SetStencilGroup(state, kPassStencilFront, 4, 9, 1, 2);
            SetStencilGroup(state, kPassStencilBack, 5, 3, 4, 5);
        }
        const StencilStateDesc s = Descs(state).stencil;
        EXPECT_EQ(s.stencilEnable, c.enabled ? 1 : 0) << c.what;
        EXPECT_EQ(s.stencilFuncFront, c.frontCompare) << c.what;
        EXPECT_EQ(s.stencilFuncBack, c.backCompare) << c.what;
        EXPECT_EQ(s.readMask, 255) << c.what;
        EXPECT_EQ(s.writeMask, 255) << c.what;
    }
    // The chosen group's operations are clamped (pass 9 -> 7) and land on their face.
    PassState state;
    // Cull 1 sends the front group (4, 9, 1, 2) to front faces and the general group (3, 2, 1, 6)
    // to back faces, so every check below can be traced to one of the two.
    state.cull = Const(1);
    SetStencilGroup(state, kPassStencilGeneral, 3, 2, 1, 6);
    SetStencilGroup(state, kPassStencilFront, 4, 9, 1, 2);
    const StencilStateDesc s = Descs(state).stencil;
    EXPECT_EQ(s.stencilPassOpFront, 7);
    EXPECT_EQ(s.stencilFailOpFront, 1);
    EXPECT_EQ(s.depthFailOpFront, 2);
    EXPECT_EQ(s.stencilPassOpBack, 2);
    EXPECT_EQ(s.depthFailOpBack, 6);
    // A group that reads a property is not default even when the value is.
    PassState byProperty;
    byProperty.stencil[kPassStencilFront].compare = Prop(1);
    EXPECT_EQ(Descs(byProperty).stencil.stencilEnable, 1);
}

TEST(PassState, StateSetsAreMadeOncePerKeyWithDeviceObjects)
{
    FakeThreadableDevice device;
    ShaderPropertySheet material(kMemShader);
    PassState state;
    state.srcBlend = Prop(1);
    state.destBlend = Const(10);
    material.SetFloat(UserId(1), 0, 5.0f);
    // No sheet declares id 1 yet, so this set is built with a source factor of 0.
    EXPECT_TRUE(state.GetOrCreateStateSet(device, 0, nullptr, nullptr));
    // The key alone decides. Key 0 already has a set, so nothing is built, although the material
    // would now give 5. Callers must therefore use a different key when the values differ.
    EXPECT_FALSE(state.GetOrCreateStateSet(device, 0, &material, nullptr));
    EXPECT_TRUE(state.GetOrCreateStateSet(device, 77, &material, nullptr));
    ASSERT_EQ(state.GetStateSets().size(), 2u);
    const PassStateSet& first = state.GetStateSets()[0];
    const PassStateSet& second = state.GetStateSets()[1];
    EXPECT_EQ(first.key, 0);
    EXPECT_EQ(second.key, 77);
    ASSERT_TRUE(first.blend && first.depth && first.raster && first.stencil);
    EXPECT_EQ(first.blend->sourceState.srcBlend, 0);
    EXPECT_EQ(second.blend->sourceState.srcBlend, 5);
    EXPECT_EQ(second.blend->sourceState.dstBlend, 10);
}

TEST(PassState, CollectsTheUserPropertiesItsValuesRead)
{
    ShaderPropertySheet shader(kMemShader);
    shader.SetFloat(UserId(1), 0, 1.0f);
    shader.SetFloat(UserId(2), 0, 1.0f);
    // Declared, but as a vector, so a state value that reads it does not count as a material
    // float.
    shader.SetVector(UserId(5), Vector4f(0, 0, 0, 0), 0);

    PassState materialOnly;
    materialOnly.zTest = Prop(2);
    materialOnly.srcBlend = Prop(1);
    materialOnly.destBlend = Prop(1);
    materialOnly.stencilRef = Prop(9); // not a render-state object input
    FastPropertyName builtin;
    // Built-in ids are neither collected nor taken as a sign of non-material properties.
    builtin.index = FastPropertyName::kBuiltinVector | 3;
    materialOnly.cull = ShaderStateValue::Property(builtin);
    dynamic_array<int32_t> shaderIds;
    // The list is shared across passes and already holds 2. Collecting must add only 1, giving {2,
    // 1}, with no second 2.
    shaderIds.push_back(2);
    materialOnly.CollectStateProperties(shader, shaderIds);
    // Blend factors are visited before depth.
    ASSERT_EQ(materialOnly.GetStatePropertyIds().size(), 2u);
    EXPECT_EQ(materialOnly.GetStatePropertyIds()[0], 1);
    EXPECT_EQ(materialOnly.GetStatePropertyIds()[1], 2);
    EXPECT_FALSE(materialOnly.UsesNonMaterialProperties());
    ASSERT_EQ(shaderIds.size(), 2u);
    EXPECT_EQ(shaderIds[0], 2);
    EXPECT_EQ(shaderIds[1], 1);

    // A value the shader does not declare as a float (here a vector, or nothing) is global.
    for (int32_t id : {5, 7})
    {
        PassState global;
        global.stencil[kPassStencilBack].depthFail = Prop(id);
        global.CollectStateProperties(shader, shaderIds);
        EXPECT_TRUE(global.UsesNonMaterialProperties()) << id;
        // Collecting again starts over.
        global.stencil[kPassStencilBack].depthFail = Prop(1);
        // The pass's own list and flag are rebuilt on each call, while shaderIds keeps growing.
        global.CollectStateProperties(shader, shaderIds);
        EXPECT_FALSE(global.UsesNonMaterialProperties()) << id;
        EXPECT_EQ(global.GetStatePropertyIds().size(), 1u);
    }
    // Ids 2 and 1 from before, plus 5 and 7 from the loop. Non-material ids are added too, and the
    // repeated 1 is not.
    EXPECT_EQ(shaderIds.size(), 4u);
}

TEST(PassState, StateKeyHashesTheValuesOfTheIds)
{
    ShaderPropertySheet a(kMemShader), b(kMemShader), global(kMemShader);
    a.SetFloat(UserId(1), 0, 1.0f);
    a.SetFloat(UserId(2), 0, 2.0f);
    b.SetFloat(UserId(1), 0, 1.0f);
    b.SetFloat(UserId(2), 0, 3.0f);
    global.SetFloat(UserId(2), 0, 2.0f);
    dynamic_array<int32_t> ids;
    // An empty id list gives key 0 without regard to the sheets.
    EXPECT_EQ(ComputeStateKey(ids, &a, nullptr), 0);
    ids.push_back(1);
    ids.push_back(2);
    // The key is the hash of the raw float values in id order, here the 8 bytes of 1.0 and 2.0.
    // The ids themselves are not part of it.
    const float values[] = {1.0f, 2.0f};
    EXPECT_EQ(ComputeStateKey(ids, &a, nullptr), int32_t(MurmurHash2A(values, sizeof values, 0x9747B28C)));
    EXPECT_NE(ComputeStateKey(ids, &a, nullptr), ComputeStateKey(ids, &b, nullptr));
    // A value from the global sheet counts the same as the material's.
    ShaderPropertySheet partial(kMemShader);
    partial.SetFloat(UserId(1), 0, 1.0f);
    // Id 1 comes from the partial sheet and id 2 from the global one, so the hashed values are
    // again 1.0 and 2.0.
    EXPECT_EQ(ComputeStateKey(ids, &partial, &global), ComputeStateKey(ids, &a, nullptr));
}

TEST(PassState, BlendSupportFollowsTheCapabilities)
{
    struct Case
    {
        const char* what;
        float src, dst, srcA, dstA, op, opA;
        bool GraphicsCaps::*missing; // the one capability switched off, or null
        bool supported;
    };
    using G = GraphicsCaps;
    // Source factors 3 and 6 and destination factor 2 need the colour factors. Alpha values that
    // differ from the colour ones need separate alpha. Operations 1 and 2 need subtract, 3 and 4
    // min/max, 5 and 20 logic operations, 21 and 35 advanced ones. Advanced operations must also
    // be the same for colour and alpha, so 22 beside 0 fails even with everything switched on.
    const Case cases[] = {
        {"plain", 1, 0, 1, 0, 0, 0, nullptr, true},
        {"source colour factor", 3, 0, 3, 0, 0, 0, &G::hasColourBlendFactors, false},
        {"one minus source colour", 6, 0, 6, 0, 0, 0, &G::hasColourBlendFactors, false},
        {"destination colour factor", 1, 2, 1, 2, 0, 0, &G::hasColourBlendFactors, false},
        {"destination colour as source is fine", 2, 0, 2, 0, 0, 0, &G::hasColourBlendFactors, true},
        {"separate alpha", 5, 10, 1, 0, 0, 0, &G::hasSeparateAlphaBlend, false},
        {"separate alpha supported", 5, 10, 1, 0, 0, 0, nullptr, true},
        {"separate alpha op", 1, 0, 1, 0, 0, 1, &G::hasSeparateAlphaBlend, false},
        {"subtract", 1, 1, 1, 1, 1, 1, &G::hasBlendSubtract, false},
        {"reverse subtract on alpha", 1, 1, 1, 1, 0, 2, &G::hasBlendSubtract, false},
        {"min", 1, 1, 1, 1, 3, 3, &G::hasBlendMinMax, false},
        {"max on alpha", 1, 1, 1, 1, 0, 4, &G::hasBlendMinMax, false},
        {"logic op", 1, 0, 1, 0, 5, 0, &G::hasBlendLogicOps, false},
        {"logic op supported", 1, 0, 1, 0, 20, 0, nullptr, true},
        {"advanced", 1, 0, 1, 0, 21, 21, &G::hasAdvancedBlendOps, false},
        {"advanced supported", 1, 0, 1, 0, 35, 35, nullptr, true},
        {"advanced colour, other alpha", 1, 0, 1, 0, 22, 0, nullptr, false},
        {"advanced alpha only", 1, 0, 1, 0, 0, 22, nullptr, false},
    };
    // Everything starts switched on, so the single capability cleared below is the only possible
    // cause of a refusal.
    auto enableAll = [](GraphicsCaps& caps)
    {
        caps.hasColourBlendFactors = caps.hasSeparateAlphaBlend = caps.hasBlendSubtract = caps.hasBlendMinMax =
            caps.hasBlendLogicOps = caps.hasAdvancedBlendOps = true;
    };
    GraphicsCaps all;
    enableAll(all);
    for (const Case& c : cases)
    {
        PassState state;
        state.srcBlend = Const(c.src), state.destBlend = Const(c.dst), state.srcBlendAlpha = Const(c.srcA);
        state.destBlendAlpha = Const(c.dstA), state.blendOp = Const(c.op), state.blendOpAlpha = Const(c.opA);
        GraphicsCaps caps;
        enableAll(caps);
        if (c.missing != nullptr)
        {
            caps.*c.missing = false;
            // With the capability the same state passes.
            EXPECT_TRUE(state.IsBlendSupported(all)) << c.what;
        }
        EXPECT_EQ(state.IsBlendSupported(caps), c.supported) << c.what;
        // The first state set's description is what counts once the pass has one.
        FakeThreadableDevice device;
        // The first check ran without any state set, from the values themselves. This adds one, so
        // the same answer is also checked through its description.
        state.GetOrCreateStateSet(device, 0, nullptr, nullptr);
        EXPECT_EQ(state.IsBlendSupported(caps), c.supported) << c.what;
    }
}

TEST(PassState, ProgramsWithoutVariantsMakeAnUnusableStage)
{
    GraphicsCaps caps;
    Program* empty = MakeSharedProgram({}, 2);
    Program* vertex = MakeSharedProgram({Keys({}), Keys({6})});
    // Recorded on the program before it is added, because AddProgram copies the unsupported keys
    // into the state.
    vertex->MarkKeysUnsupported(Keys({1}));
    vertex->MarkKeysUnsupported(Keys({2}));
    {
        PassState state;
        state.AddProgram(1, vertex);
        EXPECT_EQ(state.GetProgram(1), vertex);
        // One reference belongs to the test and one to the state.
        EXPECT_EQ(vertex->GetRefCount(), 2);
        EXPECT_TRUE(vertex->HasShadowVariants());
        // AddProgram must not leave the program locked.
        EXPECT_EQ(vertex->GetLockValue(), 0);
        ASSERT_EQ(state.GetUnsupportedKeys().size(), 2u);
        EXPECT_EQ(state.GetUnsupportedKeys()[1], Keys({2}));
        EXPECT_TRUE(state.IsBlendSupported(caps));

        state.AddProgram(2, empty);
        // A program without variants is not stored and gains no reference, but the stage is
        // remembered as unusable. That alone makes IsBlendSupported false, although the blend
        // values are the same as before.
        EXPECT_EQ(state.GetProgram(2), nullptr);
        EXPECT_EQ(empty->GetRefCount(), 1);
        EXPECT_TRUE(state.HasUnusableStage());
        EXPECT_FALSE(state.IsBlendSupported(caps));
    }
    // The state gave its reference back.
    EXPECT_EQ(vertex->GetRefCount(), 1);
    // The inner block has ended, so only the test's own references are left to give back.
    vertex->ReleaseWithLabel(kMemShader);
    empty->ReleaseWithLabel(kMemShader);
}
