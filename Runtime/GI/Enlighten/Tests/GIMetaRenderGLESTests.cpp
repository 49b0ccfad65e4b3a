// The GI code that draws on the GL device (Mesa): a renderer's meta pass
// into its lightmap rectangle, read back as RGBA; the sky environment drawn
// face by face from a six-pass skybox and read back as floats; the debug
// overlay's frame, texture, lightmap wireframe and bounds.

#include "Runtime/Camera/Tests/GLESShaderFiles.h"
#include "Runtime/Camera/Tests/MeshRenderingClasses.h"
#include "Runtime/Camera/Tests/SixPassSkyShader.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GI/Enlighten/GIAlbedoEmission.h"
#include "Runtime/GI/Enlighten/GIDebugOverlay.h"
#include "Runtime/GI/Enlighten/GIEnvironment.h"
#include "Runtime/GI/Enlighten/GITexture.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GI/Skybox.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Runtime/Shaders/Tests/ShaderTextAssetTestSupport.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The GL device with the state GL itself does not keep here (wireframe,
// sRGB write) held, and every draw and winding change recorded.
class RecordingDeviceGLES final : public GfxDeviceGLES
{
public:
    // The base class is not called, so a draw made in wireframe mode still fills its triangles.
    // The tests rely on this twice: they compare the recorded flag, and they look for the wire
    // colour in the middle of a quad, where real lines would leave gaps.
    void SetWireframe(bool wireframe) override { m_Wire = wireframe; }
    bool GetWireframe() const override { return m_Wire; }
    void SetSRGBWrite(bool enabled) override
    {
        // Unlike the wireframe flag, this one is also forwarded, so GL really changes state; the
        // copy is there for GetSRGBWrite to answer from.
        m_SRGB = enabled;
        GfxDeviceGLES::SetSRGBWrite(enabled);
    }
    bool GetSRGBWrite() override { return m_SRGB; }
    void SetInvertWinding(bool invert) override
    {
        // Recorded in call order before forwarding, which lets a test take the first entry as the
        // flip and the last one as the turn back.
        windings.push_back(invert);
        GfxDeviceGLES::SetInvertWinding(invert);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamBinding* streams, int32_t streamCount,
                     const DrawRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     const ShaderChannelBindings& channels) override
    {
        // One entry per call, holding the mode in force at that moment. The length of the vector
        // is therefore a draw count as well, and a test that compares the whole vector checks
        // both.
        drawsInWireframe.push_back(m_Wire);
        GfxDeviceGLES::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
    }

    std::vector<bool> drawsInWireframe;
    std::vector<bool> windings;

private:
    bool m_Wire = false;
    bool m_SRGB = false;
};

// Object positions ignored: the first lightmap coordinates placed by the
// scale-offset that "kavel_MetaVertexControl" selects, in the unit square.
std::string MetaProgram(const char* color)
{
    // The argument is a GLSL expression pasted in as the fragment result, so it may be a literal
    // or the uniform _Color. With a scale-offset of (0.5, 0.25, 0.25, 0.5), the coordinate (1, 1)
    // lands at (0.75, 0.75). The position's z is multiplied by zero, so the mesh's place in the
    // world has no influence on where it is drawn.
    return std::string("#ifdef VERTEX\n#version 300 es\nuniform highp mat4 glstate_matrix_mvp;\n"
                       "uniform highp vec4 kavel_LightmapST;\nuniform highp vec4 kavel_DynamicLightmapST;\n"
                       "uniform highp vec4 kavel_MetaVertexControl;\n"
                       "in highp vec4 in_POSITION0;\nin highp vec4 in_TEXCOORD1;\n"
                       "void main() {\n  highp vec4 st = kavel_MetaVertexControl.x > 0.5 ? kavel_LightmapST : "
                       "kavel_DynamicLightmapST;\n"
                       "  highp vec2 uv = in_TEXCOORD1.xy * st.xy + st.zw;\n"
                       "  gl_Position = glstate_matrix_mvp * vec4(uv, in_POSITION0.z * 0.0, 1.0); }\n"
                       "#endif\n#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\n"
                       "uniform mediump vec4 _Color;\nlayout(location = 0) out mediump vec4 SV_Target0;\n"
                       "void main() { SV_Target0 = ") +
           color + "; }\n#endif\n";
}

