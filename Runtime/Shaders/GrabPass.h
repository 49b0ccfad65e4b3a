#pragma once

// Grab passes copy what has been rendered so far into a texture that later
// passes sample. An unnamed grab ("_GrabTexture") copies every time it runs;
// a named grab copies once per camera render and all its users share the
// texture. Textures come from the temporary render-texture pool and go back
// at the end of the camera render. Main thread (the render loop that records
// draws).

#include "Runtime/Core/Math/RectInt.h"
#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstdint>
#include <map>

class Camera;
class RenderTexture;
class ShaderPassContext;
namespace Shadeform
{
class Pass;
}

// What a grab texture is to the grab code.
struct GrabTextureInfo
{
    TextureID textureID = 0;
    int32_t width = 0;
    int32_t height = 0;
    float texelSizeX = 1.0f;
    float texelSizeY = 1.0f;
    RenderSurfaceHandle color = nullptr;
};

// What grab passes use of cameras, render textures and the temporary pool;
// the camera and texture modules install it. Without one nothing is grabbed.
class GrabPassHost
{
public:
    // The camera rendering now, or null.
    virtual const Camera* GetCurrentCamera() = 0;
    virtual bool IsCameraHDR(const Camera& camera) = 0;
    // The camera's pixel rectangle rounded to whole pixels.
    virtual RectInt GetCameraPixelRect(const Camera& camera) = 0;
    // The texture the camera renders into, or null for the screen.
    virtual RenderTexture* GetCameraTargetTexture(const Camera& camera) = 0;
    // The bound render texture, or null for the back buffer.
    virtual RenderTexture* GetActiveRenderTexture() = 0;

    // Pool: format 7 is the default format, 9 the default HDR format.
    virtual RenderTexture* GetTemporaryTexture(int32_t width, int32_t height, int32_t depthBits, int32_t format,
                                               int32_t antiAliasing) = 0;
    virtual void ReleaseTemporaryTexture(RenderTexture* texture) = 0;

    virtual void SetTextureName(RenderTexture& texture, const char* name) = 0;
    // Creates the texture's GPU surfaces.
    virtual void CreateTexture(RenderTexture& texture) = 0;
    virtual void SetNotFlipped(RenderTexture& texture) = 0;
    virtual void SetFilterMode(RenderTexture& texture, int32_t mode) = 0;
    virtual GrabTextureInfo GetTextureInfo(const RenderTexture& texture) = 0;

protected:
    ~GrabPassHost() = default;
};
void SetGrabPassHost(GrabPassHost* host);
GrabPassHost* GetGrabPassHost();

// A grab prepared by a forward render loop ahead of its draws: the texture
// property it sets, where it copies to and from, and whether it has copied.
class GrabRecord : public ShaderPropertySheet
{
public:
    enum Flags : int32_t
    {
        kUnnamed = 1,
        kGrabbed = 2,
    };
    explicit GrabRecord(MemLabelId label) : ShaderPropertySheet(label) {}

    RenderSurfaceHandle m_Color = nullptr;
    RectInt m_Rect = {0, 0, 0, 0};
    int32_t m_Flags = 0;
};

// The grabs of one forward render loop by name; destroying it releases the records.
class GrabMap
{
public:
    explicit GrabMap(MemLabelId label) : m_Label(label) {}
    ~GrabMap();
    GrabMap(const GrabMap&) = delete;
    GrabMap& operator=(const GrabMap&) = delete;

    MemLabelId GetLabel() const { return m_Label; }
    // Null when the name has no record.
    GrabRecord* Find(FastPropertyName name) const;
    // Takes over the caller's reference.
    void Insert(FastPropertyName name, GrabRecord* record) { m_Records[name.index] = record; }

private:
    MemLabelId m_Label;
    std::map<int32_t, GrabRecord*> m_Records;
};

// "_GrabTexture".
FastPropertyName GetDefaultGrabTextureName();

// The texture of a grab: an unnamed grab gets a new texture every time (the
// previous one goes back to the pool); a named grab reuses the texture of
// this camera render (alreadyGrabbed then true). A new texture is copied
// into at once when grabNow is set. Null without a texture from the pool.
RenderTexture* GetGrabTexture(const Camera& camera, FastPropertyName name, bool unnamed, bool grabNow,
                              bool& alreadyGrabbed);
// A grab pass drawn without a grab map: grabs now and sets the texture
// property (name -1: the default, unnamed) in the context's sheet.
void GrabIntoTexture(FastPropertyName grabName, ShaderPassContext& context);
// A grab pass drawn with a grab map: copies now unless a named grab already
// did, and sets the record's texture property in the context's sheet.
void SetGrabTextureFromMap(FastPropertyName grabName, ShaderPassContext& context, GrabMap& map);
// Prepares the pass's grab ahead of rendering and copies its texture property
// into the global sheet; false without a texture or its colour surface.
bool PrepareGrabRecord(GrabMap& map, const Shadeform::Pass& pass, const Camera& camera,
                       ShaderPropertySheet& globalProperties);
// End of a camera render: every grab texture goes back to the pool.
void ReleaseGrabTextures();
// Forgets the grab textures without releasing them (engine shutdown).
void ResetGrabTextures();

// The rectangle limited to a texture of that size: a negative origin
// shortens the side and starts at 0; a side is at most the texture's.
RectInt ClipGrabRect(RectInt rect, int32_t textureWidth, int32_t textureHeight);
