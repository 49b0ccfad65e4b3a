#pragma once

#include "Game/Characters/Character.h"

#include <cstdint>

namespace kvgame
{
// A character that grows up and grows old on the map: five life stages,
// each with its power bonus, its head, beard and hair looks (grey in the
// last two) and a short effect; it leaves a bag of gold where it dies.
struct GrowingCharacter : Character
{
    KV_CLASS(GrowingCharacter);
    static constexpr int32_t kStageCount = 5;
    // Where stages 1-4 begin, as fractions of the years left at the start.
    static constexpr float kStageFractions[] = {0.15f, 0.35f, 0.6f, 0.8f};
    static constexpr int32_t kKeepsHairColourEquipment = 74;
    static inline KavelEngine::Color greyMid{177.0f / 255.0f, 177.0f / 255.0f, 177.0f / 255.0f, 1.0f};
    static inline KavelEngine::Color greyLight{238.0f / 255.0f, 238.0f / 255.0f, 238.0f / 255.0f, 1.0f};
    int32_t stage;
    srt::Array<int32_t>* stagePowerBonus;
    srt::Array<int32_t>* stageAges;
    KavelEngine::Color hairColor;
    int32_t storedHead;
    int32_t storedBeard;
    int32_t storedPart21;
    int32_t storedPart22;

    void ctor();
    int32_t GetStage_impl() { return stage; }
    void SetStage_impl(int32_t value);
    KV_VIRTUAL(int32_t, GetStage, (), ());
    KV_VIRTUAL(void, SetStage, (int32_t value), (value));

    // Overrides of the character's slots.
    KavelEngine::Color GetHairColor_impl() { return hairColor; }
    void SetHairColor_impl(KavelEngine::Color color);
    void Awake_impl();
    void Initialize_impl();
    void OnYearsLeftChanged_impl(int32_t yearsLeft);
    void Die_impl();
    void SaveRecord_impl(srt::BinaryWriter* writer);
    void LoadRecord_impl(srt::BinaryReader* reader, int32_t version);

    // The stored look by part: 10, 12, 21 and 22; other parts store nothing
    // and read 0.
    void SetStoredPart(int32_t part, int32_t value);
    int32_t GetStoredPart(int32_t part);
    void UpdateStage();
    void ApplyStageLook();
    void ApplyHairColor();
    void PlayStageEffect();
};
} // namespace kvgame

// The player's class is a growing character; it comes with this header.
#include "Game/Characters/PlayerCharacter.h"
