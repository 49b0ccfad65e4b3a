#pragma once

#include "Platform/ScriptRuntime/IO.h"
#include "ScriptAPI/Math/Color.h"

#include <cstdint>

namespace kvgame
{
struct MainGameController;

// The record that opens a slot file: who played, how far, and the counters
// the slot menu shows without loading the world.
struct SaveData : srt::Object
{
    KV_CLASS(SaveData);
    // The version at the head of every slot file and of the progress file.
    static constexpr int16_t kSaveVersion = 7;
    // Version switches of this record.
    static constexpr int32_t kFirstEquipmentVersion = 4;

    srt::String* PlayerName;
    int16_t YearsLeft;
    int32_t Score;
    int16_t Generation;
    srt::Array<int8_t>* PartSpriteIds;
    srt::Array<KavelEngine::Color32>* PartColors;
    srt::Array<int32_t>* EquipmentIds;
    int16_t Year;
    int32_t ScoreCollected;
    int32_t GoldCollected;
    int16_t EventCountA;
    int16_t EventCountB;
    int16_t EventCountC;

    void Capture(MainGameController* controller);
    void Write(srt::BinaryWriter* writer);
    void Read(srt::BinaryReader* reader, int32_t version);
    // The collected score per generation, halves to even; a generation of 0
    // gives what the float-to-int conversion defines for an infinite or
    // undefined quotient.
    int32_t GetAverage();

    // Three bytes, and the alpha only when asked: the slot file never asks.
    static void WriteColor(srt::BinaryWriter* writer, KavelEngine::Color32 color, bool withAlpha);
    static KavelEngine::Color32 ReadColor(srt::BinaryReader* reader);

    srt::String* get_PlayerName() { return PlayerName; }
    void set_PlayerName(srt::String* value) { PlayerName = value; }
    int16_t get_YearsLeft() { return YearsLeft; }
    void set_YearsLeft(int16_t value) { YearsLeft = value; }
    int32_t get_Score() { return Score; }
    void set_Score(int32_t value) { Score = value; }
    int16_t get_Generation() { return Generation; }
    void set_Generation(int16_t value) { Generation = value; }
    srt::Array<int8_t>* get_PartSpriteIds() { return PartSpriteIds; }
    void set_PartSpriteIds(srt::Array<int8_t>* value) { PartSpriteIds = value; }
    srt::Array<KavelEngine::Color32>* get_PartColors() { return PartColors; }
    void set_PartColors(srt::Array<KavelEngine::Color32>* value) { PartColors = value; }
    srt::Array<int32_t>* get_EquipmentIds() { return EquipmentIds; }
    void set_EquipmentIds(srt::Array<int32_t>* value) { EquipmentIds = value; }
    int16_t get_Year() { return Year; }
    void set_Year(int16_t value) { Year = value; }
    int32_t get_ScoreCollected() { return ScoreCollected; }
    void set_ScoreCollected(int32_t value) { ScoreCollected = value; }
    int32_t get_GoldCollected() { return GoldCollected; }
    void set_GoldCollected(int32_t value) { GoldCollected = value; }
    int16_t get_EventCountA() { return EventCountA; }
    void set_EventCountA(int16_t value) { EventCountA = value; }
    int16_t get_EventCountB() { return EventCountB; }
    void set_EventCountB(int16_t value) { EventCountB = value; }
    int16_t get_EventCountC() { return EventCountC; }
    void set_EventCountC(int16_t value) { EventCountC = value; }
};
} // namespace kvgame
