/*
 * Checks that a sprite renderer's stored fields, bounds, render nodes, property sheet and
 * animation binding follow the sprite it shows. Most tests make a sprite and a renderer through
 * the fixture, change one input, then read the result from the renderer or, after Build, from the
 * nodes in m_Queue. A node holds a reference on the sprite's shared geometry until the queue is
 * cleaned up, so Cleanup ends the time in which node data may be read. The hooks, the manager
 * context and the animation interface are global state, which tests set before the calls that use
 * them. The SpriteVertexColorTest cases call plain functions and need no fixture.
 */
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Meshes/Tests/SpriteRendererTestSupport.h"
#include "Runtime/Objects/Tests/FakeAnimationModule.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Stores one renderer in native and in swapped byte order and reads it back in three ways: plain,
// byte-swapped and converting through a type tree. Storing each result again must give the
// source's bytes, so a field that one reader skips or misplaces shows up.
TEST_F(SpriteRendererTest, FieldsFollowTheRendererAndReadBackByteExactThroughEveryReader)
{
    Sprite& sprite = MakeSprite(Rectf(0, 0, 64, 32));
    SpriteRenderer& source = MakeSpriteRenderer(&sprite);
    // Each channel has a value of its own, so exchanged channels fail. All four are exact in
    // binary, which is why plain equality is enough. Flipping only y likewise tells the two flips
    // apart.
    source.SetColor(ColorRGBA(0.25f, 0.5f, 0.75f, 0.125f));
    source.SetFlipY(true);

    const auto tree = BuildObjectTree(source);
    std::vector<std::pair<std::string, std::string>> tail;
    // Latches at m_Sprite and stays set, so the fields of the base renderer are skipped and
    // everything behind them is compared. An extra field at the end would fail as well.
    bool afterRenderer = false;
    for (TypeTreeIterator child = tree->Root().Children(); child; child = child.Next())
    {
        afterRenderer = afterRenderer || std::string(child.Name()) == "m_Sprite";
        if (afterRenderer)
            tail.emplace_back(child.Name(), child.Type());
    }
    EXPECT_EQ(tail,
              (std::vector<std::pair<std::string, std::string>>{
                  {"m_Sprite", "PPtr<Sprite>"}, {"m_Color", "ColorRGBA"}, {"m_FlipX", "bool"}, {"m_FlipY", "bool"}}));

    // The renderers compared here sit on different game objects. With that reference left out,
    // their stored bytes can be equal.
    constexpr uint32_t kFlags = kTransferSkipGameObjectReference;
    const StoredBytes stored = StoreObject(source, kFlags);
    const StoredBytes swapped = StoreObject(source, kFlags | kTransferSwapEndianness);
    const auto check = [&](SpriteRenderer& read, const char* reader)
    {
        SCOPED_TRACE(reader);
        EXPECT_EQ(read.GetSpriteID(), sprite.GetInstanceID());
        EXPECT_EQ(read.GetColor(), ColorRGBA(0.25f, 0.5f, 0.75f, 0.125f));
        EXPECT_FALSE(read.GetFlipX());
        EXPECT_TRUE(read.GetFlipY());
        // Reading only fills fields: the sprite is looked up at awake.
        EXPECT_EQ(read.GetCachedSprite(), nullptr);
        // Stores in native order whichever reader filled the object, so one reference, the plain
        // bytes, serves all three. It runs before awake, while the object holds just what was
        // read.
        EXPECT_EQ(StoreObject(read, kFlags).Bytes(), stored.Bytes());
        read.AwakeAfterLoad(2);
        EXPECT_EQ(read.GetCachedSprite(), &sprite);
    };
    // Made without a sprite, so the ID must come from the stored bytes and the cached sprite has
    // to stay null until awake.
    SpriteRenderer& plain = MakeSpriteRenderer(nullptr);
    // The returned size must equal the stored size: a reader that stops early or runs past the end
    // fails here, even if the fields look right.
    EXPECT_EQ(ReadObject(plain, stored, kFlags), stored.Size());
    check(plain, "plain");
    SpriteRenderer& bySwapped = MakeSpriteRenderer(nullptr);
    EXPECT_EQ(ReadObject(bySwapped, swapped, kFlags | kTransferSwapEndianness), swapped.Size());
    check(bySwapped, "swapped");
    SpriteRenderer& converted = MakeSpriteRenderer(nullptr);
    // The tree describes the layout of the stored bytes. It is built from the source with the
    // flags used for storing; other flags could describe fields the bytes don't hold.
    TypeTree storedTree;
    TypeTreeBuilder builder(kFlags, storedTree, nullptr, 0);
    source.TransferBuildTypeTree(builder);
    ReadObjectConverting(converted, storedTree, stored, kFlags);
    check(converted, "converting");
}

