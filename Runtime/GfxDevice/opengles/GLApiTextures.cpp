/*
 * Allocates, fills, copies and deletes GL textures and samplers. Work on a named texture follows
 * one path: remember what m_UnitTextures and m_UnitDimensions record for the active unit, bind the
 * texture there, issue the GL calls, then put the old binding back. The sparse, sampler-state and
 * swizzle methods take no name and act on whatever is bound to the target, so the caller binds
 * first. A format's description from m_TranslationView decides between immutable and mutable
 * storage, and uploads must follow the same choice as the allocation. SetUnitTexture sits on top
 * and skips rebinding through a state record of its own.
 */
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLCaps.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>
#include <cstdio>

namespace
{
// The smallest level a format keeps: PVRTC levels stop at 16 (2 bpp) or 8
// (4 bpp, 2D only) pixels, ETC and EAC levels at 4.
int32_t MinimumMipBlock(GLFormat format, int32_t dimension, uint32_t flags)
{
    // The result is a size in pixels, which TextureStorage turns into a number of levels to drop.
    // Formats 42, 43, 46 and 47 give 8 for a 2D texture but 16 for any other dimension.
    switch (format)
    {
    case 40:
    case 41:
    case 44:
    case 45:
        return 16;
    case 42:
    case 43:
    case 46:
    case 47:
        return dimension == kTexDim2D ? 8 : 16;
    default:
        return (flags & kGLFormatMipStopsAt4) ? 4 : 1;
    }
}

// Wrap modes and filters, shared by texture parameters and sampler objects.
template <typename SetParameter> void ApplyWrapAndFilter(SetParameter set, int32_t filter, int32_t wrap, bool hasMips)
{
    // One wrap mode serves each axis. The set callback decides where values go: to the texture
    // bound to a target, or to a sampler object.
    const GLint wrapMode = GetGLWrapMode(wrap);
    set(GL_TEXTURE_WRAP_S, wrapMode);
    set(GL_TEXTURE_WRAP_T, wrapMode);
    // The third axis is set only where 3D textures exist, because plain ES 2.0 has no
    // GL_TEXTURE_WRAP_R and would raise an error.
    if (GetGraphicsCaps().has3DTextures)
        set(GL_TEXTURE_WRAP_R, wrapMode);
    set(GL_TEXTURE_MAG_FILTER, static_cast<GLint>(GetGLMagFilter(filter)));
    set(GL_TEXTURE_MIN_FILTER, static_cast<GLint>(GetGLMinFilter(filter, hasMips)));
}

// Counts the levels from size down to 1 by halving and rounding down: 256 gives 9, and 100 gives 7
// (100, 50, 25, 12, 6, 3, 1). A size of 1 or less gives 1.
int32_t FullMipCount(int32_t size)
{
    int32_t count = 1;
    while (size > 1)
    {
        size >>= 1;
        ++count;
    }
    return count;
}
} // namespace

uint32_t GLApi::CubeOrDimensionTarget(int32_t dimension, int32_t face) const
{
    // The six cube face targets are consecutive GL enums, so face 0 to 5 is simply added to the
    // first. For other dimensions face is ignored.
    return dimension == kTexDimCUBE ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face
                                    : m_TranslationView->GetTextureTarget(dimension);
}

uint32_t GLApi::GenTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}

uint32_t GLApi::CreateTexture(int32_t dimension, GLFormat format, int32_t mipCount, int32_t width, int32_t height,
                              int32_t depth)
{
    const uint32_t name = GenTexture();
    TextureStorage(name, dimension, format, mipCount, width, height, depth);
    return name;
}

