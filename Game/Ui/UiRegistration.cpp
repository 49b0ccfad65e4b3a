#include "Game/Ui/UiRegistration.h"

#include "Game/Ui/CountWidget.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/FightPanel.h"
#include "Game/Ui/LootPresenter.h"
#include "Game/Ui/HudParts.h"
#include "Game/Ui/StagePanel.h"
#include "Game/Util/HandlerRegistration.h"

namespace kvgame
{
void PanelEventHandler::RegisterClass(srt::ClassBuilder<PanelEventHandler>& c)
{
    RegisterHandlerClass(c);
}
void OpenChangedHandler::RegisterClass(srt::ClassBuilder<OpenChangedHandler>& c)
{
    RegisterHandlerClass(c);
}

// The id, the zoom and the dim colour are set in the scene data.
void StagePanel::RegisterClass(srt::ClassBuilder<StagePanel>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&StagePanel::id>("id");
    c.field<&StagePanel::player>("player", srt::Private);
    c.field<&StagePanel::subject>("subject", srt::Private);
    c.field<&StagePanel::standPoint>("standPoint", srt::Private);
    c.field<&StagePanel::cameraZoom>("cameraZoom");
    c.field<&StagePanel::walkingCount>("walkingCount", srt::Private);
    c.field<&StagePanel::walks>("walks", srt::Private);
    c.field<&StagePanel::isOpen>("isOpen", srt::Private);
    c.field<&StagePanel::stageRoot>("stageRoot", srt::Private);
    c.field<&StagePanel::backdropImages>("backdropImages", srt::Private);
    c.field<&StagePanel::animator>("animator", srt::Private);
    c.field<&StagePanel::savedParent>("savedParent", srt::Private);
    c.field<&StagePanel::savedPosition>("savedPosition", srt::Private);
    c.field<&StagePanel::savedLayer>("savedLayer", srt::Private);
    c.field<&StagePanel::savedSortingLayer>("savedSortingLayer", srt::Private);
    c.field<&StagePanel::savedSortingOrder>("savedSortingOrder", srt::Private);
    c.field<&StagePanel::savedFacing>("savedFacing", srt::Private);
    c.field<&StagePanel::dimColour>("dimColour");
    c.field<&StagePanel::prepared>("prepared", srt::Private);
    c.field<&StagePanel::closeRoutine>("closeRoutine", srt::Private);
    c.field<&StagePanel::Shown>("Shown", srt::Private);
    c.field<&StagePanel::Closed>("Closed", srt::Private);
    c.field<&StagePanel::tag>("tag", srt::Private);
    c.constructor<&StagePanel::ctor>();
    c.method<&StagePanel::Awake>("Awake", srt::Private);
    c.virtual_method<&StagePanel::Prepare_impl>("Prepare");
    c.virtual_method<&StagePanel::Show_impl>("Show");
    c.virtual_method<&StagePanel::OnOpened_impl>("OnOpened");
    c.virtual_method<&StagePanel::ReleaseCharacters_impl>("ReleaseCharacters");
    c.virtual_method<&StagePanel::ClearHandlers_impl>("ClearHandlers");
    c.virtual_method<&StagePanel::DefaultAction_impl>("DefaultAction");
    c.method<&StagePanel::EnsurePrepared>("EnsurePrepared");
    c.method<&StagePanel::SetBackdrop>("SetBackdrop");
    c.method<&StagePanel::Close>("Close");
    c.method<&StagePanel::AttachCharacter>("AttachCharacter");
    c.method<&StagePanel::RestoreCharacter>("RestoreCharacter");
    c.method<&StagePanel::Walk>("Walk");
    c.method<&StagePanel::WalkFromHere>("WalkFromHere");
    c.method<&StagePanel::WalkPlayer>("WalkPlayer");
    c.method<&StagePanel::WalkPlayerFromHere>("WalkPlayerFromHere");
    c.method<&StagePanel::IsOpen>("IsOpen");
    c.method<&StagePanel::GetTag>("GetTag");
    c.method<&StagePanel::SetTag>("SetTag");
    c.method<&StagePanel::AddShownHandler>("AddShownHandler");
    c.method<&StagePanel::RemoveShownHandler>("RemoveShownHandler");
    c.method<&StagePanel::AddClosedHandler>("AddClosedHandler");
    c.method<&StagePanel::RemoveClosedHandler>("RemoveClosedHandler");
}

void DialogManager::RegisterClass(srt::ClassBuilder<DialogManager>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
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
    image.add_generic<WalkTable>();
    image.add<StagePanel>("", "StagePanel");
    image.add<DialogManager>("", "DialogManager");
    image.add_generic<DialogTable>();
    RegisterCountWidgets(image);
    RegisterLootPresenter(image);
    RegisterFightPanel(image);
    RegisterHudParts(image);
}
} // namespace kvgame
