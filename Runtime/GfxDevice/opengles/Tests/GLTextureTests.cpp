/*
 * Covers a texture's life in the api: allocating its levels, binding it with a sampler, uploading,
 * committing sparse pages and deleting it. The recorder stands in for GL, and answers the api
 * queries, such as the sparse page size, are loaded into glrec::S() before the call. The cache and
 * the recorder are linked: what is bound on a unit decides which calls appear, so the tests that
 * compare bindings reset first. Format and dimension numbers go through the api's translation,
 * which must match the current capabilities.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/opengles/Tests/GLRecorder.h"

using glrec::Call;
using Calls = std::vector<std::string>;

TEST_F(RecordedGLTest, MipChainsStopAtTheFormatsSmallestBlock)
{
    // Lets the api tell GL the highest level, which the second check looks for.
    GetGraphicsCaps().hasMipMaxLevel = true;
    // The count is the requested levels less log2 of the block size, and at least 1. A 16-pixel
    // block gives 9 - 4 = 5 levels (256 down to 16), 8 gives 6 and 4 gives 7. Four requested
    // levels give 4 - 4 = 0, raised to 1.
    const struct
    {
        GLFormat format;
        int32_t dimension, requested, expected;
    } cases[] = {
        {40, kTexDim2D, 9, 5},   // PVRTC 2 bpp: 16-pixel block
        {40, kTexDimCUBE, 9, 5}, //
        {42, kTexDim2D, 9, 6},   // PVRTC 4 bpp 2D: 8-pixel block
        {42, kTexDimCUBE, 9, 5}, // and 16 on other dimensions
        {52, kTexDim2D, 9, 7},   // ETC: 4-pixel block
        {3, kTexDim2D, 9, 9},    //
        {40, kTexDim2D, 4, 1},   // fewer levels than the block's chain
    };
    for (const auto& c : cases)
    {
        calls().clear();
        EXPECT_EQ(api.TextureStorage(1, c.dimension, c.format, c.requested, 256, 256, 1), c.expected)
            << c.format << " " << c.dimension;
        const std::string target = std::to_string(api.GetTranslation().GetTextureTarget(c.dimension));
        // Levels count from 0, so five levels end at 4. Without this limit GL would expect the
        // chain to run down to 1 x 1 and treat the texture as incomplete when mipmaps are sampled.
        EXPECT_NE(std::find(calls().begin(), calls().end(),
                            Call("glTexParameteri", api.GetTranslation().GetTextureTarget(c.dimension),
                                 GL_TEXTURE_MAX_LEVEL, c.expected - 1)),
                  calls().end());
    }
    GetGraphicsCaps().hasMipMaxLevel = false;
}

TEST_F(RecordedGLTest, OneLevelTextureAllocatesWithNearestAndNoMipmaps)
{
    ResetAndClear();
    const uint32_t name = api.CreateTexture(kTexDim2D, 3, 1, 4, 2, 1);
    // GL's default minifying filter uses mipmaps, which a single level can't satisfy, so the
    // filter is set along with the storage. The null pointer allocates without an upload, and the
    // last call restores the binding from before.
    EXPECT_EQ(calls(),
              (Calls{Call("glBindTexture", GL_TEXTURE_2D, name),
                     Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST),
                     Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST),
                     Call("glTexImage2D", GL_TEXTURE_2D, 0, GL_RGBA8, 4, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, glrec::kNull),
                     Call("glBindTexture", GL_TEXTURE_2D, 0)}));
    calls().clear();
    // Three levels are the full chain of a 4 x 4 texture: 4, 2 and 1.
    api.CreateTexture(kTexDim2D, 3, 3, 4, 4, 1);
    EXPECT_EQ(glrec::Calls("glGenerateMipmap"), Calls{Call("glGenerateMipmap", GL_TEXTURE_2D)});
    EXPECT_EQ(glrec::Calls("glTexParameteri")[0],
              Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST));
}

TEST_F(RecordedGLTest, DeletingABoundTextureUnbindsItEverywhere)
{
    ResetAndClear();
    api.BindTextureOnUnit(3, 50, kTexDim2D);
    // The same name on a second unit with another target: each unbind must use the target its own
    // unit was bound with.
    api.BindTextureOnUnit(7, 50, kTexDimCUBE);
    // A third unit is made active so that the test sees it restored after the walk over the
    // others.
    api.SetActiveTextureUnit(5);
    calls().clear();
    uint32_t name = 50;
    api.DeleteTexture(name);
    // GL may hand out a deleted name again. If the cache still held 50, binding the new texture
    // would look like a repeat and be skipped.
    EXPECT_EQ(calls(), (Calls{Call("glActiveTexture", GL_TEXTURE3), Call("glBindTexture", GL_TEXTURE_2D, 0),
                              Call("glActiveTexture", GL_TEXTURE7), Call("glBindTexture", GL_TEXTURE_CUBE_MAP, 0),
                              Call("glActiveTexture", GL_TEXTURE5), Call("glDeleteTextures", 1, "ptr")}));
    EXPECT_EQ(name, kGLUnknownName);
    EXPECT_EQ(api.GetActiveTextureUnit(), 5);
}

TEST_F(RecordedGLTest, SetUnitTextureSkipsWhatIsBound)
{
    const bool savedCompute = GetGraphicsCaps().hasComputeShaders;
    GetGraphicsCaps().hasComputeShaders = true;
    ResetAndClear();
    // Keeps one sampler object for each kind, so a kind is created once and found here afterwards.
    GLUnitTextureState state;
    // Texture 60 on unit 1 with sampler kind 4, which needs no sampler bind right after a reset.
    SetUnitTexture(api, state, 60, kTexDim2D, 1, 4);
    EXPECT_EQ(calls(), (Calls{Call("glActiveTexture", GL_TEXTURE1), Call("glBindTexture", GL_TEXTURE_2D, 60)}));
    calls().clear();
    SetUnitTexture(api, state, 60, kTexDim2D, 1, 4);
    EXPECT_TRUE(calls().empty());
    // Another sampler kind only rebinds the sampler (made on first use).
    SetUnitTexture(api, state, 60, kTexDim2D, 1, 3);
    const uint32_t sampler = state.samplers[3];
    EXPECT_NE(sampler, 0u);
    // The filter takes in any call starting with glBind, so a needless texture bind would show
    // here as well.
    const Calls binds = glrec::Calls("glBind");
    EXPECT_EQ(binds, Calls{Call("glBindSampler", 1, sampler)});
    EXPECT_EQ(glrec::Calls("glSamplerParameteri")[0],
              Call("glSamplerParameteri", sampler, GL_TEXTURE_WRAP_S, GL_REPEAT));
    GetGraphicsCaps().hasComputeShaders = savedCompute;
}

TEST_F(RecordedGLTest, SparseTexturesMustFitTheTileSize)
{
    // The page size GL reports for the format: tiles of 128 x 64.
    glrec::S().formatValues[GL_VIRTUAL_PAGE_SIZE_X_ARB] = 128;
    glrec::S().formatValues[GL_VIRTUAL_PAGE_SIZE_Y_ARB] = 64;
    int32_t tileWidth = 0, tileHeight = 0, sparseLevels = 0;
    {
        LogCapture log;
        // The height fits, but 200 is not a multiple of 128; one wrong dimension is enough to
        // refuse.
        EXPECT_FALSE(api.TextureStorageSparse(kTexDim2D, 3, 4, 200, 64, tileWidth, tileHeight, sparseLevels));
        EXPECT_TRUE(log.Contains("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format "
                                 "is 128x64; trying to create texture of size 200x64",
                                 kConsoleError));
    }
    // Levels 0 and 1 can be committed page by page; 2 and 3 form the mip tail.
    glrec::S().texValues[GL_NUM_SPARSE_LEVELS_ARB] = 2;
    calls().clear();
    EXPECT_TRUE(api.TextureStorageSparse(kTexDim2D, 3, 4, 256, 128, tileWidth, tileHeight, sparseLevels));
    EXPECT_EQ(sparseLevels, 2);
    // The tail is committed as a whole through its first level, 2, where 256 x 128 has shrunk to
    // 64 x 32. The larger levels stay uncommitted.
    EXPECT_EQ(glrec::Calls("glTexPageCommitment"),
              Calls{Call("glTexPageCommitment", GL_TEXTURE_2D, 2, 0, 0, 0, 64, 32, 1, 1)});
}

TEST_F(RecordedGLTest, ES2UploadsPassTheExternalFormatAsInternal)
{
    GetGLCaps().level = kGLLevelES20;
    // The translation depends on the level, so it is built again before any upload.
    InitGLEnumTranslation(api.GetTranslation(), GetGLCaps(), kGLLevelES20);
    ResetAndClear();
    const uint8_t texels[4] = {};
    api.UploadTextureImage(9, kTexDim2D, 0, 3, 1, 1, 1, 1, 4, texels);
    // ES 2 wants the internal format to equal the external one, so GL_RGBA is passed where the
    // allocation test above has GL_RGBA8.
    EXPECT_EQ(glrec::Calls("glTexImage2D"),
              Calls{Call("glTexImage2D", GL_TEXTURE_2D, 1, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, "ptr")});
    // The unit's binding is restored afterwards.
    EXPECT_EQ(calls().back(), Call("glBindTexture", GL_TEXTURE_2D, 0));
}
