/*
 * Registers the script types the HUD tests use, turns event callbacks into entries in global
 * vectors, and starts a small game for a test to act on. Handlers are delegates over static
 * methods of one listener class, looked up by name, so the names registered and the names asked
 * for must agree. HudGame::Start brings up the engines, empties the vectors and only then builds
 * the map and the player. A test then acts on the game and reads the vectors.
 */
#include "Game/Tests/HudPanelFakes.h"

#include "Game/Core/SceneNames.h"
#include "Game/Tests/GoalFakes.h"
#include "UIToolkit/Graphics/Image.h"

namespace game_test
{
std::vector<KavelEngine::Vector3> g_CameraMoves;
std::vector<kvgame::SelectableIcon*> g_IconEvents;
std::vector<std::string> g_ServiceHooks;
std::vector<TileSelection> g_TileSelections;

namespace
{
// Set by TileSelectionRecorder and read on each tile event. One cursor is watched at a time:
// asking for a second recorder points the handlers made earlier at the new cursor too.
kvgame::MapCursor* g_WatchedCursor = nullptr;

struct HudIconListener : srt::Object
{
    KV_CLASS(HudIconListener);
    static void OnIcon(kvgame::SelectableIcon* icon) { g_IconEvents.push_back(icon); }
    static void OnTileSelected(kvgame::MapTile* tile)
    {
        // The icon count and the selected icon are read inside the callback, so the entry holds
        // the cursor's state while the event is raised, not its state after the selection has
        // finished.
        g_TileSelections.push_back(
            {tile, g_WatchedCursor->occupantIcons->get_Count(), g_WatchedCursor->GetSelectedIcon()});
    }
};
} // namespace

void RecordingCamera::MoveTo(KavelEngine::Vector3 position)
{
    g_CameraMoves.push_back(position);
}

void FakeCharacterIcon::RegisterClass(srt::ClassBuilder<FakeCharacterIcon>& c)
{
    c.extends<kvgame::SelectableIcon>();
    c.field<&FakeCharacterIcon::character>("character");
    c.method<&FakeCharacterIcon::GetCharacter>("GetCharacter");
    c.method<&FakeCharacterIcon::SetCharacter>("SetCharacter");
}
void FakeCharacterPanel::RegisterClass(srt::ClassBuilder<FakeCharacterPanel>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&FakeCharacterPanel::character>("character");
    c.method<&FakeCharacterPanel::SetCharacter>("SetCharacter");
}
void SpriteTile::RegisterClass(srt::ClassBuilder<SpriteTile>& c)
{
    c.extends<kvgame::MapTile>();
    c.field<&SpriteTile::shown>("shown");
    c.virtual_method<&SpriteTile::GetSprite_impl>("GetSprite");
}
void FakeLifespanView::RegisterClass(srt::ClassBuilder<FakeLifespanView>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&FakeLifespanView::source>("source");
    c.field<&FakeLifespanView::binds>("binds");
    c.method<&FakeLifespanView::SetSource>("SetSource");
}
void FakeLifespanBar::RegisterClass(srt::ClassBuilder<FakeLifespanBar>& c)
{
    c.extends<FakeLifespanView>();
}
void FakeLifespanLabel::RegisterClass(srt::ClassBuilder<FakeLifespanLabel>& c)
{
    c.extends<FakeLifespanView>();
}
void HookTracker::RegisterClass(srt::ClassBuilder<HookTracker>& c)
{
    c.extends<kvgame::AchievementTracker>();
    c.virtual_method<&HookTracker::ServiceHookA_impl>("ServiceHookA");
    c.virtual_method<&HookTracker::ServiceHookB_impl>("ServiceHookB");
    c.virtual_method<&HookTracker::OpenService_impl>("OpenService");
}
void RecordingCamera::RegisterClass(srt::ClassBuilder<RecordingCamera>& c)
{
    c.extends<kvgame::MapCamera>();
    c.method<&RecordingCamera::MoveTo>("MoveTo");
}
void HudIconListener::RegisterClass(srt::ClassBuilder<HudIconListener>& c)
{
    c.method<&HudIconListener::OnIcon>("OnIcon");
    c.method<&HudIconListener::OnTileSelected>("OnTileSelected");
}

namespace
{
const srt::ImageRegistration kHudPanelImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<FakeCharacterIcon>("GameTest", "FakeCharacterIcon");
        // The script name has no Fake prefix, unlike the C++ type, so a lookup of CharacterPanel
        // in GameTest finds this class.
        image.add<FakeCharacterPanel>("GameTest", "CharacterPanel");
        image.add<SpriteTile>("GameTest", "SpriteTile");
        image.add<FakeLifespanView>("GameTest", "FakeLifespanView");
        // Both lifespan names come from the game's constants, so a rename there carries over to
        // the fakes.
        image.add<FakeLifespanBar>("GameTest", kvgame::names::kLifespanBarType);
        image.add<FakeLifespanLabel>("GameTest", kvgame::names::kLifespanLabelType);
        image.add<HookTracker>("GameTest", "HookTracker");
        image.add<RecordingCamera>("GameTest", "RecordingCamera");
        image.add<HudIconListener>("GameTest", "HudIconListener");
    },
};
// The comma expression declares the image during static initialisation and leaves true in the
// flag. The 1 is the length of kHudPanelImage and must grow with it.
const bool g_HudPanelImage = (srt::DeclareImage("HudPanelTests.dll", kHudPanelImage, 1), true);
} // namespace

kvgame::IconHandler* IconRecorder()
{
    // OnIcon is static, so the delegate has no target object. The last 1 is the method's parameter
    // count and is part of the lookup.
    return static_cast<kvgame::IconHandler*>(
        srt::DelegateNew(srt::ClassOf<kvgame::IconHandler>(), nullptr,
                         srt::ClassGetMethodByName(srt::ClassOf<HudIconListener>(), "OnIcon", 1)));
}

kvgame::TileHandler* TileSelectionRecorder(kvgame::MapCursor* cursor)
{
    // OnTileSelected dereferences this cursor, so it must be set and alive whenever the handler
    // runs.
    g_WatchedCursor = cursor;
    return static_cast<kvgame::TileHandler*>(
        srt::DelegateNew(srt::ClassOf<kvgame::TileHandler>(), nullptr,
                         srt::ClassGetMethodByName(srt::ClassOf<HudIconListener>(), "OnTileSelected", 1)));
}

bool HudGame::Start()
{
    if (!g_HudPanelImage || !StartTileTestEngine())
        return false;
    controller = StartCharacterGame(10);
    if (controller == nullptr || !StartUiTestEngine())
        return false;
    // The vectors are global and outlive a test; without this a test would count the entries of
    // the one before.
    g_CameraMoves.clear();
    g_IconEvents.clear();
    g_ServiceHooks.clear();
    g_TileSelections.clear();
    world.Build(3, 3);
    // Each renderer is tied to its own part in the deque. A deque's emplace_back leaves references
    // to earlier elements valid, which a growing vector would not.
    for (int32_t x = 0; x < 3; ++x)
        for (int32_t y = 0; y < 3; ++y)
            world.Tile(x, y)->spriteRenderer = NewSpriteRenderer(parts.emplace_back());
    player = NewCharacter<kvgame::PlayerCharacter>(world, world.Tile(1, 1));
    controller->player = player;
    InstallSoundPlayer();
    return true;
}

RecordingTile* HudGame::TileAt(int32_t x, int32_t y, int32_t kind)
{
    RecordingTile* tile = world.Tile(x, y);
    // The tile is changed in place and keeps the renderer that Start gave it.
    tile->kind = kind;
    return tile;
}
} // namespace game_test
