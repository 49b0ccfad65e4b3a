#pragma once

#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

namespace KavelEngine
{
struct Coroutine;
struct Transform;
struct Sprite;
} // namespace KavelEngine

namespace kvgame
{
struct Character;

// The ids of the full-screen panels.
enum class DialogId : int32_t
{
    None = 0,
    Marriage = 1,
    Fight = 2,
    Market = 3,
};

// An event without arguments of the panels.
struct PanelEventHandler : srt::MulticastDelegate
{
    KV_CLASS(PanelEventHandler);
    void Invoke();
};

using WalkTable = srt::Dictionary<Character*, KavelEngine::Coroutine*>;

// The base of the full-screen scene panels. Showing one borrows the player
// (and any character a subclass attaches) onto the panel's stage, pushes and
// zooms the map camera and fades a dim backdrop and the camera effect in;
// closing reverses all of it and puts every borrowed character back where it
// stood.
struct StagePanel : KavelEngine::MonoBehaviour
{
    KV_CLASS(StagePanel);
    DialogId id;
    Character* player;
    srt::Object* subject;
    KavelEngine::Vector2 standPoint;
    float cameraZoom;
    int32_t walkingCount;
    WalkTable* walks;
    bool isOpen;
    KavelEngine::Transform* stageRoot;
    srt::Array<KavelEngine::Component*>* backdropImages;
    KavelEngine::Component* animator;
    KavelEngine::Transform* savedParent;
    KavelEngine::Vector2 savedPosition;
    int32_t savedLayer;
    int32_t savedSortingLayer;
    int32_t savedSortingOrder;
    bool savedFacing;
    KavelEngine::Color dimColour;
    bool prepared;
    KavelEngine::Coroutine* closeRoutine;
    PanelEventHandler* Shown;
    PanelEventHandler* Closed;
    srt::Object* tag;

    void ctor();
    void Awake();

    // The overridable slots, in order.
    void Prepare_impl();
    void Show_impl(srt::Object* value);
    void OnOpened_impl() {}
    void ReleaseCharacters_impl();
    void ClearHandlers_impl();
    // What Return does on an open panel; nothing in the base.
    void DefaultAction_impl() {}
    KV_VIRTUAL(void, Prepare, (), ());
    KV_VIRTUAL(void, Show, (srt::Object * value), (value));
    KV_VIRTUAL(void, OnOpened, (), ());
    KV_VIRTUAL(void, ReleaseCharacters, (), ());
    KV_VIRTUAL(void, ClearHandlers, (), ());
    KV_VIRTUAL(void, DefaultAction, (), ());

    void EnsurePrepared();
    void SetBackdrop(KavelEngine::Sprite* sprite);
    void Close();
    void AttachCharacter(Character* character);
    static void RestoreCharacter(Character* character, KavelEngine::Transform* parent, int32_t layer,
                                 int32_t sortingLayer, int32_t sortingOrder, bool facing,
                                 KavelEngine::Vector3 position);
    KavelEngine::Coroutine* Walk(Character* character, float fromX, float fromY, float toX, float toY, float speed);
    KavelEngine::Coroutine* WalkFromHere(Character* character, float toX, float toY, float speed);
    KavelEngine::Coroutine* WalkPlayer(float fromX, float fromY, float toX, float toY, float speed);
    KavelEngine::Coroutine* WalkPlayerFromHere(float toX, float toY, float speed);

    bool IsOpen() { return isOpen; }
    int32_t GetWalkingCount() { return walkingCount; }
    srt::Object* GetSubject() { return subject; }
    srt::Object* GetTag() { return tag; }
    void SetTag(srt::Object* value) { tag = value; }
    KavelEngine::Vector2 GetStandPoint() { return standPoint; }
    void AddShownHandler(PanelEventHandler* handler);
    void RemoveShownHandler(PanelEventHandler* handler);
    void AddClosedHandler(PanelEventHandler* handler);
    void RemoveClosedHandler(PanelEventHandler* handler);

    srt::Enumerator OpeningRoutine();
    srt::Enumerator ClosingRoutine();
    srt::Enumerator WalkRoutine(Character* character, KavelEngine::Vector2 from, KavelEngine::Vector2 to, float speed);

protected:
    // The stage x scale of one world unit.
    float StageScale();
    // The point `world` on the map in stage coordinates.
    KavelEngine::Vector2 ToStage(KavelEngine::Vector3 world);
    // Corner `index` (0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right)
    // of the named rect transform under `parent`, in world space.
    static bool WorldCorner(KavelEngine::Transform* parent, const char* name, int32_t index,
                            KavelEngine::Vector3& corner);
};
} // namespace kvgame
