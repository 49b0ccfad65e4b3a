#pragma once

#include "Game/Core/TurnTaker.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Rendering/Renderer.h"

#include <cstdint>

namespace kvgame
{
struct Item;
struct ItemPickup;

// Raised with the pickup when a collect run ends.
struct PickupHandler : srt::MulticastDelegate
{
    KV_CLASS(PickupHandler);
    void Invoke(ItemPickup* pickup);
};
// Raised when the player taps the pickup.
struct PickupClickedHandler : srt::MulticastDelegate
{
    KV_CLASS(PickupClickedHandler);
    void Invoke();
};

// An item lying on a map tile; collecting it hands the item, or each item
// of a pack, to the player.
struct ItemPickup : KavelEngine::MonoBehaviour
{
    KV_CLASS(ItemPickup);
    Item* item;
    PickupHandler* Collected;
    PickupClickedHandler* Clicked;
    KavelEngine::SpriteRenderer* spriteRenderer;
    KavelEngine::Behaviour* bounce;
    // The turn queue's end of a turn, raised with every Collected.
    TurnEndedHandler* turnEnded;

    void Awake();
    void SetItem(Item* value);
    Item* GetItem() { return item; }
    KavelEngine::SpriteRenderer* GetSpriteRenderer() { return spriteRenderer; }
    void SetSpriteRenderer(KavelEngine::SpriteRenderer* value) { spriteRenderer = value; }
    KavelEngine::Behaviour* GetBounce() { return bounce; }
    void SetBounce(KavelEngine::Behaviour* value) { bounce = value; }
    void AddCollectedHandler(PickupHandler* handler);
    void RemoveCollectedHandler(PickupHandler* handler);
    void AddClickedHandler(PickupClickedHandler* handler);
    void RemoveClickedHandler(PickupClickedHandler* handler);
    void RaiseClicked();
    // Plays the pickup's scale bounce, when it has one.
    void PlayBounce();
    void RaiseCollected();

    // The turn queue collects a queued pickup.
    void AddTurnEndedHandler(TurnEndedHandler* handler) { AddTurnEnded(turnEnded, handler); }
    void RemoveTurnEndedHandler(TurnEndedHandler* handler) { RemoveTurnEnded(turnEnded, handler); }
    bool CanAct() { return true; }
    void StartTurn() { (void)Collect(); }
    KavelEngine::Coroutine* Collect();
    srt::Enumerator CollectRoutine();
};

// A small behaviour that keeps the scale bounce of its object.
struct BounceHolder : KavelEngine::MonoBehaviour
{
    KV_CLASS(BounceHolder);
    KavelEngine::Behaviour* bounce;
    void Awake();
    KavelEngine::Behaviour* GetBounce() { return bounce; }
    void SetBounce(KavelEngine::Behaviour* value) { bounce = value; }
};
} // namespace kvgame
