// Blits, image-filter chains and command buffers on the GL device (Mesa),
// to exact pixels: point-sampled copies upright and from a flipped render
// texture, a camera whose two filters run one after the other into its
// target, a buffer that draws into a temporary and blits it back, a
// camera rendering each face of a cube, and a blend of two cubemaps.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/CubemapFilters.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderingCommandBuffer.h"
#include "Runtime/Camera/Tests/CommandStreamWriter.h"
#include "Runtime/Camera/Tests/CameraGLESFixture.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Runtime/Textures/Texture/Cubemap.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The bytes are packed as red, green, blue, alpha from the top, the form ActivePixel is compared
// in. They must match the two colours MakeChecker writes.
constexpr uint32_t kCheckerDark = 0x204060FF, kCheckerLight = 0xE0C0A0FF;

// A full-screen program whose fragment is `expression` of the sampled colour c.
std::string FilterProgramCode(const char* expression)
{
    // One source serves both stages: the VERTEX and FRAGMENT blocks carry their own #version
    // lines, and GLES3Programs names the same file for both programs. The expression is pasted
    // behind "SV_Target0 = ", so it has to be a GLSL vec4, such as "c.bgra".
    return std::string("#ifdef VERTEX\n#version 300 es\nuniform highp mat4 glstate_matrix_mvp;\n"
                       "in highp vec4 in_POSITION0;\nin highp vec4 in_TEXCOORD0;\nout highp vec2 uv;\n"
                       "void main() { uv = in_TEXCOORD0.xy; gl_Position = glstate_matrix_mvp * in_POSITION0; }\n"
                       "#endif\n#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\n"
                       "uniform lowp sampler2D _MainTex;\nin highp vec2 uv;\n"
                       "layout(location = 0) out mediump vec4 SV_Target0;\n"
                       "void main() { mediump vec4 c = texture(_MainTex, uv); SV_Target0 = ") +
           expression + "; }\n#endif\n";
}

// A shader as the data tools store it, with the program files beside it.
Shader* LoadTestShader(const std::string& text, const std::vector<std::pair<std::string, std::string>>& files)
{
    // The folder has a fixed name and is removed after reading, so the program files of one shader
    // are not left beside the next.
    const std::string folder = testing::TempDir() + "ImageFiltersGLES";
    std::filesystem::create_directories(folder);
    // The stream is a temporary object that closes at the end of the statement, so the file is
    // complete when ReadShaderSource opens it. Binary mode keeps the bytes as written.
    std::ofstream(folder + "/Test.shader", std::ios::binary) << text;
    for (const auto& [name, code] : files)
        std::ofstream(folder + "/" + name, std::ios::binary) << code;
    tools::ShaderAsset asset;
    std::string error;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(tools::ReadShaderSource(folder, tools::ShaderCodeForm::kBlob, asset, error)) << error;
    std::filesystem::remove_all(folder);
    return ProduceShaderFromAsset(asset);
}

std::string GLES3Programs(const char* file)
{
    // For "red.glsl" this gives "{{GLSL:red.glsl}}", a reference to a file that LoadTestShader
    // writes beside the shader text. The name here and the one in its file list must agree.
    const std::string code = std::string("{{GLSL:") + file + "}}";
    return "Program \"vp\" { SubProgram \"gles3 \" { " + code + " } } Program \"fp\" { SubProgram \"gles3 \" { " +
           code + " } }";
}

// A one-pass filter shader.
Shader* LoadFilterShader(const char* name, const char* expression)
{
    // The depth test passes everywhere, and culling and depth writes are off, so the filter's
    // output does not depend on what was drawn before or on which way the geometry faces.
    return LoadTestShader(std::string("Shader \"") + name +
                              "\" { Properties { _MainTex (\"t\", 2D) = \"white\" {} } SubShader { Pass { ZTest Always "
                              "Cull Off ZWrite Off " +
                              GLES3Programs("filter.glsl") + " } } }",
                          {{"filter.glsl", FilterProgramCode(expression)}});
}