TEST_F(SpriteRendererTest, NewRenderersDrawWhiteUnflippedWithoutShadowsOrProbes)
{
    SpriteRenderer& renderer = MakeSpriteRenderer(nullptr);
    const uint32_t flags = renderer.GetRendererData().flags;
    EXPECT_EQ(GetRendererType(flags), kRendererSprite);
    EXPECT_EQ(GetShadowCastingMode(flags), 0u);
    EXPECT_EQ(flags & kReceiveShadowsFlag, 0u);
    EXPECT_EQ(GetReflectionProbeUsage(flags), 0u);
    EXPECT_EQ(GetLightProbeUsage(flags), 0u);
    // Motion vectors are the one mode checked here that starts switched on.
    EXPECT_NE(flags & kMotionVectorsFlag, 0u);
    EXPECT_EQ(renderer.GetColor(), ColorRGBA(1, 1, 1, 1));
    EXPECT_FALSE(renderer.GetFlipX());
    EXPECT_FALSE(renderer.GetFlipY());
    EXPECT_EQ(Object::GetClassType(SpriteRenderer::kClassID)->name, std::string("SpriteRenderer"));
}

TEST_F(SpriteRendererTest, ResetTakesTheSpritesDefaultMaterialOfTheGraphicsSettings)
{
    // Registration has to come before Produce makes a GraphicsSettings below.
    RegisterClassCallbacks(GraphicsSettings::kClassID, &GraphicsSettings::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    SpriteRenderer& renderer = MakeSpriteRenderer(nullptr);
    // Starts with three slots, so a count of one shows that the reset shrinks the list. This test
    // has set no settings object yet, and the remaining slot gets material ID 0.
    renderer.SetMaterialCount(3);
    renderer.ResetFromContext();
    ASSERT_EQ(renderer.GetMaterialCount(), 1);
    EXPECT_EQ(renderer.GetMaterial(0), 0);

    auto* settings = Produce<GraphicsSettings>();
    MaterialReference material;
    material.SetInstanceID(7);
    settings->SetSpritesDefaultMaterial(material);
    SetManagerInContext(ManagerContext::kGraphicsSettings, settings);
    renderer.SetMaterialCount(2);
    renderer.ResetFromContext();
    // Cleared before the assertions, because a failing ASSERT leaves the test at once and the
    // context would keep pointing at this test's object.
    SetManagerInContext(ManagerContext::kGraphicsSettings, nullptr);
    ASSERT_EQ(renderer.GetMaterialCount(), 1);
    EXPECT_EQ(renderer.GetMaterial(0), 7);
}

TEST_F(SpriteRendererTest, LocalBoundsMirrorWithTheFlipsAndMirroringTransformsKeepTheWinding)
{
    // Pivot at the lower left: the rectangle lies in +x, +y.
    Sprite& sprite = MakeSprite(Rectf(0, 0, 64, 32), Vector2f(0, 0));
    struct Case
    {
        bool flipX, flipY;
        Vector3f centre;
    };
    // At 100 pixels per unit, 64 x 32 pixels are 0.64 x 0.32 units: half of that, 0.32 x 0.16, is
    // the extent and, with the pivot in the corner, also the centre. A flip changes the sign of
    // the centre on its axis and leaves the extent positive.
    const Case cases[] = {{false, false, Vector3f(0.32f, 0.16f, 0)},
                          {true, false, Vector3f(-0.32f, 0.16f, 0)},
                          {false, true, Vector3f(0.32f, -0.16f, 0)},
                          {true, true, Vector3f(-0.32f, -0.16f, 0)}};
    SpriteRenderer& renderer = MakeSpriteRenderer(&sprite);
    // The negative x scale mirrors the object a second time, on top of the flips. Unflipped, the
    // world centre lies at -2 * 0.32 = -0.64; with flipX it is +0.64.
    renderer.GetGameObject().QueryTransform()->SetLocalScale(Vector3f(-2, 1, 1));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.flipX << c.flipY);
        renderer.SetFlipX(c.flipX);
        renderer.SetFlipY(c.flipY);
        const AABB& local = renderer.GetLocalAABB();
        EXPECT_NEAR(local.m_Center.x, c.centre.x, 1e-6f);
        EXPECT_NEAR(local.m_Center.y, c.centre.y, 1e-6f);
        EXPECT_NEAR(local.m_Extent.x, 0.32f, 1e-6f);
        EXPECT_NEAR(local.m_Extent.y, 0.16f, 1e-6f);
        // The mirrored world box, and a type that never flips the winding.
        EXPECT_NEAR(renderer.GetWorldAABB().m_Center.x, -2 * c.centre.x, 1e-5f);
        EXPECT_EQ(renderer.GetRendererData().transformType, 2u);
    }
    // Without a sprite there is no rectangle to mirror, so the box keeps zero size at the origin
    // even with a flip set.
    SpriteRenderer& empty = MakeSpriteRenderer(nullptr);
    empty.SetFlipX(true);
    EXPECT_EQ(empty.GetLocalAABB().m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(empty.GetLocalAABB().m_Extent, Vector3f(0, 0, 0));
}

