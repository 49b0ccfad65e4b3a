// The HUD's map cursor: MapCursor::Refresh of a tile with 10 occupants whose
// icons exist already, beside a reference that makes the same calls from one
// flat function on the same objects: the cursor marker's position and
// activation, for each occupant its icon's set-character call (by name, as
// the cursor reaches the character icons), the tile icon's activation and
// SetTile, TileInfoPanel::Refresh, and the default icon's selection with its
// panel switch (the character panel's set-character call and the pickup
// panel's SetTile).
#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/GameImage.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Util/NamedCalls.h"
#include "Game/Views/HudIcons.h"
#include "Game/Views/MapCursor.h"
#include "Game/Views/TileWidgets.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "UIToolkit/UIToolkitImage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>

// Times one refresh of the map cursor against a flat function, with both rows working on one
// shared scene. HudBenchStart registers the engine calls, which keep transforms, positions and
// active flags in hash maps keyed by object address. Cursor then builds the scene on the first
// request and hands the same one to later requests. Each row clears the icons with Unbind,
// refreshes in the timed loop and has Bound check the icons, the selection and the flags
// afterwards. The runtime must be up before the scene is built, since the scene consists of
// managed objects.
struct Vector3f;

namespace
{
using KavelEngine::Vector3;
using kvgame::Character;
using kvgame::MapCursor;
using kvgame::MapTile;
using kvgame::SelectableIcon;

constexpr int32_t kOccupants = 10;

int64_t g_HudBenchNative = 1; // a live engine object for every wrapper
std::unordered_map<const void*, KavelEngine::Transform*> g_HudBenchTransforms;
std::unordered_map<const void*, Vector3> g_HudBenchPositions;
std::unordered_map<const void*, bool> g_HudBenchActive;
int64_t g_HudBenchActivations = 0;

ScriptingObject* HudBenchTransform(ScriptingObject* component)
{
    // The key is the binding pointer, while HudBenchPlaced stores under the wrapper's, so the two
    // have to be the same address. An object that was not placed gets a null entry here.
    return kvapi::ToBinding(g_HudBenchTransforms[component]);
}
ScriptingObject* HudBenchGameObject(ScriptingObject* component)
{
    // A flag set on a component's game object therefore lands under the component's own address,
    // where Bound looks for tileIcon.
    return component; // each component stands for its object
}
void HudBenchGetPosition(ScriptingObject* transform, Vector3f* value)
{
    *reinterpret_cast<Vector3*>(value) = g_HudBenchPositions[transform];
}
void HudBenchSetPosition(ScriptingObject* transform, const Vector3f* value)
{
    g_HudBenchPositions[transform] = *reinterpret_cast<const Vector3*>(value);
}
void HudBenchSetActive(ScriptingObject* gameObject, bool value)
{
    g_HudBenchActive[gameObject] = value;
    ++g_HudBenchActivations;
}
bool HudBenchEnabled(ScriptingObject*)
{
    return true;
}
// No object carries the searched component (the tile has no lifespan).
void HudBenchNoComponent(ScriptingObject*, ScriptingObject*, void* oneFurther)
{
    // The result slot lies one pointer before the address passed in, hence index -1.
    static_cast<srt::Object**>(oneFurther)[-1] = nullptr;
}

// A character icon and a character panel: they keep the character given.
struct BenchCharacterIcon : SelectableIcon
{
    KV_CLASS(BenchCharacterIcon);
    Character* character;
    Character* GetCharacter() { return character; }
    // Storing the pointer is the whole work here, so the cost a row sees is mostly the call by
    // name that leads to it.
    void SetCharacter(Character* value) { character = value; }
};
struct BenchCharacterPanel : KavelEngine::MonoBehaviour
{
    KV_CLASS(BenchCharacterPanel);
    Character* character;
    void SetCharacter(Character* value) { character = value; }
};
// Holds what the benchmarks keep between runs, for the collector.
struct HudBenchRoots : srt::Object
{
    KV_CLASS(HudBenchRoots);
    // The occupants hang on the tile, the icons and panels on the cursor, and the player on the
    // controller, so the collector reaches them through these statics. s_Cursor also tells Cursor
    // whether the scene exists.
    static inline MapCursor* s_Cursor = nullptr;
    static inline MapTile* s_Tile = nullptr;
    static inline kvgame::MainGameController* s_Controller = nullptr;
};
} // namespace

