// Reads a Texture2D, Cubemap, Texture3D or Texture2DArray from arbitrary bytes through the
// plain, byte-swapped or converting reader (the converting one against the
// class's own tree), then awakes it on a device that keeps nothing and reads
// its pixels. Input: the class (byte 0), the reader (byte 1), the object.
// Stored sizes that do not match the stored bytes must give the readers'
// errors, never a read or write outside the pixel block.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/Cubemap.h"
#include "Runtime/Textures/Texture/SharedTextureData.h"
#include "Runtime/Textures/Texture/Texture2DArray.h"
#include "Runtime/Textures/Texture/Texture3D.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// The product of width, height and image count is held to 262144: one 512 x 512 image is still
// used, two of that size are read but not used.
constexpr int64_t kMaxUsedPixels = 512 * 512;
// The order is part of the input format, since byte 0 picks an entry by its remainder, and
// ClassTree uses the same positions for its cache. Reordering makes existing inputs select other
// classes.
constexpr int32_t kClassIDs[4] = {Texture2D::kClassID, Cubemap::kClassID, Texture3D::kClassID,
                                  Texture2DArray::kClassID};

bool InitializeTextureReadRuntime()
{
    InitializeQuietFuzzRuntime();
    RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                           &Texture::CleanupClass);
    RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Cubemap::kClassID, &Cubemap::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Texture3D::kClassID, &Texture3D::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Texture2DArray::kClassID, &Texture2DArray::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    Object::InitializeAllClasses();
    GraphicsCaps& caps = GetGraphicsCaps();
    // Fixed limits keep the outcome of an input the same from run to run. The one capability that
    // varies, npotLevel, is set again for each input.
    caps.maxTextureSize = 1024;
    caps.has3DTextures = true;
    caps.has2DArrayTextures = true;
    caps.maxTextureArraySlices = 256;
    return true;
}

// Each class's own tree, for the converting reader.
const TypeTree& ClassTree(int32_t classID)
{
    // Slots match kClassIDs, fill on first use and last as long as the process, so a returned
    // reference stays valid over later inputs.
    static std::unique_ptr<TypeTree> trees[4];
    // The ID must be one of the four in kClassIDs; Texture3D, for example, gives index 2.
    const int index = static_cast<int>(std::find(kClassIDs, kClassIDs + 4, classID) - kClassIDs);
    if (!trees[index])
    {
        // A throwaway object describes its own layout to the builder. It can go right afterwards
        // because only the tree is kept.
        Object* object = Object::Produce(classID);
        trees[index] = std::make_unique<TypeTree>();
        TypeTreeBuilder builder(0, *trees[index], nullptr, 0);
        object->TransferBuildTypeTree(builder);
        DestroySingleObject(object);
    }
    return *trees[index];
}

// Reader 2 converts, 1 swaps bytes and 0 reads plainly. Every branch opens its cursor over the
// whole object before the transfer and closes it after.
void Read(Object& object, int reader, CacheReaderBase& cache, size_t size)
{
    if (reader == 2)
    {
        ConvertingBinaryReader converting;
        // The cursor belongs to the converting reader and comes out of SetupRead, so the setup has
        // to precede Begin.
        CacheCursorReader& cursor =
            converting.SetupRead(ClassTree(object.GetClassID()).Root(), 0, size, 0, object.GetMemoryLabel());
        cursor.Begin(cache, 0, size);
        object.TransferReadConverting(converting);
        cursor.End();
        return;
    }
    if (reader == 1)
    {
        BinaryStreamReaderSwapped swapped(kTransferSwapEndianness, nullptr, object.GetMemoryLabel());
        swapped.GetCursor().Begin(cache, 0, size);
        object.TransferReadSwapped(swapped);
        swapped.GetCursor().End();
        return;
    }
    BinaryStreamReader plain(0, nullptr, object.GetMemoryLabel());
    plain.GetCursor().Begin(cache, 0, size);
    object.TransferRead(plain);
    plain.GetCursor().End();
}

// What scripts and renderers do with a loaded texture.
void UseTexture2D(Texture2D& texture)
{
    // Awaking comes first, so that the calls below work on a texture in its loaded state.
    texture.AwakeAfterLoad(0);
    texture.UploadTexture(true);
    // The buffer has 4096 entries while a used texture may hold many more pixels, so its length
    // goes along with the pointer.
    std::vector<ColorRGBA32> pixels(64 * 64);
    texture.GetPixels32(0, pixels.data(), static_cast<int>(pixels.size()));
    texture.GetPixelBilinear(0, 0.5f, 0.5f);
    // No length is passed for this block, so its four entries must match the 2 x 2 area asked for.
    ColorRGBA block[4];
    texture.GetPixels(0, 0, 2, 2, 0, block, 0);
    texture.RebuildMipMap();
    Image image(8, 8, kTexFormatRGBA32);
    texture.ExtractImage(image, kImageBlitBilinear, true, 0);
}

void UseTexture3D(Texture3D& texture)
{
    texture.AwakeAfterLoad(0);
    texture.RebuildMipMap();
    Image image(8, 8, kTexFormatRGBA32);
    texture.ExtractImage(image, kImageBlitCopy, false, 0);
}

void UseTexture2DArray(Texture2DArray& texture)
{
    texture.AwakeAfterLoad(0);
    texture.RebuildMipMap();
    texture.UploadToGpu();
    Image image(8, 8, kTexFormatRGBA32);
    texture.ExtractImage(image, kImageBlitCopy, false, 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = InitializeTextureReadRuntime();
    (void)initialized;
    // Two bytes are enough to go on: the object is then empty and the reader starts with a size of
    // zero.
    if (size < 2)
        return 0;
    // A first byte of 6 gives 6 % 4 = 2, Texture3D, and below 6 / 4 % 3 = 1 as npotLevel. A second
    // byte of 5 gives reader 2.
    const int32_t classID = kClassIDs[data[0] % 4];
    const int reader = data[1] % 3;
    FuzzBlocks blocks(data + 2, size - 2);

    // The device is a local that the runtime reaches through a global pointer. It is set before
    // the object is produced, and cleared only after the object is destroyed and before the local
    // goes out of scope.
    FakeThreadableDevice device;
    SetGfxDevice(&device);
    GetGraphicsCaps().npotLevel = data[0] / 4 % 3;
    Object* object = Object::Produce(classID);
    Read(*object, reader, blocks.Reader(), size - 2);
    // Large valid textures only cost time: scaling them proves nothing more.
    const Texture& texture = static_cast<const Texture&>(*object);
    // Each side is held to 0..65536 and multiplied in 64 bits, so the product is at most 2^48 and
    // can't overflow. A negative stored size counts as 0, which passes the limit, so such a
    // texture is still awakened and used.
    auto side = [](int32_t v) { return std::clamp<int64_t>(v, 0, 1 << 16); };
    const int64_t pixels = side(texture.GetDataWidth()) * side(texture.GetDataHeight()) * side(texture.GetImageCount());
    if (pixels <= kMaxUsedPixels)
    {
        if (classID == Texture3D::kClassID)
            UseTexture3D(static_cast<Texture3D&>(*object));
        else if (classID == Texture2DArray::kClassID)
            UseTexture2DArray(static_cast<Texture2DArray&>(*object));
        else
            UseTexture2D(static_cast<Texture2D&>(*object));
    }
    DestroySingleObject(object);
    SetGfxDevice(nullptr);
    return 0;
}
