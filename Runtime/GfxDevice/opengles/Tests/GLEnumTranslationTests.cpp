/*
 * Checks how engine format, target and state numbers become GL values. Part of the translation
 * sits in tables that are filled from the GL capabilities and the level, so the tests set those
 * first, build a translation and then read rows from it. The rest are free functions that need no
 * built translation, such as blend ops, filters and the way back from internal formats. Rows are
 * named by plain numbers, so inserting or moving a row in the format table means changing the
 * expected values here.
 */
#include "Runtime/GfxDevice/opengles/GLCaps.h"
#include "Runtime/GfxDevice/opengles/GLEnumTranslation.h"
#include "Runtime/GfxDevice/opengles/GLIncludes.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>

namespace
{
// Starts from a new object and returns it by value, so no case sees rows filled for another case's
// capabilities.
GLEnumTranslation Build(const GraphicsCapsGL& caps, int32_t level)
{
    GLEnumTranslation t;
    InitGLEnumTranslation(t, caps, level);
    return t;
}
} // namespace

TEST(GLEnumTranslation, FormatMaps)
{
    GraphicsCapsGL caps;
    caps.hasTextureStorage = true;
    caps.hasSRGB = true;
    const GLEnumTranslation t = Build(caps, kGLLevelES30);
    // TextureFormat → row, without and with sRGB.
    const struct
    {
        int32_t format;
        GLFormat linear, sRGB;
    } textureCases[] = {{4, 3, 4},    {5, 9, 10},   {3, 1, 2},    {7, 15, 15},  {21, 0, 0},
                        {34, 50, 51}, {48, 62, 63}, {54, 62, 63}, {59, 72, 73}, {45, 52, 53}};
    // A format with an sRGB variant moves up one row: format 4 goes from 3 to 4, format 34 from 50
    // to 51. Formats 7 and 21 have none and keep rows 15 and 0 either way.
    for (const auto& c : textureCases)
    {
        EXPECT_EQ(t.GetGLFormatFromTextureFormat(c.format, false), c.linear) << c.format;
        EXPECT_EQ(t.GetGLFormatFromTextureFormat(c.format, true), c.sRGB) << c.format;
    }
    // Formats 54 to 59 share the rows of 48 to 53: 48 and 54 both give row 62, 53 and 59 both give
    // 72.
    for (int32_t f = 48; f <= 53; ++f)
        EXPECT_EQ(t.GetGLFormatFromTextureFormat(f + 6, false), t.GetGLFormatFromTextureFormat(f, false)) << f;

    // Indexed by render texture format; format 21 has no row and gives -1. If kRTFormatCount
    // grows, the new entries here are silently 0, which is also a real expected value, so extend
    // the list along with it.
    const GLFormat rtExpected[kRTFormatCount] = {3,  0,  21, 0,  15, 17, 16, 0,  11, 0,  0, 25,
                                                 23, 20, 22, 19, 12, 29, 28, 27, 7,  -1, 26};
    for (int32_t f = 0; f < kRTFormatCount; ++f)
        EXPECT_EQ(t.GetGLFormatFromRenderTextureFormat(f, false), rtExpected[f]) << f;

    // Row 10 is what TextureFormat 5 gives with sRGB, as in the table above.
    const GLFormatDesc& row10 = t.GetGLFormatDesc(10);
    EXPECT_EQ(row10.internalFormat, GL_SRGB8_ALPHA8);
    EXPECT_EQ(row10.swizzle, 8u); // ARGB
    // Row 31 holds the depth format; DepthRowFollowsPackedAndDepth24 checks what it contains.
    EXPECT_EQ(t.GetGLFormatFromDepthFormat(2), 31);

    // The sRGB variant map: pairs move to their second row, everything else stays.
    for (GLFormat f = 0; f < kGLFormatCount; ++f)
    {
        // Below 10 the first row of a pair is odd; from 34 on it is even, with gaps at 48 and 49
        // and from 58 to 61. So 9 gives 10 and 50 gives 51, while 10, 48 and 51 stay as they are.
        const bool hasPair = f == 1 || f == 3 || f == 5 || f == 7 || f == 9 || (f >= 34 && f <= 47 && f % 2 == 0) ||
                             (f >= 50 && f <= 56 && f % 2 == 0) || (f >= 62 && f % 2 == 0);
        EXPECT_EQ(GetSRGBGLFormat(f), hasPair ? f + 1 : f) << f;
    }
}

