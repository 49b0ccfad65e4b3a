// Whole scenes through the GL device on Mesa, read back through the device
// and compared with golden images: textured, blended quads through a render
// texture, a grab of the display, and a multisample resolve.

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Tests/Support/PixelCompare.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"

#include <array>
#include <gtest/gtest.h>
#include <vector>

namespace
{
constexpr int32_t kSceneRTFormatRGBA8 = 0;
constexpr int32_t kSceneTextureSize = 8;
constexpr uint8_t kBlendOne = 1, kBlendZero = 0, kBlendSrcAlpha = 5, kBlendOneMinusSrcAlpha = 10;

struct SceneVertex
{
    float x, y, u, v;
    uint8_t rgba[4];
};

// A quad in normalized device coordinates with the whole texture on it,
// bottom left to top right, in one colour.
struct SceneQuad
{
    float left, bottom, right, top;
    std::array<uint8_t, 4> color = {255, 255, 255, 255};
};

class GLESGoldenScenes : public testing::Test, protected TestDeviceGLESOwner
{
protected:
    static void SetUpTestSuite() { InstallTestDisplay(); }
    void SetUp() override
    {
        ASSERT_TRUE(MakeTestDevice()) << "no GLES 3 context on the surfaceless display";
        RasterStateDesc raster;
        raster.cullMode = kCullOff;
        device->SetRasterState(device->CreateRasterState(raster));
        m_Program = UseTestProgram(*device,
                                   "#version 300 es\nlayout(location = 0) in vec2 position;\n"
                                   "layout(location = 1) in vec4 color;\nlayout(location = 2) in vec2 uv;\n"
                                   "out vec4 vertexColor;\nout vec2 texcoord;\n"
                                   "void main() { vertexColor = color; texcoord = uv;\n"
                                   "  gl_Position = vec4(position, 0.0, 1.0); }\n",
                                   "#version 300 es\nprecision mediump float;\nuniform sampler2D tex;\n"
                                   "in vec4 vertexColor;\nin vec2 texcoord;\nout vec4 color;\n"
                                   "void main() { color = texture(tex, texcoord) * vertexColor; }\n");
        ASSERT_NE(m_Program, 0u);
        m_Layout.channels[0] = {0, 0, 0, 2};
        m_Layout.channels[3] = {0, 8, 0, 2};
        m_Layout.channels[2] = {0, 16, 2, 4};
        m_Channels.Bind(0, 0);
        m_Channels.Bind(2, 1);
        m_Channels.Bind(3, 2);
    }
    void TearDown() override
    {
        for (RenderSurfaceHandle& surface : m_Surfaces)
            device->DestroyRenderSurface(surface);
        for (TextureID texture : m_Textures)
            device->DeleteTexture(texture);
        if (m_Program != 0)
            device->GetApi().DeleteProgram(m_Program);
        DestroyTestDevice();
    }

    // 8 x 8: red, green, blue and white quarters (red at the top left),
    // alpha falling from 255 at the left edge to 31 at the right.
    TextureID MakePatternTexture()
    {
        const uint8_t quarters[2][2][3] = {{{0, 0, 255}, {255, 255, 255}}, {{255, 0, 0}, {0, 255, 0}}};
        std::vector<uint8_t> pixels;
        for (int32_t y = 0; y < kSceneTextureSize; ++y) // rows bottom up
            for (int32_t x = 0; x < kSceneTextureSize; ++x)
            {
                const uint8_t* rgb = quarters[y / (kSceneTextureSize / 2)][x / (kSceneTextureSize / 2)];
                pixels.insert(pixels.end(), {rgb[0], rgb[1], rgb[2], uint8_t(255 - 32 * x)});
            }
        return MakeTexture(kSceneTextureSize, pixels);
    }
    TextureID MakeWhiteTexture() { return MakeTexture(1, {255, 255, 255, 255}); }
    TextureID MakeTexture(int32_t size, const std::vector<uint8_t>& pixels)
    {
        const TextureID texture = device->CreateTextureID();
        m_Textures.push_back(texture);
        device->UploadTexture2D(texture, kTexDim2D, pixels.data(), pixels.size(), size, size, kTexFormatRGBA32, 1, 0, 0,
                                0);
        SampleNearest(texture);
        return texture;
    }
    void SampleNearest(TextureID texture)
    {
        device->SetTextureParams(texture, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false, 0, 0.0f, 0);
    }

