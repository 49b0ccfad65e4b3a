#pragma once

#include "Game/Core/TurnTaker.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/IO.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace KavelEngine
{
struct GameObject;
struct Transform;
} // namespace KavelEngine

namespace kvgame
{
struct ToastInfo;

// Numbered hints: a camera visit of the place a hint is about, with its
// message. A turn taker: after each new generation its turn shows the
// special town's hint or the next of a shuffled sequence; every request
// ends with exactly one Closed.
struct HintManager : KavelEngine::MonoBehaviour
{
    KV_CLASS(HintManager);
    static constexpr int32_t kSequenceLength = 10;

    srt::Array<int32_t>* hintSequence;
    int32_t sequencePosition;
    TurnEndedHandler* Closed;
    // The title and text of the hint on screen, for its notification.
    srt::String* noticeTitle;
    srt::String* noticeText;

    void Awake();
    void ShowHint(int32_t hint, KavelEngine::GameObject* anchor);
    void AddClosedHandler(TurnEndedHandler* handler) { AddTurnEnded(Closed, handler); }
    void RemoveClosedHandler(TurnEndedHandler* handler) { RemoveTurnEnded(Closed, handler); }
    bool HasPendingWork() { return false; }
    void RunTurn();
    void ShowNextHint();
    void Save(srt::BinaryWriter* writer);
    void Load(srt::BinaryReader* reader, int32_t version);
    void LogSequence();
    srt::Enumerator FocusAndAnnounce(KavelEngine::Transform* target, ToastInfo toast, bool hideAgain, float waitSeconds,
                                     float zoom);
    void RaiseClosed() { RaiseTurnEnded(Closed, this); }

private:
    void SetNotice(srt::String* title, srt::String* text);
    // The notice set last, as a notification with the info icon.
    ToastInfo NoticeToast() const;
    // The world's hints: the roaming tile and the portal pair.
    bool ShowRoamingHint();
    bool ShowLairHint(int32_t hint);
    // Hint 14: every restocking market of every map restocks; false when the
    // player's map has none to show.
    bool ShowMarketHint();
    bool ShowPortalHint(KavelEngine::GameObject* anchor);
    bool ShowWorldChange(int32_t hint, bool moved, KavelEngine::GameObject* target, int32_t clip);
    // Hints 9 and 11: about the town on the anchor.
    bool ShowTownHint(int32_t hint, KavelEngine::GameObject* anchor);
    void StartFocus(KavelEngine::GameObject* target, const ToastInfo& toast, float zoom);
    // Hint `hint`'s title and text terms with the info icon and no caption.
    static ToastInfo HintToast(int32_t hint);
    // A special-town hint's notification: the lifespan-years icon, with the
    // town's year counter as caption.
    static ToastInfo TownToast(srt::String* title, srt::String* text, int32_t counter);
};
} // namespace kvgame
