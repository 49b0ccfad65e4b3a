#pragma once

// Records the threaded client hands out in place of the real device's
// objects; the render thread fills their real half when it replays the
// command that creates it.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>

// A render-state handle of the client: the description, then the real
// device's state (null until the real device made it). Its address is the
// handle, so callers that read the description through it see the same bytes.
template <class Desc, class State> struct GfxClientStateRecord
{
    Desc desc;
    State* deviceState = nullptr;
};

// A render-surface record of the client: the description, the real record
// at byte 32 and the content state at byte 44.
struct GfxClientSurfaceRecord
{
    RenderSurface desc;
    RenderSurface* realSurface;
    int32_t reserved;
    int32_t contentState;
};
static_assert(offsetof(GfxClientSurfaceRecord, realSurface) == 32, "the real record follows the description");
static_assert(offsetof(GfxClientSurfaceRecord, contentState) == 44, "the content state ends the record");
constexpr int32_t kGfxClientSurfaceRecordSize = 48;
static_assert(sizeof(GfxClientSurfaceRecord) == kGfxClientSurfaceRecordSize, "a client surface record is 48 bytes");

// The real surface behind a client record; null for a null record.
inline RenderSurface* GetRealSurfaceOf(RenderSurface* client)
{
    return client != nullptr ? reinterpret_cast<GfxClientSurfaceRecord*>(client)->realSurface : nullptr;
}
