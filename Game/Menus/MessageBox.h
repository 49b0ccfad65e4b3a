#pragma once

#include "Platform/ScriptRuntime/Collections.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

namespace KavelEngine
{
struct RectTransform;
struct Sprite;
namespace UI
{
struct Button;
struct Image;
struct Text;
} // namespace UI
} // namespace KavelEngine

namespace kvgame
{
// Called, without arguments, when the message box is hidden.
struct MessageBoxCloseHandler : srt::MulticastDelegate
{
    KV_CLASS(MessageBoxCloseHandler);
    void Invoke();
};
// Called with the index of the pressed button.
struct MessageBoxButtonHandler : srt::MulticastDelegate
{
    KV_CLASS(MessageBoxButtonHandler);
    void Invoke(int32_t index);
};

// One message: copied whole into and out of the box's queue. A null or
// empty label leaves its button hidden.
struct MessageBoxInfo
{
    KV_CLASS(MessageBoxInfo);
    srt::String* title;
    srt::String* message;
    KavelEngine::Sprite* icon; // null: the default icon
    MessageBoxCloseHandler* onClose;
    MessageBoxButtonHandler* onButton;
    srt::Array<srt::String*>* buttonLabels;
};

using MessageBoxQueue = srt::Queue<MessageBoxInfo>;

// The game's one modal dialog: messages wait in posting order and show one
// at a time until a button is pressed; a message without buttons is a
// notice, which the next message replaces at once. It also carries the
// field in which the player names a new character.
struct MessageBox : KavelEngine::MonoBehaviour
{
    KV_CLASS(MessageBox);
    using Labels = srt::Array<srt::String*>;
    MessageBoxQueue* queue;
    MessageBoxInfo current;
    KavelEngine::Ref<KavelEngine::UI::Image> backdrop;
    KavelEngine::Ref<KavelEngine::RectTransform> panel;
    KavelEngine::Ref<KavelEngine::UI::Text> titleLabel;
    KavelEngine::Ref<KavelEngine::UI::Text> messageLabel;
    KavelEngine::Ref<KavelEngine::UI::Image> iconImage;
    srt::Array<KavelEngine::Ref<KavelEngine::UI::Button>>* buttons;
    srt::Array<KavelEngine::Ref<KavelEngine::UI::Text>>* buttonTexts;
    KavelEngine::Vector2 anchorMinWithButtons;
    KavelEngine::Vector2 anchorMaxWithButtons;
    KavelEngine::Vector2 anchorMinNoButtons;
    KavelEngine::Vector2 anchorMaxNoButtons;
    KavelEngine::Ref<KavelEngine::Component> fader;  // fades the box in
    KavelEngine::Ref<KavelEngine::Component> bounce; // bounces it once
    KavelEngine::Ref<KavelEngine::UI::Image> panelImage;
    KavelEngine::Ref<KavelEngine::Component> nameInput; // the name field

    static inline MessageBox* s_Instance = nullptr;
    static inline KavelEngine::Component* s_IconSet = nullptr; // seven icons, 0 to 6
    static inline MessageBoxCloseHandler* s_Hidden = nullptr;
    static inline MessageBoxButtonHandler* s_ButtonPressed = nullptr;
    static void ResetForTests();

    static void Show(srt::String* title, srt::String* message, KavelEngine::Sprite* icon, Labels* buttonLabels);
    static void Show(srt::String* title, srt::String* message, MessageBoxCloseHandler* onClose,
                     KavelEngine::Sprite* icon, Labels* buttonLabels);
    static void Show(srt::String* title, srt::String* message, MessageBoxButtonHandler* onButton,
                     KavelEngine::Sprite* icon, Labels* buttonLabels);
    static void Show(srt::String* title, srt::String* message, MessageBoxCloseHandler* onClose,
                     MessageBoxButtonHandler* onButton, KavelEngine::Sprite* icon, Labels* buttonLabels);
    static void Show(srt::String* title, srt::String* message, MessageBoxCloseHandler* onClose,
                     MessageBoxButtonHandler* onButton, int32_t iconIndex, Labels* buttonLabels);
    static void ShowNotice(srt::String* title, srt::String* message, KavelEngine::Sprite* icon);
    static KavelEngine::Sprite* GetIcon(int32_t index);

    static bool IsShowing();
    static bool IsShowingNotice();
    static bool IsNameInputShown();
    static void AddHiddenHandler(MessageBoxCloseHandler* handler);
    static void RemoveHiddenHandler(MessageBoxCloseHandler* handler);
    static void AddButtonHandler(MessageBoxButtonHandler* handler);
    static void RemoveButtonHandler(MessageBoxButtonHandler* handler);
    static void ShowNameInput(bool show);
    static void Hide();

    void Awake();
    void OnDestroy();
    void Enqueue(MessageBoxInfo info);
    void ShowNext();
    void OnButton(int32_t index);
    void OnNameEntered();
};
} // namespace kvgame