// Object positions under the object matrix; the colour an expression of
// the declared uniforms.
std::string ConstantColorProgram(const char* color, const char* uniforms = "")
{
    // Reads positions only, so a mesh without texture coordinates can be drawn with it. A uniform
    // that the colour names has to be declared in uniforms, semicolon included, or the fragment
    // stage does not compile.
    return std::string("#ifdef VERTEX\n#version 300 es\nuniform highp mat4 glstate_matrix_mvp;\n"
                       "in highp vec4 in_POSITION0;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n"
                       "#endif\n#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\n") +
           uniforms + "layout(location = 0) out mediump vec4 SV_Target0;\nvoid main() { SV_Target0 = " + color +
           "; }\n#endif\n";
}

// Filter functions receive three objects and no user data, so their materials come through these
// globals. A test sets them before it renders, and TearDown clears them.
Material* g_InvertMaterial = nullptr;
Material* g_SwapMaterial = nullptr;

// Reads g_InvertMaterial when the chain runs, not when the filter is registered. The scale of 1
// and offset of 0 take the whole source.
void InvertFilter(Object*, Object* source, Object* destination)
{
    ImageFilters::Blit(*GetSharedPassContext(), static_cast<Texture*>(source),
                       static_cast<RenderTexture*>(destination), g_InvertMaterial, -1, true, -1, Vector2f(1, 1),
                       Vector2f(0, 0));
}

// Differs from InvertFilter in its material alone; a second function is needed because the
// signature has no room to pass one.
void SwapFilter(Object*, Object* source, Object* destination)
{
    ImageFilters::Blit(*GetSharedPassContext(), static_cast<Texture*>(source),
                       static_cast<RenderTexture*>(destination), g_SwapMaterial, -1, true, -1, Vector2f(1, 1),
                       Vector2f(0, 0));
}

// A colour of its own for each face of a cube: red 20, 40, ... green F0, D0, ...
uint32_t CubeFaceColor(int face)
{
    // Made for faces 0 to 5: face 0 gives 20F040FF and face 5 gives C05040FF. From face 7 on, red
    // would no longer fit into its byte.
    return (uint32_t((face + 1) * 0x20) << 24) | (uint32_t(0xF0 - face * 0x20) << 16) | 0x40FFu;
}

// Draws in place of the render loop, as if the camera stood inside six walls
// of their own colours: clears to the colour of the wall it looks at (+X, -X,
// +Y, -Y, +Z, -Z), and counts the faces in data.
void ClearToCubeFaceColor(Camera& camera, RenderLoop&, void* data)
{
    // data must point to an int that the caller owns and sets to zero before a run.
    ++*static_cast<int*>(data);
    // The camera looks along minus its z row.
    const Matrix4x4f& view = camera.GetWorldToCameraMatrix();
    const float forward[3] = {-view.Get(2, 0), -view.Get(2, 1), -view.Get(2, 2)};
    // A cube face looks along one axis, so one component is not zero. (0, -1, 0) gives axis 1 with
    // a negative sign, thus 1 * 2 + 1 = 3, the -Y wall. A negated zero compares equal to zero and
    // is passed over.
    int wall = 0;
    for (int axis = 0; axis < 3; ++axis)
        if (forward[axis] != 0.0f)
            wall = axis * 2 + (forward[axis] < 0.0f ? 1 : 0);
    const uint32_t rgba = CubeFaceColor(wall);
    const float color[4] = {float(rgba >> 24) / 255.0f, float((rgba >> 16) & 0xFF) / 255.0f,
                            float((rgba >> 8) & 0xFF) / 255.0f, 1.0f};
    // Clears the colour alone; the alpha of 1 matches the FF that CubeFaceColor ends with.
    GetGfxDevice()->Clear(kGfxClearColor, color, 1.0f, 0);
}

