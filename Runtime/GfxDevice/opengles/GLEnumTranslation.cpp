/*
 * Turns the engine's small enum indices into OpenGL constants. Mappings that hold for every device
 * sit in constant tables read by simple lookups, while those that depend on the GL level or on
 * capabilities are filled into a GLEnumTranslation by InitGLEnumTranslation, which has to run
 * before the format getters give useful answers. A texture or render texture format is first
 * mapped to a GLFormat, a row number in the format table, and that row holds the GL enums, flags,
 * swizzle and size. An sRGB variant sits one row after its linear format, and the sRGB lookup
 * depends on that layout. Blend and stencil descriptions are translated whole into device state
 * through the same lookups.
 */
#include "Runtime/GfxDevice/opengles/GLEnumTranslation.h"

#include "Runtime/GfxDevice/opengles/GLCaps.h"
#include "Runtime/GfxDevice/opengles/GLIncludes.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <cstring>

namespace
{
// Indexed by texture format, giving a row of the table built by BuildGLFormatTable. For example,
// 10 gives row 34, the DXT1 row. A 0 leads to the blank row, meaning no GL format. Only linear
// rows appear here, since sRGB is applied afterwards. Indices 48-53 and 54-59 share the same ASTC
// rows.
const GLFormat kTextureFormatMap[kTextureFormatCount] = {
    0,  13, 18, 1,  3,  9,  25, 15, 5,  14, // 0-9
    34, 36, 38, 17, 7,  19, 20, 21, 22, 23, // 10-19
    25, 0,  0,  24, 0,  0,  0,  0,  0,  0,  // 20-29
    40, 44, 42, 46, 50, 48, 49, 0,  0,  0,  // 30-39
    0,  58, 59, 60, 61, 52, 54, 56, 62, 64, // 40-49
    66, 68, 70, 72, 62, 64, 66, 68, 70, 72, // 50-59
    0,  0,                                  // 60-61
};

// Indexed by render texture format: 0 gives row 3, which is RGBA8. Entry 21 is -1, which is no row
// at all, so it must not be used to index the format table.
const GLFormat kRenderTextureFormatMap[kRTFormatCount] = {3,  0,  21, 0,  15, 17, 16, 0,  11, 0,  0, 25,
                                                          23, 20, 22, 19, 12, 29, 28, 27, 7,  -1, 26};

// Each row names the source for red, green, blue and alpha in that order, and is chosen by the
// swizzle field of a format row. Rows 1 to 3 fill absent colour channels with zero and alpha with
// one, rows 5 and 6 exchange red and blue, and row 7 returns a red-only texture as alpha.
const uint32_t kSwizzles[9][4] = {
    {GL_ZERO, GL_ZERO, GL_ZERO, GL_ONE},   {GL_RED, GL_ZERO, GL_ZERO, GL_ONE},    {GL_RED, GL_GREEN, GL_ZERO, GL_ONE},
    {GL_RED, GL_GREEN, GL_BLUE, GL_ONE},   {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, {GL_BLUE, GL_GREEN, GL_RED, GL_ONE},
    {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA}, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED},   {GL_ALPHA, GL_RED, GL_GREEN, GL_BLUE},
};

// Both ends are GL_ALWAYS, so index 0 passes every comparison just as index 8 does.
const uint32_t kCompareFunctions[9] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                       GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const uint32_t kStencilOps[8] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
// Position is the key and follows the engine's numbering, not the order of the GL values, so
// entries must not be sorted or regrouped.
const uint32_t kBlendFactors[11] = {GL_ZERO,
                                    GL_ONE,
                                    GL_DST_COLOR,
                                    GL_SRC_COLOR,
                                    GL_ONE_MINUS_DST_COLOR,
                                    GL_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_COLOR,
                                    GL_DST_ALPHA,
                                    GL_ONE_MINUS_DST_ALPHA,
                                    GL_SRC_ALPHA_SATURATE,
                                    GL_ONE_MINUS_SRC_ALPHA};
// Fills table positions that have no GL counterpart, keeping the later entries at their proper
// index.
constexpr uint32_t X = kGLInvalidEnum;
// Indices 0-4 are the ordinary equations, 5-20 have no GL equivalent here, and 21-35 are the KHR
// advanced equations. TranslateBlendState tests these same ranges by number, so moving an entry
// means changing it too.
const uint32_t kBlendOps[36] = {GL_FUNC_ADD,
                                GL_FUNC_SUBTRACT,
                                GL_FUNC_REVERSE_SUBTRACT,
                                GL_MIN,
                                GL_MAX,
                                X,
                                X,
                                X,
                                X,
                                X,
                                X,
                                X,
                                X,
                                X,
                                X,
                                X,
                                X,
                                X,
                                X,
                                X,
                                X,
                                GL_MULTIPLY_KHR,
                                GL_SCREEN_KHR,
                                GL_OVERLAY_KHR,
                                GL_DARKEN_KHR,
                                GL_LIGHTEN_KHR,
                                GL_COLORDODGE_KHR,
                                GL_COLORBURN_KHR,
                                GL_HARDLIGHT_KHR,
                                GL_SOFTLIGHT_KHR,
                                GL_DIFFERENCE_KHR,
                                GL_EXCLUSION_KHR,
                                GL_HSL_HUE_KHR,
                                GL_HSL_SATURATION_KHR,
                                GL_HSL_COLOR_KHR,
                                GL_HSL_LUMINOSITY_KHR};
// Read in both directions: GetGLShaderStage goes from index to enum and GetShaderStageFromGLType
// searches back. The titles below must keep the same order.
const uint32_t kShaderStages[kGLShaderStageCount] = {GL_VERTEX_SHADER,          GL_TESS_CONTROL_SHADER,
                                                     GL_TESS_EVALUATION_SHADER, GL_GEOMETRY_SHADER,
                                                     GL_FRAGMENT_SHADER,        GL_COMPUTE_SHADER};
const char* const kShaderStageTitles[kGLShaderStageCount] = {"vertex shader",
                                                             "tessellation control shader",
                                                             "tessellation evaluation shader",
                                                             "geometry evaluation shader",
                                                             "fragment evaluation shader",
                                                             "compute evaluation shader"};
// Index 2 has no GL primitive of its own and yields the invalid enum.
const uint32_t kTopologies[6] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, X, GL_LINES, GL_LINE_STRIP, GL_POINTS};
// Colour attachment n is at index n + 3, so attachment 2 is at index 5. The first three entries
// are for no buffer, an invalid value and the back buffer.
const uint32_t kDrawBuffers[11] = {GL_NONE,
                                   X,
                                   GL_BACK,
                                   GL_COLOR_ATTACHMENT0,
                                   GL_COLOR_ATTACHMENT1,
                                   GL_COLOR_ATTACHMENT2,
                                   GL_COLOR_ATTACHMENT3,
                                   GL_COLOR_ATTACHMENT4,
                                   GL_COLOR_ATTACHMENT5,
                                   GL_COLOR_ATTACHMENT6,
                                   GL_COLOR_ATTACHMENT7};