// Unlike MetaProgram, this one transforms the real object positions and declares no _Color, so a
// pass using it shows the pasted colour whatever the material holds.
std::string ConstantProgram(const char* color)
{
    return std::string("#ifdef VERTEX\n#version 300 es\nuniform highp mat4 glstate_matrix_mvp;\n"
                       "in highp vec4 in_POSITION0;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n"
                       "#endif\n#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\n"
                       "layout(location = 0) out mediump vec4 SV_Target0;\nvoid main() { SV_Target0 = ") +
           color + "; }\n#endif\n";
}

class GIMetaRenderGLES : public GameObjectTest
{
protected:
    static void SetUpTestSuite()
    {
        // Zero threads makes Mesa's software rasteriser work on the calling thread. The last
        // argument leaves a value already in the environment alone, and the variable is set ahead
        // of the display so that it is in place before a driver starts.
        setenv("LP_NUM_THREADS", "0", 0);
        InstallTestDisplay();
    }
    // A failed ASSERT leaves this function early, yet gtest still runs TearDown. The member
    // "started" tells TearDown how far the setup came: it turns true once the device has its
    // context, before the pass context and the texture pool are created.
    void SetUp() override
    {
        RegisterMeshRenderingClasses();
        RegisterClassCallbacks(RenderSettings::kClassID, &RenderSettings::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        GameObjectTest::SetUp();
        SetManagerInContext(ManagerContext::kTagManager, Produce<TagManager>());
        SetManagerInContext(ManagerContext::kTimeManager, Object::Produce(TimeManager::kClassID));
        programBlocks.Select();
        InstallShaderTextBuilder();
        InstallTestDisplay(false);
        // A copy, taken before Init can fill the global capabilities for this context; TearDown
        // writes it back through the reference that GetGLCaps returns.
        savedGLCaps = GetGLCaps();
        device = std::make_unique<RecordingDeviceGLES>();
        ASSERT_TRUE(device->Init(kGLLevelES30)) << "no GLES 3 context on the surfaceless display";
        started = true;
        // The global pointer does not own the device, the fixture's unique_ptr does. It has to be
        // set before the pass context and the texture pool, and before any shader or mesh that a
        // test creates.
        SetGfxDevice(device.get());
        SetGfxContextLevel(kGLLevelES30);
        CreateSharedPassContext();
        CreateTemporaryRenderTexturePool();
    }
    void TearDown() override
    {
        if (started)
        {
            // The active target is dropped before the pool goes, so that no temporary texture is
            // still bound as the target while the pool is being destroyed.
            RenderTexture::SetActive(nullptr);
            DestroyTemporaryRenderTexturePool();
            ReleaseSkyboxBuffers();
        }
        GameObjectTest::TearDown(); // meshes and programs go while the device is current
        SetManagerInContext(ManagerContext::kTagManager, nullptr);
        SetManagerInContext(ManagerContext::kTimeManager, nullptr);
        SetManagerInContext(ManagerContext::kScriptMapper, nullptr);
        if (!started)
            return;
        DestroySharedPassContext();
        SetShaderTextBuilder(nullptr);
        programBlocks.Restore();
        // The global pointer is cleared before the device is destroyed, so nothing can reach a
        // dead device through it in between.
        SetGfxDevice(nullptr);
        SetGfxContextLevel(kGLLevelNone);
        device.reset();
        GetGLCaps() = savedGLCaps;
        // A resolver answering null for every request empties the static vertex formats again. The
        // skybox test fills them, and they must not carry over from one device to the next.
        StaticVertexFormat::ResolveAll([](uint32_t) -> VertexFormat* { return nullptr; });
    }

    // A unit quad whose first lightmap coordinates span (0, 0) to (1, 1),
    // drawn with one material of the shader in that colour.
    MeshRenderer* MakeQuadRenderer(Shader* shader, const ColorRGBA& color, uint32_t lightmapFlags = 0)
    {
        // Two triangles share the diagonal from corner 0 to corner 2. The coordinates go to
        // channel 1 with two floats per vertex, which is what MetaProgram reads as in_TEXCOORD1.
        // CreateMesh comes after all the data is set; a test that adds another channel later has
        // to call it again.
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID));
        const Vector3f corners[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        mesh->SetVertices(corners, 4);
        const float uv[] = {0, 0, 1, 0, 1, 1, 0, 1};
        mesh->SetUv(1, uv, 2, 4);
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
        mesh->CreateMesh();
        GameObject* quad = MakeGameObject("quad", {MeshFilter::kClassID, MeshRenderer::kClassID});
        static_cast<MeshFilter*>(quad->QueryComponentExactClassID(MeshFilter::kClassID))->SetSharedMesh(mesh);
        auto* renderer = static_cast<MeshRenderer*>(quad->QueryComponentExactClassID(MeshRenderer::kClassID));
        Material* material = Material::CreateMaterial(shader, 0);
        FastPropertyName name;
        name.Init("_Color");
        // The name must match the _Color property in the shader text. The plain shaders declare no
        // such property, and for them the colour passed in does not matter.
        material->SetColor(name, color);
        material->SetLightmapFlags(lightmapFlags);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        return renderer;
    }