// Adds the texture pool, the filter and command-buffer slots and the blit shader to the GL
// fixture, with makers for textures, meshes and targets. Makers that return a pointer report
// failures with EXPECT and still return it; helpers that return nothing can use ASSERT and stop at
// the first failure.
class ImageFiltersGLES : public CameraGLESTest
{
protected:
    void RegisterClasses() override
    {
        // Objects are produced by class id, so the mesh and texture classes these tests make have
        // to be registered beforehand.
        RegisterMeshRenderingClasses();
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Cubemap::kClassID, &Cubemap::RegisterClass, nullptr, nullptr, nullptr);
    }
    void SetUp() override
    {
        CameraGLESTest::SetUp();
        // A fatal failure in the base's SetUp returns from that function alone, so it has to be
        // looked for here before more is built on top.
        if (HasFatalFailure())
            return;
        CreateTemporaryRenderTexturePool();
        InstallImageFilterSlots();
        InstallCommandBufferSlots();
        // "Hidden/BlitCopy" as the data folder holds it, found by name.
        SetManagerInContext(ManagerContext::kScriptMapper, Object::Produce(ScriptMapper::kClassID));
        // The mapper must be in its context by now, because InstallBuiltinShader asks
        // GetScriptMapper() for it.
        InstallBuiltinShader("BlitCopy", "Hidden/BlitCopy");
    }
    // A built-in shader from its source folder, found by its name from now on.
    void InstallBuiltinShader(const char* folder, const char* name)
    {
        Shader* shader = ProduceBuiltinShader(folder);
        ASSERT_NE(shader, nullptr);
        ASSERT_TRUE(shader->IsSupported()) << name;
        ScriptMapper* mapper = GetScriptMapper();
        mapper->m_Shaders.m_ObjectToName[PPtr<Shader>(shader)] = name;
        // The entry was written straight into the object-to-name map, so the index for lookups by
        // name has to be rebuilt afterwards.
        mapper->m_Shaders.RebuildNameIndex();
    }
    void TearDown() override
    {
        // Cleared so that no later test can draw with a material of this one.
        g_InvertMaterial = g_SwapMaterial = nullptr;
        SetManagerInContext(ManagerContext::kScriptMapper, nullptr);
        SetCameraRenderSetupHooks(nullptr);
        SetRenderModuleHooks(nullptr);
        // Pooled textures go while the object model and the device are up.
        DestroyTemporaryRenderTexturePool();
        CameraGLESTest::TearDown();
    }

    // A 4 x 4 checker, point-sampled: dark where x + y is even.
    Texture2D* MakeChecker()
    {
        auto* texture = Produce<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0));
        std::vector<ColorRGBA32> texels;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                texels.push_back((x + y) % 2 == 0 ? ColorRGBA32(0x20, 0x40, 0x60, 0xFF)
                                                  : ColorRGBA32(0xE0, 0xC0, 0xA0, 0xFF));
        EXPECT_TRUE(texture->SetPixels32(0, texels.data(), 16));
        // Nearest sampling keeps the texels sharp when 4 x 4 is drawn into 8 x 8; linear filtering
        // would mix the two colours at their borders and break the exact comparison.
        texture->SetFilterMode(kTexFilterNearest);
        texture->SetWrapMode(kTexWrapClamp);
        // Apply hands the pixels set above to the GPU, so it has to follow SetPixels32.
        texture->Apply(false, false);
        return texture;
    }
    // The square from -1 to 1 in x and y, as two triangles.
    Mesh* MakeSquareMesh()
    {
        auto* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID));
        // Positions alone: the mesh is drawn with programs from ConstantColorProgram, which read
        // nothing else. Seen from +z both triangles run counterclockwise, and they share the
        // diagonal from corner 0 to corner 2.
        const Vector3f corners[] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        mesh->SetVertices(corners, 4);
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
        mesh->CreateMesh();
        return mesh;
    }
    // A square-view camera that culls everything renders with the buffer at
    // AfterForwardOpaque (the camera's list takes the buffer); its target is
    // left active for reading.
    void RenderWithBufferAfterOpaque(RenderingCommandBuffer* buffer)
    {
        Camera* camera = MakeSquareViewCamera();
        // With no layer to draw, the pixels in the target come from the camera's clear and from
        // the buffer, and not from objects in the scene.
        camera->SetCullingMask(0);
        RenderTexture* target = MakeTarget(kTestDisplaySize);
        camera->SetTargetTexture(target);
        constexpr int32_t kAfterForwardOpaque = 11;
        camera->GetRenderEvents().Add(kAfterForwardOpaque, buffer);
        // Gives up the caller's reference, so the caller must not use the buffer afterwards. It
        // has to come after Add(): in the other order the last reference could be gone before the
        // list holds the buffer.
        ThreadSharedObject::ReleaseAndDelete(buffer);
        camera->StandaloneRender(kCameraSetupActivateTarget, nullptr, "");
        ASSERT_TRUE(RenderTexture::SetActive(target));
    }
    RenderTexture* MakeTarget(int32_t size)
    {
        auto* target = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
        // The defaults go in first, as they would overwrite the settings that follow.
        target->ResetToDefaults();
        target->SetWidth(size);
        target->SetHeight(size);
        // A target can be the source of a later blit, and nearest sampling copies it without
        // mixing neighbours.
        target->SetFilterMode(kTexFilterNearest);
        EXPECT_TRUE(target->Create());
        return target;
    }
    // Every pixel of the 8 x 8 target against the checker, each texel 2 x 2
    // pixels, rows read bottom-up (upside down when flipped).
    void ExpectChecker(RenderTexture* target, bool flipped)
    {
        ASSERT_TRUE(RenderTexture::SetActive(target));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                // Turning the picture over swaps the colours: pixel (0, 0) belongs to texel (0,
                // 0), dark, when upright and to texel (0, 3), light, when flipped. A copy with the
                // wrong orientation therefore fails at the first pixel.
                const int texelY = flipped ? 3 - y / 2 : y / 2;
                const uint32_t expected = (x / 2 + texelY) % 2 == 0 ? kCheckerDark : kCheckerLight;
                ASSERT_EQ(gles.ActivePixel(x, y), expected) << x << ", " << y;
            }
    }
};