const uint32_t kMinFilters[3] = {GL_NEAREST, GL_LINEAR, X};
// Used when the texture has mips. The filters are kept in two tables because a mipmap filter on a
// texture without a full mip chain leaves it incomplete in GL.
const uint32_t kMinFiltersMips[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
// Magnification never reads mips, so indices 1 and 2 both become plain linear.
const uint32_t kMagFilters[3] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
const uint32_t kWrapModes[2] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
// The last entry copies colour and depth in a single blit.
const uint32_t kBlitMasks[4] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT,
                                GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};
// The order must match the engine's capability indices, since GetGLCapability looks entries up by
// position alone.
const uint32_t kCapabilities[kGLCapCount] = {GL_BLEND,
                                             GL_COLOR_LOGIC_OP,
                                             GL_CULL_FACE,
                                             GL_DEBUG_OUTPUT,
                                             GL_DEBUG_OUTPUT_SYNCHRONOUS,
                                             GL_DEPTH_CLAMP,
                                             GL_DEPTH_TEST,
                                             GL_DITHER,
                                             GL_FRAMEBUFFER_SRGB_EXT,
                                             GL_LINE_SMOOTH,
                                             GL_MULTISAMPLE,
                                             GL_POLYGON_OFFSET_FILL,
                                             GL_POLYGON_OFFSET_LINE,
                                             GL_POLYGON_OFFSET_POINT,
                                             GL_POLYGON_SMOOTH,
                                             GL_PRIMITIVE_RESTART,
                                             GL_PRIMITIVE_RESTART_FIXED_INDEX,
                                             GL_RASTERIZER_DISCARD,
                                             GL_SAMPLE_ALPHA_TO_COVERAGE,
                                             GL_SAMPLE_ALPHA_TO_ONE,
                                             GL_SAMPLE_COVERAGE,
                                             GL_SAMPLE_SHADING,
                                             GL_SAMPLE_MASK,
                                             GL_SCISSOR_TEST,
                                             GL_STENCIL_TEST,
                                             GL_TEXTURE_CUBE_MAP_SEAMLESS,
                                             GL_PROGRAM_POINT_SIZE};
const uint32_t kMemoryBarriers[13] = {
    GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT, GL_ELEMENT_ARRAY_BARRIER_BIT,       GL_UNIFORM_BARRIER_BIT,
    GL_TEXTURE_FETCH_BARRIER_BIT,       GL_SHADER_IMAGE_ACCESS_BARRIER_BIT, GL_COMMAND_BARRIER_BIT,
    GL_PIXEL_BUFFER_BARRIER_BIT,        GL_TEXTURE_UPDATE_BARRIER_BIT,      GL_BUFFER_UPDATE_BARRIER_BIT,
    GL_FRAMEBUFFER_BARRIER_BIT,         GL_TRANSFORM_FEEDBACK_BARRIER_BIT,  GL_ATOMIC_COUNTER_BARRIER_BIT,
    GL_SHADER_STORAGE_BARRIER_BIT};
