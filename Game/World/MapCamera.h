#pragma once

// The camera over the maps and the pointer and key input on them.
// Scaffolding: their fields and the calls made of them so far; the issue on
// the player's view of the map completes them.
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

namespace KavelEngine
{
struct Camera;
}

namespace kvgame
{
struct MapTile;

struct MapCamera : KavelEngine::MonoBehaviour
{
    KV_CLASS(MapCamera);
    float minZoom;
    float maxZoom;
    srt::Object* views; // the stack of saved views, typed with the camera's issue
    KavelEngine::Vector2 panelOffset;
    bool panelOffsetMode;
    KavelEngine::Vector3 target;
    KavelEngine::Vector3 goal;
    float goalZoom;
    float cameraZ;
    KavelEngine::Bounds bounds;
    KavelEngine::Camera* camera;
    bool inputLocked;

    void ctor();
    void MoveTo(KavelEngine::Vector3) {}
    void SetPanelOffset(bool) {}
    bool IsMoving() { return false; }
};

// The map's pointer and wheel input: taps choose tiles, drags pan, pinches
// and the wheel zoom.
struct InputController : KavelEngine::MonoBehaviour
{
    KV_CLASS(InputController);
    MapCamera* mapCamera;
    KavelEngine::Vector2 startPosition;
    KavelEngine::Vector2 lastPosition;
    bool gestureActive;
    bool simulatedSecondPointer;
    bool dragging;
    float gestureStartTime;
    MapTile* tileUnderPointer;
    float startZoom;
    float startPinchDistance;
    float dragThresholdSquared;
    int32_t uiLayer;
    KavelEngine::Vector2 screenCentre;
};

void RegisterMapCamera(srt::ImageBuilder& image);
} // namespace kvgame