// Copies the checker into an 8 x 8 texture, then copies that texture once more with its texel
// height made negative. Its pixels stay the same in between; the sign alone turns the second copy
// over.
TEST_F(ImageFiltersGLES, APlainBlitCopiesAPointSampledCheckerUprightOrFromAFlippedRenderTexture)
{
    Texture2D* checker = MakeChecker();
    RenderTexture* copy = MakeTarget(8);
    ImageFilters::Blit(*GetSharedPassContext(), checker, copy);
    ExpectChecker(copy, false);

    // A render texture whose texel height is negative is read upside down.
    RenderTexture* flipped = MakeTarget(8);
    GraphicsCaps& caps = GetGraphicsCaps();
    // SetTexelHeightSign(true) gives a negative height while this flag is off. The flag is put
    // back at once, so the blit runs with the device's own setting.
    const bool clip = caps.clipDepthMinusOneToOne;
    caps.clipDepthMinusOneToOne = false;
    copy->SetTexelHeightSign(true);
    caps.clipDepthMinusOneToOne = clip;
    // Checks the premise of the second copy: with a positive height there would be nothing to turn
    // over.
    ASSERT_LT(copy->GetTexelSizeY(), 0.0f);
    ImageFilters::Blit(*GetSharedPassContext(), copy, flipped);
    ExpectChecker(flipped, true);
    RenderTexture::SetActive(nullptr);
}

