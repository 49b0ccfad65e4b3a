// Reads a procedural material or texture (byte 0 picks the class) from
// arbitrary bytes through the plain, byte-swapped and converting readers
// (the converting one against the class's own tree), then uses it as the
// loader, renderers and scripts do: the material linked to textures and a
// package, its inputs set, animated, cloned and written back; the texture
// awoken on a device that keeps nothing, its baked pixels uploaded and read.
// Stored sizes, formats, ranges and enumerations that do not fit must be
// refused or clamped, never read or write outside a block, hang or overflow.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzObjectReads.h"
#include "Fuzz/FuzzProceduralObjects.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Procedural/SubstancePackage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr size_t kMaxLinkedTextures = 4;
constexpr int64_t kMaxReadPixels = 256 * 256;

bool StartProceduralObjectRuntime()
{
    StartProceduralObjectsFuzzRuntime();
    GetGraphicsCaps().maxTextureSize = 1024;
    return true;
}

// The loader's part: the stored texture entries name textures of the same
// file, here textures made for them, and the package hands its data over.
void LinkMaterial(ProceduralMaterial& material, SubstanceArchiveData* package, std::vector<Object*>& made)
{
    std::vector<PPtr<ProceduralTexture>>& textures = material.GetTextures();
    if (textures.size() > kMaxLinkedTextures)
        textures.resize(kMaxLinkedTextures);
    for (PPtr<ProceduralTexture>& entry : textures)
    {
        auto* texture = static_cast<ProceduralTexture*>(
            Object::Produce(ProceduralTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->ResetToDefaults();
        texture->GetParameters().substanceTextureUID = static_cast<uint64_t>(made.size() + 1) << 32;
        made.push_back(texture);
        entry = PPtr<ProceduralTexture>(texture);
    }
    material.SetPackageData(package);
}

// What scripts do with a material's inputs: each set to its own value, to
// the edges of a float and to values outside every range.
void UseProceduralMaterial(ProceduralMaterial& material)
{
    material.AwakeAfterLoad(0);
    const float edges[] = {
        0.0f, -1.0f, 1e30f, -1e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    std::vector<SubstanceInput> inputs = material.GetData().inputs;
    if (inputs.size() > 16)
        inputs.resize(16);
    for (const SubstanceInput& input : inputs)
    {
        material.SetInputValue(input.name, input.value);
        for (float edge : edges)
        {
            SubstanceValue value = input.value;
            std::fill(std::begin(value.scalar), std::end(value.scalar), edge);
            material.SetInputValue(input.name, value);
        }
    }
    material.AnimationStep(0.5f);
    material.AnimationStep(10.0f);
    std::string message;
    material.CheckNotFrozen("SetProceduralFloat", &message);
    if (ProceduralMaterial* clone = material.Clone())
    {
        clone->RebuildTextures();
        DestroySingleObject(clone);
    }
    WriteObjectBytes(material);
    material.DropLink();
}

// What the loader and scripts do with a texture.
void UseTexture(ProceduralTexture& texture)
{
    texture.AwakeAfterLoad(0);
    texture.UploadToGpu();
    const ProceduralBakedParameters& baked = texture.GetBakedParameters();
    const int64_t pixels =
        static_cast<int64_t>(std::clamp(baked.width, 0, 1 << 16)) * std::clamp(baked.height, 0, 1 << 16);
    if (pixels <= kMaxReadPixels)
    {
        std::vector<ColorRGBA32> destination(static_cast<size_t>(std::max<int64_t>(pixels, 1)));
        texture.GetPixels32Allowed(destination.data());
        Image image(8, 8, kTexFormatRGBA32);
        texture.ExtractImage(image, kImageBlitBilinear, false, 0);
        Image alpha(8, 8, kTexFormatAlpha8);
        texture.ExtractImage(alpha, kImageBlitCopy, false, 0);
    }
    WriteObjectBytes(texture);
    texture.UnloadFromGpu(true);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartProceduralObjectRuntime();
    (void)started;
    if (size < 1)
        return 0;
    const bool material = data[0] % 2 == 0;
    FuzzBlocks blocks(data + 1, size - 1);
    FakeThreadableDevice device;
    SetGfxDevice(&device);
    if (material)
    {
        auto* object = static_cast<ProceduralMaterial*>(
            Object::Produce(ProceduralMaterial::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        auto* package = new SubstanceArchiveData();
        std::vector<Object*> made;
        ReadObjectEveryWay(*object, blocks, size - 1, 0,
                           [&](ProceduralMaterial& m)
                           {
                               LinkMaterial(m, package, made);
                               UseProceduralMaterial(m);
                           });
        DestroySingleObject(object);
        for (Object* texture : made)
            DestroySingleObject(texture);
        ThreadSharedObject::ReleaseAndDelete(package);
    }
    else
    {
        auto* object = static_cast<ProceduralTexture*>(
            Object::Produce(ProceduralTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ReadObjectEveryWay(*object, blocks, size - 1, 0, UseTexture);
        DestroySingleObject(object);
    }
    SetGfxDevice(nullptr);
    return 0;
}
