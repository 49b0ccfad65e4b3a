#pragma once

// The map's pointer and wheel input: taps choose tiles, drags pan, pinches
// and the wheel zoom, a long press or the right button selects a tile.
// Presses that start over the UI never reach the map.
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Core/Ref.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

namespace kvgame
{
struct MapCamera;
struct MapTile;

struct InputController : KavelEngine::MonoBehaviour
{
    KV_CLASS(InputController);
    // A press held this long without dragging selects; released sooner it taps.
    static constexpr float kLongPressSeconds = 0.5f;

    KavelEngine::Ref<MapCamera> mapCamera;
    KavelEngine::Vector2 startPosition;
    KavelEngine::Vector2 lastPosition;
    bool gestureActive;
    bool simulatedSecondPointer;
    bool dragging;
    float gestureStartTime;
    KavelEngine::Ref<MapTile> tileUnderPointer;
    float startZoom;
    float startPinchDistance;
    float dragThresholdSquared;
    int32_t uiLayer;
    KavelEngine::Vector2 screenCentre;

    void Awake();
    void Start();
    void Update();
    KavelEngine::Vector2 GetPointerPosition();
    void CancelGesture() { gestureActive = false; }

private:
    bool Simulating();
    float PointerDistance(bool simulated);
    void BeginGesture(int32_t pointerCount, bool simulated);
    void Release(int32_t pointerCount, bool simulated);
    void ResetGesture();
};

void RegisterInputController(srt::ImageBuilder& image);
} // namespace kvgame
