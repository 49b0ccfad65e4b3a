#pragma once

#include "Game/Ui/StagePanel.h"
#include "Platform/ScriptRuntime/Collections.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

namespace kvgame
{
// Raised with the new value of the open flag.
struct OpenChangedHandler : srt::MulticastDelegate
{
    KV_CLASS(OpenChangedHandler);
    void Invoke(bool open);
};

using DialogTable = srt::Dictionary<int32_t, StagePanel*>;

// Opens the full-screen panels by id, one at a time, and publishes whether
// one is open.
struct DialogManager : KavelEngine::MonoBehaviour
{
    KV_CLASS(DialogManager);
    bool isOpen;
    DialogTable* dialogs; // by dialog id
    StagePanel* currentDialog;
    OpenChangedHandler* OpenChanged;
    PanelEventHandler* closedHandler; // OnDialogClosed, made once

    void Awake();
    void Start();
    bool IsOpen() { return isOpen; }
    void SetOpen(bool value);
    void Open(DialogId id, srt::Object* argument);
    void CloseCurrent();
    void OnDialogClosed();
    StagePanel* GetDialog(DialogId id);
    StagePanel* GetCurrentDialog() { return currentDialog; }
    void AddOpenChangedHandler(OpenChangedHandler* handler);
    void RemoveOpenChangedHandler(OpenChangedHandler* handler);
};
} // namespace kvgame
