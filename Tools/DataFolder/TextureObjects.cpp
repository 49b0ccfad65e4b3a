/*
 * Builds the stored objects of four texture classes by writing their fields one after another
 * through a FieldWriter. The order and names of the calls are the stored layout, so moving a field
 * or an Align changes the format. The 2D texture and the cubemap share one field sequence, while
 * the array and the volume have their own. The public functions end in FinishWithImageData, which
 * finishes the writer and then folds the image data field in the resulting tree.
 */
#include "Tools/DataFolder/TextureObjects.h"

#include "Tools/DataFolder/DataFolderBuilder.h"

namespace tools
{

namespace
{
constexpr int32_t kTexture2DID = 28;
constexpr int32_t kCubemapID = 89;
constexpr int32_t kTexture3DID = 117;
constexpr int32_t kTexture2DArrayID = 187;

void WriteSampler(FieldWriter& w, const SamplerSource& s)
{
    w.Begin("GLTextureSettings", "m_TextureSettings")
        .Int("m_FilterMode", s.filterMode)
        .Int("m_Aniso", s.aniso)
        .Float("m_MipBias", s.mipBias)
        .Int("m_WrapMode", s.wrapMode)
        .End();
}

// A 32-bit byte count, the bytes, then alignment.
void WriteImageData(FieldWriter& w, const std::vector<uint8_t>& bytes, uint32_t flags)
{
    w.Bytes("image data", bytes, "TypelessData", flags);
    w.Align();
}

// Shared by Texture2D and Cubemap, so a field added here reaches both. The caller must open the
// writer with the same t.version that is tested below, since it decides which mip field is stored.
void WriteTexture2DFields(FieldWriter& w, const Texture2DSource& t)
{
    w.String("m_Name", t.name);
    w.Int("m_Width", t.width, 0x10);
    w.Int("m_Height", t.height, 0x10);
    w.Int("m_CompleteImageSize", t.imageSize, 0x10);
    w.Int("m_TextureFormat", t.format, 0x1);
    // With mipCount 5, version 1 stores true and other versions store 5; with mipCount 1 they
    // store false and 1.
    if (t.version == 1)
        w.Bool("m_MipMap", t.mipCount > 1);
    else
        w.Int("m_MipCount", t.mipCount, 0x10);
    w.Bool("m_IsReadable", t.readable);
    w.Bool("m_ReadAllowed", t.readAllowed, 0x10);
    w.Align();
    w.Int("m_ImageCount", t.imageCount, 0x10);
    w.Int("m_TextureDimension", t.dimension, 0x1);
    WriteSampler(w, t.sampler);
    w.Int("m_LightmapFormat", t.usageMode);
    w.Int("m_ColorSpace", t.colorSpace);
    WriteImageData(w, t.bytes, 0x1);
    w.Begin("StreamingInfo", "m_StreamData")
        .UInt("offset", t.streamOffset)
        .UInt("size", t.streamSize)
        .String("path", t.streamPath)
        .End();
}

// The fold runs on the finished tree and looks the field up by name, so the name must match the
// one in WriteImageData.
BuiltObject FinishWithImageData(FieldWriter& w)
{
    BuiltObject object = w.Finish();
    FoldTypelessData(object.tree, "image data");
    return object;
}
} // namespace

BuiltObject Texture2DFileObject(const Texture2DSource& texture)
{
    FieldWriter w(kTexture2DID, "Texture2D", texture.version, texture.bigEndian);
    WriteTexture2DFields(w, texture);
    return FinishWithImageData(w);
}

BuiltObject CubemapObject(const Texture2DSource& texture, const std::vector<std::pair<int32_t, int64_t>>& faces)
{
    FieldWriter w(kCubemapID, "Cubemap", texture.version, texture.bigEndian);
    WriteTexture2DFields(w, texture);
    // The faces follow the complete 2D layout, stream data included, in the order given; their
    // number is not checked.
    w.PPtrVector("m_SourceTextures", "Texture2D", faces);
    w.Align();
    return FinishWithImageData(w);
}

BuiltObject Texture2DArrayObject(const LayeredTextureSource& t)
{
    FieldWriter w(kTexture2DArrayID, "Texture2DArray", t.version != 0 ? t.version : 1, t.bigEndian);
    w.String("m_Name", t.name);
    w.Int("m_Width", t.width, 0x10);
    w.Int("m_Height", t.height, 0x10);
    w.Int("m_Depth", t.depth, 0x10);
    w.Int("m_Format", t.format);
    w.Int("m_MipCount", t.mipCount, 0x10);
    w.UInt("m_DataSize", t.dataSize, 0x10);
    WriteSampler(w, t.sampler);
    w.Int("m_ColorSpace", t.colorSpace);
    w.Bool("m_IsReadable", t.readable);
    w.Align();
    WriteImageData(w, t.bytes, 0);
    return FinishWithImageData(w);
}

BuiltObject Texture3DObject(const LayeredTextureSource& t)
{
    // A version of 0 becomes 2 here but 1 for the array. The resolved value goes to the writer and
    // also picks the mip field, so the two agree.
    const int16_t version = t.version != 0 ? t.version : 2;
    FieldWriter w(kTexture3DID, "Texture3D", version, t.bigEndian);
    w.String("m_Name", t.name);
    w.Int("m_Width", t.width, 0x10);
    w.Int("m_Height", t.height, 0x10);
    w.Int("m_Depth", t.depth, 0x10);
    w.Int("m_Format", t.format);
    if (version == 1)
        w.Bool("m_MipMap", t.mipCount > 1);
    else
        w.Int("m_MipCount", t.mipCount, 0x10);
    // A version 1 volume has just written a bool, so padding is needed before the 32-bit data
    // size.
    w.Align();
    w.UInt("m_DataSize", t.dataSize, 0x10);
    WriteSampler(w, t.sampler);
    w.Bool("m_IsReadable", t.readable);
    w.Align();
    WriteImageData(w, t.bytes, 0);
    return FinishWithImageData(w);
}

} // namespace tools
