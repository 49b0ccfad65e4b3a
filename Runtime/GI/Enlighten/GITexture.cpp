/*
 * Builds an RGBA32 texture in steps: produce the object, set defaults, allocate the image, then
 * name it, choose colour space and filter from the kind, and clear the pixels.
 */
#include "Runtime/GI/Enlighten/GITexture.h"

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Textures/Texture/SharedTextureData.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <cstring>

namespace
{
constexpr int32_t kGITextureAwakeFromCode = 4;
}

Texture2D* CreateGITexture(int32_t width, int32_t height, int32_t kind, const char* name)
{
    auto* texture = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID, 0, kMemBaseObject));
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    texture->AwakeAfterLoad(kGITextureAwakeFromCode);
    texture->SetHideFlags(61);
    if (!texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1, 0))
    {
        // The object already exists when its image is refused, so it is destroyed here rather than
        // left without an owner.
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetName(name);
    const bool linear = kind == 2 || kind == 3;
    texture->SetUsageMode(linear ? 2 : 0);
    texture->SetStoredColorSpaceNoDirty(linear ? 0 : 1);
    // Cleared before UpdateImageData, so the update works from zeroed pixels.
    if (SharedTextureData* data = texture->GetWritableTextureData())
        std::memset(data->GetData(), 0, data->GetDataSize());
    texture->UpdateImageData();
    if (kind == 0 || kind == 1 || kind == 2 || kind == 7)
        texture->SetFilterMode(0);
    return texture;
}
