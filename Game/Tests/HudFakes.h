#pragma once

// Recording fakes of the engine members the map's view calls: the keys, the
// mouse, touches and the screen; the cameras' orthographic size and their
// screen conversions; local poses; the unit-sphere draw, box tests, layers,
// the application's quit and the event system's raycast. On top of the UI
// fakes.
#include "Game/Tests/UiFakes.h"

#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace game_test
{
struct FakeTouch
{
    KavelEngine::Vector2 position;
    int32_t phase; // 0 began, 1 moved, 2 stationary, 3 ended
};

struct HudEngine
{
    float orthographicSize = 5.0f; // what the size reads before anything is set
    // A camera's screen point = world point x pixels per unit + offset.
    std::map<const void*, std::pair<float, KavelEngine::Vector2>> screenMaps;
    std::set<int32_t> keysHeld;
    std::set<std::string> namesHeld;
    std::set<std::string> namesDown;
    bool buttons[2] = {false, false};
    bool buttonsDown[2] = {false, false};
    bool buttonsUp[2] = {false, false};
    KavelEngine::Vector3 mouse{0.0f, 0.0f, 0.0f};
    KavelEngine::Vector2 wheel{0.0f, 0.0f};
    std::vector<FakeTouch> touches;
    int32_t width = 1280;
    int32_t height = 720;
    float dpi = 0.0f;
    std::map<const void*, KavelEngine::Quaternion> localRotations;
    std::deque<KavelEngine::Vector3> spheres; // unit-sphere draws, in order (then zero)
    std::map<const void*, int32_t> layers;    // game objects' layers; others 0
    std::map<const void*, KavelEngine::Transform*> roots;
    std::map<const void*, KavelEngine::Rect> cameraRects;
    std::map<const void*, KavelEngine::Vector2> sizeDeltas; // rect transforms'
    int quits = 0;
    // The music source: its clip, whether it plays, its plays; the volume is the feedback fakes'.
    srt::Object* clip = nullptr;
    bool playing = false;
    int plays = 0;
    // Coroutines started and stopped by name ("<name>" and "stop <name>"), with the values given.
    std::vector<std::string> namedRoutines;
    std::vector<srt::Object*> namedValues;
    // Sprite.Create: the texture, rectangle, pivot and pixels per unit asked for.
    KavelEngine::Object* whiteTexture = nullptr;
    struct SpriteMade
    {
        const void* texture;
        KavelEngine::Rect rect;
        KavelEngine::Vector2 pivot;
        float pixelsPerUnit;
    };
    std::vector<SpriteMade> spritesMade;
    // What the raycast hits, in order (game objects).
    std::vector<KavelEngine::GameObject*> hits;
    std::vector<KavelEngine::Vector2> raycastAt;
};
extern HudEngine g_Hud;

// StartUiTestEngine, then the map view's fakes (registered once), reset.
// Installs an event system with one raycaster that answers `g_Hud.hits`.
bool StartHudTestEngine();
// Input edges last one frame: clears the downs and ups of keys and buttons.
void ClearInputEdges();
} // namespace game_test