// Gives the texture its storage and returns how many levels are usable for the format, which can
// be fewer than mipCount. The active unit must already be a valid index, since its recorded
// binding is read before anything is bound.
int32_t GLApi::TextureStorage(uint32_t name, int32_t dimension, GLFormat format, int32_t mipCount, int32_t width,
                              int32_t height, int32_t depth)
{
    const GraphicsCapsGL& gl = GetGLCaps();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLFormatDesc& desc = m_TranslationView->GetGLFormatDesc(format);
    int32_t levels = mipCount;
    if (mipCount >= 2)
    {
        // t counts the levels from the smallest kept size down to 1, and all of those but the
        // first are dropped. A 256 pixel 2D texture in format 42 has 9 levels and a minimum of 8,
        // so t is 4 and 9 - 4 + 1 = 6 levels remain: 256, 128, 64, 32, 16 and 8. A chain shorter
        // than t keeps just level 0.
        const int32_t t = FullMipCount(MinimumMipBlock(format, dimension, desc.flags));
        levels = mipCount < t ? 1 : mipCount - t + 1;
    }

    const uint32_t savedName = m_UnitTextures[m_ActiveUnit];
    const int32_t savedDimension = m_UnitDimensions[m_ActiveUnit];
    BindTexture(name, dimension);
    const uint32_t target = m_TranslationView->GetTextureTarget(dimension);

    // Stays GL_FALSE where the query does not exist, so such contexts always take the allocation
    // path.
    GLint immutable = GL_FALSE;
    if (gl.hasTextureStorage)
        glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
    // Immutable storage cannot be specified a second time, so a texture that already has it keeps
    // both its storage and its parameters. The level count is still returned.
    if (immutable == GL_FALSE)
    {
        // GL's default minification filter reads mips, which would leave a texture with a single
        // level incomplete. The choice therefore depends on whether a chain was requested.
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount < 2 ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (gl.hasBaseMipLevel)
            glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        // Ends the chain at the last usable level, so the dropped small levels do not count when
        // GL decides whether the texture is complete.
        if (caps.hasMipMaxLevel)
            glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);

        const bool compressed = (desc.flags & kGLFormatCompressed) != 0;
        if (desc.flags & kGLFormatImmutable)
        {
            // Where GL_TEXTURE_MAX_LEVEL can be set, the full chain is allocated and the parameter
            // above hides its tail. Elsewhere nothing could hide the tail, so only the usable
            // levels are allocated.
            const int32_t storageLevels = gl.hasTextureMaxLevel ? mipCount : levels;
            if (dimension == kTexDim3D || dimension == kTexDim2DArray)
                glTexStorage3D(target, storageLevels, desc.internalFormat, width, height, depth);
            else
                glTexStorage2D(target, storageLevels, desc.internalFormat, width, height);
        }
        else
        {
            // ES 2.0 takes the external format as the internal one.
            const uint32_t internal = gl.level == kGLLevelES20 ? desc.externalFormat : desc.internalFormat;
            if (compressed)
            {
                // Compressed 3D and array textures need immutable storage.
                if (dimension == kTexDim2D)
                    glCompressedTexImage2D(target, 0, desc.internalFormat, width, height, 0, 0, nullptr);
                else if (dimension == kTexDimCUBE)
                    for (int32_t face = 0; face < 6; ++face)
                        glCompressedTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, desc.internalFormat, width,
                                               height, 0, 0, nullptr);
            }
            else if (dimension == kTexDim2D)
                glTexImage2D(target, 0, internal, width, height, 0, desc.externalFormat, desc.type, nullptr);
            else if (dimension == kTexDimCUBE)
                for (int32_t face = 0; face < 6; ++face)
                    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, internal, width, height, 0,
                                 desc.externalFormat, desc.type, nullptr);
            else
                glTexImage3D(target, 0, internal, width, height, depth, 0, desc.externalFormat, desc.type, nullptr);
            // The calls above specify level 0 alone. Generating mips makes GL define the smaller
            // levels too, with contents that mean nothing until uploads replace them.
            if (mipCount >= 2)
                glGenerateMipmap(target);
        }
    }
    RestoreUnitBinding(savedName, savedDimension);
    return levels;
}