TEST_F(SpriteRendererTest, NodesHoldTheSharedGeometryFlipsAndColourUntilCleanup)
{
    Sprite& sprite = MakeSprite(Rectf(0, 0, 64, 32));
    Sprite& hollow = MakeSprite(Rectf(0, 0, 8, 8));
    // Leaves the vertices in place and removes only the triangles, so this sprite exists but has
    // nothing to draw.
    hollow.GetRenderData().GetWritableSharedData().indices.clear();
    SpriteRenderer& drawn = MakeSpriteRenderer(&sprite);
    drawn.SetFlipX(true);
    drawn.SetColor(ColorRGBA(1, 0.5f, 0, 1));
    SpriteRenderer& noSprite = MakeSpriteRenderer(nullptr);
    SpriteRenderer& noGeometry = MakeSpriteRenderer(&hollow);
    const SharedSpriteRenderData& shared = sprite.GetRenderData().GetSharedData();
    // Counted before Build, so the difference afterwards is exactly what the node took.
    const int32_t references = shared.GetRefCount();

    // Three renderers give two nodes: the one without a sprite is skipped, so node 1 belongs to
    // noGeometry.
    ASSERT_EQ(Build({&drawn, &noSprite, &noGeometry}), 2u);
    const RenderNode& node = m_Queue.GetNode(0);
    EXPECT_EQ(node.renderer, static_cast<BaseRenderer*>(&drawn));
    EXPECT_EQ(NodeData(0).sharedData, &shared);
    EXPECT_EQ(shared.GetRefCount(), references + 1);
    EXPECT_EQ(NodeData(0).flipX, 1);
    EXPECT_EQ(NodeData(0).flipY, 0);
    EXPECT_EQ(NodeData(0).color, ColorRGBA(1, 0.5f, 0, 1));
    EXPECT_EQ(node.drawCallback, &DrawSpriteNode);
    EXPECT_EQ(node.batchDrawCallback, &DrawSpriteNodeBatch);
    // This callback gives back the reference counted above; a node dropped without it would keep
    // the block alive.
    EXPECT_EQ(node.cleanupCallback, &ReleaseSpriteNodeData);
    EXPECT_EQ(node.drawFlags, 1u);
    EXPECT_EQ(GetLightProbeUsage(node.flags), 0u);
    // A sprite without triangles still makes a node, which draws nothing.
    EXPECT_EQ(NodeData(1).sharedData, nullptr);

    // Regenerating the sprite while the node holds its block writes a copy.
    sprite.GetRenderData().GetWritableSharedData();
    EXPECT_NE(&sprite.GetRenderData().GetSharedData(), &shared);
    // The sprite has moved on to its copy, so from here the node's reference is what keeps the old
    // block alive.
    EXPECT_EQ(NodeData(0).sharedData, &shared);
    // After this the old block may be freed, and neither shared nor the node data may be read.
    m_Queue.Cleanup();

    // A sprite going away leaves its renderers without a node until a new one is set.
    DestroySingleObject(&sprite);
    EXPECT_EQ(drawn.GetCachedSprite(), nullptr);
    EXPECT_EQ(Build({&drawn}), 0u);
    // The sprite without triangles is enough here, since having a sprite decides whether a node is
    // made.
    drawn.SetSprite(hollow.GetInstanceID());
    EXPECT_EQ(Build({&drawn}), 1u);
}

