#pragma once

// The camera over the maps: it eases to a goal position and zoom, keeps a
// stack of saved views, and in builds with a keyboard pans with keys.
#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Core/Ref.h"
#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

namespace KavelEngine
{
struct Camera;
struct Coroutine;
} // namespace KavelEngine

namespace kvgame
{
// A saved view: where the camera looked (z always 0), its zoom and whether
// the panel offset was on.
struct CameraView
{
    KV_CLASS(CameraView);
    KavelEngine::Vector3 position;
    float zoom;
    bool panelOffsetMode;
};

using CameraViewStack = srt::GenericStack<CameraView>;

struct MapCamera : KavelEngine::MonoBehaviour
{
    KV_CLASS(MapCamera);
    float minZoom;
    float maxZoom;
    CameraViewStack* views;
    KavelEngine::Vector2 panelOffset;
    bool panelOffsetMode;
    KavelEngine::Vector3 target;
    KavelEngine::Vector3 goal;
    float goalZoom;
    float cameraZ;
    KavelEngine::Bounds bounds;
    KavelEngine::Ref<KavelEngine::Camera> camera;
    bool inputLocked;
    // The input names of the focus, refresh and four pan keys, made once so
    // that a frame at rest allocates nothing.
    static inline srt::Array<srt::String*>* s_KeyNames = nullptr;

    void ctor();
    void Awake();
    void Update();
    KavelEngine::Camera* GetCamera() { return camera.object(); }
    void SetCamera(KavelEngine::Camera* value) { camera = value; }
    bool IsPanelOffsetOn() { return panelOffsetMode; }
    void SetPanelOffset(bool value);
    KavelEngine::Vector2 GetGoalPosition() { return KavelEngine::Vector2{goal.x, goal.y}; }
    void MoveTo(KavelEngine::Vector2 position);
    void Pan(KavelEngine::Vector2 offset);
    float GetZoom() { return goalZoom; }
    void SetZoom(float value);
    void SetZoomImmediate(float value);
    bool IsInputLocked() { return inputLocked; }
    void SetInputLocked(bool value) { inputLocked = value; }
    bool IsMoving();
    void PushView();
    KavelEngine::Coroutine* PopView();
    void UpdateTarget();
    void HandleKeys();
    srt::Enumerator WaitUntilArrived();
};

// Jitters its object's local pose around the rest pose, with a strength
// that drops by `decay` every frame.
struct CameraShake : KavelEngine::MonoBehaviour
{
    KV_CLASS(CameraShake);
    KavelEngine::Vector3 restPosition;
    KavelEngine::Quaternion restRotation;
    float decay;
    float strength;

    void Start();
    void Shake(float newStrength, float newDecay);
    void Stop();
    void Update();
};

void RegisterMapCamera(srt::ImageBuilder& image);
} // namespace kvgame
