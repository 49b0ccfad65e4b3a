/*
 * Describes the message box's classes to the script runtime, so that scripts and scene events can
 * reach their fields and methods by name. RegisterMessageBoxTypes adds the types to the image, and
 * each type's RegisterClass fills in the class it is handed through a ClassBuilder. The strings
 * are the names seen from the scripting side and need not match the C++ names beside them. Nothing
 * here shows or queues a message; the code only ties names to members.
 */
#include "Game/Menus/MessageBoxRegistration.h"

#include "Game/Menus/MessageBox.h"
#include "Game/Util/HandlerRegistration.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/Controls/Toggles.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

namespace kvgame
{
// Both callback types hand their whole description to the shared RegisterHandlerClass, so they
// have no fields or methods of their own to list here.
void MessageBoxCloseHandler::RegisterClass(srt::ClassBuilder<MessageBoxCloseHandler>& c)
{
    RegisterHandlerClass(c);
}
void MessageBoxButtonHandler::RegisterClass(srt::ClassBuilder<MessageBoxButtonHandler>& c)
{
    RegisterHandlerClass(c);
}

// The fields are registered without srt::Private, unlike those of MessageBox below. A field left
// out here would exist in C++ but have no name on the scripting side.
void MessageBoxInfo::RegisterClass(srt::ClassBuilder<MessageBoxInfo>& c)
{
    c.field<&MessageBoxInfo::title>("title");
    c.field<&MessageBoxInfo::message>("message");
    c.field<&MessageBoxInfo::icon>("icon");
    c.field<&MessageBoxInfo::onClose>("onClose");
    c.field<&MessageBoxInfo::onButton>("onButton");
    c.field<&MessageBoxInfo::buttonLabels>("buttonLabels");
}

// The parts are found at wake-up; each button's click calls OnButton with
// its index, and the name field's end of edit OnNameEntered (in the scene).
void MessageBox::RegisterClass(srt::ClassBuilder<MessageBox>& c)
{
    using Sprite = KavelEngine::Sprite;
    using Close = MessageBoxCloseHandler;
    using Press = MessageBoxButtonHandler;
    c.extends<KavelEngine::MonoBehaviour>();
    // The box's working state and the parts it finds are private to scripts, which are meant to go
    // through the methods further down.
    c.field<&MessageBox::queue>("queue", srt::Private);
    c.field<&MessageBox::current>("current", srt::Private);
    c.field<&MessageBox::backdrop>("backdrop", srt::Private);
    c.field<&MessageBox::panel>("panel", srt::Private);
    c.field<&MessageBox::titleLabel>("titleLabel", srt::Private);
    c.field<&MessageBox::messageLabel>("messageLabel", srt::Private);
    c.field<&MessageBox::iconImage>("iconImage", srt::Private);
    c.field<&MessageBox::buttons>("buttons", srt::Private);
    c.field<&MessageBox::buttonTexts>("buttonTexts", srt::Private);
    c.field<&MessageBox::anchorMinWithButtons>("anchorMinWithButtons", srt::Private);
    c.field<&MessageBox::anchorMaxWithButtons>("anchorMaxWithButtons", srt::Private);
    c.field<&MessageBox::anchorMinNoButtons>("anchorMinNoButtons", srt::Private);
    c.field<&MessageBox::anchorMaxNoButtons>("anchorMaxNoButtons", srt::Private);
    c.field<&MessageBox::fader>("fader", srt::Private);
    c.field<&MessageBox::bounce>("bounce", srt::Private);
    c.field<&MessageBox::panelImage>("panelImage", srt::Private);
    c.field<&MessageBox::nameInput>("nameInput", srt::Private);
    // The four statics take scripting names that differ from their C++ ones: s_Instance appears as
    // "instance" and s_Hidden as "Hidden". Renaming the C++ member leaves the scripting name
    // alone, while changing the string changes what scripts see.
    c.static_field<&MessageBox::s_Instance>("instance", srt::Private);
    c.static_field<&MessageBox::s_IconSet>("iconSet", srt::Private);
    c.static_field<&MessageBox::s_Hidden>("Hidden", srt::Private);
    c.static_field<&MessageBox::s_ButtonPressed>("ButtonPressed", srt::Private);
    // Show has five overloads, so &MessageBox::Show alone is ambiguous as a template argument;
    // each cast names one exact signature. All five share the scripting name and differ only in
    // their parameters, so a changed signature has to be changed in its cast too.
    c.method<static_cast<void (*)(srt::String*, srt::String*, Sprite*, MessageBox::Labels*)>(&MessageBox::Show)>(
        "Show");
    c.method<static_cast<void (*)(srt::String*, srt::String*, Close*, Sprite*, MessageBox::Labels*)>(
        &MessageBox::Show)>("Show");
    c.method<static_cast<void (*)(srt::String*, srt::String*, Press*, Sprite*, MessageBox::Labels*)>(
        &MessageBox::Show)>("Show");
    c.method<static_cast<void (*)(srt::String*, srt::String*, Close*, Press*, Sprite*, MessageBox::Labels*)>(
        &MessageBox::Show)>("Show");
    // This overload takes an int32_t where the one before it takes a Sprite*. TitleMenu uses it
    // for its load-failed message, passing 1 in that place.
    c.method<static_cast<void (*)(srt::String*, srt::String*, Close*, Press*, int32_t, MessageBox::Labels*)>(
        &MessageBox::Show)>("Show");
    c.method<&MessageBox::ShowNotice>("ShowNotice");
    c.method<&MessageBox::GetIcon>("GetIcon");
    c.method<&MessageBox::IsShowing>("IsShowing");
    c.method<&MessageBox::IsShowingNotice>("IsShowingNotice");
    c.method<&MessageBox::IsNameInputShown>("IsNameInputShown");
    c.method<&MessageBox::AddHiddenHandler>("AddHiddenHandler");
    c.method<&MessageBox::RemoveHiddenHandler>("RemoveHiddenHandler");
    c.method<&MessageBox::AddButtonHandler>("AddButtonHandler");
    c.method<&MessageBox::RemoveButtonHandler>("RemoveButtonHandler");
    c.method<&MessageBox::ShowNameInput>("ShowNameInput");
    c.method<&MessageBox::Hide>("Hide");
    // Awake and OnDestroy are private because no script should call them; the engine runs them by
    // name, so these two strings must stay exactly as they are.
    c.method<&MessageBox::Awake>("Awake", srt::Private);
    c.method<&MessageBox::OnDestroy>("OnDestroy", srt::Private);
    c.method<&MessageBox::Enqueue>("Enqueue");
    c.method<&MessageBox::ShowNext>("ShowNext");
    // These two handlers stay public, and the scene's events refer to them, so their names are
    // tied to scene data as well as to this code.
    c.method<&MessageBox::OnButton>("OnButton");
    c.method<&MessageBox::OnNameEntered>("OnNameEntered");
}

void RegisterMessageBoxTypes(srt::ImageBuilder& image)
{
    image.add<MessageBoxCloseHandler>("", "MessageBoxCloseHandler");
    image.add<MessageBoxButtonHandler>("", "MessageBoxButtonHandler");
    image.add<MessageBoxInfo>("", "MessageBoxInfo");
    image.add_generic<MessageBoxQueue>();
    image.add<MessageBox>("", "MessageBox");
}
} // namespace kvgame
