#pragma once

// The details of one marriage candidate: portrait, headline with name and
// level title, wedding score and the bound views of its stats.
#include "Platform/ScriptRuntime/Collections.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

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
struct BoundView;
struct Character;
struct CharacterPortrait;

struct CandidatePanel : KavelEngine::MonoBehaviour
{
    KV_CLASS(CandidatePanel);
    Character* character;
    CharacterPortrait* portrait;
    KavelEngine::UI::Text* weddingScoreLabel;
    KavelEngine::GameObject* weddingScoreGroup;
    KavelEngine::UI::Text* headline;
    srt::Array<KavelEngine::Ref<BoundView>>* views;

    void Awake();
    Character* GetCharacter() { return character; }
    void SetCharacter(Character* value);
};

void RegisterCandidatePanel(srt::ImageBuilder& image);
} // namespace kvgame