const uint32_t kSRGBDecode[2] = {GL_DECODE_EXT, GL_SKIP_DECODE_EXT};
// The three packing tables hold values already shifted into place: kind in bits 0-1, component
// count less one in bits 2-3, and vertex format from bit 4 up. Because the fields do not overlap,
// they can simply be ORed together.
const uint8_t kPackingKind[4] = {0, 1, 2, 3};
const uint8_t kPackingComponents[4] = {0, 4, 8, 12};
// Not in rising order: format 2 gives 48 and format 3 gives 32, so this cannot be replaced by a
// shift of the index.
const uint8_t kPackingFormat[5] = {0, 16, 48, 32, 64};
} // namespace

// Zeroed tables make a lookup before InitGLEnumTranslation return format 0, the blank row, instead
// of an indeterminate value.
GLEnumTranslation::GLEnumTranslation()
{
    std::memset(framebufferTargets, 0, sizeof(framebufferTargets));
    std::memset(formats, 0, sizeof(formats));
    std::memset(textureFormats, 0, sizeof(textureFormats));
    std::memset(renderTextureFormats, 0, sizeof(renderTextureFormats));
    std::memset(depthFormats, 0, sizeof(depthFormats));
    std::memset(vertexTypes, 0, sizeof(vertexTypes));
    std::memset(bufferTargets, 0, sizeof(bufferTargets));
    std::memset(labelTypes, 0, sizeof(labelTypes));
    std::memset(bufferRemap, 0, sizeof(bufferRemap));
}

// Looks up the linear row first and then steps to its sRGB partner if it has one. Texture format 4
// gives row 3, or row 4 with sRGB; a format with no partner returns the same row either way.
GLFormat GLEnumTranslation::GetGLFormatFromTextureFormat(int32_t textureFormat, bool sRGB) const
{
    GL_TRANSLATION_INDEX(textureFormat, kTextureFormatCount);
    const GLFormat format = textureFormats[textureFormat];
    return sRGB ? GetSRGBGLFormat(format) : format;
}

// Works like the texture format lookup but through its own map. Render texture format 2 gives row
// 21, a half-float row with no sRGB partner, so the flag changes nothing there.
GLFormat GLEnumTranslation::GetGLFormatFromRenderTextureFormat(int32_t renderTextureFormat, bool sRGB) const
{
    GL_TRANSLATION_INDEX(renderTextureFormat, kRTFormatCount);
    const GLFormat format = renderTextureFormats[renderTextureFormat];
    return sRGB ? GetSRGBGLFormat(format) : format;
}

// Keeps the table below to one line a format. The swizzle is an index into kSwizzles, not a GL
// enum, and for plain colour formats the size is bytes per pixel, such as 4 for RGBA8 and 8 for
// RGBA16F.
GLFormatDesc Row(uint32_t internalFormat, uint32_t externalFormat, uint32_t type, uint32_t flags, uint32_t swizzle,
                 uint32_t size)
{
    return {internalFormat, externalFormat, type, flags, swizzle, size};
}

