/*
 * Queues messages and shows them one at a time in a single dialog that is reused for each of them.
 * The static Show forms and ShowNotice build a record and pass it to Enqueue on the current
 * instance, so Awake must have run before anything is posted. ShowNext takes the oldest record
 * into current and lays out the box, and OnButton hides it, runs the callbacks and calls ShowNext
 * again. The dialog object's active flag tells whether the box is free, and the panel's anchors
 * tell a notice from a message with buttons.
 */
#include "Game/Menus/MessageBox.h"

#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/Util/NamedCalls.h"
#include "Game/Views/NameGenerator.h"
#include "Game/Views/SoundPlayer.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Platform/Time.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/Controls/Toggles.h"
#include "UIToolkit/EventSystem/EventSystem.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

namespace kvgame
{
using KavelEngine::Ref;
using KavelEngine::Vector2;
using KavelEngine::UI::Button;
using KavelEngine::UI::Image;
using KavelEngine::UI::Text;

namespace
{
constexpr float kFadeSeconds = 0.25f;
constexpr int32_t kDefaultIcon = 1;

bool HasText(srt::String* text)
{
    return text != nullptr && text->length > 0;
}
// A missing component is skipped, which lets a box without a name field or with an unfilled button
// slot still work.
void SetObjectActive(KavelEngine::Component* component, bool active)
{
    if (Ref<KavelEngine::Component>(component) != nullptr)
        component->get_gameObject()->SetActive(active);
}
// Compares squared distance, so anchors less than 0.00001 apart count as equal. With y at -0.1 and
// 0.3 the square is 0.16, far above the limit.
bool SameAnchor(Vector2 a, Vector2 b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy < 1e-10f;
}
} // namespace

void MessageBoxCloseHandler::Invoke()
{
    KavelEngine::EventAction<>::InvokeAll(this);
}
void MessageBoxButtonHandler::Invoke(int32_t index)
{
    KavelEngine::EventAction<int32_t>::InvokeAll(this, index);
}

// These statics outlive any one box, so each test must start with them empty.
void MessageBox::ResetForTests()
{
    s_Instance = nullptr;
    s_IconSet = nullptr;
    s_Hidden = nullptr;
    s_ButtonPressed = nullptr;
}

void MessageBox::Show(srt::String* title, srt::String* message, KavelEngine::Sprite* icon, Labels* buttonLabels)
{
    Show(title, message, static_cast<MessageBoxCloseHandler*>(nullptr), nullptr, icon, buttonLabels);
}
void MessageBox::Show(srt::String* title, srt::String* message, MessageBoxCloseHandler* onClose,
                      KavelEngine::Sprite* icon, Labels* buttonLabels)
{
    Show(title, message, onClose, nullptr, icon, buttonLabels);
}
void MessageBox::Show(srt::String* title, srt::String* message, MessageBoxButtonHandler* onButton,
                      KavelEngine::Sprite* icon, Labels* buttonLabels)
{
    Show(title, message, nullptr, onButton, icon, buttonLabels);
}

// Every form ends here: a message without labels gets the one OK button.
void MessageBox::Show(srt::String* title, srt::String* message, MessageBoxCloseHandler* onClose,
                      MessageBoxButtonHandler* onButton, KavelEngine::Sprite* icon, Labels* buttonLabels)
{
    if (buttonLabels == nullptr || buttonLabels->Length() == 0)
    {
        buttonLabels = srt::Array<srt::String*>::New(1);
        buttonLabels->data()[0] = TermLookup::Get(srt::StringNew(names::kTermOk));
    }
    srt::Checked(s_Instance)->Enqueue(MessageBoxInfo{title, message, icon, onClose, onButton, buttonLabels});
}
// GetIcon returns a sprite pointer, which selects the overload above and not this one again.
void MessageBox::Show(srt::String* title, srt::String* message, MessageBoxCloseHandler* onClose,
                      MessageBoxButtonHandler* onButton, int32_t iconIndex, Labels* buttonLabels)
{
    Show(title, message, onClose, onButton, GetIcon(iconIndex), buttonLabels);
}

// Skips the OK button that Show would add: the null labels are what make ShowNext use the notice
// layout.
void MessageBox::ShowNotice(srt::String* title, srt::String* message, KavelEngine::Sprite* icon)
{
    srt::Checked(s_Instance)->Enqueue(MessageBoxInfo{title, message, icon, nullptr, nullptr, nullptr});
}

// Null outside 0 to 6, and without an icon set.
KavelEngine::Sprite* MessageBox::GetIcon(int32_t index)
{
    // Numbers and flags go into the argument array by address, while object references such as the
    // string in ShowNameInput go in as they are.
    void* args[] = {&index};
    return static_cast<KavelEngine::Sprite*>(CallByName(s_IconSet, "Get", args, 1));
}

// Looks only at the first button, which ShowNext hides for a notice, so a notice gives false here
// even while it is on screen.
bool MessageBox::IsShowing()
{
    Ref<MessageBox> box = s_Instance;
    if (box == nullptr || !box->get_gameObject()->get_activeSelf() || box->buttons == nullptr ||
        box->buttons->Length() == 0)
        return false;
    Ref<Button> first = box->buttons->data()[0];
    return first != nullptr && first->get_gameObject()->get_activeSelf();
}

// No flag records the kind of message: ShowNext moves the panel to the notice anchors, and this
// compares against them. Code that moves the panel's lower anchor would change the answer.
bool MessageBox::IsShowingNotice()
{
    Ref<MessageBox> box = s_Instance;
    return box != nullptr && box->get_gameObject()->get_activeSelf() &&
           SameAnchor(box->panel->get_anchorMin(), box->anchorMinNoButtons);
}

bool MessageBox::IsNameInputShown()
{
    Ref<MessageBox> box = s_Instance;
    return box != nullptr && box->nameInput != nullptr && box->nameInput->get_gameObject()->get_activeSelf();
}

// These handlers are shared by all messages and run on each Hide, unlike onClose, which belongs to
// one record.
void MessageBox::AddHiddenHandler(MessageBoxCloseHandler* handler)
{
    CombineHandler(s_Hidden, handler);
}
void MessageBox::RemoveHiddenHandler(MessageBoxCloseHandler* handler)
{
    RemoveHandler(s_Hidden, handler);
}
// Shared in the same way: called with the index after the message's own button callback.
void MessageBox::AddButtonHandler(MessageBoxButtonHandler* handler)
{
    CombineHandler(s_ButtonPressed, handler);
}
void MessageBox::RemoveButtonHandler(MessageBoxButtonHandler* handler)
{
    RemoveHandler(s_ButtonPressed, handler);
}

// Showing fills in a generated name and opens the field for typing (the
// on-screen keyboard on touch devices).
void MessageBox::ShowNameInput(bool show)
{
    MessageBox* box = srt::Checked(s_Instance);
    SetObjectActive(box->nameInput.object(), show);
    if (!show)
        return;
    void* args[] = {NameGenerator::Generate(0)};
    CallByName(box->nameInput.object(), "set_text", args, 1);
    CallByName(box->nameInput.object(), "ActivateInputField");
}

// The close callback runs once: the message is then forgotten, so a button
// callback of the same message does not run after it.
void MessageBox::Hide()
{
    MessageBox* box = srt::Checked(s_Instance);
    // Deactivated before any handler runs, so that a message posted from a handler finds the box
    // free. Hide itself does not advance the queue; OnButton and Enqueue call ShowNext after it.
    box->get_gameObject()->SetActive(false);
    if (s_Hidden != nullptr)
        s_Hidden->Invoke();
    // The record goes before the callback runs: a message the callback posts
    // is shown at once and must keep its own record and callbacks.
    if (MessageBoxCloseHandler* onClose = box->current.onClose)
    {
        box->current = MessageBoxInfo{};
        onClose->Invoke();
    }
}

// A second box in the scene removes itself (the component, not its object).
void MessageBox::Awake()
{
    if (Ref<MessageBox>(s_Instance) != nullptr)
    {
        KavelEngine::Object::Destroy(this);
        return;
    }
    s_Instance = this;
    queue = kvapi::NewObject<MessageBoxQueue>();
    s_IconSet = ComponentByName(this, names::kIconSetType);
    fader = ComponentInChildrenByName(this, names::kFaderType);
    bounce = ComponentInChildrenByName(this, names::kScaleBounceType);
    backdrop = ChildComponentByName<Image>(this, names::kMessageBackdrop);
    nameInput = ComponentInChildrenByName(this, names::kInputFieldType);
    SetObjectActive(nameInput.object(), false);
    Ref<KavelEngine::Transform> panelChild = ChildByName(this, names::kMessagePanel);
    // The panel child is required, since the labels, icon, buttons and anchors are all taken from
    // it.
    panel = srt::Checked(panelChild.object())->GetComponent<KavelEngine::RectTransform>();
    titleLabel = ChildComponentByName<Text>(panel.object(), names::kMessageTitle);
    messageLabel = ChildComponentByName<Text>(panel.object(), names::kMessageText);
    iconImage = ChildComponentByName<Image>(panel.object(), names::kMessageIcon);
    panelImage = panelChild->GetComponent<Image>();
    buttons = panelChild->GetComponentsInChildren<Button>(true);
    Ref<KavelEngine::Transform> row = ChildByName(panel.object(), names::kMessageButtons);
    // Without the button row there are no texts to fill, and ShowNext still shows the buttons with
    // the captions they have. Texts and buttons are paired by index, so both must come in the same
    // order in the scene.
    buttonTexts = row != nullptr ? row->GetComponentsInChildren<Text>(true) : nullptr;
    // The notice layout keeps the panel's size and sits 0.1 below the parent's bottom edge.
    anchorMinWithButtons = panel->get_anchorMin();
    anchorMaxWithButtons = panel->get_anchorMax();
    // With anchors from y 0.3 to 0.7, the notice runs from -0.1 to 0.7 - 0.3 - 0.1 = 0.3: the
    // height stays 0.4. The x range does not change.
    anchorMinNoButtons = Vector2{anchorMinWithButtons.x, -0.1f};
    anchorMaxNoButtons = Vector2{anchorMaxWithButtons.x, anchorMaxWithButtons.y - anchorMinWithButtons.y - 0.1f};
    // Last step: ShowNext takes an active dialog for a message on screen and would show nothing.
    get_gameObject()->SetActive(false);
}

// The box of an unloaded scene stops being the box: held on, it would keep
// its scene's objects and the callbacks of its last message alive.
void MessageBox::OnDestroy()
{
    // A second box destroyed by Awake also comes through here and must not clear the statics of
    // the first one.
    if (s_Instance != this)
        return;
    s_Instance = nullptr;
    s_IconSet = nullptr;
}

// A notice on screen gives way to the new message at once.
void MessageBox::Enqueue(MessageBoxInfo info)
{
    // Queued before the notice is hidden, so a message posted by a hidden handler lines up behind
    // this one.
    queue->Enqueue(info);
    if (IsShowingNotice())
        Hide();
    ShowNext();
}

void MessageBox::ShowNext()
{
    Ref<KavelEngine::GameObject> dialog = get_gameObject();
    // While a message is up, new ones stay queued until OnButton frees the box and calls this
    // again.
    if (dialog->get_activeSelf() || queue->get_Count() == 0)
        return;
    current = queue->Dequeue();
    // Each message starts without the name field, so ShowNameInput(true) has to come after the
    // message is on screen.
    SetObjectActive(nameInput.object(), false);
    dialog->SetActive(true);
    SoundPlayer::PlayClip(1, 1.0f, 1.0f);
    titleLabel->set_text(current.title);
    messageLabel->set_text(current.message);
    iconImage->set_sprite(current.icon);
    // Reads the sprite back from the image, so a record with a null icon falls back to icon 1.
    if (Ref<KavelEngine::Sprite>(iconImage->get_sprite()) == nullptr)
        iconImage->set_sprite(GetIcon(kDefaultIcon));
    const int32_t buttonCount = buttons != nullptr ? buttons->Length() : 0;
    // The previous message may have used more buttons than this one, so all are hidden before the
    // labelled ones return.
    for (int32_t i = 0; i < buttonCount; ++i)
        SetObjectActive(buttons->data()[i].object(), false);
    Labels* labels = current.buttonLabels;
    const int32_t labelCount = labels != nullptr ? labels->Length() : 0;
    // The last visible button ends up selected.
    for (int32_t i = 0; i < buttonCount && i < labelCount; ++i)
    {
        srt::String* label = labels->data()[i];
        if (!HasText(label))
            continue;
        Ref<Button> button = buttons->data()[i];
        button->get_gameObject()->SetActive(true);
        if (buttonTexts != nullptr && i < buttonTexts->Length())
            if (Ref<Text> text = buttonTexts->data()[i])
                text->set_text(label);
        if (Ref<KavelEngine::EventSystems::EventSystem> events = KavelEngine::EventSystems::EventSystem::get_current())
            events->SetSelectedGameObject(button->get_gameObject().object());
    }
    // A notice loses both the backdrop and the panel's own image, and its anchors are what
    // IsShowingNotice checks later.
    const bool withButtons = labelCount > 0;
    backdrop->set_enabled(withButtons);
    panelImage->set_enabled(withButtons);
    panel->set_anchorMin(withButtons ? anchorMinWithButtons : anchorMinNoButtons);
    panel->set_anchorMax(withButtons ? anchorMaxWithButtons : anchorMaxNoButtons);
    // A paused game would never finish a timed fade: full opacity at once.
    if (KavelEngine::Time::get_timeScale() == 0.0f)
    {
        float alpha = 1.0f;
        void* args[] = {&alpha};
        CallByName(fader.object(), "SetAlpha", args, 1);
        return;
    }
    // The array holds the addresses of these locals, so they must stay in scope until the call
    // returns.
    bool hide = false;
    float seconds = kFadeSeconds;
    void* args[] = {&hide, &seconds};
    CallByName(fader.object(), "Fade", args, 2);
    CallByName(bounce.object(), "Play");
}

// The callbacks run after the box is hidden and before the next message
// shows, so a message posted from one is shown right after.
void MessageBox::OnButton(int32_t index)
{
    SoundPlayer::PlayClip(0, 1.0f, 1.0f);
    Hide();
    if (MessageBoxButtonHandler* onButton = current.onButton)
        onButton->Invoke(index);
    if (s_ButtonPressed != nullptr)
        s_ButtonPressed->Invoke(index);
    // Refreshed after the callbacks, so the HUD can reflect what they changed.
    if (Ref<MainGameController> controller = MainGameController::GetInstance())
        controller->UpdateHud();
    // Does nothing if a callback has already reopened the box by posting a message.
    ShowNext();
}

// Copies the field's text to the player character and leaves the box open. Without a controller or
// a player character the text is ignored.
void MessageBox::OnNameEntered()
{
    Ref<MainGameController> controller = MainGameController::GetInstance();
    if (controller == nullptr)
        return;
    if (Ref<Character> player = controller->GetPlayerCharacter())
        player->SetName(static_cast<srt::String*>(CallByName(nameInput.object(), "get_text")));
}
} // namespace kvgame