// Takes the whole path through a camera: it clears to one colour, and two registered filters pass
// the picture on until it reaches the target.
TEST_F(ImageFiltersGLES, TwoFiltersInvertThenSwapChannelsIntoTheCameraTarget)
{
    Shader* invert = LoadFilterShader("Test/Invert", "vec4(1.0 - c.rgb, 1.0)");
    Shader* swap = LoadFilterShader("Test/Swap", "c.bgra");
    ASSERT_TRUE(invert->IsSupported());
    ASSERT_TRUE(swap->IsSupported());
    // Both globals are set before rendering, because the filter functions read them when the chain
    // runs.
    g_InvertMaterial = Material::CreateMaterial(invert, 0);
    g_SwapMaterial = Material::CreateMaterial(swap, 0);

    GameObject* eye = MakeGameObject("camera", {Camera::kClassID, PlainComponent::kClassID, PlainComponent::kClassID});
    auto* camera = static_cast<Camera*>(eye->QueryComponentExactClassID(Camera::kClassID));
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBA(0x20 / 255.0f, 0x80 / 255.0f, 0xF0 / 255.0f, 1.0f));
    RenderTexture* target = MakeTarget(kTestDisplaySize);
    camera->SetTargetTexture(target);
    // The components at places 2 and 3 follow the camera at place 1, and their places fix the
    // order of the chain: invert first, then swap.
    camera->AddImageFilter({eye->GetComponentPtrAtIndex(2), &InvertFilter, false, false});
    camera->AddImageFilter({eye->GetComponentPtrAtIndex(3), &SwapFilter, false, false});

    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    camera->StandaloneRender(kCameraSetupActivateTarget, nullptr, "");
    // The intermediate textures have to be back in the pool, and the camera must not keep a
    // pointer to one of them.
    EXPECT_EQ(pool.GetInUseCount(), 0u);
    EXPECT_EQ(camera->GetRenderLoop().GetImageFilters().GetFirstTargetTexture(), nullptr);

    // (20, 80, F0) inverted is (DF, 7F, 0F), with red and blue swapped (0F, 7F, DF).
    ASSERT_TRUE(RenderTexture::SetActive(target));
    // A missing step would show in the colour: invert alone leaves DF7F0F, swap alone F08020 and
    // neither 2080F0.
    for (const auto& [x, y] : {std::pair{0, 0}, {31, 40}, {63, 63}})
        EXPECT_EQ(gles.ActivePixel(x, y), 0x0F7FDFFFu) << x << ", " << y;
    RenderTexture::SetActive(nullptr);
}

// The camera clears to blue, so the expected 4080C0 can reach the target only by way of the
// temporary.
TEST_F(ImageFiltersGLES, ABufferAfterForwardOpaqueClearsATemporaryAndBlitsItToTheCameraTarget)
{
    GameObject* eye = MakeGameObject("camera", {Camera::kClassID});
    auto* camera = static_cast<Camera*>(eye->QueryComponentExactClassID(Camera::kClassID));
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBA(0, 0, 1, 1));
    RenderTexture* target = MakeTarget(kTestDisplaySize);
    camera->SetTargetTexture(target);

    auto* buffer = new RenderingCommandBuffer("after opaque");
    CommandStreamWriter writer(*buffer);
    // The temporary is known by the index of a shader property name, and the commands below refer
    // to it by that number.
    const int32_t temporary = MaterialTestName("_CommandTemp").index;
    // The order of the commands matters: the texture has to exist before it becomes the target,
    // and the clear must come after the switch or it would hit another target.
    writer.GetTemporary(temporary, kTestDisplaySize, kTestDisplaySize);
    writer.SetRenderTarget({0, 0, temporary});
    writer.ClearTarget(ColorRGBA(0x40 / 255.0f, 0x80 / 255.0f, 0xC0 / 255.0f, 1), kGfxClearColor);
    // The destination carries no name index (-1); its 2 is also the index for which
    // GetBuiltinRenderTexture answers the camera's current target.
    writer.Blit({0, 0, temporary}, {0, 2, -1});
    constexpr int32_t kAfterForwardOpaque = 11;
    camera->GetRenderEvents().Add(kAfterForwardOpaque, buffer);
    ThreadSharedObject::ReleaseAndDelete(buffer); // the camera's list holds it

    camera->StandaloneRender(kCameraSetupActivateTarget, nullptr, "");
    // The buffer holds no release command, so the temporary has to go back to the pool by the time
    // the camera has finished.
    EXPECT_EQ(GetTemporaryRenderTexturePool()->GetInUseCount(), 0u);
    ASSERT_TRUE(RenderTexture::SetActive(target));
    for (const auto& [x, y] : {std::pair{0, 0}, {40, 20}, {63, 63}})
        EXPECT_EQ(gles.ActivePixel(x, y), 0x4080C0FFu) << x << ", " << y;
    RenderTexture::SetActive(nullptr);
}