    // Passes: a forward one in black, a meta one in red, a later meta one
    // in the material's colour.
    Shader* LoadMetaShader()
    {
        // The colours tell which pass was chosen: black means the forward pass, red the first meta
        // pass, and the material's own colour the last one. Expected colours in the tests differ
        // from both black and red, so a wrong choice cannot pass unnoticed. The .glsl entries
        // supply the program text that Test.shader refers to by file name.
        return LoadGLESShaderFiles(
            "GIMetaRenderGLES",
            {{"Test.shader", "Shader \"Test/Meta\" { Properties { _Color (\"c\", Color) = (1, 1, 1, 1) } SubShader { "
                             "Pass { Tags { \"LightMode\" = \"ForwardBase\" } Cull Off " +
                                 GLESProgramsFromFile("black.glsl") +
                                 " } Pass { Tags { \"LightMode\" = \"Meta\" } Cull Off ZTest Always ZWrite Off " +
                                 GLESProgramsFromFile("red.glsl") +
                                 " } Pass { Tags { \"LightMode\" = \"Meta\" } Cull Off ZTest Always ZWrite Off " +
                                 GLESProgramsFromFile("meta.glsl") + " } } }"},
             {"black.glsl", ConstantProgram("vec4(0.0, 0.0, 0.0, 1.0)")},
             {"red.glsl", MetaProgram("vec4(1.0, 0.0, 0.0, 1.0)")},
             {"meta.glsl", MetaProgram("_Color")}});
    }

    // Held by its recording type, so that tests can read the vectors and modes directly.
    std::unique_ptr<RecordingDeviceGLES> device;
    GLES3ProgramBlocks programBlocks;
    GraphicsCapsGL savedGLCaps;
    bool started = false;
};

using Bytes = std::vector<uint8_t>;

// The texels inside [x0, x1) × [y0, y1) of an 8 × 8 RGBA image hold the
// colour, all others zero; rows from the first lightmap row.
::testing::AssertionResult RectangleHolds(const Bytes& image, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                                          const uint8_t (&rgba)[4])
{
    // The size is checked first because the loops below index all 256 bytes without further tests.
    if (image.size() != 8 * 8 * 4)
        return ::testing::AssertionFailure() << "image of " << image.size() << " bytes";
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
        {
            const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
            for (int c = 0; c < 4; ++c)
            {
                // Outside the rectangle alpha must be zero too, so a target cleared to opaque
                // black fails. An empty rectangle, with x0 equal to x1, turns the check into "the
                // whole image is zero", which several tests use.
                const int expected = inside ? rgba[c] : 0;
                const int actual = image[size_t((y * 8 + x) * 4 + c)];
                // One step of slack absorbs rounding: 0.5 becomes 127.5 in bytes and may be stored
                // as 127 or 128.
                if (std::abs(actual - expected) > 1)
                    return ::testing::AssertionFailure() << "texel (" << x << ", " << y << ") channel " << c << " is "
                                                         << actual << ", not " << expected;
            }
        }
    return ::testing::AssertionSuccess();
}
} // namespace

