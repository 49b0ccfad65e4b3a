#pragma once

// Two movers of their own: the companion that follows the player while the
// player carries one of its pieces, and the mover that glides its rigid
// body one grid step at a time through the 2D physics.
#include "Game/Characters/CharacterMover.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Ref.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/Physics.h"

#include <cstdint>

namespace kvgame
{
struct CompanionMover;
struct PropertyChangedHandler;
struct TurnEndedHandler;

// Follows the player on its map while the player carries piece 25, 8 or 9;
// otherwise heads for its destination as any destination mover. Its turn is
// its introduction, which ends with Introduced.
struct CompanionMover : DestinationMover
{
    KV_CLASS(CompanionMover);
    static constexpr int32_t kPieceA = 25;
    static constexpr int32_t kPieceB1 = 8;
    static constexpr int32_t kPieceB2 = 9;
    static constexpr float kZoom = 2.3f;
    static constexpr const char* kIndicatorA = "IndicatorA";
    static constexpr const char* kIndicatorB = "IndicatorB";
    static constexpr const char* kIntroductionEffect = "Effects/Introduction";
    // The player's equipment properties whose change may change the following.
    static constexpr const char* kWatchedProperties[2] = {"Slot2", "Slot3"};
    bool following;
    Character* player;
    bool viaEquipment25;
    KavelEngine::GameObject* indicatorA;
    KavelEngine::GameObject* indicatorB;
    // Raised with the companion at the end of its introduction; the turn
    // queue's end of its turn.
    TurnEndedHandler* Introduced;
    PropertyChangedHandler* propertyHandler; // OnPlayerPropertyChanged, made once

    void Awake_impl();
    void OnCharacterInitialized_impl();
    void OnDestroy();
    void OnPlayerPropertyChanged(srt::String* name, srt::Object* value);
    void Refresh(bool requestTurn);
    void PlanMove_impl(int32_t firstDirection, bool allowGates);
    void LoadState_impl(srt::BinaryReader* reader, int32_t version);
    bool CanMoveTo_impl(GridCoord) { return false; }
    void Introduce();
    srt::Enumerator IntroductionRoutine();
    bool IsFollowing() { return following; }
    void AddIntroducedHandler(TurnEndedHandler* handler);
    void RemoveIntroducedHandler(TurnEndedHandler* handler);

    // As a turn taker: its end is Introduced.
    void AddTurnEndedHandler(TurnEndedHandler* handler) { AddIntroducedHandler(handler); }
    void RemoveTurnEndedHandler(TurnEndedHandler* handler) { RemoveIntroducedHandler(handler); }
    bool CanAct() { return true; }
    void StartTurn() { Introduce(); }

private:
    void WatchPlayer();
};

// Moves by whole grid steps through the 2D physics: a line cast from its
// position to the target cell, then a glide of its body over moveTime.
struct RigidbodyGridMover : KavelEngine::MonoBehaviour
{
    KV_CLASS(RigidbodyGridMover);
    float moveTime;
    int32_t blockingLayer;
    KavelEngine::Collider2D* collider;
    KavelEngine::Rigidbody2D* body;
    float inverseMoveTime;

    void ctor() { moveTime = 0.1f; }
    void Start();
    // False when something on the blocking layers stands between; the hit
    // tells what.
    bool Move(int32_t dx, int32_t dy, KavelEngine::RaycastHit2D& hit);
    srt::Enumerator SmoothMovement(KavelEngine::Vector3 end);
    // What a blocked step does to the blocker; nothing here.
    void OnCantMove_impl(KavelEngine::Component*) {}
    KV_VIRTUAL(void, OnCantMove, (KavelEngine::Component * blocker), (blocker));

    // A step; when blocked by something that has a T, the hook gets that T.
    template <class T> void AttemptMove(int32_t dx, int32_t dy)
    {
        KavelEngine::RaycastHit2D hit{};
        const bool moved = Move(dx, dy, hit);
        KavelEngine::Ref<KavelEngine::Transform> blockerAt = hit.get_transform();
        if (blockerAt == nullptr)
            return;
        T* blocker = blockerAt->template GetComponent<T>().object();
        if (!moved && KavelEngine::Ref<T>(blocker) != nullptr)
            OnCantMove<T>(blocker);
    }
    template <class T> void OnCantMove(T* blocker) { OnCantMove(static_cast<KavelEngine::Component*>(blocker)); }
};

} // namespace kvgame
