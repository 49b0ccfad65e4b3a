// The standard family's base on the engine: the support checks, the material
// acquisition with its failures, the one-shader base with the sepia tone,
// the distortion helper, the immediate-mode helpers and the quad meshes.
#include "Game/ImageEffects/BloomEffects.h"
#include "Game/ImageEffects/CameraEffectBase.h"
#include "Game/ImageEffects/LensEffects.h"
#include "Game/ImageEffects/Tests/EffectFixture.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/Rendering/Graphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace effects_test
{
namespace
{
using kvfx::CameraEffectBase;
using kvfx::EffectQuadMeshes;

class CameraEffectBaseTest : public EffectTest
{
protected:
    void TearDown() override
    {
        EffectQuadMeshes::DestroyQuadMeshes();
        EffectQuadMeshes::s_CurrentQuads = 0;
        EffectQuadMeshes::s_CurrentWidth = 0;
        EffectTest::TearDown();
    }
    KavelEngine::Shader* Wrapped(Shader* shader) { return ScriptWrapperOf<KavelEngine::Shader>(shader); }
    // An optimized bloom (one shader, one material) on a shader of six passes.
    kvfx::OptimizedBloomEffect* OneShaderEffect(Shader* shader)
    {
        return AddBehaviour<kvfx::OptimizedBloomEffect>(true, [&](kvfx::OptimizedBloomEffect& e)
                                                        { e.bloomShader = shader ? Wrapped(shader) : nullptr; });
    }
    // The immediate-mode lines the device saw since the last call.
    std::vector<std::string> ImmediateCalls()
    {
        std::vector<std::string> lines;
        for (const std::string& call : m_Recorder.calls)
            if (call.rfind("Immediate", 0) == 0)
                lines.push_back(call);
        m_Recorder.calls.clear();
        return lines;
    }
};

std::string Vertex(float x, float y, float z)
{
    return "ImmediateVertex " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + " ";
}
std::string Corner(float u, float v)
{
    return "ImmediateTexCoordAll " + std::to_string(u) + " " + std::to_string(v) + " " + std::to_string(0.0f) + " ";
}
// One quad of the family: (0, 1), (1, 1), (1, 0), (0, 0) at the corners.
void AddQuad(std::vector<std::string>& lines, float x1, float x2, float y1, float y2, float z)
{
    const std::string corners[4] = {Corner(0, 1), Corner(1, 1), Corner(1, 0), Corner(0, 0)};
    const std::string vertices[4] = {Vertex(x1, y1, z), Vertex(x2, y1, z), Vertex(x2, y2, z), Vertex(x1, y2, z)};
    for (int i = 0; i < 4; ++i)
    {
        lines.push_back(corners[i]);
        lines.push_back(vertices[i]);
    }
}
} // namespace

// The support check against the device's capabilities: the depth bit added
// to the camera's other bits, the HDR format, the compute class below level
// 50, and no image effects at all.
TEST_F(CameraEffectBaseTest, PlatformSupportFollowsTheDevice)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const struct Saved
    {
        int32_t level;
        bool compute, renderTextures, depthFormat, hdrFormat;
    } saved{caps.shaderLevel, caps.hasComputeShaders, caps.hasRenderTextures, caps.renderTextureFormatSupported[1],
            caps.renderTextureFormatSupported[2]};
    auto restore = [&]
    {
        caps.shaderLevel = saved.level;
        caps.hasComputeShaders = saved.compute;
        caps.hasRenderTextures = saved.renderTextures;
        caps.renderTextureFormatSupported[1] = saved.depthFormat;
        caps.renderTextureFormatSupported[2] = saved.hdrFormat;
    };
    const struct
    {
        const char* name;
        std::function<void()> device;
        bool depth, hdr;
        bool result, hdrSupported, compute, enabled;
        int32_t depthMode; // after the check, from 2
    } rows[] = {
        {"depth adds bit 1", [] {}, true, false, true, true, false, true, 3},
        {"no depth keeps the mode", [] {}, false, false, true, true, false, true, 2},
        {"no HDR format, HDR not needed", [&] { caps.renderTextureFormatSupported[2] = false; }, false, false, true,
         false, false, true, 2},
        {"no HDR format, HDR needed", [&] { caps.renderTextureFormatSupported[2] = false; }, false, true, false, false,
         false, false, 2},
        {"level 45 with compute", [&] { caps.shaderLevel = 45, caps.hasComputeShaders = true; }, false, false, true,
         true, false, true, 2},
        {"level 50 with compute", [&] { caps.shaderLevel = 50, caps.hasComputeShaders = true; }, false, false, true,
         true, true, true, 2},
        {"no depth format", [&] { caps.renderTextureFormatSupported[1] = false; }, true, false, false, true, false,
         false, 2},
        {"no image effects", [&] { caps.hasRenderTextures = false; }, false, false, false, false, false, false, 2},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        restore();
        caps.shaderLevel = 30;
        row.device();
        auto* effect = OneShaderEffect(MakeEffectShader("Bloom", 6));
        effect->GetComponent<KavelEngine::Camera>()->set_depthTextureMode(
            static_cast<KavelEngine::DepthTextureMode>(2));
        EXPECT_EQ(effect->CheckPlatformSupport(row.depth, row.hdr), row.result);
        EXPECT_EQ(effect->hdrTexturesSupported, row.hdrSupported);
        EXPECT_EQ(effect->computeSupported, row.compute);
        EXPECT_EQ(effect->SupportsComputePath(), row.compute);
        EXPECT_EQ(effect->effectSupported, row.enabled);
        EXPECT_EQ(EngineBehaviourOf(effect)->GetEnabled(), row.enabled);
        EXPECT_EQ(static_cast<int32_t>(effect->GetComponent<KavelEngine::Camera>()->get_depthTextureMode()),
                  row.depthMode);
        DestroySingleObject(EngineBehaviourOf(effect));
    }
    restore();
}

