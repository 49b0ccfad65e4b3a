// Writes the seed corpus of the slot-state fuzz target:
//   MakeGameSlotStateCorpus Fuzz/GameSaveSlot/slot-state-corpus
// The seed is the slot file the game's own save writes for a game of two
// 4 x 4 maps with the player on a tile (its looks, its growing record), a
// lair and a key gate on each map (the gates linked); its cut copies end at the
// boundaries of its records (the opening record, the controller's year and
// generation, each map's first pass, each map's second pass). The data
// tool's golden slots of versions 3, 5, 6 and 7 (a world of nine maps, so
// they read into this game only in part) join with cuts at their records.
#include "Fuzz/CorpusFiles.h"
#include "Fuzz/GameSaveSlot/SlotStateWorld.h"
#include "Tools/GameData/SlotGoldens.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeGameSlotStateCorpus <folder>\n");
        return 2;
    }
    if (!slot_state_fuzz::Start())
    {
        std::fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    kvgame::MainGameController* game = slot_state_fuzz::NewGame(true);
    auto* world = static_cast<kvgame::WorldLayout*>(game->currentWorld);
    kvgame::WorldMap* home = world->maps->data()[0];
    home->GetTile(1, 1)->AddOccupant(game->player, true, false);
    home->player = game->player;
    home->started = true;
    // The player's looks: the second sprite of every part of the library's
    // set, so the looks record carries ids, and its growing record a stage.
    for (int32_t part : kvgame::AppearanceSpriteSet::kParts)
        game->player->appearance->SetPartSprite(part, kvgame::AppearanceLibrary::GetSprite(part, 1));
    auto* grower = static_cast<kvgame::PlayerCharacter*>(game->player);
    grower->stage = 2;
    for (int32_t i = 0; i < 4; ++i)
        grower->stageAges->data()[i] = 20 + 10 * i;
    grower->storedHead = 1;
    // The key gates of the two maps are linked: open, with the partner in
    // their link records; the lair of the first map shows its open picture.
    static_cast<kvgame::KeyGateTile*>(home->GetTile(1, 2))
        ->SetPartner(static_cast<kvgame::KeyGateTile*>(world->maps->data()[1]->GetTile(1, 2)));
    static_cast<kvgame::LairTile*>(home->GetTile(2, 2))->sprites->SetUnlocked(true);
    std::vector<size_t> cuts;
    const auto mark = [&](srt::BinaryWriter* writer) { cuts.push_back(static_cast<size_t>(writer->get_BaseStream()->get_Position())); };
    const std::vector<uint8_t> file = save_slot_fuzz::Written(
        [&](srt::BinaryWriter* writer)
        {
            writer->Write(kvgame::SaveData::kSaveVersion);
            mark(writer);
            kvgame::SaveSlots::WriteSlot(game, writer);
            mark(writer);
            writer->Write(static_cast<int16_t>(game->year));
            writer->Write(static_cast<uint8_t>(game->generation));
            mark(writer);
            for (intptr_t i = 0; i < world->maps->Length(); ++i)
            {
                world->maps->data()[i]->SaveLayout(writer);
                mark(writer);
            }
            for (intptr_t i = 0; i < world->maps->Length(); ++i)
            {
                world->maps->data()[i]->SaveContents(writer);
                mark(writer);
            }
        });
    // The whole file as the game writes it, and the same without the
    // world's closing quests and marker (a cut inside the last record).
    const std::vector<uint8_t> whole = save_slot_fuzz::Written(
        [&](srt::BinaryWriter* writer)
        {
            writer->Write(kvgame::SaveData::kSaveVersion);
            kvgame::SaveSlots::WriteSlot(game, writer);
            game->WriteState(writer);
        });
    // The seed must load whole into a fresh game, as the target reads it.
    kvgame::MainGameController* fresh = slot_state_fuzz::NewGame(false);
    fresh->player = game->player;
    save_slot_fuzz::MemoryFile input(whole.data(), whole.size());
    srt::FileStream* stream = save_slot_fuzz::OpenStream(input.Path(), srt::FileMode::Open);
    srt::BinaryReader* reader = save_slot_fuzz::NewReader(stream);
    try
    {
        const int32_t version = reader->ReadInt16();
        (void)kvgame::SaveSlots::ReadSaveData(reader, version);
        fresh->ReadState(reader, version);
    }
    catch (const srt::ScriptException& e)
    {
        std::fprintf(stderr, "the seed does not load: %s\n", srt::ExceptionGetMessage(e.Get()).c_str());
        return 1;
    }
    stream->Close();
    bool written = WriteCorpusFile(argv[1], "seed-slot", whole);
    for (size_t cut : cuts)
        if (cut < whole.size())
            written = written && WriteCorpusFile(argv[1], ("seed-slot-cut" + std::to_string(cut)).c_str(),
                                                 std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut)));
    for (int version : {3, 5, 6, 7})
    {
        gamedata::GoldenSlotBoundaries boundaries;
        const std::vector<uint8_t> golden = gamedata::GoldenSlotFile(version, &boundaries);
        const std::string name = "seed-golden-" + std::to_string(version);
        written = written && WriteCorpusFile(argv[1], name.c_str(), golden);
        for (size_t cut : boundaries.offsets)
            written = written && WriteCorpusFile(argv[1], (name + "-cut" + std::to_string(cut)).c_str(),
                                                 std::vector<uint8_t>(golden.begin(), golden.begin() + static_cast<long>(cut)));
    }
    (void)file;
    return written ? 0 : 1;
}