// The camera does not draw the quad's renderer itself, since RenderWithBufferAfterOpaque sets its
// culling mask to 0; the colour comes from the command alone.
TEST_F(ImageFiltersGLES, ADrawRendererCommandRunsEveryPassInOrder)
{
    // Pass 0 writes red, pass 1 adds green: only both, in order, give yellow.
    Shader* shader = LoadTestShader(
        "Shader \"Test/TwoPasses\" { SubShader { Pass { Cull Off ZTest Always " + GLES3Programs("red.glsl") +
            " } Pass { Cull Off ZTest Always Blend One One " + GLES3Programs("green.glsl") + " } } }",
        {{"red.glsl", ConstantColorProgram("vec4(0.25, 0.0, 0.0, 1.0)")},
         {"green.glsl", ConstantColorProgram("vec4(0.0, 0.5, 0.0, 0.0)")}});
    ASSERT_TRUE(shader->IsSupported());
    Material* material = Material::CreateMaterial(shader, 0);
    GameObject* quad = MakeGameObject("quad", {MeshFilter::kClassID, MeshRenderer::kClassID});
    static_cast<MeshFilter*>(quad->QueryComponentExactClassID(MeshFilter::kClassID))->SetSharedMesh(MakeSquareMesh());
    auto* renderer = static_cast<MeshRenderer*>(quad->QueryComponentExactClassID(MeshRenderer::kClassID));
    // The slot has to exist before a material can be put into it.
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material, 0);

    auto* buffer = new RenderingCommandBuffer("draw renderer");
    // The command names the renderer and the material by instance id. The final -1 picks no single
    // pass, so both of them run.
    CommandStreamWriter(*buffer).DrawRenderer(renderer->GetInstanceID(), material->GetInstanceID(), 0, -1);
    RenderWithBufferAfterOpaque(buffer);
    // Red 0.25 x 255 rounds to 64 (40) and green 0.5 x 255 to 128 (80). The second pass blends One
    // One and has alpha 0, so it adds green and leaves red and alpha alone. In the reverse order
    // the unblended red pass would overwrite the green and leave 400000.
    for (const auto& [x, y] : {std::pair{1, 1}, {32, 32}, {62, 62}})
        EXPECT_EQ(gles.ActivePixel(x, y), 0x408000FFu) << x << ", " << y;
    RenderTexture::SetActive(nullptr);
}