    RenderSurfaceHandle MakeTarget(int32_t width, int32_t height, int32_t samples = 1)
    {
        const TextureID texture = samples == 1 ? device->CreateTextureID() : 0;
        RenderSurfaceHandle surface =
            device->CreateRenderColorSurface(texture, width, height, 1, samples, kTexDim2D, kSceneRTFormatRGBA8, 0);
        m_Surfaces.push_back(surface);
        if (texture != 0)
            SampleNearest(texture);
        return surface;
    }

    void Target(RenderSurfaceHandle color, const float clear[4])
    {
        RenderTargetSetup setup;
        setup.color[0] = color != nullptr ? color : device->GetBackBufferColorSurface();
        setup.depth = color != nullptr ? nullptr : device->GetBackBufferDepthSurface();
        setup.colorCount = 1;
        device->SetRenderTargets(setup);
        device->SetViewport(RectInt{0, 0, setup.color[0]->width, setup.color[0]->height});
        if (clear != nullptr)
            device->Clear(kGfxClearAll, clear, 1.0f, 0);
    }
    void TargetDisplay(const float clear[4]) { Target(nullptr, clear); }

    void UseBlend(bool alphaBlended)
    {
        BlendStateDesc blend;
        if (alphaBlended)
        {
            blend.srcBlend = kBlendSrcAlpha;
            blend.dstBlend = kBlendOneMinusSrcAlpha;
            blend.srcBlendAlpha = kBlendOne;
            blend.dstBlendAlpha = kBlendOneMinusSrcAlpha;
        }
        else
        {
            blend.srcBlend = blend.srcBlendAlpha = kBlendOne;
            blend.dstBlend = blend.dstBlendAlpha = kBlendZero;
        }
        device->SetBlendState(device->CreateBlendState(blend));
    }

    // Indexed triangles with the texture on unit 0.
    void Draw(TextureID texture, const std::vector<SceneVertex>& vertices, const std::vector<uint16_t>& indices)
    {
        GfxTextureBinding binding;
        binding.textureID = texture;
        device->SetTextures(kShaderFragment, 1, &binding);
        VertexBuffer* vertexBuffer = device->CreateVertexBuffer();
        IndexBuffer* indexBuffer = device->CreateIndexBuffer();
        device->UpdateBuffer(vertexBuffer, 0, 0, vertices.size() * sizeof(SceneVertex), vertices.data(), 0);
        device->UpdateBuffer(indexBuffer, 0, 0, indices.size() * sizeof(uint16_t), indices.data(), 0);
        VertexStreamBinding stream;
        stream.buffer = vertexBuffer;
        stream.stride = sizeof(SceneVertex);
        DrawRange range;
        range.indexCount = static_cast<uint32_t>(indices.size());
        range.vertexCount = static_cast<uint32_t>(vertices.size());
        device->DrawBuffers(indexBuffer, &stream, 1, &range, 1, device->GetVertexDeclaration(m_Layout), m_Channels);
        device->DeleteBuffer(vertexBuffer);
        device->DeleteBuffer(indexBuffer);
    }
    void DrawQuads(TextureID texture, const std::vector<SceneQuad>& quads)
    {
        std::vector<SceneVertex> vertices;
        std::vector<uint16_t> indices;
        for (const SceneQuad& q : quads)
        {
            const uint16_t first = static_cast<uint16_t>(vertices.size());
            const uint8_t r = q.color[0], g = q.color[1], b = q.color[2], a = q.color[3];
            vertices.push_back({q.left, q.bottom, 0, 0, {r, g, b, a}});
            vertices.push_back({q.right, q.bottom, 1, 0, {r, g, b, a}});
            vertices.push_back({q.right, q.top, 1, 1, {r, g, b, a}});
            vertices.push_back({q.left, q.top, 0, 1, {r, g, b, a}});
            indices.insert(indices.end(), {uint16_t(first), uint16_t(first + 1), uint16_t(first + 2), uint16_t(first),
                                           uint16_t(first + 2), uint16_t(first + 3)});
        }
        Draw(texture, vertices, indices);
    }

    // Two overlapping pattern quads, the second tinted yellow and partly
    // transparent, alpha-blended over what the target holds.
    void DrawBlendedPattern(TextureID pattern)
    {
        UseBlend(true);
        DrawQuads(pattern, {{-0.75f, -0.25f, 0.25f, 0.75f}, {-0.25f, -0.75f, 0.75f, 0.25f, {255, 255, 0, 160}}});
    }

