/*
 * Draws textured GUI rectangles, plain or nine-sliced, through the device's dynamic vertex buffer.
 * DrawGUITexture builds the geometry once in a stack array, writes texture and scale into the
 * material, and then submits the same vertices for each pass that can be set. The index tables are
 * constant and shared, so nothing here allocates or frees them. Built-in materials are created on
 * first use and remembered by instance id, and the clip texture is found again by name; its
 * one-texel border is what MakeClipTextureMatrix counts on.
 */
#include "Runtime/UI/IMGUI/GUIDrawing.h"

#include "Runtime/Camera/ImmediateDraws.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/GLTextureSettings.h"
#include "Runtime/Textures/Texture/Texture.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int32_t kGUIHideFlags = 61;
constexpr int32_t kGUITexture2D = 2;

// Vertices run bottom left, bottom right, top left, top right. The two triangles share the edge
// 1-2 and wind the same way.
const uint16_t kQuadIndices[6] = {0, 2, 1, 1, 2, 3};
// The nine cells of the 4 x 4 grid, row by row from the bottom edge.
constexpr auto kNineSliceIndices = []
{
    // An array can't be returned from a function, so the lambda returns it inside a struct. The
    // loops write 9 * 6 = 54 values; a smaller array would stop the build, since a constant
    // expression can't write out of bounds.
    struct Table
    {
        uint16_t values[kGUIMaxIndices];
    } table{};
    int n = 0;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            // The cell's bottom-left vertex; adding 4 moves up one grid row. The first cell gives
            // 0, 4, 1, 1, 4, 5 and the last, with i = 10, gives 10, 14, 11, 11, 14, 15.
            const uint16_t i = static_cast<uint16_t>(4 * row + column);
            const uint16_t cell[6] = {i, static_cast<uint16_t>(i + 4), static_cast<uint16_t>(i + 1),
                                      static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 4),
                                      static_cast<uint16_t>(i + 5)};
            for (uint16_t index : cell)
                table.values[n++] = index;
        }
    return table;
}();

FastPropertyName MainTexName()
{
    return GUIPropertyName("_MainTex");
}

// Returns null while the script mapper or the shader can't be found, which callers must expect.
Material* MakeGUIMaterial(const char* shaderName, bool withClipTexture)
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kGUIHideFlags);
    if (material != nullptr && withClipTexture)
    {
        material->SetTexture(GUIPropertyName("_GUIClipTexture"), GetGUIClipTexture());
    }
    return material;
}

// Made once the shader can be found; kept for the run, looked up again by
// instance id so that a destroyed material is made anew.
Material* CachedMaterial(InstanceID& id, const char* shaderName, bool withClipTexture)
{
    if (id != 0)
        if (auto* material = static_cast<Material*>(Object::IDToPointer(id)))
            return material;
    Material* material = MakeGUIMaterial(shaderName, withClipTexture);
    // A failure stores 0, so the next call tries again instead of remembering it.
    id = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// In the 16 x 16 texture this leaves 14 x 14 texels of 255 inside a frame of 0, matching the 1/16
// to 15/16 range of the clip matrix.
void ClipTexturePixel(uint8_t* pixel, int x, int y, int width, int height)
{
    *pixel = x == 0 || y == 0 || x == width - 1 || y == height - 1 ? 0 : 255;
}
} // namespace

FastPropertyName GUIPropertyName(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property;
}

