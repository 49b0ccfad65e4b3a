#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Meshes/Tests/SpriteRendererTestSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST_F(SpriteRendererTest, FieldsFollowTheRendererAndReadBackByteExactThroughEveryReader)
{
    Sprite& sprite = MakeSprite(Rectf(0, 0, 64, 32));
    SpriteRenderer& source = MakeSpriteRenderer(&sprite);
    source.SetColor(ColorRGBA(0.25f, 0.5f, 0.75f, 0.125f));
    source.SetFlipY(true);

    const auto tree = BuildObjectTree(source);
    std::vector<std::pair<std::string, std::string>> tail;
    bool afterRenderer = false;
    for (TypeTreeIterator child = tree->Root().Children(); child; child = child.Next())
    {
        afterRenderer = afterRenderer || std::string(child.Name()) == "m_Sprite";
        if (afterRenderer)
            tail.emplace_back(child.Name(), child.Type());
    }
    EXPECT_EQ(tail, (std::vector<std::pair<std::string, std::string>>{
                        {"m_Sprite", "PPtr<Sprite>"}, {"m_Color", "ColorRGBA"}, {"m_FlipX", "bool"},
                        {"m_FlipY", "bool"}}));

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
        EXPECT_EQ(StoreObject(read, kFlags).Bytes(), stored.Bytes());
        read.AwakeAfterLoad(2);
        EXPECT_EQ(read.GetCachedSprite(), &sprite);
    };
    SpriteRenderer& plain = MakeSpriteRenderer(nullptr);
    EXPECT_EQ(ReadObject(plain, stored, kFlags), stored.Size());
    check(plain, "plain");
    SpriteRenderer& bySwapped = MakeSpriteRenderer(nullptr);
    EXPECT_EQ(ReadObject(bySwapped, swapped, kFlags | kTransferSwapEndianness), swapped.Size());
    check(bySwapped, "swapped");
    SpriteRenderer& converted = MakeSpriteRenderer(nullptr);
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
    EXPECT_NE(flags & kMotionVectorsFlag, 0u);
    EXPECT_EQ(renderer.GetColor(), ColorRGBA(1, 1, 1, 1));
    EXPECT_FALSE(renderer.GetFlipX());
    EXPECT_FALSE(renderer.GetFlipY());
    EXPECT_EQ(Object::GetClassType(SpriteRenderer::kClassID)->name, std::string("SpriteRenderer"));
}

TEST_F(SpriteRendererTest, ResetTakesTheSpritesDefaultMaterialOfTheGraphicsSettings)
{
    RegisterClassCallbacks(GraphicsSettings::kClassID, &GraphicsSettings::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    SpriteRenderer& renderer = MakeSpriteRenderer(nullptr);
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
    SetManagerInContext(ManagerContext::kGraphicsSettings, nullptr);
    ASSERT_EQ(renderer.GetMaterialCount(), 1);
    EXPECT_EQ(renderer.GetMaterial(0), 7);
}
} // namespace