void BenchCharacterIcon::RegisterClass(srt::ClassBuilder<BenchCharacterIcon>& c)
{
    c.extends<SelectableIcon>();
    c.field<&BenchCharacterIcon::character>("character");
    c.method<&BenchCharacterIcon::GetCharacter>("GetCharacter");
    // ReferenceRefresh finds this method by the registered string, so a new name has to be changed
    // there too.
    c.method<&BenchCharacterIcon::SetCharacter>("SetCharacter");
}
void BenchCharacterPanel::RegisterClass(srt::ClassBuilder<BenchCharacterPanel>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&BenchCharacterPanel::character>("character");
    c.method<&BenchCharacterPanel::SetCharacter>("SetCharacter");
}
void HudBenchRoots::RegisterClass(srt::ClassBuilder<HudBenchRoots>& c)
{
    c.static_field<&HudBenchRoots::s_Cursor>("cursor", srt::Private);
    c.static_field<&HudBenchRoots::s_Tile>("tile", srt::Private);
    c.static_field<&HudBenchRoots::s_Controller>("controller", srt::Private);
}

namespace
{
const srt::ImageRegistration kHudBenchImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<BenchCharacterIcon>("GameBench", "BenchCharacterIcon");
        image.add<BenchCharacterPanel>("GameBench", "BenchCharacterPanel");
        image.add<HudBenchRoots>("GameBench", "HudBenchRoots");
    },
};

bool HudBenchStart()
{
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        kvui::DeclareUIToolkitImage();
        kvgame::DeclareGameImage();
        srt::DeclareImage("GameHudPanelsBenchmarks.dll", kHudBenchImage, 1);
        srt::RegisterInternalCall("KavelEngine.Component::get_transform", &HudBenchTransform);
        // The cursor marker is a GameObject and the tile a component, so both getters are needed;
        // one function serves them because their transforms share one table.
        srt::RegisterInternalCall("KavelEngine.GameObject::get_transform", &HudBenchTransform);
        srt::RegisterInternalCall("KavelEngine.Component::get_gameObject", &HudBenchGameObject);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_position", &HudBenchGetPosition);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_position", &HudBenchSetPosition);
        srt::RegisterInternalCall("KavelEngine.GameObject::SetActive", &HudBenchSetActive);
        srt::RegisterInternalCall("KavelEngine.Renderer::get_enabled", &HudBenchEnabled);
        srt::RegisterInternalCall("KavelEngine.Component::GetComponentFastPath", &HudBenchNoComponent);
        srt::RegisterInternalCall("KavelEngine.GameObject::GetComponentFastPath", &HudBenchNoComponent);
        return srt::Start("Kavel Benchmark Domain");
    }();
    return started;
}

// Runs the constructor as well as allocating, and sets the native pointer first so that
// constructor code already sees a live engine object.
template <class T> T* HudBenchAlive()
{
    auto* object = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    object->m_NativePtr.value = reinterpret_cast<intptr_t>(&g_HudBenchNative);
    srt::Object* exception = nullptr;
    srt::ObjectRunConstructor(object, &exception);
    return object;
}
// Each object gets its own transform, so moving one leaves others at the same position alone: the
// ten occupants at (2, 3) have ten transforms.
template <class T> T* HudBenchPlaced(Vector3 position)
{
    T* object = HudBenchAlive<T>();
    auto* transform = HudBenchAlive<KavelEngine::Transform>();
    g_HudBenchTransforms[object] = transform;
    g_HudBenchPositions[transform] = position;
    return object;
}