// Writes rows 0 to 73, so the array must hold at least 74. Row numbers are fixed whatever the
// device supports: capabilities change what a row contains, never where it is, because the maps
// and the sRGB lookup refer to rows by number.
void BuildGLFormatTable(GLFormatDesc* f, const GraphicsCapsGL& caps, int32_t level)
{
    const bool es2 = level == kGLLevelES20;
    // ES 2.0 uploads take an unsized internal format that equals the external one, but immutable
    // storage requires sized formats, so texture storage switches ES 2.0 to sized ones too.
    const bool sized = !es2 || caps.hasTextureStorage;
    const bool sRGB = caps.hasSRGB;
    // One capability value separates the ways of handling BGRA data: 2 means the channels can be
    // swizzled, and 1 means BGRA is uploaded directly. With any other value neither is used and
    // the rows fall back to RGBA.
    const bool swizzle = caps.textureSwizzleSupport == 2;
    const bool bgra = caps.textureSwizzleSupport == 1;
    const bool desktop = IsGLCoreLevel(level);
    // Added to a row's flags when the texture can be allocated with immutable storage.
    const uint32_t S = caps.hasTextureStorage ? uint32_t(kGLFormatImmutable) : 0u;
    const uint32_t C = kGLFormatCompressed | S;
    // For the ETC and EAC rows, which also carry the flag that ends the mip chain at 4.
    const uint32_t E = kGLFormatCompressed | kGLFormatMipStopsAt4 | S;
    // The Vivante workaround takes immutable storage away from the DXT rows only; other compressed
    // rows keep it.
    const uint32_t dxt = caps.vivanteFormatWorkaround ? kGLFormatCompressed : C;
    // The OES half-float enum has a different value from the core one, so ES 2.0 must be given its
    // own.
    const uint32_t half = es2 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    const uint32_t ub = GL_UNSIGNED_BYTE;

    // Without sRGB support these fall back to the linear formats, so the sRGB rows stay usable but
    // the data is not decoded. With support, ES 2.0 without texture storage uses GL_SRGB_EXT as
    // both internal and external format, while sized levels pair GL_SRGB8 with GL_RGB.
    const uint32_t rgbSRGBInternal = sRGB ? (sized ? GL_SRGB8 : GL_SRGB_EXT) : (sized ? GL_RGB8 : GL_RGB);
    const uint32_t rgbSRGBExternal = sRGB && !sized ? GL_SRGB_EXT : GL_RGB;
    const uint32_t rgbaSRGBInternal =
        sRGB ? (sized ? GL_SRGB8_ALPHA8 : GL_SRGB_ALPHA_EXT) : (sized ? GL_RGBA8 : GL_RGBA);
    const uint32_t rgbaSRGBExternal = sRGB && !sized ? GL_SRGB_ALPHA_EXT : GL_RGBA;
    // Desktop GL takes BGRA data into RGBA8 storage. ES needs a BGRA internal format to go with
    // it, sized when texture storage is present and unsized otherwise.
    const uint32_t bgraInternal = bgra ? (desktop ? GL_RGBA8 : (caps.hasTextureStorage ? GL_BGRA8_EXT : GL_BGRA_EXT))
                                       : (sized ? GL_RGBA8 : GL_RGBA);
    const uint32_t bgraExternal = bgra ? GL_BGRA_EXT : GL_RGBA;
    const uint32_t depth16 = caps.hasNonlinearDepth ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;
    // Stencil exists with a packed depth-stencil format.
    const uint32_t stencil = caps.hasPackedDepthStencil ? uint32_t(kGLFormatStencil) : 0u;

    // The blank row that unmapped formats lead to.
    f[0] = Row(0, 0, 0, 0, 0, 0);
    // From here, linear and sRGB versions sit in adjacent rows, 1 and 2, 3 and 4, and so on up to
    // row 10. Inserting a row between a pair would break GetSRGBGLFormat.
    f[1] = Row(GL_RGB8, GL_RGB, ub, S, 3, 3);
    f[2] = Row(rgbSRGBInternal, rgbSRGBExternal, ub, S, 3, 3);
    f[3] = Row(GL_RGBA8, GL_RGBA, ub, S, 4, 4);
    f[4] = Row(rgbaSRGBInternal, rgbaSRGBExternal, ub, S, 4, 4);
    f[5] = Row(GL_RGB8, GL_RGB, ub, S, 5, 3);
    f[6] = Row(rgbSRGBInternal, rgbSRGBExternal, ub, S, 5, 3);
    f[7] = Row(bgraInternal, bgraExternal, ub, S, 6, 4);
    f[8] = Row(rgbaSRGBInternal, bgraExternal, ub, S, 6, 4);
    f[9] = Row(GL_RGBA8, GL_RGBA, ub, S, 8, 4);
    f[10] = Row(sized ? GL_SRGB8_ALPHA8 : GL_SRGB_ALPHA_EXT, GL_RGBA, ub, S, 8, 4);
    f[11] = Row(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, S, 4, 4);
    f[12] = Row(GL_R8, GL_RED, ub, S, 1, 1);
    // With swizzling, alpha is stored as R8 and swizzle 7 moves red into alpha with zero colour;
    // otherwise the older GL_ALPHA format is used. Immutable storage has stricter conditions here
    // than in the other rows, so S is not used.
    f[13] = Row(swizzle ? GL_R8 : GL_ALPHA, swizzle ? GL_RED : GL_ALPHA, ub,
                (!es2 && caps.hasTextureStorage && caps.textureSwizzleSupport != 0) ? kGLFormatImmutable : 0u, 7, 1);
    f[14] = Row(GL_R16, GL_RED, GL_UNSIGNED_SHORT, S, 7, 2);
    f[15] = Row(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, S, 3, 2);
    f[16] = Row(GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, S, 4, 2);
    f[17] = Row(GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S, 4, 2);
    f[18] = Row(GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S, 6, 2);
    // The float, half and integer flags mark rows by component type, so code holding only a row
    // can tell them apart.
    f[19] = Row(GL_R16F, GL_RED, half, S | kGLFormatHalf, 1, 2);
    f[20] = Row(GL_RG16F, GL_RG, half, S | kGLFormatHalf, 2, 4);
    f[21] = Row(GL_RGBA16F, GL_RGBA, half, S | kGLFormatHalf, 4, 8);
    f[22] = Row(GL_R32F, GL_RED, GL_FLOAT, S | kGLFormatFloat, 1, 4);
    f[23] = Row(GL_RG32F, GL_RG, GL_FLOAT, S | kGLFormatFloat, 2, 8);
    f[24] = Row(GL_RGB32F, GL_RGB, GL_FLOAT, S | kGLFormatFloat, 3, 12);
    f[25] = Row(GL_RGBA32F, GL_RGBA, GL_FLOAT, S | kGLFormatFloat, 4, 16);
    f[26] = Row(GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, S, 3, 4);
    // Integer textures need the _INTEGER external formats; GL rejects a plain GL_RED with integer
    // storage.
    f[27] = Row(GL_R32I, GL_RED_INTEGER, GL_INT, S | kGLFormatInteger, 1, 4);
    f[28] = Row(GL_RG32I, GL_RG_INTEGER, GL_INT, S | kGLFormatInteger, 2, 8);
    f[29] = Row(GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, S | kGLFormatInteger, 4, 16);
    f[30] = Row(depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, S | kGLFormatDepth, 4, 2);
    // Row 31 always exists and holds the best depth format available: packed depth-stencil, then
    // 24-bit depth, then 16-bit. Only the packed case carries the stencil flag, because the
    // stencil value is zero in the other two.
    if (caps.hasPackedDepthStencil)
        f[31] = Row(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, S | kGLFormatDepth | stencil, 4, 3);
    else if (caps.hasDepth24)
        f[31] = Row(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, S | kGLFormatDepth | stencil, 4, 3);
    else
        f[31] = Row(depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, S | kGLFormatDepth | stencil, 4, 3);
    f[32] = Row(GL_STENCIL_INDEX8, 0, 0, S | stencil, 4, 1);
    f[33] = Row(GL_COVERAGE_COMPONENT4_NV, 0, 0, S, 4, 0);
    // Without compressed sRGB support, rows 35, 37 and 39 repeat their linear neighbour, so asking
    // for sRGB still gives a format the device accepts. The PVRTC rows below do the same with
    // their own capability.
    const bool s3tcSRGB = caps.hasSRGBCompressedS3TC;
    f[34] = Row(GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, dxt, 3, 8);
    f[35] = Row(s3tcSRGB ? GL_COMPRESSED_SRGB_S3TC_DXT1_EXT : GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, dxt, 3, 8);
    f[36] = Row(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, dxt, 4, 16);
    f[37] = Row(s3tcSRGB ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT : GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, dxt, 4, 16);
    f[38] = Row(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, dxt, 4, 16);
    f[39] = Row(s3tcSRGB ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, dxt, 4, 16);
    const bool pvrSRGB = caps.hasSRGBPVRTC;
    f[40] = Row(GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, C, 3, 32);
    f[41] = Row(pvrSRGB ? GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT : GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, C, 3, 32);
    f[42] = Row(GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, C, 3, 32);
    f[43] = Row(pvrSRGB ? GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT : GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, C, 3, 32);
    f[44] = Row(GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, C, 4, 32);
    f[45] =
        Row(pvrSRGB ? GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT : GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, C, 4, 32);
    f[46] = Row(GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, C, 4, 32);
    f[47] =
        Row(pvrSRGB ? GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT : GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, C, 4, 32);
    // The ATC formats have no sRGB versions, so rows 48 and 49 are two separate formats and not a
    // pair.
    f[48] = Row(GL_ATC_RGB_AMD, 0, 0, C, 3, 8);
    f[49] = Row(GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 0, 0, C, 4, 16);
    // ETC2 decoders also read ETC1 data, so later levels load these textures as ETC2 and gain an
    // sRGB version. ES 2.0 uses the ETC1 enum for both rows.
    f[50] = Row(es2 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_RGB8_ETC2, 0, 0, E, 3, 16);
    f[51] = Row(es2 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_SRGB8_ETC2, 0, 0, E, 3, 16);
    f[52] = Row(GL_COMPRESSED_RGB8_ETC2, 0, 0, E, 3, 8);
    f[53] = Row(GL_COMPRESSED_SRGB8_ETC2, 0, 0, E, 3, 8);
    f[54] = Row(GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, E, 4, 8);
    f[55] = Row(GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, E, 4, 8);
    f[56] = Row(GL_COMPRESSED_RGBA8_ETC2_EAC, 0, 0, E, 4, 16);
    f[57] = Row(GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 0, 0, E, 4, 16);
    f[58] = Row(GL_COMPRESSED_R11_EAC, 0, 0, E, 1, 8);
    f[59] = Row(GL_COMPRESSED_SIGNED_R11_EAC, 0, 0, E, 1, 8);
    f[60] = Row(GL_COMPRESSED_RG11_EAC, 0, 0, E, 2, 16);
    f[61] = Row(GL_COMPRESSED_SIGNED_RG11_EAC, 0, 0, E, 2, 16);
    const uint32_t astc[6] = {GL_COMPRESSED_RGBA_ASTC_4x4_KHR,   GL_COMPRESSED_RGBA_ASTC_5x5_KHR,
                              GL_COMPRESSED_RGBA_ASTC_6x6_KHR,   GL_COMPRESSED_RGBA_ASTC_8x8_KHR,
                              GL_COMPRESSED_RGBA_ASTC_10x10_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR};
    const uint32_t astcSRGB[6] = {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR,
                                  GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR,
                                  GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR};
    // Pairs each block size's linear and sRGB formats from row 62 on: i = 2, the 6x6 block, fills
    // rows 66 and 67. The size is 16 for them all because an ASTC block is 128 bits whatever its
    // footprint.
    for (int i = 0; i < 6; ++i)
    {
        f[62 + 2 * i] = Row(astc[i], 0, 0, C, 4, 16);
        f[63 + 2 * i] = Row(astcSRGB[i], 0, 0, C, 4, 16);
    }
}