// Returns the number of vertices written, 4 or kGUIMaxVertices, so the caller's array must have
// room for the larger. The index pointer refers to a constant table that the caller must neither
// change nor free.
int32_t BuildGUITextureGeometry(const Rectf& screen, const Rectf& source, const GUITextureBorders& borders,
                                ColorRGBA32 colour, float uvScale, int32_t textureWidth, int32_t textureHeight,
                                GUIVertex* vertices, const uint16_t** indices, int32_t* indexCount)
{
    // Edges are rounded, not sizes, so that touching rectangles stay gapless. With x = 10.4 and
    // width 20.3 the edges are 10 and 31, and a neighbour starting at 30.7 also begins at 31.
    const float left = std::floor(screen.x + 0.5f);
    const float right = std::floor(screen.x + screen.width + 0.5f);
    const float top = std::floor(screen.y + 0.5f);
    const float bottom = std::floor(screen.y + screen.height + 0.5f);
    const float uLeft = source.x, uRight = source.x + source.width;
    const float vBottom = source.y, vTop = source.y + source.height;
    if (!borders.Any())
    {
        const float xs[2] = {left, right}, us[2] = {uLeft, uRight};
        // Screen y grows downwards but v grows upwards, so the bottom edge is paired with the
        // smaller v.
        const float ys[2] = {bottom, top}, vs[2] = {vBottom, vTop};
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column)
                vertices[2 * row + column] = GUIVertex{xs[column], ys[row], 0, colour, us[column], vs[row]};
        *indices = kQuadIndices;
        *indexCount = 6;
        return 4;
    }
    // A size of zero or less counts as 1, which avoids dividing by zero below.
    const float tw = textureWidth > 0 ? static_cast<float>(textureWidth) : 1.0f;
    const float th = textureHeight > 0 ? static_cast<float>(textureHeight) : 1.0f;
    // Borders keep their size on screen however large the rectangle is, so only the middle cells
    // stretch. uvScale affects the texture coordinates alone: a left border of 8 on a texture 64
    // wide moves x by 8 and, at scale 1, u by 0.125.
    const float xs[4] = {left, left + borders.left, right - borders.right, right};
    const float us[4] = {uLeft, uLeft + borders.left * uvScale / tw, uRight - borders.right * uvScale / tw, uRight};
    const float ys[4] = {bottom, bottom - borders.bottom, top + borders.top, top};
    const float vs[4] = {vBottom, vBottom + borders.bottom * uvScale / th, vTop - borders.top * uvScale / th, vTop};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            vertices[4 * row + column] = GUIVertex{xs[column], ys[row], 0, colour, us[column], vs[row]};
    *indices = kNineSliceIndices.values;
    *indexCount = kGUIMaxIndices;
    return kGUIMaxVertices;
}

void GetGUITextureScale(const Texture& texture, float& scaleX, float& scaleY)
{
    scaleX = scaleY = 1.0f;
    const int32_t width = texture.GetDataWidth(), height = texture.GetDataHeight();
    // The scale stays 1 if both sides are powers of two, if the texture isn't 2D, or if it can be
    // used at its own size.
    if ((IsPowerOfTwo(width) && IsPowerOfTwo(height)) || texture.GetDimension() != kGUITexture2D ||
        texture.CanUseNonPowerOfTwo())
        return;
    int32_t w = width, h = height;
    if (texture.HasMipMap())
    {
        // The top mip levels left out by the global limit reduce the data size too; the floor of 1
        // matters for small textures, where 3 >> 2 would be 0.
        const int32_t skip = std::max(0, Texture::GetMasterTextureLimit());
        w = std::max(width >> skip, 1);
        h = std::max(height >> skip, 1);
    }
    const int32_t gpuWidth = texture.GetGpuWidth(), gpuHeight = texture.GetGpuHeight();
    if (gpuWidth > 0)
        scaleX = static_cast<float>(w) / static_cast<float>(gpuWidth);
    if (gpuHeight > 0)
        scaleY = static_cast<float>(h) / static_cast<float>(gpuHeight);
}

void DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& source, const GUITextureBorders& borders,
                    ColorRGBA32 colour, float uvScale, Material* material)
{
    if (texture == nullptr)
    {
        LogMessage("DrawGUITexture: texture is null", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    if (material == nullptr)
        material = GetGUITextureMaterial();
    ShaderPassContext* passContext = GetSharedPassContext();
    // Unlike a null texture, a missing material, device or pass context skips the draw without
    // logging.
    if (material == nullptr || GetGfxDevice() == nullptr || passContext == nullptr)
        return;
    GUIVertex vertices[kGUIMaxVertices];
    const uint16_t* indices = nullptr;
    int32_t indexCount = 0;
    const int32_t vertexCount =
        BuildGUITextureGeometry(screen, source, borders, colour, uvScale, texture->GetDataWidth(),
                                texture->GetDataHeight(), vertices, &indices, &indexCount);
    // Texture and scale must be in the material before SetPass applies it. They stay there
    // afterwards, so a material supplied by the caller is changed by the draw.
    material->SetTexture(MainTexName(), texture);
    float sx, sy;
    GetGUITextureScale(*texture, sx, sy);
    material->SetTextureScaleAndOffset(MainTexName(), Vector2f(sx, sy), Vector2f(0, 0));

    Shader* shader = material->GetShader();
    const int32_t subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    // A pass for which SetPass returns null is skipped and the others are still drawn.
    for (int32_t pass = 0; pass < material->GetPassCount(); ++pass)
        if (const ShaderChannelBindings* channels = material->SetPass(pass, *passContext, subShader))
            SubmitGUIGeometry(*channels, vertices, vertexCount, indices, indexCount);
}

void SubmitGUIGeometry(const ShaderChannelBindings& channels, const GUIVertex* vertices, int32_t vertexCount,
                       const uint16_t* indices, int32_t indexCount)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    DynamicVBO& vbo = device->GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // If no chunk can be had, this geometry is dropped without a message.
    if (!vbo.GetChunk(sizeof(GUIVertex), static_cast<uint32_t>(vertexCount), static_cast<uint32_t>(indexCount),
                      kPrimitiveTriangles, &chunk))
        return;
    // Vertices are copied as raw bytes and later read through the trail vertex format, so the
    // layout of GUIVertex must stay in step with that format and kTrailVertexChannels.
    std::memcpy(chunk.vbPtr, vertices, sizeof(GUIVertex) * static_cast<size_t>(vertexCount));
    std::memcpy(chunk.ibPtr, indices, sizeof(uint16_t) * static_cast<size_t>(indexCount));
    // Writing ends here: the chunk is released with the counts actually filled before it is drawn,
    // and its pointers mustn't be used afterwards.
    vbo.ReleaseChunk(chunk, static_cast<uint32_t>(vertexCount), static_cast<uint32_t>(indexCount));
    VertexFormat* vertexFormat = GetTrailVertexFormat().GetVertexFormat();
    VertexDeclaration* declaration =
        vertexFormat != nullptr ? vertexFormat->GetVertexDeclaration(channels.channelMask) : nullptr;
    vbo.DrawChunk(chunk, channels, kTrailVertexChannels, declaration, nullptr, 0);
}

const uint16_t* GetGUINineSliceIndices()
{
    return kNineSliceIndices.values;
}

void DrawGUITexture(const Rectf& screen, Texture* texture, ColorRGBA32 colour, Material* material)
{
    // The source (0, 0, 1, 1) selects the whole texture.
    DrawGUITexture(screen, texture, Rectf(0, 0, 1, 1), GUITextureBorders(), colour, 1.0f, material);
}

void DrawGUITexture(const Rectf& screen, Texture* texture, const GUITextureBorders& borders, ColorRGBA32 colour,
                    Material* material)
{
    DrawGUITexture(screen, texture, Rectf(0, 0, 1, 1), borders, colour, 1.0f, material);
}

Texture2D* GetGUIClipTexture()
{
    if (auto* existing = static_cast<Texture2D*>(BuiltinTextures::Find("KavelGUIClip")))
        return existing;
    // Nearest filtering keeps the step from 255 to 0 sharp, and clamping makes coordinates outside
    // 0..1 read the zero border, however far out they lie.
    return BuiltinTextures::CreateBuiltinTexture("KavelGUIClip", 16, 16, kTexFormatAlpha8, &ClipTexturePixel,
                                                 kTexFilterNearest, kTexWrapClamp);
}

Material* GetGUIClipMaterial()
{
    // Each getter has its own static id; sharing one would hand out whichever material was made
    // first.
    static InstanceID id = 0;
    return CachedMaterial(id, "Hidden/Internal-GUITextureClip", true);
}

Material* GetGUIClipTextMaterial()
{
    static InstanceID id = 0;
    return CachedMaterial(id, "Hidden/Internal-GUITextureClipText", true);
}

Material* GetGUITextureMaterial()
{
    static InstanceID id = 0;
    // The default material of DrawGUITexture. It gets no clip texture, unlike the two above.
    return CachedMaterial(id, "Hidden/Internal-GUITexture", false);
}
