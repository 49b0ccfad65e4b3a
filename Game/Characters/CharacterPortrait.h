#pragma once

#include "Game/Views/HudIcons.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

namespace KavelEngine
{
struct GameObject;
struct RectTransform;
} // namespace KavelEngine

namespace kvgame
{
struct BoundView;
struct Character;
struct AppearanceChangedHandler;
struct CharacterHandler;
struct PropertyChangedHandler;

// A live copy of a character's sprites inside a UI rectangle, mirrored and
// drawn just above its canvas; rebuilt whenever the character's look changes.
struct CharacterPortrait : KavelEngine::MonoBehaviour
{
    KV_CLASS(CharacterPortrait);
    float size;
    KavelEngine::Vector2 copyScale;
    Character* character;
    KavelEngine::RectTransform* rect;
    KavelEngine::GameObject* shownCopy;
    AppearanceChangedHandler* changedHandler; // bound to this portrait, made once

    void ctor() { size = 160.0f; }
    void Awake();
    void OnDestroy();
    Character* GetCharacter() { return character; }
    void SetCharacter(Character* value);
    void OnAppearanceChanged();
    srt::Enumerator RefreshAtEndOfFrame();
    void Refresh();
};

// An entry of a list of characters: one character's portrait; a character
// that dies expires its entry (through the icon's changed callback), except
// the player's, which keeps it.
struct CharacterSlot : SelectableIcon
{
    KV_CLASS(CharacterSlot);
    Character* character;
    CharacterPortrait* portrait;
    CharacterHandler* diedHandler; // bound to this slot, made once

    void Awake_impl();
    void OnDestroy_impl();
    Character* GetCharacter() { return character; }
    void SetCharacter(Character* value);
    void OnCharacterDied(Character* dead);
};

// The details of one character: its bound stat views, its portrait and the
// indicators of its first two equipment slots; the player's last two slots
// can be dropped by key.
struct CharacterPanel : KavelEngine::MonoBehaviour
{
    KV_CLASS(CharacterPanel);
    Character* character;
    srt::Array<KavelEngine::Ref<BoundView>>* views;
    CharacterPortrait* portrait;
    KavelEngine::GameObject* equipmentIndicator;
    srt::Array<KavelEngine::GameObject*>* slotIndicators;
    // Handlers bound to this panel, made once.
    PropertyChangedHandler* propertyHandler;
    CharacterHandler* diedHandler;

    void Awake();
    void OnDestroy();
    Character* GetCharacter() { return character; }
    void SetCharacter(Character* value);
    void OnCharacterDied(Character* dead);
    void OnPropertyChanged(srt::String* name, srt::Object* value);
    void DropEquipmentSlot(int32_t index);
};
} // namespace kvgame