TEST_F(GIMetaRenderGLES, TheMetaPassWritesTheMaterialColourIntoTheLightmapRectangle)
{
    Shader* shader = LoadMetaShader();
    ASSERT_TRUE(shader->IsSupported());
    MeshRenderer* renderer = MakeQuadRenderer(shader, ColorRGBA(0.2f, 0.4f, 0.6f, 1.0f));
    // x from 0.25 to 0.75, y from 0.5 to 0.75 of an 8 × 8 image.
    GIMetaObject object;
    object.instanceID = renderer->GetInstanceID();
    // Scale in x and y, then offset. On 8 texels this gives columns 0.25 * 8 = 2 up to 0.75 * 8 =
    // 6, and rows 0.5 * 8 = 4 up to 0.75 * 8 = 6, the ends excluded. Unequal scales and offsets
    // make a swap of the axes or a flipped image visible.
    object.lightmapST = Vector4f(0.5f, 0.25f, 0.25f, 0.5f);
    const uint8_t color[4] = {51, 102, 153, 255};

    // Drawn filled or as the device was, then again in wireframe; the
    // device's modes as they were afterwards.
    struct Case
    {
        uint32_t flags;
        bool wireframe, sRGB;
    };
    Bytes image;
    // The two cases start the device in opposite modes. Code that left a fixed value behind
    // instead of restoring the earlier one would fail in at least one of them.
    for (const Case& c : {Case{1, false, true}, Case{1 | 8, true, false}})
    {
        device->SetWireframe(c.wireframe);
        device->SetSRGBWrite(c.sRGB);
        // Drops the draws of the previous case, since the comparison below expects exactly two
        // entries.
        device->drawsInWireframe.clear();
        ASSERT_TRUE(RenderGIMetaToImage(0, 8, 8, {object}, c.flags, image)) << c.flags;
        // The later meta pass, read back ARGB and reordered.
        EXPECT_TRUE(RectangleHolds(image, 2, 6, 4, 6, color)) << c.flags;
        EXPECT_EQ(device->drawsInWireframe, (std::vector<bool>{c.wireframe, true})) << c.flags;
        EXPECT_EQ(device->GetWireframe(), c.wireframe);
        EXPECT_EQ(device->GetSRGBWrite(), c.sRGB);
        EXPECT_EQ(RenderTexture::GetActive(), nullptr);
        EXPECT_FALSE(device->IsInsideFrame());
    }

    // Nothing to draw: the cleared texture.
    const uint8_t none[4] = {0, 0, 0, 0};
    // The image still holds the coloured rectangle from the last case, so finding zeros proves
    // that the call wrote it anew even with an empty object list.
    ASSERT_TRUE(RenderGIMetaToImage(0, 8, 8, {}, 1, image));
    EXPECT_TRUE(RectangleHolds(image, 0, 0, 0, 0, none));
    // A renderer id of another class, or of nothing, draws nothing.
    GIMetaObject other = object;
    // Both copies keep the valid lightmapST, which leaves the id as the sole reason for not being
    // drawn. The call still has to return true: an object that cannot be drawn is skipped and does
    // not make the whole render fail.
    other.instanceID = shader->GetInstanceID();
    GIMetaObject missing = object;
    missing.instanceID = 987654;
    ASSERT_TRUE(RenderGIMetaToImage(0, 8, 8, {other, missing}, 1, image));
    EXPECT_TRUE(RectangleHolds(image, 0, 0, 0, 0, none));

    // The whole albedo chain: dilated once, reduced to 4 × 4.
    Bytes reduced(4 * 4 * 4);
    ASSERT_TRUE(RenderGIAlbedo(8, 8, {object}, reduced.data(), 1, 1, 1, true, nullptr));
    // Row 2, column 1 of the 4 × 4 result, starting at byte 36. The source rectangle, columns 2 to
    // 5 and rows 4 to 5, halves to columns 1 to 2 in row 2, so this texel is covered entirely and
    // keeps the full red value 51.
    EXPECT_EQ(reduced[(2 * 4 + 1) * 4 + 0], 51);
    EXPECT_EQ(reduced[(2 * 4 + 1) * 4 + 3], 255);
}

TEST_F(GIMetaRenderGLES, EmissionDrawsOnlyTheMaterialsTheFlagsAskFor)
{
    Shader* shader = LoadMetaShader();
    ASSERT_TRUE(shader->IsSupported());
    struct Case
    {
        // The first two rows use the same material flags and differ in the draw flags alone, 2
        // against 6, which isolates the effect of the added bit.
        uint32_t lightmapFlags, drawFlags;
        bool drawn;
    };
    const Case cases[] = {
        {2, 2, false}, // baked only: not under realtime emission
        {2, 6, true},  // with baked emission asked for
        {1, 2, true},  // realtime
        {5, 6, false}, // emissive, but black
        {0, 6, false}, // not emissive
    };
    const uint8_t color[4] = {255, 128, 0, 255};
    const uint8_t none[4] = {0, 0, 0, 0};
    for (const Case& c : cases)
    {
        // A new renderer per case. Those of earlier cases still exist, but the object list names
        // just the current one, so they cannot add to the image.
        MeshRenderer* renderer = MakeQuadRenderer(shader, ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f), c.lightmapFlags);
        GIMetaObject object;
        object.instanceID = renderer->GetInstanceID();
        // Scale one and offset zero spread the quad over all 8 × 8 texels.
        object.lightmapST = Vector4f(1, 1, 0, 0);
        Bytes image;
        ASSERT_TRUE(RenderGIMetaToImage(1, 8, 8, {object}, c.drawFlags, image));
        // For a case that is not drawn the rectangle shrinks to zero width, so every texel is
        // expected to be zero.
        EXPECT_TRUE(RectangleHolds(image, 0, c.drawn ? 8 : 0, 0, 8, c.drawn ? color : none))
            << c.lightmapFlags << " " << c.drawFlags;
    }
}