// Global because the hook is a plain function pointer and can't carry the test's state. Each case
// clears it before building.
std::vector<BaseRenderer*> g_SpriteMainThreadFilled;
// Notes the renderer, then calls the real filler, so deferred renderers still get their nodes and
// the node count stays comparable.
void RecordingSpriteMainThreadFiller(RenderNodeJobContext& context)
{
    g_SpriteMainThreadFilled.push_back(context.GetRenderer());
    AddSpriteRenderNodes(context);
}

TEST_F(SpriteRendererTest, JobFillerLeavesPendingUVsDirtyFlagsAndUnreadyMaterialsToTheMainThread)
{
    // Only the main-thread filler is replaced by the recording one. The job filler is the real
    // function, whose choice to defer is under test.
    RegisterRenderNodeHooks(kRendererSprite, &RecordingSpriteMainThreadFiller, &AddSpriteRenderNodesThreaded, nullptr,
                            nullptr);
    m_Materials->Add(8, 2000, true, false);
    struct Case
    {
        const char* name;
        bool uvPending, transformDirty, boundsDirty;
        InstanceID material;
        bool deferred;
    };
    // Each deferred case differs from the ready one in a single condition, so a failure names the
    // check that was missed. Material 7 is the fixture's usual one, and 8 is the one added above.
    const Case cases[] = {
        {"ready", false, false, false, 7, false},
        {"uv refresh pending", true, false, false, 7, true},
        {"transform dirty", false, true, false, 7, true},
        {"bounds dirty", false, false, true, 7, true},
        {"material not ready", false, false, false, 8, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Sprite& sprite = MakeSprite(Rectf(0, 0, 16, 16));
        SpriteRenderer& renderer = MakeSpriteRenderer(&sprite);
        renderer.SetMaterial(PPtr<Material>(c.material), 0);
        // Settles the bounds first. Done after the flags are planted below, it could clear the
        // very flag a case wants to test.
        renderer.RefreshBoundsIfDirty();
        if (c.uvPending)
            sprite.GetRenderData().SetUVRefreshPending();
        renderer.GetRendererData().transformDirty = c.transformDirty;
        renderer.GetRendererData().boundsDirty = c.boundsDirty;
        g_SpriteMainThreadFilled.clear();
        // One node in every case: deferring changes which filler makes the node, not whether there
        // is one.
        EXPECT_EQ(Build({&renderer}), 1u);
        EXPECT_EQ(g_SpriteMainThreadFilled.size(), c.deferred ? 1u : 0u);
        // Holds for the case that set the flag too, so the bounds are brought up to date by the
        // time Build returns.
        EXPECT_FALSE(renderer.GetRendererData().boundsDirty);
    }
}

TEST_F(SpriteRendererTest, DirectFillWarnsAboutASecondMaterialWhereCullingDrawsAnyway)
{
    Sprite& sprite = MakeSprite(Rectf(0, 0, 16, 16));
    struct Case
    {
        int32_t materials;
        bool hasSprite;
        bool filled;
        bool warned;
    };
    // A missing sprite is refused silently, while a second material is refused with a warning
    // although there is a sprite to draw.
    const Case cases[] = {{1, true, true, false}, {1, false, false, false}, {2, true, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.materials);
        SpriteRenderer& renderer = MakeSpriteRenderer(c.hasSprite ? &sprite : nullptr, c.materials);
        renderer.GetGameObject().SetName("Hero");
        m_Queue.Cleanup();
        PerThreadPageAllocator scratch(m_Queue.GetPageAllocator());
        // FillRenderNode writes into an existing slot, so room for one node is made first. Its
        // content is undefined until the fill succeeds.
        m_Queue.GetNodeArray().resize_uninitialized(1);
        LogCapture log;
        EXPECT_EQ(renderer.FillRenderNode(m_Queue, {&renderer, 0.0f, 0, &scratch}), c.filled ? 0 : -1);
        EXPECT_EQ(log.Contains("Hero has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to "
                               "reset the SpriteRenderer's material list.",
                               kConsoleWarning),
                  c.warned);
        if (c.filled)
        {
            EXPECT_EQ(NodeData(0).sharedData, &sprite.GetRenderData().GetSharedData());
            // Counts the slot only once it is filled, so that Cleanup handles this node and gives
            // back its block. After a refusal the slot is still uninitialized and must stay
            // uncounted.
            m_Queue.SetNodeCounts(1, 0);
        }
        // The same renderer that the direct fill refused gets its node through the culling path.
        if (c.materials == 2)
            EXPECT_EQ(Build({&renderer}), 1u);
        m_Queue.Cleanup();
    }
}

TEST_F(SpriteRendererTest, SpriteTexturesGoIntoTheSheetAndExternalAlphaSwitchesEveryMaterial)
{
    Texture2D& texture = MakeTexture(128, 64);
    Texture2D& alpha = MakeTexture(128, 64);
    Sprite& plain = MakeSprite(Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), &texture);
    Sprite& withAlpha = MakeSprite(Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), &texture);
    withAlpha.GetRenderData().alphaTexture = PPtr<Texture2D>(&alpha);
    auto* first = Produce<Material>();
    auto* second = Produce<Material>();
    SpriteRenderer& renderer = MakeSpriteRenderer(nullptr, 2);
    // Two separate materials, so the keyword has to reach the second slot as well as the first.
    renderer.SetMaterial(PPtr<Material>(first), 0);
    renderer.SetMaterial(PPtr<Material>(second), 1);
    FastPropertyName mainTex, texelSize, alphaTex;
    mainTex.Init("_MainTex");
    texelSize.Init("_MainTex_TexelSize");
    alphaTex.Init("_AlphaTex");
    // The sprite with alpha comes first, so the second round shows that the keyword is also
    // switched off again, not merely left unset.
    for (Sprite* sprite : {&withAlpha, &plain})
    {
        const bool hasAlpha = sprite == &withAlpha;
        SCOPED_TRACE(hasAlpha);
        renderer.SetSprite(sprite->GetInstanceID());
        const ShaderPropertySheet& sheet = *renderer.GetPropertyBlock();
        const int32_t main = sheet.GetTextureValueOffset(mainTex);
        ASSERT_NE(main, -1);
        EXPECT_EQ(sheet.GetTextureEntryAt(main).texID, texture.GetTextureID());
        const int32_t size = sheet.FindPropertyIndex(texelSize, kShaderPropertyVector);
        ASSERT_NE(size, -1);
        // Both sizes are powers of two, so their reciprocals are exact and can be compared without
        // a tolerance.
        EXPECT_EQ(sheet.GetVector(size), Vector4f(1.0f / 128, 1.0f / 64, 128, 64));
        for (Material* material : {first, second})
            EXPECT_EQ(material->GetShaderKeywords() == "ETC1_EXTERNAL_ALPHA", hasAlpha);
        if (hasAlpha)
        {
            const int32_t offset = sheet.GetTextureValueOffset(alphaTex);
            ASSERT_NE(offset, -1);
            EXPECT_EQ(sheet.GetTextureEntryAt(offset).texID, alpha.GetTextureID());
        }
    }
}

