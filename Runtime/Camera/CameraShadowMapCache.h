#pragma once

// The shadow maps a camera rendered during its current render, by light: a
// camera that renders more than once a frame (a stereo camera, per eye)
// renders each light's shadow map once.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"

#include <cstdint>

class RenderTexture;

struct CachedShadowMap
{
    RenderTexture* shadowMap; // a temporary render texture of the pool, or null
    Matrix4x4f worldToShadow[4];
    float splitDistances[5];
    Vector4f splitSpheres[4]; // centre and squared radius
    int32_t cascadeCount;
};

class CameraShadowMapCache
{
public:
    // An empty cache; Destroy frees it (null is allowed).
    static CameraShadowMapCache* Create();
    static void Destroy(CameraShadowMapCache* cache);
    // The light's record, or null.
    static const CachedShadowMap* Find(const CameraShadowMapCache* cache, int32_t lightInstanceID);
    // Adds a copy under the id; an id already present keeps its record.
    static void Insert(CameraShadowMapCache* cache, const CachedShadowMap& record, int32_t lightInstanceID);
    // Returns every record's map to the temporary pool in id order and
    // empties the cache, which stays usable.
    static void Clear(CameraShadowMapCache* cache);
    static int32_t GetCount(const CameraShadowMapCache* cache);

    CameraShadowMapCache();
    ~CameraShadowMapCache();
    CameraShadowMapCache(const CameraShadowMapCache&) = delete;
    CameraShadowMapCache& operator=(const CameraShadowMapCache&) = delete;

private:
    struct Impl;
    Impl* m_Impl;
};