TEST_F(GIMetaRenderGLES, AMaterialWithoutAMetaPassFallsBackOrIsLeftOut)
{
    // The pass carries no LightMode tag and paints white, so drawing it by mistake in place of a
    // meta pass would show up at once in an image that must stay zero.
    Shader* plain = LoadGLESShaderFiles("GIMetaRenderGLESPlain",
                                        {{"Test.shader", "Shader \"Test/NoMeta\" { SubShader { Pass { Cull Off " +
                                                             GLESProgramsFromFile("white.glsl") + " } } }"},
                                         {"white.glsl", ConstantProgram("vec4(1.0)")}});
    ASSERT_TRUE(plain->IsSupported());
    MeshRenderer* renderer = MakeQuadRenderer(plain, ColorRGBA(1, 1, 1, 1));
    GIMetaObject object;
    object.instanceID = renderer->GetInstanceID();
    // Starts capturing after the shader and the renderer are made and before the render call whose
    // message is looked for.
    LogCapture log;
    Bytes image;
    // The default material has no meta pass either: the object adds nothing.
    ASSERT_TRUE(RenderGIMetaToImage(0, 8, 8, {object}, 1, image));
    const uint8_t none[4] = {0, 0, 0, 0};
    EXPECT_TRUE(RectangleHolds(image, 0, 0, 0, 0, none));
    bool printed = false;
    // Searches all captured lines, so other messages around it do no harm, but the text must match
    // in full, including the line break at its end.
    for (const LogCapture::Line& line : log.lines())
        printed = printed || line.text == "GI: material does not have Meta pass, and could not find default "
                                          "material. Object will not be affecting GI.\n";
    EXPECT_TRUE(printed);
}