TEST(GLEnumTranslation, ES2WithoutTextureStorageUsesUnsizedSRGBRows)
{
    GraphicsCapsGL caps;
    caps.hasSRGB = true;
    const GLEnumTranslation t = Build(caps, kGLLevelES20);
    const struct
    {
        GLFormat row;
        uint32_t internal, external;
    } cases[] = {
        {1, GL_RGB8, GL_RGB},
        {3, GL_RGBA8, GL_RGBA},
        {2, GL_SRGB_EXT, GL_SRGB_EXT},
        {4, GL_SRGB_ALPHA_EXT, GL_SRGB_ALPHA_EXT},
        {6, GL_SRGB_EXT, GL_SRGB_EXT},
        {8, GL_SRGB_ALPHA_EXT, GL_RGBA},
        {10, GL_SRGB_ALPHA_EXT, GL_RGBA},
    };
    // The linear rows 1 and 3 keep sized internal formats, while the sRGB rows fall back to the
    // unsized EXT ones. Row 10, GL_SRGB8_ALPHA8 in the test above, becomes GL_SRGB_ALPHA_EXT here.
    // Rows 8 and 10 still take GL_RGBA as external format, unlike row 4.
    for (const auto& c : cases)
    {
        EXPECT_EQ(t.GetGLFormatDesc(c.row).internalFormat, c.internal) << c.row;
        EXPECT_EQ(t.GetGLFormatDesc(c.row).externalFormat, c.external) << c.row;
        EXPECT_EQ(t.GetGLFormatDesc(c.row).flags, 0u) << c.row;
    }
    // The OES half float token has a different value from the core GL_HALF_FLOAT, so on ES 2.0
    // both texture rows and vertex types must use it.
    EXPECT_EQ(t.GetGLFormatDesc(19).type, GL_HALF_FLOAT_OES);
    EXPECT_EQ(t.GetGLFormatDesc(50).internalFormat, GL_ETC1_RGB8_OES);
    EXPECT_EQ(t.GetVertexType(1), GL_HALF_FLOAT_OES);
}

TEST(GLEnumTranslation, DepthRowFollowsPackedAndDepth24)
{
    const struct
    {
        bool packed, depth24;
        uint32_t internal, external, type, flags;
    } cases[] = {
        {true, true, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 0x4 | 0x8 | 0x10},
        {false, true, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 0x4 | 0x8},
        {false, false, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 0x4 | 0x8},
    };
    // Packed depth and stencil adds flag 0x10 and makes the row count as depth-stencil; 0x4 and
    // 0x8 are set in all three cases. Without packing, hasDepth24 chooses between 24 and 16 bits.
    // The size stays 3 even for the 16-bit format.
    for (const auto& c : cases)
    {
        GraphicsCapsGL caps;
        caps.hasTextureStorage = true;
        caps.hasPackedDepthStencil = c.packed;
        caps.hasDepth24 = c.depth24;
        const GLEnumTranslation t = Build(caps, kGLLevelES30);
        const GLFormatDesc& row = t.GetGLFormatDesc(31);
        EXPECT_EQ(row.internalFormat, c.internal);
        EXPECT_EQ(row.externalFormat, c.external);
        EXPECT_EQ(row.type, c.type);
        EXPECT_EQ(row.flags, c.flags);
        EXPECT_EQ(row.size, 3u);
        EXPECT_EQ(t.IsDepthStencilGLFormat(31), c.packed);
    }
}