// The same material while the shader stays; a new one with hide flags 52
// after a shader change, the old one left alive for OnDisable.
TEST_F(CameraEffectBaseTest, AcquireKeepsTheMaterialUntilTheShaderChanges)
{
    Shader* first = MakeEffectShader("Bloom", 6);
    auto* effect = OneShaderEffect(first);
    RunBehaviours();
    KavelEngine::Material* made = effect->bloomMaterial.object();
    ASSERT_TRUE(effect->bloomMaterial);
    EXPECT_EQ(static_cast<int32_t>(made->get_hideFlags()), 52);
    RenderFrameOf(effect);
    EXPECT_EQ(effect->bloomMaterial.object(), made);

    effect->bloomShader = Wrapped(MakeEffectShader("Other", 6));
    RenderFrameOf(effect);
    ASSERT_TRUE(effect->bloomMaterial);
    EXPECT_NE(effect->bloomMaterial.object(), made);
    EXPECT_TRUE(kvapi::Ref<KavelEngine::Material>(made)) << "the old material is not destroyed here";
    EXPECT_EQ(effect->MakeEffectMaterial(effect->bloomShader.object(), effect->bloomMaterial.object()),
              effect->bloomMaterial.object());
}

// A missing shader: a plain line naming the effect, the effect disabled with
// effectSupported unchanged, and that frame's first material blit raises.
TEST_F(CameraEffectBaseTest, AMissingShaderDisablesAndTheFrameRaises)
{
    // The bloom's first material call is a blit with its blend material.
    auto* effect = AddBehaviour<kvfx::BloomEffect>(true, [&](kvfx::BloomEffect& e)
                                                   {
                                                       e.flareShader = Wrapped(MakeEffectShader("Flare", 1));
                                                       e.blurShader = Wrapped(MakeEffectShader("Blur", 5));
                                                       e.brightShader = Wrapped(MakeEffectShader("Bright", 2));
                                                   });
    log.clear();
    // The raise leaves the frame's two temporaries out of the pool.
    TheTrace().Name(m_Source, "source");
    TheTrace().Start();
    const std::string raised =
        RaisedBy([&] { effect->OnRenderImage(WrapperOf(m_Source), WrapperOf(m_Destination)); });
    const Trace trace = TheTrace().Take();
    EXPECT_NE(raised.find("material is null"), std::string::npos) << raised;
    EXPECT_EQ(log.Count("Missing shader in"), 1);
    EXPECT_EQ(log.Count("BloomEffect"), 1);
    EXPECT_FALSE(EngineBehaviourOf(effect)->GetEnabled());
    EXPECT_TRUE(effect->effectSupported);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "blit source>T2 pass 2 320x240 f0") << "the frame ends at the first material blit";
}

// An unsupported shader: disabled, effectSupported false, one plain line
// naming the shader and the effect, the disable warning, and a copy.
TEST_F(CameraEffectBaseTest, AnUnsupportedShaderMakesTheFrameACopy)
{
    auto* effect = OneShaderEffect(MakeShader("not a shader at all"));
    log.clear();
    EXPECT_EQ(RenderFrameOf(effect), (Trace{"copy source>destination"}));
    EXPECT_FALSE(EngineBehaviourOf(effect)->GetEnabled());
    EXPECT_FALSE(effect->effectSupported);
    EXPECT_EQ(log.Count("is not supported on this platform"), 1);
    EXPECT_EQ(log.Count("has been disabled"), 1);

    // Enabling again sets effectSupported before the next check.
    EngineBehaviourOf(effect)->SetEnabled(true);
    EXPECT_TRUE(effect->effectSupported);
}

