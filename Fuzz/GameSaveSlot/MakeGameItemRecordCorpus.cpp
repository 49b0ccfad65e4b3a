// Writes the seed corpus of the item record's fuzz target:
//   MakeGameItemRecordCorpus Fuzz/GameSaveSlot/item-corpus
// Each seed is the save version and an item record the game's own
// WriteItem wrote: none, coins, a piece, packs of each type with contents,
// and a pack inside a pack; a version-2 pack record holds no contents.
#include "Fuzz/CorpusFiles.h"
#include "Fuzz/GameSaveSlot/ItemRecordEngine.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
bool ItemSeedWrite(const char* folder, const std::string& name, uint8_t version, kvgame::Item* item)
{
    std::vector<uint8_t> seed = save_slot_fuzz::Written([&](srt::BinaryWriter* w)
                                                        { kvgame::ItemDatabase::WriteItem(w, item); });
    if (version <= 2 && seed.size() >= 3 && seed[0] == 3)
        seed.resize(2); // a pack's contents were not saved then
    seed.insert(seed.begin(), static_cast<uint8_t>(version - 1));
    return WriteCorpusFile(folder, ("seed-" + name).c_str(), seed);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeGameItemRecordCorpus <folder>\n");
        return 2;
    }
    if (!item_record_fuzz::Start())
    {
        std::fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    using kvgame::ItemDatabase;
    kvgame::LootPack* chest = ItemDatabase::CreateLootPack(3);
    chest->GetContents()->Add(ItemDatabase::CreateLoot(5, 700));
    kvgame::LootPack* bag = ItemDatabase::CreateLootPack(2);
    bag->GetContents()->Add(ItemDatabase::CreateLoot(2, 3));
    bag->GetContents()->Add(chest);
    const bool written = ItemSeedWrite(argv[1], "none", 7, nullptr) &&
                         ItemSeedWrite(argv[1], "gold", 7, ItemDatabase::CreateLoot(5, 250)) &&
                         ItemSeedWrite(argv[1], "piece", 7, ItemDatabase::CreateEquipment(70)) &&
                         ItemSeedWrite(argv[1], "purse", 7, ItemDatabase::CreateLootPack(1)) &&
                         ItemSeedWrite(argv[1], "chest", 7, chest) &&
                         ItemSeedWrite(argv[1], "relic-chest", 7, ItemDatabase::CreateLootPack(4)) &&
                         ItemSeedWrite(argv[1], "bag-in-bag", 7, bag) &&
                         ItemSeedWrite(argv[1], "old-chest", 2, ItemDatabase::CreateLootPack(3));
    return written ? 0 : 1;
}
