/*
 * Carries the player's and the game's summary values between the running game and a save stream.
 * Capture fills the fields from the controller, Write puts them out, and Read fills them again in
 * the same order. The stream has no field names, so a change to the order or width in Write needs
 * the same change in Read, with a version check for older saves.
 */
#include "Game/Saves/SaveData.h"

#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Items/Lifespan.h"
#include "Game/Tiles/SaveCuts.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Ref.h"
#include "ScriptAPI/Math/Mathf.h"

namespace kvgame
{
// Needs a controller with a player character that has a lifespan and equipment; only the
// appearance may be missing.
void SaveData::Capture(MainGameController* controller)
{
    Character* character = srt::Checked(controller)->GetPlayerCharacter();
    kvapi::Ref<Character> player(character);
    PlayerName = player->get_name();
    YearsLeft = CutToInt16(srt::Checked(character->GetLifespan())->GetYearsLeft());
    Score = character->GetScore();
    Generation = CutToInt16(controller->GetGeneration());
    // A character without looks has no parts to save.
    if (kvapi::Ref<CharacterAppearance> looks(character->GetAppearance()); looks != nullptr)
    {
        PartSpriteIds = looks->GetPartSpriteIds();
        PartColors = looks->GetPartColors();
    }
    else
    {
        PartSpriteIds = kvapi::NewArray<int8_t>(0);
        PartColors = kvapi::NewArray<KavelEngine::Color32>(0);
    }
    srt::Array<Equipment*>* slots = srt::Checked(character->GetEquipment());
    EquipmentIds = kvapi::NewArray<int32_t>(slots->Length());
    for (intptr_t i = 0; i < slots->Length(); ++i)
    {
        // An empty slot is stored as 0, so the position in the array keeps telling which slot a
        // piece belongs to.
        Equipment* piece = (*slots)[i];
        (*EquipmentIds)[i] = Equipment::op_Inequality(piece, nullptr) ? piece->id : 0;
    }
    Year = CutToInt16(controller->GetYear());
    ScoreCollected = controller->scoreCollected;
    GoldCollected = controller->goldCollected;
    EventCountA = CutToInt16(controller->eventCountA);
    EventCountB = CutToInt16(controller->eventCountB);
    EventCountC = CutToInt16(controller->eventCountC);
}

void SaveData::Write(srt::BinaryWriter* writer)
{
    srt::Checked(writer)->Write(PlayerName);
    writer->Write(YearsLeft);
    writer->Write(Score);
    writer->Write(CutToByte(Generation));
    // One count serves both part arrays, so PartColors needs at least as many entries as
    // PartSpriteIds. All ids come first, then all colours: two parts take 1 + 2 + 6 = 9 bytes.
    const int32_t parts = PartSpriteIds != nullptr ? static_cast<int32_t>(PartSpriteIds->Length()) : 0;
    writer->Write(ByteCount(parts, "the player's appearance"));
    for (int32_t i = 0; i < parts; ++i)
        writer->Write((*PartSpriteIds)[i]);
    for (int32_t i = 0; i < parts; ++i)
        WriteColor(writer, (*srt::Checked(PartColors))[i], false);
    // EquipmentIds is null after reading a save from before equipment was stored; it is then
    // written as zero slots.
    const int32_t slots = EquipmentIds != nullptr ? static_cast<int32_t>(EquipmentIds->Length()) : 0;
    writer->Write(ByteCount(slots, "the player's equipment"));
    for (int32_t i = 0; i < slots; ++i)
        writer->Write(CutToByte((*EquipmentIds)[i]));
    writer->Write(Year);
    writer->Write(ScoreCollected);
    writer->Write(GoldCollected);
    writer->Write(EventCountA);
    writer->Write(EventCountB);
    writer->Write(EventCountC);
}

void SaveData::Read(srt::BinaryReader* reader, int32_t version)
{
    PlayerName = srt::Checked(reader)->ReadString();
    YearsLeft = reader->ReadInt16();
    Score = reader->ReadInt32();
    Generation = reader->ReadByte();
    const int32_t parts = reader->ReadByte();
    PartSpriteIds = kvapi::NewArray<int8_t>(parts);
    PartColors = kvapi::NewArray<KavelEngine::Color32>(parts);
    for (int32_t i = 0; i < parts; ++i)
        (*PartSpriteIds)[i] = reader->ReadSByte();
    for (int32_t i = 0; i < parts; ++i)
        (*PartColors)[i] = ReadColor(reader);
    // Cleared first so that an older save leaves null here, not the ids of an earlier read. Such a
    // save has no slot count either, and reading one would shift everything after it.
    EquipmentIds = nullptr;
    if (version >= kFirstEquipmentVersion)
    {
        const int32_t slots = reader->ReadByte();
        EquipmentIds = kvapi::NewArray<int32_t>(slots);
        for (int32_t i = 0; i < slots; ++i)
            (*EquipmentIds)[i] = reader->ReadByte();
    }
    Year = reader->ReadInt16();
    ScoreCollected = reader->ReadInt32();
    GoldCollected = reader->ReadInt32();
    EventCountA = reader->ReadInt16();
    EventCountB = reader->ReadInt16();
    EventCountC = reader->ReadInt16();
}

int32_t SaveData::GetAverage()
{
    // Dividing as floats keeps the fraction for the rounding: 11 over 4 generations is 2.75 and
    // gives 3, where integer division would give 2.
    return KavelEngine::Mathf::RoundToInt(static_cast<float>(ScoreCollected) / static_cast<float>(Generation));
}

void SaveData::WriteColor(srt::BinaryWriter* writer, KavelEngine::Color32 color, bool withAlpha)
{
    srt::Checked(writer)->Write(color.r);
    writer->Write(color.g);
    writer->Write(color.b);
    if (withAlpha)
        writer->Write(color.a);
}

// Takes three bytes and sets full opacity, which matches colours written with withAlpha false. A
// colour written with its alpha would leave one byte over for the next read.
KavelEngine::Color32 SaveData::ReadColor(srt::BinaryReader* reader)
{
    KavelEngine::Color32 color{};
    color.r = srt::Checked(reader)->ReadByte();
    color.g = reader->ReadByte();
    color.b = reader->ReadByte();
    color.a = 255;
    return color;
}
} // namespace kvgame