// Fills the tables for one device. Both the GL capabilities passed in and the general graphics
// capabilities must be settled first, as their values are baked into the tables and later changes
// are not seen.
void InitGLEnumTranslation(GLEnumTranslation& t, const GraphicsCapsGL& caps, int32_t level)
{
    const GraphicsCaps& main = GetGraphicsCaps();
    // Separate draw and read targets are used only when multisample resolve is available.
    // Otherwise both slots hold GL_FRAMEBUFFER, so binding through one also replaces what was
    // bound through the other.
    t.framebufferTargets[0] = caps.hasMultisampleResolve ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    t.framebufferTargets[1] = caps.hasMultisampleResolve ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
    t.framebufferTargets[2] = GL_TEXTURE_2D;
    // A texture kind the device lacks gets the invalid enum, not a substitute target.
    t.framebufferTargets[3] = main.has3DTextures ? GL_TEXTURE_3D : kGLInvalidEnum;
    t.framebufferTargets[4] = GL_TEXTURE_CUBE_MAP;
    t.framebufferTargets[5] = main.has2DArrayTextures ? GL_TEXTURE_2D_ARRAY : kGLInvalidEnum;
    BuildGLFormatTable(t.formats, caps, level);
    std::memcpy(t.textureFormats, kTextureFormatMap, sizeof(kTextureFormatMap));
    std::memcpy(t.renderTextureFormats, kRenderTextureFormatMap, sizeof(kRenderTextureFormatMap));
    // These are row numbers in the format table, not GL enums: index 0 is no depth, 1 the 16-bit
    // row, and 2 the row with the best depth format found.
    t.depthFormats[0] = 0;
    t.depthFormats[1] = 30;
    t.depthFormats[2] = 31;
    // Built at run time, unlike the constant tables, because the half-float enum depends on the
    // level.
    const uint32_t vertexTypes[5] = {GL_FLOAT,
                                     level == kGLLevelES20 ? uint32_t(GL_HALF_FLOAT_OES) : uint32_t(GL_HALF_FLOAT),
                                     GL_UNSIGNED_BYTE, GL_BYTE, GL_UNSIGNED_INT};
    std::memcpy(t.vertexTypes, vertexTypes, sizeof(vertexTypes));
    const uint32_t bufferTargets[kGLBufferTargetCount] = {
        GL_ELEMENT_ARRAY_BUFFER,  GL_ARRAY_BUFFER,         GL_COPY_WRITE_BUFFER,        GL_COPY_READ_BUFFER,
        GL_PIXEL_PACK_BUFFER,     GL_PIXEL_UNPACK_BUFFER,  GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER,
        GL_PARAMETER_BUFFER,      GL_QUERY_BUFFER,         GL_UNIFORM_BUFFER,           GL_TRANSFORM_FEEDBACK_BUFFER,
        GL_SHADER_STORAGE_BUFFER, GL_ATOMIC_COUNTER_BUFFER};
    std::memcpy(t.bufferTargets, bufferTargets, sizeof(bufferTargets));
    // Runs after bufferTargets is filled, since each entry copies its GL target from there.
    for (int32_t i = 0; i < kGLBufferTargetCount; ++i)
    {
        // With the Mali workaround every target maps to itself. Otherwise all of them go to the
        // one upload target: a bufferUploadTarget of 2 makes every entry {2,
        // GL_COPY_WRITE_BUFFER}. That value must therefore be a valid index into bufferTargets.
        const int32_t index = caps.maliBufferTargetWorkaround ? i : caps.bufferUploadTarget;
        t.bufferRemap[i] = {index, t.bufferTargets[index]};
    }
    const uint32_t labelTypes[11] = {GL_BUFFER_OBJECT_EXT,
                                     GL_SHADER_OBJECT_EXT,
                                     GL_PROGRAM_OBJECT_EXT,
                                     GL_VERTEX_ARRAY_OBJECT_EXT,
                                     GL_QUERY_OBJECT_EXT,
                                     GL_PROGRAM_PIPELINE_OBJECT_EXT,
                                     GL_TRANSFORM_FEEDBACK,
                                     GL_SAMPLER,
                                     GL_TEXTURE,
                                     GL_RENDERBUFFER,
                                     GL_FRAMEBUFFER};
    std::memcpy(t.labelTypes, labelTypes, sizeof(labelTypes));
}