    // The active target's pixels read back through the device, rows top down.
    gfxtest::RGBAImage ReadActive(int32_t width, int32_t height)
    {
        Image image(width, height, kTexFormatRGBA32);
        EXPECT_TRUE(device->ReadbackImage(image, 0, 0, width, height, 0, 0));
        return gfxtest::FromBottomUpRows(image.GetImageData(), width, height, size_t(image.GetRowBytes()));
    }

    LogCapture log; // keeps the start-up's console lines off the test output
    std::vector<RenderSurfaceHandle> m_Surfaces;
    std::vector<TextureID> m_Textures;
    VertexChannelsDesc m_Layout;
    ShaderChannelBindings m_Channels;
    uint32_t m_Program = 0;
};

const float kSceneNavy[4] = {0.1f, 0.2f, 0.4f, 1.0f};
const float kSceneGrey[4] = {0.3f, 0.3f, 0.3f, 1.0f};
const float kScenePurple[4] = {0.5f, 0.0f, 0.5f, 1.0f};
} // namespace

// The blended pattern drawn into a render texture, then the texture drawn
// opaque onto the display 8 pixels right and 8 down, the display's clear
// showing in the left and top bands.
TEST_F(GLESGoldenScenes, BlendedQuadsThroughARenderTextureOntoTheDisplay)
{
    const TextureID pattern = MakePatternTexture();
    RenderSurfaceHandle target = MakeTarget(kTestDisplaySize, kTestDisplaySize);
    Target(target, kSceneNavy);
    DrawBlendedPattern(pattern);

    TargetDisplay(kScenePurple);
    UseBlend(false);
    DrawQuads(target->textureID, {{-0.75f, -1.25f, 1.25f, 0.75f}});
    EXPECT_TRUE(gfxtest::MatchesGolden(ReadActive(kTestDisplaySize, kTestDisplaySize), "GLESRenderTextureQuads"));
}

// A 32 x 24 region of the display grabbed into a render texture and drawn
// back over the display's upper right corner.
TEST_F(GLESGoldenScenes, AGrabOfTheDisplayDrawnBackOverIt)
{
    const TextureID pattern = MakePatternTexture();
    RenderSurfaceHandle grabbed = MakeTarget(32, 24);
    TargetDisplay(kSceneGrey);
    DrawBlendedPattern(pattern);
    device->GrabIntoRenderTexture(grabbed, nullptr, 8, 8, 32, 24);

    UseBlend(false);
    DrawQuads(grabbed->textureID, {{0.0f, 0.25f, 1.0f, 1.0f}});
    EXPECT_TRUE(gfxtest::MatchesGolden(ReadActive(kTestDisplaySize, kTestDisplaySize), "GLESGrab"));
}

// Slanted triangles drawn into a 4-sample target and resolved into a
// texture; the resolved edges carry the coverage of the samples.
TEST_F(GLESGoldenScenes, AMultisampledSceneResolvedIntoATexture)
{
    if (!GetGraphicsCaps().hasMultisampledRenderTextures || GetGLCaps().maxSamples < 4)
        GTEST_SKIP() << "no multisampling on this driver";
    const TextureID white = MakeWhiteTexture();
    RenderSurfaceHandle samples = MakeTarget(kTestDisplaySize, kTestDisplaySize, 4);
    RenderSurfaceHandle resolved = MakeTarget(kTestDisplaySize, kTestDisplaySize);
    ASSERT_EQ(samples->samples, 4);
    Target(samples, kSceneNavy);
    UseBlend(true);
    Draw(white,
         {{-0.9f, -0.8f, 0, 0, {255, 160, 0, 255}},
          {0.7f, -0.3f, 0, 0, {255, 160, 0, 255}},
          {-0.2f, 0.9f, 0, 0, {255, 160, 0, 255}},
          {-0.6f, 0.6f, 0, 0, {0, 255, 128, 128}},
          {0.9f, 0.1f, 0, 0, {0, 255, 128, 128}},
          {0.1f, -0.95f, 0, 0, {0, 255, 128, 128}}},
         {0, 1, 2, 3, 4, 5});
    device->ResolveColorSurface(samples, resolved);

    Target(resolved, nullptr);
    EXPECT_TRUE(gfxtest::MatchesGolden(ReadActive(kTestDisplaySize, kTestDisplaySize), "GLESMultisampleResolve"));
}
