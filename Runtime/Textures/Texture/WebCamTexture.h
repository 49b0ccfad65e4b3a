#pragma once

// The engine's record of a camera's texture: the engine texture id that
// materials sample, and the native texture of the latest camera frame that
// the graphics device shows behind that id.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class WebCamTexture
{
public:
    explicit WebCamTexture(TextureID texture) : m_TexID(texture) {}

    TextureID GetTextureID() const { return m_TexID; }
    uint64_t GetNativeTexture() const { return m_NativeTexture; }
    bool HasNewFrame() const { return m_NewFrame; }

    // A camera frame arrived: keeps its native texture, marks a new frame and
    // registers the texture with the graphics device as the native 2D texture
    // behind the record's id. A null record is ignored.
    static void SetNativeFrame(uint64_t nativeTexture, WebCamTexture* texture);

private:
    TextureID m_TexID;
    uint64_t m_NativeTexture = 0;
    bool m_NewFrame = false;
};