TEST_F(SpriteRendererTest, RenderersWithoutSheetsShareTheSpritesUntilOneIsWritten)
{
    Texture2D& texture = MakeTexture(128, 64);
    Sprite& sprite = MakeSprite(Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), &texture);
    // Gets a texture of its own with the same 128 x 64 size, so its sheet differs from the first
    // sprite's in the texture and not in the texel size.
    Sprite& other = MakeSprite(Rectf(0, 0, 16, 16));
    SpriteRenderer& a = MakeSpriteRenderer(&sprite);
    SpriteRenderer& b = MakeSpriteRenderer(&sprite);
    SpriteRenderer& elsewhere = MakeSpriteRenderer(&other);
    FastPropertyName mainTex, texelSize;
    mainTex.Init("_MainTex");
    texelSize.Init("_MainTex_TexelSize");
    const auto mainTexture = [&](const SpriteRenderer& renderer)
    {
        const ShaderPropertySheet& sheet = *renderer.GetPropertyBlock();
        return sheet.GetTextureEntryAt(sheet.GetTextureValueOffset(mainTex)).texID;
    };

    ASSERT_NE(a.GetPropertyBlock(), nullptr);
    // Compares addresses, not contents: both renderers must point at the same sheet.
    EXPECT_EQ(a.GetPropertyBlock(), b.GetPropertyBlock());
    EXPECT_NE(a.GetPropertyBlock(), elsewhere.GetPropertyBlock());
    EXPECT_EQ(mainTexture(elsewhere), other.GetRenderData().texture.Dereference()->GetTextureID());
    // Shared: the same values and hashes as a sheet of a's own would hold.
    ShaderPropertySheet own(kMemShader);
    own.SetTextureByID(mainTex, texture.GetTextureID(), 2);
    own.SetVector(texelSize, Vector4f(1.0f / 128, 1.0f / 64, 128, 64), 0);
    // Has to follow the last value set, or the hash would not cover it.
    own.ComputeHash();
    EXPECT_EQ(a.GetPropertyBlock()->GetHash(), own.GetHash());
    EXPECT_EQ(a.GetPropertyBlock()->GetLayoutHash(), own.GetLayoutHash());

    // A write copies first; the other renderer keeps the shared values.
    const ShaderPropertySheet* shared = b.GetPropertyBlock();
    a.GetPropertyBlockForWriting().SetTextureByID(mainTex, 0, 2);
    EXPECT_NE(a.GetPropertyBlock(), shared);
    // Checks the address and, below, the value: the first catches a replaced sheet, the second a
    // write into the shared one.
    EXPECT_EQ(b.GetPropertyBlock(), shared);
    EXPECT_EQ(mainTexture(a), 0u);
    EXPECT_EQ(mainTexture(b), texture.GetTextureID());
    // A renderer with a sheet writes the sprite's values into it.
    a.SetSprite(other.GetInstanceID());
    // The value written above is replaced by the new sprite's texture, in a's own sheet, so b
    // still shows the first texture.
    EXPECT_EQ(mainTexture(a), other.GetRenderData().texture.Dereference()->GetTextureID());
    EXPECT_EQ(mainTexture(b), texture.GetTextureID());
}

