#pragma once

#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

namespace KavelEngine
{
struct Camera;
struct Coroutine;
struct GameObject;
struct Sprite;
struct Transform;
} // namespace KavelEngine

namespace kvgame
{
struct Character;
struct Item;
struct Loot;

// The one way an item reaches the player: the tile-bound loot bonus is
// applied, then the item's icon grows out of its source, bounces, flies to
// the HUD widget that shows it and shrinks into it, and only then is the item
// given. An inactive presenter gives the item at once.
struct LootPresenter : KavelEngine::MonoBehaviour
{
    KV_CLASS(LootPresenter);
    KavelEngine::GameObject* iconPrefab;
    KavelEngine::Camera* uiCamera;

    void Awake();
    KavelEngine::Behaviour* CreateIcon();
    void AttachIcon(KavelEngine::Behaviour* icon);
    KavelEngine::Behaviour* CreateItemIcon(Item* item);
    KavelEngine::Behaviour* ShowIcon(KavelEngine::Sprite* sprite, srt::String* text);
    KavelEngine::Behaviour* ShowLootKindIcon(int32_t kind, srt::String* text);
    KavelEngine::Coroutine* GiveLoot(Item* item, KavelEngine::Transform* source);
    srt::Enumerator Present(Item* item, KavelEngine::Transform* source);

    // The player's tile-bound bonus on a loot's amount (the amount is changed
    // in the loot itself).
    static void ApplyTileBonus(Character* player, Loot* loot);
    // The clip an item's icon plays as it appears; -1 for none.
    static int32_t PickupClip(Item* item);
    // The item given at once, as an inactive presenter does: a pack's first
    // equipment, an offer when both main slots are taken.
    static KavelEngine::Coroutine* HandOver(Character* player, Item* item);
};

// The marker (focus highlight) members the presenter and the fight move
// icons with, reached by their scripting names.
struct Flight
{
    static KavelEngine::Coroutine* GrowIn(KavelEngine::Component* marker, KavelEngine::Transform* target);
    static KavelEngine::Coroutine* ShrinkOut(KavelEngine::Component* marker, KavelEngine::Transform* target);
    static KavelEngine::Coroutine* MoveTo(KavelEngine::Component* marker, KavelEngine::Transform* target, float x,
                                          float y);
    static void SetOffset(KavelEngine::Component* marker, KavelEngine::Vector2 offset);
    static KavelEngine::Coroutine* Bounce(KavelEngine::Component* owner);
};

void RegisterLootPresenter(srt::ImageBuilder& image);
} // namespace kvgame
