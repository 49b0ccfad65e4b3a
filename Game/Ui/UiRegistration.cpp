/*
 * Describes the game's panel, dialog manager and event handler types to the script runtime, tying
 * script names to C++ members. RegisterUiTypes adds the types to an image and ends by handing the
 * same image to RegisterHudParts. The RegisterClass functions fill in the base class, fields and
 * methods of one type each, through the builder they are given.
 */
#include "Game/Ui/UiRegistration.h"

#include "Game/Ui/DialogManager.h"
#include "Game/Ui/HudParts.h"
#include "Game/Ui/StagePanel.h"
#include "Game/Util/HandlerRegistration.h"

namespace kvgame
{
void PanelEventHandler::RegisterClass(srt::ClassBuilder<PanelEventHandler>& c)
{
    // Makes the type a sealed multicast delegate with Invoke as its one registered method;
    // OpenChangedHandler below takes the same route.
    RegisterHandlerClass(c);
}
void OpenChangedHandler::RegisterClass(srt::ClassBuilder<OpenChangedHandler>& c)
{
    RegisterHandlerClass(c);
}

// The id is set in the scene data.
void StagePanel::RegisterClass(srt::ClassBuilder<StagePanel>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&StagePanel::id>("id");
    // The event's delegate field is marked private, while the add and remove methods below carry
    // no such flag.
    c.field<&StagePanel::Closed>("Closed", srt::Private);
    c.method<&StagePanel::AddClosedHandler>("AddClosedHandler");
    c.method<&StagePanel::RemoveClosedHandler>("RemoveClosedHandler");
    // Show and DefaultAction go in as virtual methods, and their script names drop the _impl
    // suffix of the C++ functions.
    c.virtual_method<&StagePanel::Show_impl>("Show");
    c.virtual_method<&StagePanel::DefaultAction_impl>("DefaultAction");
    c.method<&StagePanel::Close>("Close");
}

void DialogManager::RegisterClass(srt::ClassBuilder<DialogManager>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    // The manager's state fields are all private here; IsOpen, SetOpen, GetDialog and
    // GetCurrentDialog are registered without that flag.
    c.field<&DialogManager::isOpen>("isOpen", srt::Private);
    c.field<&DialogManager::dialogs>("dialogs", srt::Private);
    c.field<&DialogManager::currentDialog>("currentDialog", srt::Private);
    c.field<&DialogManager::OpenChanged>("OpenChanged", srt::Private);
    c.field<&DialogManager::closedHandler>("closedHandler", srt::Private);
    c.method<&DialogManager::Awake>("Awake", srt::Private);
    c.method<&DialogManager::Start>("Start", srt::Private);
    c.method<&DialogManager::IsOpen>("IsOpen");
    c.method<&DialogManager::SetOpen>("SetOpen");
    c.method<&DialogManager::Open>("Open");
    c.method<&DialogManager::CloseCurrent>("CloseCurrent");
    c.method<&DialogManager::OnDialogClosed>("OnDialogClosed");
    c.method<&DialogManager::GetDialog>("GetDialog");
    c.method<&DialogManager::GetCurrentDialog>("GetCurrentDialog");
    c.method<&DialogManager::AddOpenChangedHandler>("AddOpenChangedHandler");
    c.method<&DialogManager::RemoveOpenChangedHandler>("RemoveOpenChangedHandler");
}

void RegisterUiTypes(srt::ImageBuilder& image)
{
    image.add_enum<DialogId>("", "DialogId",
                             [](srt::EnumBuilder<DialogId>& e)
                             {
                                 e.value("None", DialogId::None);
                                 e.value("Marriage", DialogId::Marriage);
                                 e.value("Fight", DialogId::Fight);
                                 e.value("Market", DialogId::Market);
                             });
    image.add<PanelEventHandler>("", "PanelEventHandler");
    image.add<OpenChangedHandler>("", "OpenChangedHandler");
    image.add<StagePanel>("", "StagePanel");
    image.add<DialogManager>("", "DialogManager");
    // The dialog table is a generic type, so it goes through add_generic and is given no namespace
    // or name string.
    image.add_generic<DialogTable>();
    RegisterHudParts(image);
}
} // namespace kvgame
