/*
 * Keeps a table of the child panels by id and shows at most one of them. Awake fills the table and
 * Start hides the panels; Open then activates one, subscribes to its closing and shows it. The way
 * back runs through the panel itself: its closed event calls OnDialogClosed, which undoes what
 * Open did. OpenChanged tells listeners when the open flag changes.
 */
#include "Game/Ui/DialogManager.h"

#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Events/EventAction.h"

namespace kvgame
{
namespace
{
// Gives the text for the warning in Open. An id without a case here is printed as its number, so
// the message still says what was asked for.
srt::String* DialogIdName(DialogId id)
{
    switch (id)
    {
    case DialogId::None:
        return srt::StringNew("None");
    case DialogId::Marriage:
        return srt::StringNew("Marriage");
    case DialogId::Fight:
        return srt::StringNew("Fight");
    case DialogId::Market:
        return srt::StringNew("Market");
    }
    return srt::ObjectToString(srt::Box(static_cast<int32_t>(id)));
}
} // namespace

void OpenChangedHandler::Invoke(bool open)
{
    KavelEngine::EventAction<bool>::InvokeAll(this, open);
}

// Every panel among the children, inactive ones too; a repeated id fails here.
void DialogManager::Awake()
{
    dialogs = kvapi::NewObject<DialogTable>();
    dialogs->ctor();
    // Kept in a field so that Open and OnDialogClosed add and remove the same delegate. The method
    // is looked up by name and must stay registered as OnDialogClosed without parameters.
    closedHandler = static_cast<PanelEventHandler*>(srt::DelegateNew(
        srt::ClassOf<PanelEventHandler>(), this,
        srt::ClassGetMethodByName(srt::ClassOf<DialogManager>(), "OnDialogClosed", 0, srt::kLookupInstanceOnly)));
    srt::Array<kvapi::Ref<StagePanel>>* panels = get_gameObject()->GetComponentsInChildren<StagePanel>(true);
    if (panels == nullptr)
        return;
    for (int32_t i = 0; i < panels->Length(); ++i)
    {
        StagePanel* panel = srt::Checked(panels->data()[i].object());
        dialogs->Add(static_cast<int32_t>(panel->id), panel);
    }
}

void DialogManager::Start()
{
    srt::Array<StagePanel*>* panels = dialogs->get_Values();
    for (int32_t i = 0; i < panels->Length(); ++i)
        panels->data()[i]->get_gameObject()->SetActive(false);
}

// The flag is stored before the event is raised, so a handler that calls IsOpen gets the new
// value. Setting the same value again raises nothing.
void DialogManager::SetOpen(bool value)
{
    if (value == isOpen)
        return;
    isOpen = value;
    if (OpenChanged != nullptr)
        OpenChanged->Invoke(value);
}

// One panel at a time: opening over an open panel, or an id without a
// panel, is reported and changes nothing, so the flag and the current
// panel always belong together.
void DialogManager::Open(DialogId id, srt::Object* argument)
{
    if (currentDialog != nullptr)
    {
        KavelEngine::Debug::LogWarning(srt::StringNew("A dialog is already open."));
        return;
    }
    StagePanel* panel = GetDialog(id);
    if (panel == nullptr)
    {
        KavelEngine::Debug::LogWarning(srt::StringOps::Concat(srt::StringNew("No dialog is registered as "),
                                                              DialogIdName(id), srt::StringNew(".")));
        return;
    }
    SetOpen(true);
    currentDialog = panel;
    panel->get_gameObject()->SetActive(true);
    // The current panel and this handler must be in place before Show, because a panel may close
    // during it: FightPanel raises Closed at once when the argument is not a Character, and
    // OnDialogClosed then needs both.
    panel->AddClosedHandler(closedHandler);
    panel->Show(argument);
}

// Only asks the panel to close. The state is reset in OnDialogClosed, when the panel reports it.
void DialogManager::CloseCurrent()
{
    if (currentDialog != nullptr)
        currentDialog->Close();
}

void DialogManager::OnDialogClosed()
{
    StagePanel* panel = srt::Checked(currentDialog);
    panel->RemoveClosedHandler(closedHandler);
    panel->get_gameObject()->SetActive(false);
    // Cleared before the event goes out, so a handler that reacts to the closing can already open
    // the next panel.
    currentDialog = nullptr;
    SetOpen(false);
}

// Null means an unknown id or a call made before Awake built the table.
StagePanel* DialogManager::GetDialog(DialogId id)
{
    StagePanel* panel = nullptr;
    if (dialogs != nullptr && dialogs->TryGetValue(static_cast<int32_t>(id), panel))
        return panel;
    return nullptr;
}

// Combine returns the joined delegate instead of changing its arguments, so the result has to be
// stored back; Remove works the same way.
void DialogManager::AddOpenChangedHandler(OpenChangedHandler* handler)
{
    OpenChanged = static_cast<OpenChangedHandler*>(srt::Delegate::Combine(OpenChanged, handler));
}

void DialogManager::RemoveOpenChangedHandler(OpenChangedHandler* handler)
{
    OpenChanged = static_cast<OpenChangedHandler*>(srt::Delegate::Remove(OpenChanged, handler));
}
} // namespace kvgame
