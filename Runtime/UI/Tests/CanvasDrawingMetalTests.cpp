// The overlay scene of the GL goldens drawn on the Metal stand-in, checked
// as the draws the stand-in GPU recorded: one indexed draw per sub-batch
// over the canvas's index ranges, each with its sub-batch's texture.

#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/Tests/CanvasDrawingTestSupport.h"
#include "Runtime/UI/Tests/UITestSupport.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace ui_test;
using UI::Canvas;
using UI::CanvasRenderer;

namespace
{
// Has the same 128 x 128 size as the GL fixture's screen, so the shared scene is laid out for the
// same frame.
class MetalCanvasScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 128; }
    int32_t GetHeight() const override { return 128; }
};

class CanvasDrawingMetal : public UITest
{
protected:
    void RegisterMoreClasses() override
    {
        RegisterClassCallbacks(Shader::kClassID, &Shader::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Material::kClassID, &Material::RegisterClass, &Material::InitializeClass, nullptr,
                               &Material::CleanupClass);
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                               &Texture::CleanupClass);
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
    }
    void SetUp() override
    {
        SetScreenManagerFactory([]() -> ScreenManager* { return new MetalCanvasScreen; });
        InitScreenManager();
        UITest::SetUp();
        m_Device = m_Metal.Start(false, 128);
        // Nothing below works without a device. The pointer stays null on failure, which TearDown
        // checks before using it.
        ASSERT_NE(m_Device, nullptr);
        CreateSharedPassContext();
        InstallShaderTextBuilder();
        ResolveStaticVertexFormats();
        // Opens the frame that the first DrawOverlaysRecorded call ends.
        m_Device->BeginFrame();
        Shader* shader = ProduceBuiltinShader("UI-Default");
        ASSERT_NE(shader, nullptr);
        ASSERT_TRUE(shader->IsSupported());
        m_Material = Material::CreateMaterial(shader, 0);
        // The textures get no pixels of their own, because the tests compare which texture object
        // a draw used and not what it looks like.
        for (Texture2D*& texture : m_Textures)
        {
            texture = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
            texture->ResetToDefaults();
            EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0));
            texture->Apply(false, false);
        }
    }
    void TearDown() override
    {
        // Lets pending work finish before the objects it uses are destroyed. The device itself is
        // stopped only after the scene and the pass context are gone.
        if (m_Device != nullptr)
            m_Device->FinishRendering();
        UITest::TearDown();
        DestroySharedPassContext();
        SetShaderTextBuilder(nullptr);
        m_Metal.Stop();
        ReleaseScreenManager();
        SetScreenManagerFactory(nullptr);
    }

    // The canvases built and the overlays drawn in one frame, as the
    // stand-in GPU recorded the draws.
    std::vector<MTLDrawRecord> DrawOverlaysRecorded()
    {
        UI::CanvasManager& manager = *UI::GetCanvasManagerPtr();
        manager.UpdateCanvasRectTransforms(false);
        manager.WillRenderCanvases();
        // Recording is switched on after the canvases are built and off once the records are
        // copied, so the list covers the overlay draws and the end of their frame.
        MTLDevice::SetRecordsDraws(m_Metal.gpu, true);
        UI::DrawOverlayCanvases(0);
        m_Device->EndFrame();
        m_Device->PresentFrameNoArgs();
        // The frame is ended, presented and completed before the records are read.
        m_Metal.Complete();
        std::vector<MTLDrawRecord> draws = MTLDevice::DrawRecords(m_Metal.gpu);
        MTLDevice::SetRecordsDraws(m_Metal.gpu, false);
        m_Device->BeginFrame();
        return draws;
    }

    MetalStandInDevice m_Metal;
    GfxDevice* m_Device = nullptr;
    Material* m_Material = nullptr;
    // Entry 0 serves the untextured quads and entry 1 the textured one. Two distinct objects are
    // enough to tell the draws apart.
    Texture2D* m_Textures[2] = {};
};