// A kind-3 tile beside the player's with ten characters on it, their icons
// made by a first refresh.
MapCursor* Cursor()
{
    if (HudBenchRoots::s_Cursor != nullptr)
        return HudBenchRoots::s_Cursor;
    auto* controller = HudBenchRoots::s_Controller = HudBenchAlive<kvgame::MainGameController>();
    // Installed before the first refresh, because the player is reached through GetInstance.
    kvgame::MainGameController::s_Instance = controller;
    auto* home = HudBenchPlaced<MapTile>(Vector3{0.0f, 0.0f, 0.0f});
    auto* player = HudBenchPlaced<kvgame::PlayerCharacter>(Vector3{0.0f, 0.0f, 0.0f});
    player->tile = home;
    controller->player = player;
    auto* tile = HudBenchRoots::s_Tile = HudBenchPlaced<MapTile>(Vector3{2.0f, 3.0f, 0.0f});
    tile->kind = 3;
    tile->spriteRenderer = HudBenchAlive<KavelEngine::SpriteRenderer>();
    for (int32_t i = 0; i < kOccupants; ++i)
    {
        auto* occupant = HudBenchPlaced<Character>(Vector3{2.0f, 3.0f, 0.0f});
        occupant->tile = tile;
        // The order of this list matters: occupant i belongs to icon i, and Bound compares them by
        // that index. The player is not added, so all ten need an icon.
        tile->GetOccupants()->Add(occupant);
    }
    auto* cursor = HudBenchRoots::s_Cursor = HudBenchPlaced<MapCursor>(Vector3{});
    cursor->occupantIcons = kvapi::NewObject<srt::List<SelectableIcon*>>();
    cursor->occupantIcons->ctor();
    cursor->lootTargets = srt::Array<kvgame::LootTarget*>::New(MapCursor::kLootTargetCount);
    cursor->playerIcon = HudBenchPlaced<BenchCharacterIcon>(Vector3{});
    cursor->tileIcon = HudBenchPlaced<kvgame::TileIcon>(Vector3{});
    cursor->cursorMarker = HudBenchPlaced<KavelEngine::GameObject>(Vector3{});
    cursor->characterInfoPanel = HudBenchPlaced<BenchCharacterPanel>(Vector3{});
    cursor->tileInfoPanel = HudBenchPlaced<kvgame::TileInfoPanel>(Vector3{});
    cursor->tilePickupPanel = HudBenchPlaced<kvgame::TilePickupPanel>(Vector3{});
    cursor->tilePickupPanel->buttons = srt::Array<kvgame::ItemButton*>::New(0);
    // The icons exist already: one per occupant, made as the prefab's copies.
    for (int32_t i = 0; i < kOccupants; ++i)
    {
        SelectableIcon* icon = HudBenchPlaced<BenchCharacterIcon>(Vector3{});
        cursor->Subscribe(icon);
        cursor->occupantIcons->Add(icon);
    }
    // Comes last, when the scene is complete, and before either row: ReferenceRefresh reads
    // selectedTile and, when the selection changes, calls the old selectedIcon.
    cursor->SelectTile(tile);
    return cursor;
}

bool Bound(MapCursor* cursor)
{
    // The count comes first, so that get_Item below stays within the list and a surplus icon also
    // fails.
    if (cursor->occupantIcons->get_Count() != kOccupants)
        return false;
    srt::List<Character*>* occupants = HudBenchRoots::s_Tile->GetOccupants();
    for (int32_t i = 0; i < kOccupants; ++i)
        if (MapCursor::CharacterOf(cursor->occupantIcons->get_Item(i)) != occupants->get_Item(i))
            return false;
    return cursor->GetSelectedIcon() == cursor->occupantIcons->get_Item(0) &&
           g_HudBenchActive[cursor->cursorMarker] && g_HudBenchActive[cursor->tileIcon];
}

