// A realtime cube probe captured by the probe camera on the GL device (Mesa):
// with nothing in view every face holds the quantised background colour.

#include "Runtime/Camera/Tests/CameraGLESFixture.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Tools/Shaders/ShaderAssetBuilder.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include <gtest/gtest.h>

namespace
{
// The capture renders each face through a pooled temporary texture and
// copies it in with "Hidden/BlitCopy".
class ReflectionProbeCameraGLES : public CameraGLESTest
{
protected:
    void SetUp() override
    {
        CameraGLESTest::SetUp();
        if (HasFatalFailure())
            return;
        CreateTemporaryRenderTexturePool();
        InstallImageFilterSlots();
        SetManagerInContext(ManagerContext::kScriptMapper, Object::Produce(ScriptMapper::kClassID));
        tools::ShaderAsset asset;
        std::string error;
        ASSERT_TRUE(tools::ReadShaderSource(tools::BuiltinShaderSourceFolder() + "/BlitCopy",
                                            tools::ShaderCodeForm::kBlob, asset, error))
            << error;
        Shader* shader = ProduceShaderFromAsset(asset);
        ScriptMapper* mapper = GetScriptMapper();
        mapper->m_Shaders.m_ObjectToName[PPtr<Shader>(shader)] = "Hidden/BlitCopy";
        mapper->m_Shaders.RebuildNameIndex();
    }
    void TearDown() override
    {
        SetManagerInContext(ManagerContext::kScriptMapper, nullptr);
        SetCameraRenderSetupHooks(nullptr);
        DestroyTemporaryRenderTexturePool();
        CameraGLESTest::TearDown();
    }
};

TEST_F(ReflectionProbeCameraGLES, ACubeCaptureFillsEveryFaceWithTheQuantisedBackground)
{
    ReflectionProbe probe;
    probe.name = "Probe";
    probe.m_Mode = 1;
    probe.m_Resolution = 16;
    probe.m_HDR = false;
    probe.m_ClearFlags = Camera::kClearSolidColor;
    probe.m_BackGroundColor = ColorRGBA(0.3f, 0.6f, 0.8f, 0.25f);
    {
        ReflectionProbes manager;
        manager.AddProbe(probe);
        ReflectionProbeRenderSet* set = manager.AcquireRenderSet(probe);
        ASSERT_NE(set->textures[0], nullptr);
        ASSERT_TRUE(set->textures[0]->IsCreated());
        manager.RenderCubeProbe(probe, *set->textures[0], 63, false);
        EXPECT_EQ(ReflectionProbeRenderDepth, 0);
        for (int32_t face = 0; face < 6; ++face)
        {
            ASSERT_TRUE(RenderTexture::SetActive(set->textures[0], 0, face));
            const uint32_t pixel = gles.ActivePixel(8, 8);
            // 0.3 -> 77, 0.6 -> 153, 0.8 -> 204, alpha 255.
            EXPECT_EQ(pixel, 0x4D99CCFFu) << "face " << face << " " << std::hex << pixel;
        }
        RenderTexture::SetActive(nullptr);
        manager.RemoveProbe(probe);
        manager.ClearRenderSets(true);
    }
}
} // namespace