TEST_F(CanvasDrawingMetal, TheStandInRecordsOneDrawPerSubBatchOverItsIndexRange)
{
    GameObject* root = MakeObject("canvas", {Canvas::kClassID}, false);
    Canvas& canvas = Get<Canvas>(root);
    canvas.SetRenderModeInternal(UI::kScreenSpaceOverlay);
    root->Activate();
    for (const SceneQuad& quad : CanvasDrawingSceneQuads())
    {
        CanvasRenderer& renderer = Get<CanvasRenderer>(MakeChild(quad.name, root, {CanvasRenderer::kClassID}));
        renderer.SetMesh(MakeQuadMesh(quad.rect));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(m_Material, 0);
        renderer.SetTexture(m_Textures[quad.textured ? 1 : 0]);
        renderer.SetColor(quad.color);
    }
    const std::vector<MTLDrawRecord> draws = DrawOverlaysRecorded();

    // Looked up after drawing, since WillRenderCanvases builds the batches that the draws are
    // compared with.
    const UI::CanvasBatchResult* batches = canvas.GetRenderData().FindBatchData();
    ASSERT_NE(batches, nullptr);
    // The three untextured quads share one draw; the textured one has its own.
    ASSERT_EQ(batches->subBatches.size(), 2u);
    // Fatal on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(draws.size(), batches->subBatches.size());
    std::set<const MTLObject*> textures;
    for (size_t i = 0; i < draws.size(); ++i)
    {
        const UI::CanvasSubBatch& sub = batches->subBatches[i];
        EXPECT_TRUE(draws[i].indexed);
        EXPECT_EQ(draws[i].indexType, 0u); // 16-bit
        EXPECT_EQ(draws[i].indexCount, sub.indexCount);
        // The offset is in bytes and a 16-bit index takes two: a sub-batch starting at index 18
        // has offset 36.
        EXPECT_EQ(draws[i].indexBufferOffset, sub.firstIndex * 2);
        // Collects the texture at index 0 of the fragment stage. The set drops duplicates, so two
        // draws sharing one texture would leave a size of 1 and fail the check below.
        for (const MTLDrawRecord::TextureBinding& t : draws[i].textures)
            if (t.stage == 2 && t.index == 0)
                textures.insert(t.object);
    }
    // Each draw sampled its own sub-batch's texture.
    EXPECT_EQ(textures.size(), 2u);
}

// The fragment texture a recorded draw sampled.
const MTLObject* SampledTexture(const MTLDrawRecord& draw)
{
    for (const MTLDrawRecord::TextureBinding& t : draw.textures)
        if (t.stage == 2 && t.index == 0)
            return t.object;
    // A draw without such a binding gives null. If no draw had one, the outer draws would still
    // compare equal, but the EXPECT_NE in the next test would fail.
    return nullptr;
}

// Places a nested canvas between two quads that could otherwise be batched, and reads the drawing
// order from the textures: 0, 1, 0.
TEST_F(CanvasDrawingMetal, ANestedCanvasDrawsAtItsFirstRenderersPlace)
{
    GameObject* root = MakeObject("canvas", {Canvas::kClassID}, false);
    Get<Canvas>(root).SetRenderModeInternal(UI::kScreenSpaceOverlay);
    root->Activate();
    auto graphic = [&](GameObject* parent, const char* name, int texture)
    {
        CanvasRenderer& renderer = Get<CanvasRenderer>(MakeChild(name, parent, {CanvasRenderer::kClassID}));
        // Every quad covers the same 20 x 20 area around its centre, from -10 to 10 on both axes.
        renderer.SetMesh(MakeQuadMesh(Rectf(-10, -10, 20, 20)));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(m_Material, 0);
        renderer.SetTexture(m_Textures[texture]);
    };
    // The order of these calls is the order of the children under the root, and that order is what
    // the test checks.
    graphic(root, "before", 0);
    GameObject* nested = MakeChild("nested", root, {Canvas::kClassID});
    graphic(nested, "inside", 1);
    graphic(root, "after", 0);

    // Had the nested canvas been drawn before or after all of its parent, the outer quads could
    // merge and leave two draws instead of three.
    const std::vector<MTLDrawRecord> draws = DrawOverlaysRecorded();

    // The two outer quads share material and texture but not a draw: the
    // nested canvas stands between them.
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(SampledTexture(draws[0]), SampledTexture(draws[2]));
    EXPECT_NE(SampledTexture(draws[0]), SampledTexture(draws[1]));
}
} // namespace
