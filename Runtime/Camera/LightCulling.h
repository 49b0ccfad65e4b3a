#pragma once

// Which lights matter for one camera: the registry of enabled lights, the
// main-light choice and the per-camera light culling that fills a
// CullResults' ActiveLights.

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialization/InstanceID.h"

#include <cstdint>

class Texture;

enum LightType : int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};

// A light that is never important is never the main light.
constexpr int32_t kLightRenderModeNotImportant = 2;

// A light's render data, kept up to date by the light and shared by
// reference with the cameras' results. Made with kMemRenderer.
struct LightData : ThreadSharedObject
{
    LightData() { worldMatrix.SetIdentity(); }

    Vector3f color = {}; // linear
    uint32_t cullingMask = 0xFFFFFFFFu;
    int32_t type = kLightPoint;
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;
    float spotConeFactor = 1.0f;   // the spot base's half-size is range / factor
    float spotSphereFactor = 1.0f; // the spot's culling sphere radius is range x factor
    int32_t renderMode = 0;
    int32_t lightmappingMode = 0;
    uint8_t lightFlags = 0;
    int32_t bakeIndex = -1; // -1 without baked data
    const Texture* cookie = nullptr;
    int32_t shadowType = 0; // 0 no shadows
    float areaSize = 0.0f;  // in place of the range for area lights
    Matrix4x4f worldMatrix; // local to world, identity at first; the translation is the position
    InstanceID instanceID = 0;
};

// intensity x (0.3 red + 0.59 green + 0.11 blue).
float GetLightLuminance(const LightData& light);
// LightBakeState of a light.
int32_t GetLightBakeState(const LightData& light);

// A light's link in the registry. Whoever registers a light owns the node;
// it leaves the registry when destroyed.
class LightListNode
{
public:
    explicit LightListNode(LightData* data = nullptr) : m_Data(data) {}
    ~LightListNode() { RemoveFromList(); }
    LightListNode(const LightListNode&) = delete;
    LightListNode& operator=(const LightListNode&) = delete;

    LightData* GetData() const { return m_Data; }
    void SetData(LightData* data) { m_Data = data; }
    bool IsInList() const { return m_Next != nullptr; }
    void RemoveFromList();

private:
    friend class LightManager;
    LightData* m_Data;
    LightListNode* m_Prev = nullptr;
    LightListNode* m_Next = nullptr;
};

// The registry of enabled lights, in link order. Main thread only.
class LightManager
{
public:
    LightManager();
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    // Appends the node; a node already in a list moves to the end of this one.
    void AddLight(LightListNode& node);
    void RemoveLight(LightListNode& node) { node.RemoveFromList(); }
    int32_t GetLightCount() const;

    // Walk: for (auto* n = First(); n != nullptr; n = Next(*n)).
    const LightListNode* First() const { return Next(m_Head); }
    const LightListNode* Next(const LightListNode& node) const
    {
        return node.m_Next == &m_Head ? nullptr : node.m_Next;
    }

private:
    LightListNode m_Head;
};

// The installed registry; without one there are no lights.
void SetLightManager(LightManager* manager);
LightManager* GetLightManager();