TEST(SpriteVertexColorTest, PacksWithRoundingAndLinearSpaceConvertsOnlyTheColourChannels)
{
    struct Case
    {
        ColorRGBA color;
        bool linear;
        ColorRGBA32 packed;
    };
    // 0.5 * 255 = 127.5 rounds up to 128. In linear space 0.5 becomes about 0.214, and times 255
    // that is 54.6, so 55, while alpha stays 128. Values outside 0 to 1 are clamped: -1 gives 0
    // and 2 gives 255. The small 0.02 becomes about 0.0015 and rounds to 0.
    const Case cases[] = {
        {ColorRGBA(1, 1, 1, 1), false, ColorRGBA32(255, 255, 255, 255)},
        {ColorRGBA(1, 1, 1, 1), true, ColorRGBA32(255, 255, 255, 255)},
        {ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f), false, ColorRGBA32(128, 128, 128, 128)},
        {ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f), true, ColorRGBA32(55, 55, 55, 128)},
        {ColorRGBA(-1, 2, 0.02f, 1), true, ColorRGBA32(0, 255, 0, 255)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.color.r << " " << c.linear);
        EXPECT_EQ(SpriteVertexColor(c.color, c.linear), c.packed);
    }
}

TEST(SpriteVertexColorTest, PassChannelsPickTheVertexLayout)
{
    constexpr uint32_t kNormal = 1u << kVertexChannelNormal, kTangent = 1u << kVertexChannelTangent;
    // Each row is the pass mask, then the channel mask and the stride in bytes. A pass asking for
    // bit 0 alone gets 13 = 1 + 4 + 8, so bits 2 and 3 come along unasked. The normal adds 2 to
    // the mask and 12 bytes, the tangent 128 and 16 bytes; with both, the stride is 24 + 12 + 16 =
    // 52.
    const std::pair<uint32_t, std::pair<uint32_t, uint32_t>> cases[] = {
        {1, {13, 24}}, {1 | kNormal, {15, 36}}, {1 | kTangent, {141, 40}}, {1 | kNormal | kTangent, {143, 52}}};
    for (const auto& [pass, layout] : cases)
    {
        EXPECT_EQ(GetSpriteVertexChannels(pass), layout.first);
        EXPECT_EQ(GetSpriteVertexStride(pass), layout.second);
    }
}