// Only linear rows directly followed by their sRGB version are listed, and those return the next
// row: 3 becomes 4. Everything else comes back unchanged, including rows that are already sRGB, so
// applying it twice does no harm. Row 48 must stay out, as adding one would turn it into the
// different format in row 49.
GLFormat GetSRGBGLFormat(GLFormat format)
{
    GL_TRANSLATION_INDEX(format, kGLFormatCount);
    switch (format)
    {
    case 1:
    case 3:
    case 5:
    case 7:
    case 9:
    case 34:
    case 36:
    case 38:
    case 40:
    case 42:
    case 44:
    case 46:
    case 50:
    case 52:
    case 54:
    case 56:
    case 62:
    case 64:
    case 66:
    case 68:
    case 70:
    case 72:
        return format + 1;
    default:
        return format;
    }
}

// Goes from a GL internal format back to a row, but is not an exact inverse, because several rows
// can share one internal format. GL_RGB8 always gives row 1, though row 5 uses it too.
GLFormat GetGLFormatFromInternalFormat(uint32_t internalFormat)
{
    switch (internalFormat)
    {
    case GL_ALPHA:
    case GL_ALPHA8:
        return 13;
    case GL_ALPHA16:
        return 14;
    case GL_RGB8:
        return 1;
    case GL_RGBA4:
        return 17;
    case GL_RGB5_A1:
        return 16;
    case GL_RGB10_A2:
        return 11;
    case GL_DEPTH_COMPONENT16:
    case GL_DEPTH_COMPONENT16_NONLINEAR_NV:
        return 30;
    // Both lead to row 31, which holds one or the other depending on the device.
    case GL_DEPTH_COMPONENT24:
    case GL_DEPTH24_STENCIL8:
        return 31;
    case GL_R16:
    case GL_R16F:
        return 19;
    case GL_R32F:
        return 22;
    case GL_RG16F:
        return 20;
    case GL_RG32F:
        return 23;
    case GL_RGB32F:
        return 24;
    case GL_RGBA32F:
        return 25;
    case GL_RGBA16F:
        return 21;
    case GL_R11F_G11F_B10F:
        return 26;
    case GL_SRGB8:
        return 2;
    case GL_SRGB_ALPHA_EXT:
    case GL_SRGB8_ALPHA8:
        return 4;
    case GL_RGB565:
        return 15;
    case GL_BGRA8_EXT:
        return 7;
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
        return 34;
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
        return 36;
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
        return 38;
    case GL_COMPRESSED_SRGB_S3TC_DXT1_EXT:
        return 35;
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT:
        return 37;
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT:
        return 39;
    case GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG:
        return 40;
    case GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG:
        return 42;
    case GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG:
        return 44;
    case GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG:
        return 46;
    case GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT:
        return 41;
    case GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT:
        return 43;
    case GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT:
        return 45;
    case GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT:
        return 47;
    case GL_ATC_RGB_AMD:
        return 48;
    case GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD:
        return 49;
    case GL_ETC1_RGB8_OES:
        return 50;
    case GL_COMPRESSED_RGB8_ETC2:
        return 52;
    case GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2:
        return 54;
    case GL_COMPRESSED_RGBA8_ETC2_EAC:
        return 56;
    case GL_COMPRESSED_R11_EAC:
        return 58;
    case GL_COMPRESSED_SIGNED_R11_EAC:
        return 59;
    case GL_COMPRESSED_RG11_EAC:
        return 60;
    case GL_COMPRESSED_SIGNED_RG11_EAC:
        return 61;
    case GL_COMPRESSED_RGBA_ASTC_4x4_KHR:
        return 62;
    case GL_COMPRESSED_RGBA_ASTC_5x5_KHR:
        return 64;
    case GL_COMPRESSED_RGBA_ASTC_6x6_KHR:
        return 66;
    case GL_COMPRESSED_RGBA_ASTC_8x8_KHR:
        return 68;
    case GL_COMPRESSED_RGBA_ASTC_10x10_KHR:
        return 70;
    case GL_COMPRESSED_RGBA_ASTC_12x12_KHR:
        return 72;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR:
        return 63;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR:
        return 65;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR:
        return 67;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR:
        return 69;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR:
        return 71;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR:
        return 73;
    default:
        // Reached by GL_RGBA8, which has no case of its own, and by any format not listed, so a
        // result of 3 does not prove that the input was RGBA8.
        return 3;
    }
}