// Without this, icons bound by the first refresh or by the other row would let Bound pass though
// the timed code had bound nothing. The cast holds because Cursor adds BenchCharacterIcon objects
// to the list.
void Unbind(MapCursor* cursor)
{
    for (int32_t i = 0; i < kOccupants; ++i)
        static_cast<BenchCharacterIcon*>(cursor->occupantIcons->get_Item(i))->character = nullptr;
}

// The same calls as the refresh of this tile, written out.
[[gnu::noinline]] void ReferenceRefresh(MapCursor* cursor)
{
    MapTile* tile = cursor->selectedTile;
    // The player's tile and the sprite's enabled flag are read and dropped: nothing below depends
    // on them, but the row has to pay for the same reads as the refresh.
    Character* player = kvgame::MainGameController::GetInstance()->GetPlayerCharacter();
    (void)player->GetTile();
    (void)tile->GetSpriteRenderer()->get_enabled();
    cursor->cursorMarker->get_transform()->set_position(tile->get_transform()->get_position());
    cursor->cursorMarker->SetActive(true);
    srt::List<Character*>* occupants = tile->GetOccupants();
    // One index walks both lists, so occupant i goes to icon i. That holds while the player is not
    // on the tile: skipping the player would skip an icon too.
    for (int32_t i = 0; i < occupants->get_Count(); ++i)
    {
        Character* occupant = occupants->get_Item(i);
        if (srt::ObjectIsInstanceOf(occupant, srt::ClassOf<kvgame::PlayerCharacter>()))
            continue;
        // The array holds the object pointer itself, and the count passed with it must match its
        // length.
        void* args[] = {occupant};
        kvgame::CallByName(cursor->occupantIcons->get_Item(i), "SetCharacter", args, 1);
    }
    cursor->tileIcon->get_gameObject()->SetActive(true);
    cursor->tileIcon->SetTile(tile);
    cursor->tileInfoPanel->Refresh();
    SelectableIcon* first = cursor->occupantIcons->get_Item(0);
    // Once the first icon is selected, later passes find it equal and skip the switch.
    if (first != cursor->selectedIcon)
    {
        cursor->selectedIcon->SetSelected(false);
        cursor->selectedIcon = first;
        first->SetSelected(true);
    }
    cursor->characterInfoPanel->get_gameObject()->SetActive(true);
    cursor->tileInfoPanel->get_gameObject()->SetActive(false);
    // The character is read back through the icon, so the panel gets occupant 0 as bound in the
    // loop above.
    Character* shown = MapCursor::CharacterOf(first);
    void* args[] = {shown};
    kvgame::CallByName(cursor->characterInfoPanel, "SetCharacter", args, 1);
    cursor->tilePickupPanel->SetTile(nullptr);
}

void BM_MapCursorRefresh(benchmark::State& state)
{
    if (!HudBenchStart())
        return state.SkipWithError("the script runtime did not start");
    MapCursor* cursor = Cursor();
    Unbind(cursor);
    for (auto _ : state)
        cursor->Refresh();
    // Runs once after the loop, outside the timing, and so judges the state the last pass left.
    if (!Bound(cursor))
        return state.SkipWithError("the refresh did not bind every occupant's icon");
    // One item is one occupant's icon, so a single refresh counts as 10.
    state.SetItemsProcessed(state.iterations() * kOccupants);
}

void BM_ReferenceMapCursorRefresh(benchmark::State& state)
{
    if (!HudBenchStart())
        return state.SkipWithError("the script runtime did not start");
    MapCursor* cursor = Cursor();
    // The rows share one cursor, so its icons may still hold what the other row bound.
    Unbind(cursor);
    for (auto _ : state)
        ReferenceRefresh(cursor);
    if (!Bound(cursor))
        return state.SkipWithError("the reference did not bind every occupant's icon");
    state.SetItemsProcessed(state.iterations() * kOccupants);
}
} // namespace

BENCHMARK(BM_MapCursorRefresh);
BENCHMARK(BM_ReferenceMapCursorRefresh);
// bench-target: BM_MapCursorRefresh <= 1.5x BM_ReferenceMapCursorRefresh
BENCHMARK_MAIN();