// The material's own _Color is black, so the colour in the left half must come from the property
// block, and its place from the matrix.
TEST_F(ImageFiltersGLES, ADrawMeshCommandDrawsUnderItsMatrixWithItsPropertyBlock)
{
    Shader* shader = LoadTestShader(
        "Shader \"Test/Block\" { Properties { _Color (\"c\", Color) = (0, 0, 0, 1) } SubShader { Pass { Cull Off "
        "ZTest Always " +
            GLES3Programs("color.glsl") + " } } }",
        {{"color.glsl", ConstantColorProgram("_Color", "uniform mediump vec4 _Color;\n")}});
    ASSERT_TRUE(shader->IsSupported());
    Material* material = Material::CreateMaterial(shader, 0);
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetVector(MaterialTestName("_Color"), Vector4f(0, 0x80 / 255.0f, 0x40 / 255.0f, 1), 0);
    sheet.ComputeHash();
    // The size is asked for after the vector is in the sheet, because the flat copy has to have
    // room for it.
    std::vector<uint8_t> block(sheet.GetFlattenedSize());
    sheet.Flatten(block.data());
    // The left half of the square: scaled by a half in x, moved left.
    Matrix4x4f matrix;
    matrix.SetIdentity();
    // Together with the offset, x becomes 0.5 x - 0.5: the left edge stays at -1 and the right
    // edge moves from 1 to 0.
    matrix.Get(0, 0) = 0.5f;
    matrix.Get(0, 3) = -0.5f;

    auto* buffer = new RenderingCommandBuffer("draw mesh");
    CommandStreamWriter(*buffer).DrawMesh(matrix, MakeSquareMesh()->GetInstanceID(), material->GetInstanceID(), 0, -1,
                                          block);
    RenderWithBufferAfterOpaque(buffer);
    // x = 8 and x = 56 lie well inside the two halves, away from the edge in the middle where
    // rounding would decide the pixel.
    EXPECT_EQ(gles.ActivePixel(8, 32), 0x008040FFu) << "inside the left half, in the block's colour";
    EXPECT_EQ(gles.ActivePixel(56, 32), 0x000000FFu) << "the right half stays clear";
    RenderTexture::SetActive(nullptr);
}
} // namespace

// Renders the six faces twice, into a render texture and into a cubemap. The callback takes its
// colour from the view direction, so a face passes only if the camera was turned the right way and
// the picture landed on the matching face.
TEST_F(ImageFiltersGLES, ACameraRendersEachFaceIntoItsFaceOfACubeRenderTextureAndOfACubemap)
{
    GameObject* eye = MakeGameObject("camera", {Camera::kClassID});
    auto* camera = static_cast<Camera*>(eye->QueryComponentExactClassID(Camera::kClassID));
    auto* cube = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
    cube->ResetToDefaults();
    cube->SetWidth(8);
    cube->SetHeight(8);
    // The dimension has to be set before Create(), which makes the faces.
    cube->SetDimension(kTexDimCUBE);
    ASSERT_TRUE(cube->Create());
    // The callback counts into this variable. 63 has its six lowest bits set, one for each face,
    // so the count has to reach 6.
    int face = 0;
    ASSERT_TRUE(camera->RenderToCubemap(cube, 63, &ClearToCubeFaceColor, &face));
    EXPECT_EQ(face, 6);
    for (int f = 0; f < 6; ++f)
    {
        ASSERT_TRUE(RenderTexture::SetActive(cube, 0, f));
        EXPECT_EQ(gles.ActivePixel(4, 4), CubeFaceColor(f)) << f;
    }
    RenderTexture::SetActive(nullptr);

    auto* cubemap = Produce<Cubemap>();
    ASSERT_TRUE(cubemap->InitTexture(8, 8, kTexFormatARGB32, 0, 6, 1, 0));
    // Reset, since the callback adds to whatever is there.
    face = 0;
    ASSERT_TRUE(camera->RenderToCubemap(cubemap, 63, &ClearToCubeFaceColor, &face));
    for (int f = 0; f < 6; ++f)
    {
        ColorRGBA32 texel;
        ASSERT_TRUE(cubemap->GetPixels32(4, 4, 1, 1, 0, &texel, f));
        // Packed by channel name, so the ARGB order of the cubemap's storage plays no part in the
        // comparison.
        const uint32_t rgba = (uint32_t(texel.r) << 24) | (uint32_t(texel.g) << 16) | (uint32_t(texel.b) << 8) | texel.a;
        EXPECT_EQ(rgba, CubeFaceColor(f)) << f;
    }
    // Neither of the two runs may leave a temporary texture in use.
    EXPECT_EQ(GetTemporaryRenderTexturePool()->GetInUseCount(), 0u);
}