// MakeEffectMaterial and LogLegacyShader: the first never disables; the
// second returns false for any shader and disables only for an unsupported one.
TEST_F(CameraEffectBaseTest, MakeNeverDisablesAndLegacyAlwaysReturnsFalse)
{
    auto* effect = OneShaderEffect(MakeEffectShader("Bloom", 6));
    KavelEngine::Shader* bad = Wrapped(MakeShader("not a shader at all"));
    KavelEngine::Shader* good = Wrapped(MakeEffectShader("Good", 1));
    log.clear();
    EXPECT_EQ(effect->MakeEffectMaterial(nullptr, nullptr), nullptr);
    EXPECT_EQ(effect->MakeEffectMaterial(bad, nullptr), nullptr);
    EXPECT_EQ(log.Count("Missing shader in"), 1);
    EXPECT_TRUE(EngineBehaviourOf(effect)->GetEnabled());
    EXPECT_TRUE(effect->effectSupported);

    EXPECT_FALSE(effect->LogLegacyShader(good));
    EXPECT_TRUE(EngineBehaviourOf(effect)->GetEnabled());
    EXPECT_FALSE(effect->LogLegacyShader(bad));
    EXPECT_FALSE(EngineBehaviourOf(effect)->GetEnabled());
    EXPECT_FALSE(effect->effectSupported);
    EXPECT_EQ(log.Count("legacy shader"), 2);

    // The base's own check is the not-overridden warning.
    EXPECT_TRUE(effect->CameraEffectBase::ValidateResources_impl() == effect->effectSupported);
    EXPECT_EQ(log.Count("should be overwritten"), 1);
}

// The one-pixel border of a 4 x 2 target: four strips per pass at depth 0.1,
// the same from the base and from the drawing helper.
TEST_F(CameraEffectBaseTest, OnePixelBorderDrawsFourStripsPerPass)
{
    auto* effect = OneShaderEffect(MakeEffectShader("Bloom", 6));
    RenderTexture* target = MakeTexture(4, 2);
    ASSERT_TRUE(target->Create());
    auto* material = kvfx::NewEffectMaterial(Wrapped(MakeEffectShader("Border", 2)), 52);
    std::vector<std::string> onePass{"ImmediateBegin"};
    AddQuad(onePass, 0.0f, 0.25f, 0.0f, 1.0f, 0.1f);
    AddQuad(onePass, 0.75f, 1.0f, 0.0f, 1.0f, 0.1f);
    AddQuad(onePass, 0.0f, 1.0f, 0.0f, 0.5f, 0.1f);
    AddQuad(onePass, 0.0f, 1.0f, 0.5f, 1.0f, 0.1f);
    onePass.push_back("ImmediateEnd");
    for (const auto& draw : std::vector<std::function<void()>>{
             [&] { effect->DrawOnePixelBorder(WrapperOf(target), material); },
             [&] { kvfx::EffectDrawHelper::DrawOnePixelBorder(WrapperOf(target), material); }})
    {
        m_Recorder.calls.clear();
        draw();
        std::vector<std::string> calls = ImmediateCalls();
        for (std::string& call : calls)
            if (call.rfind("ImmediateBegin", 0) == 0)
                call = "ImmediateBegin";
        std::vector<std::string> expected = onePass;
        expected.insert(expected.end(), onePass.begin(), onePass.end());
        EXPECT_EQ(calls, expected);
    }
}

// The camera-facing quad at distance 5 with fov 90 and aspect 2, and the
// helper's own frame, which neither copies nor clears.
TEST_F(CameraEffectBaseTest, CameraFacingQuadSpansTheViewAtTheDistance)
{
    auto* helper = AddBehaviour<kvfx::EffectDrawHelper>();
    Camera* camera = CameraOf(helper);
    camera->SetFov(90.0f);
    camera->SetAspect(2.0f);
    RenderTexture* target = MakeTexture(8, 8);
    ASSERT_TRUE(target->Create());
    auto* material = kvfx::NewEffectMaterial(Wrapped(MakeEffectShader("Quad", 1)), 52);
    m_Recorder.calls.clear();
    kvfx::EffectDrawHelper::DrawCameraFacingQuad(5.0f, WrapperOf(m_Source), WrapperOf(target), material,
                                                 helper->GetComponent<KavelEngine::Camera>().object());
    std::vector<std::string> calls = ImmediateCalls();
    std::vector<std::string> vertices;
    for (const std::string& call : calls)
        if (call.rfind("ImmediateVertex", 0) == 0)
            vertices.push_back(call);
    std::vector<std::string> quad;
    AddQuad(quad, -10.0f, 10.0f, -5.0f, 5.0f, -5.0f);
    std::vector<std::string> expected;
    for (const std::string& line : quad)
        if (line.rfind("ImmediateVertex", 0) == 0)
            expected.push_back(line);
    EXPECT_EQ(vertices, expected);

    log.clear();
    EXPECT_EQ(RenderFrameWith([&](auto* s, auto* d) { helper->OnRenderImage(s, d); }), Trace{});
    EXPECT_EQ(log.Count("EffectDrawHelper"), 1);
}