// Works on the texture currently bound to the target, which must not have storage yet. The tile
// size is written even when the method fails, but sparseLevels only on success.
bool GLApi::TextureStorageSparse(int32_t dimension, GLFormat format, int32_t levels, int32_t width, int32_t height,
                                 int32_t& tileWidth, int32_t& tileHeight, int32_t& sparseLevels)
{
    const GLFormatDesc& desc = m_TranslationView->GetGLFormatDesc(format);
    const uint32_t target = m_TranslationView->GetTextureTarget(dimension);
    // Both start at 0, so a query that writes nothing leaves a tile size that rejects every
    // nonzero texture size.
    GLint x = 0, y = 0;
    glGetInternalformativ(target, desc.internalFormat, GL_VIRTUAL_PAGE_SIZE_X_ARB, 1, &x);
    glGetInternalformativ(target, desc.internalFormat, GL_VIRTUAL_PAGE_SIZE_Y_ARB, 1, &y);
    tileWidth = x;
    tileHeight = y;
    // A tile size of 0 fails any nonzero size; -1 (no limit) never fails.
    auto fits = [](int32_t size, int32_t tile) { return tile == -1 || (tile != 0 ? size % tile == 0 : size == 0); };
    // With tiles 128 wide, a width of 512 passes, while 500 leaves a remainder of 116 and is
    // refused before any storage is created.
    if (!fits(width, tileWidth) || !fits(height, tileHeight))
    {
        char message[256];
        std::snprintf(message, sizeof(message),
                      "Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is %ix%i; "
                      "trying to create texture of size %ix%i",
                      tileWidth, tileHeight, width, height);
        LogMessage(message, 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    // The sparse flag has to be set before glTexStorage2D, because GL reads it when the storage is
    // created and it cannot change afterwards.
    glTexParameteri(target, GL_TEXTURE_SPARSE_ARB, GL_TRUE);
    glTexStorage2D(target, levels, desc.internalFormat, width, height);
    GLint sparse = 0;
    glGetTexParameteriv(target, GL_NUM_SPARSE_LEVELS_ARB, &sparse);
    sparseLevels = sparse;
    // Levels from index sparse onwards form the mip tail, which is smaller than a page and is
    // committed as one unit. One call at its first level is enough: for 1024 pixels and 3 sparse
    // levels that is level 3, 128 wide. Larger levels stay uncommitted until
    // TexturePageCommitment.
    if (sparse < levels)
        glTexPageCommitment(target, sparse, 0, 0, 0, std::max(width >> sparse, 1), std::max(height >> sparse, 1), 1,
                            GL_TRUE);
    return true;
}

// Commits or releases pages of the sparse texture bound to the target. Offsets and sizes are in
// texels and have to follow the tile size that TextureStorageSparse reported.
void GLApi::TexturePageCommitment(int32_t dimension, int32_t level, int32_t x, int32_t y, int32_t z, int32_t width,
                                  int32_t height, int32_t depth, bool commit)
{
    glTexPageCommitment(m_TranslationView->GetTextureTarget(dimension), level, x, y, z, width, height, depth,
                        commit ? GL_TRUE : GL_FALSE);
}

// Takes the name by reference and replaces it with kGLUnknownName, so deleting through the same
// variable twice does nothing the second time.
void GLApi::DeleteTexture(uint32_t& name)
{
    if (name == 0 || name == kGLUnknownName)
        return;
    const int32_t previousUnit = m_ActiveUnit;
    const int32_t units = std::min(GetGraphicsCaps().maxTextureUnits, kGLMaxTextureUnits);
    // GL may hand out a deleted name again. Clearing each unit that still records it keeps a later
    // texture with the same name from looking as if it were bound already.
    for (int32_t unit = 0; unit < units; ++unit)
        if (m_UnitTextures[unit] == name)
            BindTextureOnUnit(unit, 0, m_UnitDimensions[unit]);
    // Unbinding works unit by unit, so the unit that was active before is selected again. A
    // negative value means there was none to return to.
    if (previousUnit >= 0)
        SetActiveTextureUnit(previousUnit);
    glDeleteTextures(1, &name);
    name = kGLUnknownName;
}

// Sets sampling state on the texture bound to the target. Settings the context lacks are skipped
// silently, so callers need not check capabilities first.
void GLApi::TextureSampler(int32_t dimension, int32_t filter, int32_t wrap, int32_t anisotropy, bool hasMips,
                           int32_t shadowMode, float lodBias, int32_t colorSpace)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const uint32_t target = m_TranslationView->GetTextureTarget(dimension);
    ApplyWrapAndFilter([this, target](GLenum name, GLint value) { glTexParameteri(target, name, value); }, filter, wrap,
                       hasMips);
    // A request of 16 on a device that allows 8 sets 8. A request of 0 or less leaves the
    // texture's current value alone.
    if (anisotropy > 0 && caps.hasAnisotropicFiltering)
        glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                        static_cast<float>(std::min(anisotropy, caps.maxAnisotropy)));
    if (caps.hasMipLodBias)
        glTexParameterf(target, GL_TEXTURE_LOD_BIAS, lodBias);
    if (caps.hasShadowSamplers)
    {
        // Mode 0 makes lookups compare a reference depth with the stored one and pass when it is
        // less or equal. Mode 1 returns plain depth, and any other value leaves the comparison
        // state as it was.
        if (shadowMode == 0)
        {
            glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
        else if (shadowMode == 1)
            glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    }
    if (GetGLCaps().hasSRGBDecode)
        glTexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, GetGLSRGBDecode(colorSpace));
}

// Applies the four channel sources of one swizzle row to the bound texture. Support is not tested
// here, so the caller must know that the context has texture swizzles.
void GLApi::TextureSwizzle(int32_t dimension, int32_t swizzleRow)
{
    const uint32_t target = m_TranslationView->GetTextureTarget(dimension);
    const uint32_t* swizzle = GetGLSwizzle(swizzleRow);
    glTexParameteri(target, GL_TEXTURE_SWIZZLE_R, swizzle[0]);
    glTexParameteri(target, GL_TEXTURE_SWIZZLE_G, swizzle[1]);
    glTexParameteri(target, GL_TEXTURE_SWIZZLE_B, swizzle[2]);
    glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, swizzle[3]);
}

