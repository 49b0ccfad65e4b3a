#pragma once

// A debugging view of one realtime GI system: one of its debug textures
// (albedo, emission, irradiance, directionality or input lighting) for a
// selected renderer, refreshed when its content hash changes. The render
// loop calls it after each camera; nothing in the engine selects a renderer
// or switches cycling on, so the call returns at once unless a developer
// does. Main thread.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Serialization/InstanceID.h"

#include <cstdint>
#include <vector>

class EnlightenRuntimeManager;
class Material;
class Object;
class Texture2D;
struct AABB;

// Look-ups by instance id that never load: null when the object is missing
// or of another class.
Object* FindObjectByInstanceID(InstanceID id);
Object* FindGIMeshRenderer(InstanceID id); // class 23
Object* FindGITerrain(InstanceID id);      // class 218
Object* FindGILight(InstanceID id);        // class 108

// The view's colours.
ColorRGBA GetGIDebugWireColor();
ColorRGBA GetGIDebugFrameColor(bool scaled);
// "_Decode_HDR" of the texture material for a kind: (x, 1, 0, 0).
Vector4f GetGIDebugDecodeHDR(int32_t kind);
// "_ConvertToLinearSpace": 1 for kinds 2 and 3 in gamma space.
float GetGIDebugConvertToLinearSpace(int32_t kind, bool linearColorSpace);
// The texture's size on screen: with scale > 0 it fits the screen minus 10
// pixels, times the scale, keeping its aspect; else its own size.
void FitGIDebugView(int32_t textureWidth, int32_t textureHeight, int32_t screenWidth, int32_t screenHeight, float scale,
                    float& width, float& height);
// The box grown by 1 % of the extents on every side (centre, extents).
void GrowGIDebugBounds(const float center[3], const float extents[3], float outExtents[3]);

class GIDebugOverlay
{
public:
    struct Entry
    {
        InstanceID renderer = 0;
        Hash128 systemGuid{};
    };

    GIDebugOverlay() = default;
    ~GIDebugOverlay();
    GIDebugOverlay(const GIDebugOverlay&) = delete;
    GIDebugOverlay& operator=(const GIDebugOverlay&) = delete;

    // The selectable renderers of the scene mapping: every renderer that is
    // not a terrain, and a terrain once by its first chunk.
    static void CollectEntries(std::vector<Entry>& out);
    void StepSelection(int32_t delta);
    // With the running GI runtime, or the one given.
    void RefreshTexture();
    void RefreshTexture(EnlightenRuntimeManager& manager);
    // After each camera has rendered.
    void DrawAfterCamera();
    // The box grown by 1 % as twelve lines in the wire colour ("Unlit/Color").
    void DrawBounds(const AABB& bounds);
    // The texture in its frame at the lower left of the viewport, and with
    // scale > 0 a mesh renderer's lightmap coordinates over it as a wireframe.
    void DrawTextureView(Texture2D& texture, Object* object, int32_t kind, float scale);
    // Made once from "Hidden/GIDebug/TextureUV", "Unlit/Color" and
    // "Hidden/GIDebug/UV1sAsPositions" (hide flags 61); null where the
    // shader is missing.
    Material* GetTextureMaterial();
    Material* GetColorMaterial();
    Material* GetUVMaterial();

    InstanceID m_SelectedRenderer = 0;
    int32_t m_TextureKind = 3;
    Hash128 m_SystemGuid{};
    Hash128 m_TextureHash{};
    Texture2D* m_Texture = nullptr;
    int32_t m_FilterMode = 0;
    bool m_Cycling = false;
    bool m_CyclingPaused = false;
    int32_t m_SelectedIndex = 0;
    float m_CyclingInterval = 2.0f;
    double m_NextCyclingStep = 0.0;

private:
    void MakeMaterials();
    bool m_MaterialsMade = false;
    InstanceID m_TextureMaterial = 0;
    InstanceID m_ColorMaterial = 0;
    InstanceID m_UVMaterial = 0;
};

GIDebugOverlay& GetGIDebugOverlay();
bool HasGIDebugOverlay();
// Adds the overlay to the engine's runtime statics (made at start-up,
// destroyed with them) and its after-camera call to the render hooks.
void RegisterGIDebugOverlayStatic();