// A solid cube gives the same colour in whatever direction it is sampled, so the expected result
// is one number for all faces and mips. A face or mip that was not written stands out at once.
TEST_F(ImageFiltersGLES, ABlendOfTwoSolidCubemapsHoldsTheExactMixOnEveryMipAndFaceAndStaysSolidWhenConvolved)
{
    InstallBuiltinShader("CubeBlend", "Hidden/CubeBlend");
    // Colours in bytes.
    const auto solid = [&](float r, float g, float b)
    {
        auto* cubemap = Produce<Cubemap>();
        EXPECT_TRUE(cubemap->InitTexture(8, 8, kTexFormatARGB32, 0, 6, 1, 0));
        // 64 colours fill one 8 x 8 face. The same list goes into the six faces, and Apply follows
        // when all of them are set.
        const std::vector<ColorRGBA> colors(64, ColorRGBA(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f));
        for (int face = 0; face < 6; ++face)
            cubemap->SetPixels(0, 0, 8, 8, 64, colors.data(), 0, face);
        cubemap->Apply(false, false);
        return cubemap;
    };
    Cubemap* a = solid(0x00, 0x80, 0x40);
    Cubemap* b = solid(0xFC, 0x00, 0xC0);
    auto* destination = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
    destination->ResetToDefaults();
    destination->SetWidth(8);
    destination->SetHeight(8);
    destination->SetDimension(kTexDimCUBE);
    // An 8 x 8 texture with mips has four levels, 8, 4, 2 and 1 pixels wide, which is why the
    // check below runs over four.
    destination->SetMipMap(true);
    ASSERT_TRUE(destination->Create());

    const auto expectEverywhere = [&](RenderTexture* cube, uint32_t rgba, const char* what)
    {
        for (int mip = 0; mip < 4; ++mip)
            for (int face = 0; face < 6; ++face)
            {
                ASSERT_TRUE(RenderTexture::SetActive(cube, mip, face));
                // Pixel (0, 0) is the one position that exists on the 1 x 1 level too.
                EXPECT_EQ(gles.ActivePixel(0, 0), rgba) << what << " mip " << mip << " face " << face;
            }
        RenderTexture::SetActive(nullptr);
    };
    // 0.25 is the share of b: red is 0.25 x 252 = 63 (3F), green 0.75 x 128 = 96 (60) and blue
    // 0.75 x 64 + 0.25 x 192 = 96 (60). The inputs are multiples of 4, so the mix comes out in
    // whole bytes.
    ASSERT_TRUE(BlendCubemap(a, b, destination, 0.25f));
    // Three quarters of a and one of b.
    expectEverywhere(destination, 0x3F6060FFu, "blend");

    // Blurring, copying back and the gloss levels keep a solid cube solid on every mip.
    InstallBuiltinShader("CubeCopy", "Hidden/CubeCopy");
    InstallBuiltinShader("CubeBlur", "Hidden/CubeBlur");
    // Given the same size, dimension and mips as the destination, so the two cubes match level for
    // level.
    RenderTexture* scratch = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
    scratch->ResetToDefaults();
    scratch->SetWidth(8);
    scratch->SetHeight(8);
    scratch->SetDimension(kTexDimCUBE);
    scratch->SetMipMap(true);
    ASSERT_TRUE(scratch->Create());
    // The result is read from destination again, not from scratch. An average of equal colours is
    // that same colour, so blur weights that do not add up to one would show as a darker or
    // lighter cube.
    EXPECT_EQ(ConvolveCubemap(destination, scratch, 0, 63, 1, 3, true), 1);
    expectEverywhere(destination, 0x3F6060FFu, "convolved");
}