// The quad-mesh cache: 110 x 110 in two meshes, the same array while the
// size and the meshes stay, rebuilt after a destroyed mesh or a rotated grid.
TEST_F(CameraEffectBaseTest, QuadMeshesCoverTheGridAndRebuildWhenItChanges)
{
    srt::Array<kvapi::Ref<KavelEngine::Mesh>>* meshes = nullptr;
    ASSERT_EQ(RaisedBy([&] { meshes = EffectQuadMeshes::GetQuadMeshes(110, 110); }), "");
    ASSERT_EQ(meshes->Length(), 2);
    EXPECT_EQ((*meshes)[0]->get_vertices()->Length(), 10833 * 4);
    EXPECT_EQ((*meshes)[1]->get_vertices()->Length(), 1267 * 4);
    EXPECT_EQ(static_cast<int32_t>((*meshes)[0]->get_hideFlags()), 52);
    EXPECT_EQ(EffectQuadMeshes::GetQuadMeshes(110, 110), meshes);

    // Quad 10833 + 111 of the second mesh: x = 1 / 110 (111 mod 110... of the global index), y.
    const int32_t q = 200;
    const int32_t i = 10833 + q;
    const float x = static_cast<float>(i % 110) / 110.0f, y = static_cast<float>(i / 110) / 110.0f;
    KavelEngine::Mesh* second = (*meshes)[1].object();
    auto* vertices = second->get_vertices();
    auto* uv = second->get_uv();
    auto* uv2 = second->get_uv2();
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_FLOAT_EQ((*vertices)[q * 4 + v].x, x * 2 - 1);
        EXPECT_FLOAT_EQ((*vertices)[q * 4 + v].y, y * 2 - 1);
        EXPECT_FLOAT_EQ((*vertices)[q * 4 + v].z, 1.0f);
        EXPECT_EQ((*uv)[q * 4 + v].x, corners[v][0]);
        EXPECT_EQ((*uv)[q * 4 + v].y, corners[v][1]);
        EXPECT_FLOAT_EQ((*uv2)[q * 4 + v].x, x);
        EXPECT_FLOAT_EQ((*uv2)[q * 4 + v].y, y);
    }
    auto* triangles = second->GetIndices(0);
    const int32_t quadTriangles[6] = {0, 1, 2, 1, 2, 3};
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ((*triangles)[q * 6 + t], q * 4 + quadTriangles[t]);

    KavelEngine::Object::DestroyImmediate((*meshes)[1].object());
    EXPECT_FALSE(EffectQuadMeshes::HasLiveMeshes());
    auto* rebuilt = EffectQuadMeshes::GetQuadMeshes(110, 110);
    EXPECT_NE(rebuilt, meshes);
    EXPECT_TRUE((*rebuilt)[0] != (*meshes)[0]);
    EXPECT_TRUE(EffectQuadMeshes::HasLiveMeshes());

    // A rotated target gets its own grid: the sample point of quad 40 of
    // 64 x 32 is (40 / 64, 0), not (40 - 32) / 32 on the 32-wide grid.
    auto* tall = EffectQuadMeshes::GetQuadMeshes(32, 64);
    EXPECT_EQ(EffectQuadMeshes::GetQuadMeshes(32, 64), tall);
    auto* wide = EffectQuadMeshes::GetQuadMeshes(64, 32);
    ASSERT_NE(wide, tall);
    ASSERT_EQ(wide->Length(), 1);
    EXPECT_FLOAT_EQ((*(*wide)[0]->get_uv2())[40 * 4].x, 40.0f / 64.0f);
    EXPECT_FLOAT_EQ((*(*wide)[0]->get_uv2())[40 * 4].y, 0.0f);

    KavelEngine::Mesh* kept = (*wide)[0].object();
    EffectQuadMeshes::DestroyQuadMeshes();
    EXPECT_FALSE(kvapi::Ref<KavelEngine::Mesh>(kept));
    EXPECT_FALSE(EffectQuadMeshes::HasLiveMeshes());
}
} // namespace effects_test