// Generates one lookup function per table, taking the bound from the table's own size so that the
// two cannot drift apart. The argument must be a real array: with a pointer, sizeof would give a
// wrong count.
#define GL_CONSTANT_LOOKUP(name, table, type)                                                                          \
    type name(int32_t index)                                                                                           \
    {                                                                                                                  \
        GL_TRANSLATION_INDEX(index, static_cast<int32_t>(sizeof(table) / sizeof(table[0])));                           \
        return table[index];                                                                                           \
    }
// Callers must allow for the invalid enum where a table has gaps, as with blend ops 5-20 or
// topology 2. GetGLSwizzle returns a pointer to a row of four values inside the constant table, so
// it stays valid and must not be freed.
GL_CONSTANT_LOOKUP(GetGLCompareFunction, kCompareFunctions, uint32_t)
GL_CONSTANT_LOOKUP(GetGLStencilOp, kStencilOps, uint32_t)
GL_CONSTANT_LOOKUP(GetGLBlendFactor, kBlendFactors, uint32_t)
GL_CONSTANT_LOOKUP(GetGLBlendOp, kBlendOps, uint32_t)
GL_CONSTANT_LOOKUP(GetGLShaderStage, kShaderStages, uint32_t)
GL_CONSTANT_LOOKUP(GetGLShaderStageTitle, kShaderStageTitles, const char*)
GL_CONSTANT_LOOKUP(GetGLTopology, kTopologies, uint32_t)
GL_CONSTANT_LOOKUP(GetGLDrawBuffer, kDrawBuffers, uint32_t)
GL_CONSTANT_LOOKUP(GetGLMagFilter, kMagFilters, uint32_t)
GL_CONSTANT_LOOKUP(GetGLWrapMode, kWrapModes, uint32_t)
GL_CONSTANT_LOOKUP(GetGLBlitMask, kBlitMasks, uint32_t)
GL_CONSTANT_LOOKUP(GetGLCapability, kCapabilities, uint32_t)
GL_CONSTANT_LOOKUP(GetGLMemoryBarrier, kMemoryBarriers, uint32_t)
GL_CONSTANT_LOOKUP(GetGLSRGBDecode, kSRGBDecode, uint32_t)
GL_CONSTANT_LOOKUP(GetGLSwizzle, kSwizzles, const uint32_t*)
#undef GL_CONSTANT_LOOKUP