TEST_F(SpriteRendererTest, AnimationBindsOnlyTheSpriteReferenceAndSetsItThroughSetSprite)
{
    FakeAnimationModule animation;
    // The class is taken down and initialized again with the fake module in place, because
    // InitializeClass is what registers the binding.
    SpriteRenderer::CleanupClass();
    SetIAnimation(&animation);
    SpriteRenderer::InitializeClass();
    EXPECT_EQ(animation.classes, (std::vector<std::pair<int32_t, int32_t>>{{212, 23}}));
    const IAnimationBinding* binding = animation.slots[23];
    ASSERT_NE(binding, nullptr);

    struct Case
    {
        const char* attribute;
        bool pptrCurve;
        bool bound;
    };
    // The match needs the exact, case-sensitive name and an object reference curve; a null name is
    // refused rather than compared.
    const Case cases[] = {{"m_Sprite", true, true},
                          {"m_Sprite", false, false},
                          {"m_Color", true, false},
                          {"m_sprite", true, false},
                          {nullptr, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.attribute ? c.attribute : "null") << c.pptrCurve);
        GenericBinding generic;
        // A marker value: a refused binding must leave it at 9, and an accepted one overwrites it
        // with 0.
        generic.attribute = 9;
        EXPECT_EQ(binding->GenerateBinding(c.attribute, c.pptrCurve, generic), c.bound);
        EXPECT_EQ(generic.attribute, c.bound ? 0u : 9u);
    }

    Sprite& sprite = MakeSprite(Rectf(0, 0, 16, 16));
    SpriteRenderer& renderer = MakeSpriteRenderer(nullptr);
    BoundCurve bound;
    bound.targetObject = &renderer;
    // The bound value's type is reported as the class of the referenced object, here Sprite.
    EXPECT_EQ(binding->BindValue(renderer, GenericBinding(), bound), Sprite::kClassID);
    binding->SetPPtrValue(bound, sprite.GetInstanceID());
    EXPECT_EQ(renderer.GetCachedSprite(), &sprite);
    EXPECT_EQ(binding->GetPPtrValue(bound), sprite.GetInstanceID());
    // The binding carries a reference, so reading it as a float gives zero.
    EXPECT_EQ(binding->GetFloatValue(bound), 0.0f);

    // Runs while the fake is still installed, so the binding is removed from it. The interface is
    // cleared next, since the fake is a local object, and the class is initialized again so that
    // the fixture finds it as it was set up.
    SpriteRenderer::CleanupClass();
    EXPECT_EQ(animation.slots[23], nullptr);
    SetIAnimation(nullptr);
    SpriteRenderer::InitializeClass();
}
} // namespace
