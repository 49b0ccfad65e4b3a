#pragma once

// What the HUD's map panels stand on in tests: a character icon and a
// character panel that record the character they are given, a map camera
// that records its moves, and a game with a player, a controller and the UI
// fakes.
#include "Game/Tests/TileFakes.h"
#include "Game/Tests/UiFakes.h"
#include "Game/Menus/AchievementTracker.h"
#include "Game/Views/HudIcons.h"
#include "Game/Views/MapCursor.h"
#include "Game/World/MapCamera.h"

#include <deque>
#include <string>
#include <vector>

namespace game_test
{
struct FakeCharacterIcon : kvgame::SelectableIcon
{
    KV_CLASS(FakeCharacterIcon);
    kvgame::Character* character;
    kvgame::Character* GetCharacter() { return character; }
    void SetCharacter(kvgame::Character* value) { character = value; }
};
struct FakeCharacterPanel : KavelEngine::MonoBehaviour
{
    KV_CLASS(FakeCharacterPanel);
    kvgame::Character* character;
    void SetCharacter(kvgame::Character* value) { character = value; }
};
// A tile whose sprite is the one given.
struct SpriteTile : kvgame::MapTile
{
    KV_CLASS(SpriteTile);
    KavelEngine::Sprite* shown;
    KavelEngine::Sprite* GetSprite_impl() { return shown; }
};
// The two lifespan views: they record what they are bound to.
struct FakeLifespanView : KavelEngine::MonoBehaviour
{
    KV_CLASS(FakeLifespanView);
    srt::Object* source;
    int32_t binds;
    void SetSource(srt::Object* value)
    {
        source = value;
        ++binds;
    }
};
struct FakeLifespanBar : FakeLifespanView
{
    KV_CLASS(FakeLifespanBar);
};
struct FakeLifespanLabel : FakeLifespanView
{
    KV_CLASS(FakeLifespanLabel);
};
// A tracker that records the service hooks called: "A", "B", "open".
extern std::vector<std::string> g_ServiceHooks;
struct HookTracker : kvgame::AchievementTracker
{
    KV_CLASS(HookTracker);
    void ServiceHookA_impl() { g_ServiceHooks.push_back("A"); }
    void ServiceHookB_impl() { g_ServiceHooks.push_back("B"); }
    void OpenService_impl() { g_ServiceHooks.push_back("open"); }
};
// The tiles a map cursor raised as selected, with its number of occupant
// icons and its selected icon at that moment.
struct TileSelection
{
    kvgame::MapTile* tile;
    int32_t icons;
    kvgame::SelectableIcon* selected;
};
extern std::vector<TileSelection> g_TileSelections;
kvgame::TileHandler* TileSelectionRecorder(kvgame::MapCursor* cursor);
struct RecordingCamera : kvgame::MapCamera
{
    KV_CLASS(RecordingCamera);
    void MoveTo(KavelEngine::Vector3 position);
};
extern std::vector<KavelEngine::Vector3> g_CameraMoves;
// The icons clicked and changed, as listeners record them.
extern std::vector<kvgame::SelectableIcon*> g_IconEvents;
kvgame::IconHandler* IconRecorder();

struct HudGame
{
    kvgame::MainGameController* controller = nullptr;
    TestWorld world;
    kvgame::PlayerCharacter* player = nullptr;
    std::deque<FakeSpritePart> parts;

    // The fakes started, a 3 x 3 map of plain tiles with sprite renderers,
    // the player on (1, 1), a sound player.
    bool Start();
    // The tile at a cell, made of the kind.
    RecordingTile* TileAt(int32_t x, int32_t y, int32_t kind);
    // A component of class T on an object of its own with a UI image.
    template <class T> T* WithImage(KavelEngine::UI::Image** image = nullptr);
};

template <class T> T* HudGame::WithImage(KavelEngine::UI::Image** image)
{
    T* component = NewGameObject<T>();
    auto* picture = NewGameObject<KavelEngine::UI::Image>();
    NewObjectWith({component, picture});
    if (image != nullptr)
        *image = picture;
    return component;
}
} // namespace game_test