TEST_F(GIMetaRenderGLES, ASixPassSkyboxGivesEachEnvironmentFaceItsPass)
{
    // Needed before the sky is drawn; the fixture's TearDown undoes it.
    ResolveStaticVertexFormats();
    Shader* shader = LoadSixPassSkyShader("GIMetaRenderGLESSky");
    ASSERT_TRUE(shader->IsSupported());
    auto* settings = static_cast<RenderSettings*>(Object::Produce(RenderSettings::kClassID));
    settings->ResetToDefaults();
    settings->m_AmbientMode = 0;
    settings->m_AmbientIntensity = 1.0f;
    settings->m_SkyboxMaterial = Material::CreateMaterial(shader, 0);
    const int32_t r = 4;
    // Room for 6 * 4 * 4 texels of four floats, 384 in all. The fill of -1 matches no expected
    // colour or alpha, so a texel that was never written is caught.
    std::vector<float> faces(size_t(6 * r * r * 4), -1.0f);
    ASSERT_TRUE(RenderGIEnvironment(settings, r, faces.data()));

    // The passes' colours: red, green, blue, yellow, cyan, magenta.
    const float passColours[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
    // Indexed by face, giving the pass that must have painted it: face 0 expects pass 2, blue, and
    // face 4 expects pass 0, red. The order is shifted against the passes, so drawing them in
    // plain sequence would fail.
    const int32_t passOfFace[6] = {2, 3, 4, 5, 0, 1};
    auto expectFaces = [&](float scale)
    {
        for (int32_t f = 0; f < 6; ++f)
            for (int32_t t = 0; t < r * r; ++t)
            {
                // Faces lie one after another, each with r * r texels. The last texel, face 5 and
                // t = 15, starts at (5 * 16 + 15) * 4 = 380 and ends with the buffer.
                const float* texel = &faces[size_t((f * r * r + t) * 4)];
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(texel[c], GIGammaToLinear(scale * passColours[passOfFace[f]][c]), 1e-3f)
                        << "face " << f << " texel " << t << " channel " << c;
                // Alpha is compared exactly and without the scale: the intensity must leave it at
                // one.
                ASSERT_EQ(texel[3], 1.0f);
            }
    };
    expectFaces(1.0f);
    // The faces were drawn with the front faces flipped, turned back after.
    ASSERT_FALSE(device->windings.empty());
    // The check for an empty vector just above has to stay an ASSERT, because front and back are
    // undefined without entries.
    EXPECT_TRUE(device->windings.front());
    EXPECT_FALSE(device->windings.back());
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_FALSE(device->IsInsideFrame());

    // The intensity scales before the conversion.
    settings->m_AmbientIntensity = 0.5f;
    // Writes into the same buffer. The full-intensity values left there would not pass at half
    // intensity, so the second check cannot succeed on old data. The order counts because the
    // conversion is a curve: converting 0.5 is not the same as halving a converted 1.
    ASSERT_TRUE(RenderGIEnvironment(settings, r, faces.data()));
    expectFaces(0.5f);
}

namespace
{
// What the overlay sees: the build's shader table holding the debug
// shaders it is given, a 64 × 64 target cleared to black.
class GIDebugOverlayGLES : public GIMetaRenderGLES
{
protected:
    // The argument names a shader folder, but the table is keyed by the name the shader itself
    // declares: "GIDebug-TextureUV" is entered as "Hidden/GIDebug/TextureUV". A test makes a
    // shader unavailable by leaving its folder out of the list.
    void InstallShaders(const std::vector<const char*>& folders)
    {
        auto* mapper = Produce<ScriptMapper>();
        for (const char* folder : folders)
        {
            Shader* shader = ProduceBuiltinShader(folder);
            ASSERT_NE(shader, nullptr) << folder;
            ASSERT_TRUE(shader->IsSupported()) << folder;
            mapper->m_Shaders.m_NameToObject.insert({shader->GetName(), PPtr<Shader>(shader)});
        }
        SetManagerInContext(ManagerContext::kScriptMapper, mapper);
    }
    // May be called again within a test, which then draws on a fresh black target. A failed ASSERT
    // only leaves this helper, so callers that depend on the target check HasFatalFailure
    // afterwards.
    void MakeTarget()
    {
        target = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
        target->ResetToDefaults();
        target->SetWidth(64);
        target->SetHeight(64);
        ASSERT_TRUE(target->Create());
        ASSERT_TRUE(RenderTexture::SetActive(target));
        device->SetViewport(RectInt{0, 0, 64, 64});
        // Opaque black, so an untouched pixel reads back as 0x000000FF.
        const float black[4] = {0, 0, 0, 1};
        device->Clear(kGfxClearAll, black, 1.0f, 0);
    }
    // (x, y) from the bottom left, as 0xRRGGBBAA.
    uint32_t Pixel(int32_t x, int32_t y)
    {
        // Reads a single pixel from the active target. EXPECT is used because ASSERT cannot appear
        // in a function that returns a value.
        Image rgba(1, 1, kTexFormatRGBA32);
        EXPECT_TRUE(device->ReadbackImage(rgba, x, y, 1, 1, 0, 0));
        const uint8_t* p = rgba.GetImageData();
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
    // A 4 × 2 albedo texture of one colour.
    Texture2D* MakeShownTexture(const ColorRGBA32& color)
    {
        Texture2D* texture = CreateGITexture(4, 2, 1, "shown");
        // Eight texels for the 4 × 2 texture; the count passed below must agree.
        std::vector<ColorRGBA32> texels(8, color);
        EXPECT_TRUE(texture->SetPixels32(0, texels.data(), 8));
        texture->Apply(false, false);
        return texture;
    }

    RenderTexture* target = nullptr;
};

constexpr uint32_t kWhite = 0xFFFFFFFFu;
// The bytes of the colour given to MakeShownTexture, in the order Pixel packs them: 0x40, 0x80,
// 0x20, 0xFF.
constexpr uint32_t kShown = 0x408020FFu;
// The wire colour (0.4902, 0.6902, 0.9804, 0.3725) in bytes.
constexpr uint32_t kWire = 0x7DB0FA5Fu;

::testing::AssertionResult Near(uint32_t actual, uint32_t expected)
{
    // Compares byte by byte, since a tolerance on the packed number would let a small error in red
    // count as a huge one. The casts to int keep a negative difference from wrapping around.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 2)
            return ::testing::AssertionFailure() << std::hex << actual << " is not " << expected;
    return ::testing::AssertionSuccess();
}
} // namespace

TEST_F(GIDebugOverlayGLES, MaterialsAreMadeOnceFromTheirShaders)
{
    // The UV shader is left out on purpose, for the lookup that must return null further down.
    InstallShaders({"GIDebug-TextureUV", "Unlit-Color"});
    GIDebugOverlay overlay;
    Material* texture = overlay.GetTextureMaterial();
    Material* color = overlay.GetColorMaterial();
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(texture->GetHideFlags(), 61u);
    EXPECT_EQ(texture->GetShader()->GetName(), std::string("Hidden/GIDebug/TextureUV"));
    EXPECT_EQ(color->GetShader()->GetName(), std::string("Unlit/Color"));
    // The shader missing from the table: no material, and none made later.
    EXPECT_EQ(overlay.GetUVMaterial(), nullptr);
    // Asking again, even after a failed lookup of another material, must return the very same
    // object.
    EXPECT_EQ(overlay.GetTextureMaterial(), texture);
}

TEST_F(GIDebugOverlayGLES, TheTextureIsShownInItsFrameWithTheLightmapWireframeOverIt)
{
    InstallShaders({"GIDebug-TextureUV", "Unlit-Color", "GIDebug-UV1sAsPositions"});
    MakeTarget();
    // An ASSERT that fails inside a helper does not end the test, so this line does; reading
    // pixels without a target would mean nothing.
    ASSERT_FALSE(HasFatalFailure());
    Texture2D* texture = MakeShownTexture(ColorRGBA32(0x40, 0x80, 0x20, 0xFF));
    Shader* plain = LoadGLESShaderFiles("GIDebugOverlayGLES",
                                        {{"Test.shader", "Shader \"Test/Plain\" { SubShader { Pass { Cull Off " +
                                                             GLESProgramsFromFile("white.glsl") + " } } }"},
                                         {"white.glsl", ConstantProgram("vec4(1.0)")}});
    MeshRenderer* renderer = MakeQuadRenderer(plain, ColorRGBA(1, 1, 1, 1));
    // Realtime lightmap coordinates over the whole unit square, placed in
    // its lower left quarter.
    const float uv[] = {0, 0, 1, 0, 1, 1, 0, 1};
    // The overlay takes the realtime coordinates from channel 2, which the quad lacks until now,
    // so the mesh has to be created again to include it.
    renderer->GetCachedMesh()->SetUv(2, uv, 2, 4);
    renderer->GetCachedMesh()->CreateMesh();
    renderer->GetRendererData().dynamicLightmapST = Vector4f(0.5f, 0.5f, 0.0f, 0.0f);

    GIDebugOverlay overlay;
    // A copy, so the comparison after drawing sees the old values and not the device's current
    // ones.
    const Matrix4x4f before = device->GetProjectionMatrix();
    overlay.DrawTextureView(*texture, renderer, 1, 1.0f);
    // 4 × 2 fitted into 54 × 54 keeping its aspect: 54 × 27 at (5, 5),
    // framed in white from (4, 4).
    EXPECT_TRUE(Near(Pixel(4, 4), kWhite));
    // The texture covers columns 5 to 58 and rows 5 to 31, so (59, 32) is the far corner of the
    // one-pixel frame.
    EXPECT_TRUE(Near(Pixel(59, 32), kWhite));
    EXPECT_TRUE(Near(Pixel(50, 28), kShown));
    // The lower left quarter of the texture's area spans 27 columns from 5 to 31 and about 13 rows
    // from 5. The point (10, 10) lies in it, while (34, 10) is just to its right and shows the
    // bare texture. The recording device fills wireframe triangles, hence the wire colour inside
    // the quad.
    EXPECT_TRUE(Near(Pixel(10, 10), kWire));
    EXPECT_TRUE(Near(Pixel(34, 10), kShown));
    EXPECT_TRUE(Near(Pixel(40, 50), 0x000000FFu));
    // The device as it was.
    EXPECT_EQ(device->GetViewport().width, 64);
    EXPECT_EQ(device->GetViewport().x, 0);
    EXPECT_EQ(std::memcmp(&before, &device->GetProjectionMatrix(), sizeof(before)), 0);
    EXPECT_FALSE(device->GetWireframe());

    // Unscaled: the texture's own size in the other frame colour.
    MakeTarget();
    overlay.DrawTextureView(*texture, renderer, 1, 0.0f);
    EXPECT_TRUE(Near(Pixel(4, 4), 0xF2B844FFu));
    // At its own size the texture covers columns 5 to 8 and rows 5 to 6. The wireframe quarter
    // takes up row 5 alone, so (6, 6) shows the texture, and (10, 10) is already outside the
    // frame.
    EXPECT_TRUE(Near(Pixel(6, 6), kShown));
    EXPECT_TRUE(Near(Pixel(10, 10), 0x000000FFu));
}

TEST_F(GIDebugOverlayGLES, WithoutTheTextureShaderOnlyTheFrameIsDrawn)
{
    InstallShaders({"Unlit-Color", "GIDebug-UV1sAsPositions"});
    MakeTarget();
    ASSERT_FALSE(HasFatalFailure());
    Texture2D* texture = MakeShownTexture(ColorRGBA32(0x40, 0x80, 0x20, 0xFF));
    GIDebugOverlay overlay;
    overlay.DrawTextureView(*texture, nullptr, 1, 1.0f);
    EXPECT_TRUE(Near(Pixel(4, 4), kWhite));
    // This point lies inside the area meant for the texture. It is white because the frame is
    // drawn as a filled rectangle that the texture normally covers.
    EXPECT_TRUE(Near(Pixel(30, 15), kWhite));
    EXPECT_TRUE(Near(Pixel(40, 50), 0x000000FFu));
}

TEST_F(GIDebugOverlayGLES, BoundsAreTwelveLinesJustOutsideTheBox)
{
    InstallShaders({"Unlit-Color"});
    MakeTarget();
    ASSERT_FALSE(HasFatalFailure());
    Matrix4x4f projection, view;
    // Maps the unit square to the 64 × 64 target, so one world unit is 64 pixels, with ample depth
    // for a box reaching 0.25 either way.
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -10.0f, 10.0f);
    view.SetIdentity();
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(view);
    Matrix4x4f world;
    world.SetIdentity();
    // The x translation. If it were applied, the box would move five target widths to the side and
    // no wire pixel would be found.
    world.m_Data[12] = 5.0f; // ignored: the box is in world space
    device->SetWorldMatrix(world);

    GIDebugOverlay overlay;
    // Centre and half size. The lines sit one percent further out, at 0.2475 * 64 = 15.84 and
    // 0.7525 * 64 = 48.16.
    overlay.DrawBounds(AABB(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(0.25f, 0.25f, 0.25f)));
    // The vertical edges at 0.5 ± 0.2525 of the 64 pixels: columns 15 and 48.
    auto wireInColumns = [&](int32_t from, int32_t to, int32_t y)
    {
        // Both ends are included. The searched ranges are a few columns wide because the exact
        // pixel a line falls on depends on the rasteriser's rounding.
        for (int32_t x = from; x <= to; ++x)
            if (Near(Pixel(x, y), kWire))
                return true;
        return false;
    };
    EXPECT_TRUE(wireInColumns(14, 17, 32));
    EXPECT_TRUE(wireInColumns(46, 49, 32));
    // Row 32 is halfway between the horizontal edges, so it crosses vertical ones only. A filled
    // box would put the wire colour here and fail.
    EXPECT_FALSE(wireInColumns(18, 45, 32));
    EXPECT_TRUE(Near(Pixel(5, 32), 0x000000FFu));
    // DrawBounds must put back the world matrix it found, including the translation it ignored.
    EXPECT_EQ(device->GetWorldMatrix().m_Data[12], 5.0f);
}

// The debug shaders' OpenGL ES 2 programs compile too.
TEST_F(GIDebugOverlayGLES, TheShadersHaveProgramsForBothGLESLevels)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const char* saved = caps.shaderPlatformKeywords[0];
    // Set before the loop, because the shaders are produced inside it and should be built for this
    // platform. Nothing is drawn; being supported is all that is checked.
    caps.shaderPlatformKeywords[0] = "gles ";
    for (const char* folder : {"GIDebug-TextureUV", "Unlit-Color", "GIDebug-UV1sAsPositions"})
    {
        Shader* shader = ProduceBuiltinShader(folder);
        ASSERT_NE(shader, nullptr) << folder;
        EXPECT_TRUE(shader->IsSupported()) << folder;
    }
    caps.shaderPlatformKeywords[0] = saved;
}