TEST(GLEnumTranslation, TargetsAndUnsupportedEntries)
{
    // Texture targets follow these process-wide capabilities, not the GraphicsCapsGL passed to
    // Build. The flags are therefore set before building and put back below; the checks in between
    // are EXPECTs, which do not leave the test early.
    GraphicsCaps& main = GetGraphicsCaps();
    const bool saved3D = main.has3DTextures, savedArrays = main.has2DArrayTextures;
    main.has3DTextures = false;
    main.has2DArrayTextures = true;
    GraphicsCapsGL caps;
    GLEnumTranslation t = Build(caps, kGLLevelES20);
    EXPECT_EQ(t.GetFramebufferTarget(0), GL_FRAMEBUFFER);
    EXPECT_EQ(t.GetFramebufferTarget(1), GL_FRAMEBUFFER);
    EXPECT_EQ(t.GetTextureTarget(kTexDim3D), kGLInvalidEnum);
    EXPECT_EQ(t.GetTextureTarget(kTexDim2DArray), GL_TEXTURE_2D_ARRAY);
    // With multisample resolve, index 0 becomes the draw target and 1 the read target; before,
    // both were GL_FRAMEBUFFER.
    caps.hasMultisampleResolve = true;
    t = Build(caps, kGLLevelES30);
    EXPECT_EQ(t.GetFramebufferTarget(0), GL_DRAW_FRAMEBUFFER);
    EXPECT_EQ(t.GetFramebufferTarget(1), GL_READ_FRAMEBUFFER);
    main.has3DTextures = saved3D;
    main.has2DArrayTextures = savedArrays;

    // The ops used in BlendKinds, 0, 3, 4, 21 and 35, lie outside this gap.
    for (int32_t op = 5; op <= 20; ++op)
        EXPECT_EQ(GetGLBlendOp(op), kGLInvalidEnum) << op;
    EXPECT_EQ(GetGLTopology(2), kGLInvalidEnum);
    EXPECT_EQ(GetGLDrawBuffer(1), kGLInvalidEnum);
    // Filter 2 has a GL value only when the texture has mips: trilinear filtering has no meaning
    // without them.
    EXPECT_EQ(GetGLMinFilter(2, false), kGLInvalidEnum);
    EXPECT_EQ(GetGLMinFilter(2, true), static_cast<uint32_t>(GL_LINEAR_MIPMAP_LINEAR));
    EXPECT_EQ(GetGLCompareFunction(0), static_cast<uint32_t>(GL_ALWAYS));
    EXPECT_STREQ(GetGLShaderStageTitle(4), "fragment evaluation shader");
    EXPECT_EQ(GetShaderStageFromGLType(GL_FRAGMENT_SHADER), 4);
    // The three arguments land in separate bits: 1 in bit 0, 12 in bits 2 and 3, 48 in bits 4 and
    // 5, together 61.
    EXPECT_EQ(GetGLVertexAttribPacking(1, 4, 2), 1 | 12 | 48);
}

TEST(GLEnumTranslation, InternalFormatsMapBack)
{
    const struct
    {
        uint32_t internal;
        GLFormat row;
    } cases[] = {{GL_RGBA8, 3},
                 {GL_R8, 3},
                 {GL_SRGB_EXT, 3},
                 {GL_ALPHA, 13},
                 {GL_RGB8, 1},
                 {GL_R16F, 19},
                 {GL_SRGB8_ALPHA8, 4},
                 {GL_BGRA8_EXT, 7},
                 {GL_DEPTH24_STENCIL8, 31},
                 {GL_COMPRESSED_SRGB8_ETC2, 3},
                 {GL_ETC1_RGB8_OES, 50},
                 {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, 73}};
    // This is not a strict inverse of the format table. GL_R8, GL_SRGB_EXT and
    // GL_COMPRESSED_SRGB8_ETC2 all give row 3, and GL_SRGB8_ALPHA8 gives row 4 although row 10 can
    // hold it too.
    for (const auto& c : cases)
        EXPECT_EQ(GetGLFormatFromInternalFormat(c.internal), c.row) << std::hex << c.internal;
}

TEST(GLEnumTranslation, BlendKinds)
{
    const struct
    {
        uint8_t colorOp, alphaOp;
        uint16_t kind;
    } cases[] = {{0, 0, 0}, {3, 0, 1}, {0, 4, 1}, {21, 0, 2}, {3, 35, 3}};
    // An op of 3 or 4 in either channel is enough for kind 1, op 21 gives kind 2, and 3 together
    // with 35 gives kind 3.
    for (const auto& c : cases)
    {
        BlendStateDesc desc;
        desc.blendOp = c.colorOp;
        desc.blendOpAlpha = c.alphaOp;
        // Factors 5 and 10 must translate the same way for each kind, so the choice of op does not
        // disturb them.
        desc.srcBlend = 5;
        desc.dstBlend = 10;
        DeviceBlendStateGLES state;
        TranslateBlendState(desc, state);
        EXPECT_EQ(state.blendKind, c.kind) << int(c.colorOp) << " " << int(c.alphaOp);
        EXPECT_EQ(state.srcColor, GL_SRC_ALPHA);
        EXPECT_EQ(state.dstColor, GL_ONE_MINUS_SRC_ALPHA);
    }
}