// Fills one whole level. faceOrSlice selects the cube face through the target, or the first slice
// of an array through the z offset; 3D textures ignore it. byteSize is used for compressed data
// only.
void GLApi::UploadTextureImage(uint32_t name, int32_t dimension, int32_t faceOrSlice, GLFormat format, int32_t level,
                               int32_t width, int32_t height, int32_t depth, int32_t byteSize, const void* data)
{
    const GLFormatDesc& desc = m_TranslationView->GetGLFormatDesc(format);
    const uint32_t savedName = m_UnitTextures[m_ActiveUnit];
    const int32_t savedDimension = m_UnitDimensions[m_ActiveUnit];
    BindTexture(name, dimension);
    const uint32_t target = CubeOrDimensionTarget(dimension, faceOrSlice);
    const bool compressed = (desc.flags & kGLFormatCompressed) != 0;
    // Immutable storage accepts only sub-image calls, as respecifying a level is a GL error.
    // Mutable storage takes full image calls, which define the level as they fill it.
    if (desc.flags & kGLFormatImmutable)
    {
        if (compressed)
        {
            if (dimension == kTexDim2DArray)
                glCompressedTexSubImage3D(target, level, 0, 0, faceOrSlice, width, height, depth, desc.internalFormat,
                                          byteSize, data);
            else
                glCompressedTexSubImage2D(target, level, 0, 0, width, height, desc.internalFormat, byteSize, data);
        }
        else if (dimension == kTexDim2DArray)
            glTexSubImage3D(target, level, 0, 0, faceOrSlice, width, height, depth, desc.externalFormat, desc.type,
                            data);
        else if (dimension == kTexDim3D)
            glTexSubImage3D(target, level, 0, 0, 0, width, height, depth, desc.externalFormat, desc.type, data);
        else
            glTexSubImage2D(target, level, 0, 0, width, height, desc.externalFormat, desc.type, data);
    }
    else
    {
        // Has to be the same choice TextureStorage made for level 0, because a mutable texture
        // whose levels differ in internal format is incomplete.
        const uint32_t internal = GetGLCaps().level == kGLLevelES20 ? desc.externalFormat : desc.internalFormat;
        // Array textures use sub-image calls even here: one level holds all slices, and a full
        // image call would discard those uploaded before.
        if (compressed)
        {
            if (dimension == kTexDim2DArray)
                glCompressedTexSubImage3D(target, level, 0, 0, faceOrSlice, width, height, depth, desc.internalFormat,
                                          byteSize, data);
            else
                glCompressedTexImage2D(target, level, desc.internalFormat, width, height, 0, byteSize, data);
        }
        else if (dimension == kTexDim2DArray)
            glTexSubImage3D(target, level, 0, 0, faceOrSlice, width, height, depth, desc.externalFormat, desc.type,
                            data);
        else if (dimension == kTexDim3D)
            glTexImage3D(target, level, internal, width, height, depth, 0, desc.externalFormat, desc.type, data);
        else
            glTexImage2D(target, level, internal, width, height, 0, desc.externalFormat, desc.type, data);
    }
    RestoreUnitBinding(savedName, savedDimension);
}

// Replaces a region of a level that already exists. Sub-image calls work on mutable and immutable
// storage alike, so the flag is not consulted. z and depth count only for uncompressed 3D
// textures.
void GLApi::UploadTextureSubImage(uint32_t name, int32_t dimension, GLFormat format, int32_t level, int32_t x,
                                  int32_t y, int32_t z, int32_t width, int32_t height, int32_t depth, int32_t byteSize,
                                  const void* data)
{
    const GLFormatDesc& desc = m_TranslationView->GetGLFormatDesc(format);
    const uint32_t savedName = m_UnitTextures[m_ActiveUnit];
    const int32_t savedDimension = m_UnitDimensions[m_ActiveUnit];
    BindTexture(name, dimension);
    const uint32_t target = m_TranslationView->GetTextureTarget(dimension);
    if (desc.flags & kGLFormatCompressed)
        glCompressedTexSubImage2D(target, level, x, y, width, height, desc.internalFormat, byteSize, data);
    else if (dimension == kTexDim3D)
        glTexSubImage3D(target, level, x, y, z, width, height, depth, desc.externalFormat, desc.type, data);
    else
        glTexSubImage2D(target, level, x, y, width, height, desc.externalFormat, desc.type, data);
    RestoreUnitBinding(savedName, savedDimension);
}