uint32_t GetGLMinFilter(int32_t filter, bool hasMips)
{
    // With mips, filter 1 blends texels within the nearest level and filter 2 also blends between
    // two levels.
    GL_TRANSLATION_INDEX(filter, 3);
    return hasMips ? kMinFiltersMips[filter] : kMinFilters[filter];
}

// A search is enough for so few stages. An enum that is no shader stage gives -1, which must not
// be passed on to the index lookups.
int32_t GetShaderStageFromGLType(uint32_t glType)
{
    for (int32_t i = 0; i < kGLShaderStageCount; ++i)
        if (kShaderStages[i] == glType)
            return i;
    return -1;
}

// Packs a vertex attribute's layout into one byte, so that two layouts can be compared as a single
// value. Components count from 1 to 4. Kind 2 with 3 components and vertex format 2 gives 2 | 8 |
// 48 = 58; the largest result is 3 | 12 | 64 = 79, which fits the byte.
uint8_t GetGLVertexAttribPacking(int32_t kind, int32_t components, int32_t vertexFormat)
{
    GL_TRANSLATION_INDEX(kind, 4);
    GL_TRANSLATION_INDEX(components - 1, 4);
    GL_TRANSLATION_INDEX(vertexFormat, 5);
    return static_cast<uint8_t>(kPackingKind[kind] | kPackingComponents[components - 1] | kPackingFormat[vertexFormat]);
}

// Does the table lookups once, when the state is built, so that applying it needs only stored GL
// values. The GL blend enums fit in 16 bits, which keeps the state small.
void TranslateBlendState(const BlendStateDesc& desc, DeviceBlendStateGLES& out)
{
    // The original description is kept beside the translated values, still in the engine's
    // numbering.
    out.sourceState = desc;
    out.srcColor = static_cast<uint16_t>(GetGLBlendFactor(desc.srcBlend));
    out.dstColor = static_cast<uint16_t>(GetGLBlendFactor(desc.dstBlend));
    out.srcAlpha = static_cast<uint16_t>(GetGLBlendFactor(desc.srcBlendAlpha));
    out.dstAlpha = static_cast<uint16_t>(GetGLBlendFactor(desc.dstBlendAlpha));
    out.colorEquation = static_cast<uint16_t>(GetGLBlendOp(desc.blendOp));
    out.alphaEquation = static_cast<uint16_t>(GetGLBlendOp(desc.blendOpAlpha));
    // These test the engine's op numbers, not GL enums, and must agree with the layout of
    // kBlendOps.
    auto isMinMax = [](int op) { return op == 3 || op == 4; };
    auto isAdvanced = [](int op) { return op >= 21 && op <= 35; };
    const bool minMax = isMinMax(desc.blendOp) || isMinMax(desc.blendOpAlpha);
    const bool advanced = isAdvanced(desc.blendOp) || isAdvanced(desc.blendOpAlpha);
    // The kinds are bits because colour and alpha have separate ops: a colour op of 3 with an
    // alpha op of 21 sets both. An ordinary add for both leaves it zero.
    out.blendKind = static_cast<uint16_t>((minMax ? kGLBlendMinMax : 0) | (advanced ? kGLBlendAdvanced : 0));
}

// Front and back faces are translated separately, so two-sided stencil needs no special case. As
// with blending, the source description is kept and the GL enums are stored in 16 bits.
void TranslateStencilState(const StencilStateDesc& desc, DeviceStencilStateGLES& out)
{
    out.sourceState = desc;
    out.frontFunction = static_cast<uint16_t>(GetGLCompareFunction(desc.stencilFuncFront));
    out.frontPass = static_cast<uint16_t>(GetGLStencilOp(desc.stencilPassOpFront));
    out.frontFail = static_cast<uint16_t>(GetGLStencilOp(desc.stencilFailOpFront));
    out.frontDepthFail = static_cast<uint16_t>(GetGLStencilOp(desc.depthFailOpFront));
    out.backFunction = static_cast<uint16_t>(GetGLCompareFunction(desc.stencilFuncBack));
    out.backPass = static_cast<uint16_t>(GetGLStencilOp(desc.stencilPassOpBack));
    out.backFail = static_cast<uint16_t>(GetGLStencilOp(desc.stencilFailOpBack));
    out.backDepthFail = static_cast<uint16_t>(GetGLStencilOp(desc.depthFailOpBack));
}
