// Writes the seed corpus of the slot head and progress fuzz target:
//   MakeGameSaveDataCorpus Fuzz/GameSaveSlot/save-data-corpus
// Each seed is the selector byte and bytes the game's own save code wrote:
// opening records of the current version and their older forms (no
// equipment below version 4), and progress files of versions 7 and 3. Each
// has cut copies ending at its record boundaries. The heads of the data
// tool's golden slots (versions 3, 5, 6 and 7) join them.
#include "Fuzz/CorpusFiles.h"
#include "Fuzz/GameSaveSlot/SaveSlotFuzzSupport.h"
#include "Game/Core/GameSettings.h"
#include "Game/Saves/SaveData.h"
#include "Game/Saves/SaveSlots.h"
#include "Tools/GameData/SlotGoldens.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
bool SaveDataSeed(const char* folder, const std::string& name, uint8_t selector, std::vector<uint8_t> bytes,
                  const std::vector<size_t>& cuts)
{
    bytes.insert(bytes.begin(), selector);
    if (!WriteCorpusFile(folder, ("seed-" + name).c_str(), bytes))
        return false;
    for (size_t cut : cuts)
        if (cut + 1 < bytes.size() &&
            !WriteCorpusFile(folder, ("seed-" + name + "-cut" + std::to_string(cut)).c_str(),
                             std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut + 1))))
            return false;
    return true;
}

std::vector<uint8_t> SaveDataHead(kvgame::SaveData* data, int16_t version)
{
    return save_slot_fuzz::Written(
        [&](srt::BinaryWriter* writer)
        {
            writer->Write(version);
            data->Write(writer);
        });
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeGameSaveDataCorpus <folder>\n");
        return 2;
    }
    if (!save_slot_fuzz::Start())
    {
        std::fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    auto* data = static_cast<kvgame::SaveData*>(srt::ObjectNew(srt::ClassOf<kvgame::SaveData>()));
    data->PlayerName = srt::StringNew("Wanderer");
    data->YearsLeft = 12;
    data->Score = 4000;
    data->Generation = 3;
    data->PartSpriteIds = srt::Array<int8_t>::New(2);
    data->PartSpriteIds->data()[0] = 4;
    data->PartSpriteIds->data()[1] = -1;
    data->PartColors = srt::Array<KavelEngine::Color32>::New(2);
    data->PartColors->data()[0] = KavelEngine::Color32{200, 100, 50, 255};
    data->EquipmentIds = srt::Array<int32_t>::New(4);
    data->EquipmentIds->data()[1] = 61;
    data->Year = 40;
    data->ScoreCollected = 9000;
    data->GoldCollected = 700;
    data->EventCountA = 1;
    data->EventCountB = 2;
    data->EventCountC = 3;
    // Field boundaries: version, name, years, score, generation, parts,
    // equipment, then the year and the counters.
    const std::vector<size_t> headCuts = {2, 11, 13, 17, 18, 19, 21, 27, 28, 32, 34, 38, 42, 44, 46};
    const std::vector<uint8_t> current = SaveDataHead(data, 7);
    // Below version 4 the equipment count and ids are missing.
    std::vector<uint8_t> old(current);
    old[0] = 3;
    old.erase(old.begin() + 27, old.begin() + 32);

    kvgame::SaveSlots::bestScore = 123456;
    auto* flags = srt::Array<bool>::New(10);
    flags->data()[0] = true;
    flags->data()[1] = true;
    kvgame::GameSettings::SetUnlockFlags(flags);
    const std::vector<uint8_t> progress =
        save_slot_fuzz::Written([](srt::BinaryWriter* writer) { kvgame::SaveSlots::WriteProgress(writer); });
    std::vector<uint8_t> oldProgress(progress.begin(), progress.begin() + 6);
    oldProgress[0] = 3;

    const bool written = SaveDataSeed(argv[1], "head-7", 0, current, headCuts) &&
                         SaveDataSeed(argv[1], "head-5", 0, [&] { auto v5 = current; v5[0] = 5; return v5; }(), {}) &&
                         SaveDataSeed(argv[1], "head-3", 0, old, {2, 11, 13, 17, 18, 19, 21, 27, 29, 33, 37, 39, 41}) &&
                         SaveDataSeed(argv[1], "progress-7", 1, progress, {2, 6, 10}) &&
                         SaveDataSeed(argv[1], "progress-3", 1, oldProgress, {2});
    bool goldens = true;
    for (int version : {3, 5, 6, 7})
    {
        gamedata::GoldenSlotBoundaries boundaries;
        const std::vector<uint8_t> golden = gamedata::GoldenSlotFile(version, &boundaries);
        // The version and the opening record.
        const std::vector<uint8_t> head(golden.begin(), golden.begin() + static_cast<long>(boundaries.offsets[1]));
        goldens = goldens && SaveDataSeed(argv[1], "golden-head-" + std::to_string(version), 0, head, {});
    }
    return written && goldens ? 0 : 1;
}