// Copies on the GPU by name, without touching any binding. Without copy support, or with no
// slices, it returns without copying or reporting.
void GLApi::CopyTextureImage(uint32_t source, int32_t sourceDimension, int32_t sourceLevel, int32_t sourceX,
                             int32_t sourceY, int32_t sourceZ, uint32_t destination, int32_t destinationDimension,
                             int32_t destinationLevel, int32_t destinationX, int32_t destinationY, int32_t destinationZ,
                             int32_t width, int32_t height, int32_t depth, int32_t sliceCount, int32_t levelCount)
{
    if (!GetGLCaps().hasCopyImage || sliceCount < 1)
        return;
    const uint32_t sourceTarget = m_TranslationView->GetTextureTarget(sourceDimension);
    const uint32_t destinationTarget = m_TranslationView->GetTextureTarget(destinationDimension);
    // Each call copies one level of one slice. Sizes halve per level and stop at 1, so 64x16
    // becomes 2x1 at j = 5; offsets are passed unscaled. Depth shrinks only for a 3D destination,
    // since array layers do not get fewer with the level.
    for (int32_t i = 0; i < sliceCount; ++i)
        for (int32_t j = 0; j < levelCount; ++j)
            glCopyImageSubData(source, sourceTarget, sourceLevel + j, sourceX, sourceY, sourceZ + i, destination,
                               destinationTarget, destinationLevel + j, destinationX, destinationY, destinationZ + i,
                               std::max(width >> j, 1), std::max(height >> j, 1),
                               destinationDimension == kTexDim3D ? std::max(depth >> j, 1) : depth);
}

void GLApi::GenerateMipmap(uint32_t name, int32_t dimension)
{
    const uint32_t savedName = m_UnitTextures[m_ActiveUnit];
    const int32_t savedDimension = m_UnitDimensions[m_ActiveUnit];
    BindTexture(name, dimension);
    glGenerateMipmap(m_TranslationView->GetTextureTarget(dimension));
    RestoreUnitBinding(savedName, savedDimension);
}

// The caller owns the returned sampler. Passing false for mips gives a minification filter for a
// texture without a chain.
uint32_t GLApi::CreateSampler(int32_t filter, int32_t wrap, int32_t anisotropy)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    ApplyWrapAndFilter([this, sampler](GLenum name, GLint value) { glSamplerParameteri(sampler, name, value); }, filter,
                       wrap, false);
    if (anisotropy > 0 && caps.hasAnisotropicFiltering)
        glSamplerParameteri(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy, caps.maxAnisotropy));
    return sampler;
}

void GLApi::DeleteSampler(uint32_t& name)
{
    if (name == 0 || name == kGLUnknownName)
        return;
    glDeleteSamplers(1, &name);
    name = kGLUnknownName;
}

// Binds a texture and one of four shared samplers to a unit, using the state record to skip work.
// That record is correct only while bindings on these units go through this function.
void SetUnitTexture(GLApi& api, GLUnitTextureState& state, uint32_t name, int32_t dimension, int32_t unit,
                    int32_t samplerKind)
{
    if (state.activeUnit != unit)
        state.activeUnit = unit;
    // BindTexture below acts on the active unit, so the unit is selected first.
    api.SetActiveTextureUnit(unit);
    if (samplerKind != state.samplerKinds[unit] && GetGraphicsCaps().hasComputeShaders)
    {
        uint32_t sampler = 0;
        // Kinds 0 to 3 encode the sampler: the low bit is the filter, and kinds below 2 use wrap
        // 1, the others wrap 0. Kind 1 is filter 1 with wrap 1, kind 2 is filter 0 with wrap 0.
        // Any other kind binds sampler 0, which lets the texture's own parameters apply.
        if (samplerKind >= 0 && samplerKind < 4)
        {
            // Samplers are created on first use and then shared by all units through the state
            // record.
            if (state.samplers[samplerKind] == 0)
                state.samplers[samplerKind] = api.CreateSampler(samplerKind & 1, samplerKind < 2 ? 1 : 0, 0);
            sampler = state.samplers[samplerKind];
        }
        api.BindSampler(unit, sampler);
        state.samplerKinds[unit] = samplerKind;
    }
    // A unit at or above unitsUsed is bound whatever its recorded name says. Below that mark an
    // equal name is enough to return, because a GL texture keeps the target it was first bound to.
    if (unit >= state.unitsUsed)
        state.unitsUsed = unit + 1;
    else if (state.names[unit] == name)
        return;
    api.BindTexture(name, dimension);
    state.names[unit] = name;
    state.dimensions[unit] = dimension;
}
