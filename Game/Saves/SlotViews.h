#pragma once

// The two screens that read a save slot without loading it: one entry of
// the slot menu, and the card shown when a life ends.
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Math/Color.h"

#include <cstdint>

namespace KavelEngine
{
struct GameObject;
namespace UI
{
struct Text;
}
} // namespace KavelEngine

namespace kvgame
{
struct CharacterAppearance;
struct MessageBoxButtonHandler;
struct SaveData;
struct ShareSheet;
struct TitleMenu;

// The saved character's looks and its four pieces of equipment on a figure;
// a save without equipment shows none.
void ShowSavedCharacter(CharacterAppearance* appearance, SaveData* data);

struct SaveSlotButton : KavelEngine::MonoBehaviour
{
    KV_CLASS(SaveSlotButton);
    static constexpr int32_t kNewLifePage = 6;
    int32_t slot;
    KavelEngine::GameObject* infoPanel;
    KavelEngine::GameObject* filledObject;
    KavelEngine::GameObject* namePanel;
    KavelEngine::GameObject* hiddenObjectA;
    KavelEngine::GameObject* buttonObject;
    KavelEngine::GameObject* hiddenObjectB;
    KavelEngine::GameObject* appearanceRoot;
    KavelEngine::GameObject* hiddenObjectC;
    KavelEngine::GameObject* statusObject;
    KavelEngine::UI::Text* nameLabel;
    KavelEngine::UI::Text* yearsLabel;
    KavelEngine::UI::Text* scoreLabel;
    CharacterAppearance* appearance;
    KavelEngine::UI::Text* statusLabel;
    KavelEngine::UI::Text* buttonLabel;
    KavelEngine::Color dimColor;
    KavelEngine::Color nameColor;
    TitleMenu* menu;
    bool isDead;
    MessageBoxButtonHandler* newGameHandler; // OnNewGameChoice, made once
    MessageBoxButtonHandler* deleteHandler;  // OnDeleteChoice, made once

    void ctor();
    void Awake();
    void OnEnable() { Refresh(); }
    void Refresh();
    void OnClick();
    void OnNewGameChoice(int32_t result);
    void OnDeleteClick();
    void OnDeleteChoice(int32_t result);

private:
    void SetEntryColor(KavelEngine::Color color);
};

struct ResultCard : KavelEngine::MonoBehaviour
{
    KV_CLASS(ResultCard);
    static constexpr float kShareWaitSeconds = 5.0f;
    static constexpr int32_t kStatCount = 7;
    static constexpr char kScreenshotName[] = "result_card.png";
    CharacterAppearance* appearance;
    srt::Array<KavelEngine::Ref<KavelEngine::UI::Text>>* statLabels;
    ShareSheet* shareSheet;
    srt::String* screenshotPath;
    srt::String* screenshotName;

    void Awake();
    void OnEnable();
    void Share();
    srt::Enumerator ShareRoutine();
};
} // namespace kvgame
