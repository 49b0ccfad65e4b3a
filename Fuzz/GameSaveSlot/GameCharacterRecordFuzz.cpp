// Input: a selector byte, then a character's records as a saved game's tile
// holds them for an occupant: 0 an ordinary character's record (its looks),
// 1 the player's record (its looks and growing record), 2 the player's
// record and then its state record (mover, the worn pieces' links, the home
// town), each character on a tile of the game. Each input reads into fresh characters of a
// game made once (again every 200 inputs). The read either restores the
// records or raises a script exception (a record cut short, an unknown item
// tag, piece id or pack type), as the tile's load meets it; restored records
// read back into fresh characters write the same bytes again.
#include "Fuzz/GameSaveSlot/SlotStateWorld.h"

#include <cstdlib>
#include <vector>

namespace
{
kvgame::MainGameController* g_CharacterGame = nullptr;
int g_CharacterRuns = 0;

kvgame::Character* NewCharacterFor(uint8_t kind)
{
    kvgame::Character* character = kind == 0 ? slot_state_fuzz::NewCharacter<kvgame::Character>(true)
                                             : static_cast<kvgame::Character*>(slot_state_fuzz::NewPlayer());
    // An occupant stands on its tile while it reads.
    kvgame::WorldMap* home = static_cast<kvgame::WorldLayout*>(g_CharacterGame->currentWorld)->maps->data()[0];
    character->tile = home->GetTile(1, 1);
    return character;
}

// Reads the records of `kind` into a fresh character; false when the read
// raised.
bool ReadInto(kvgame::Character* character, uint8_t kind, const uint8_t* data, size_t size)
{
    save_slot_fuzz::MemoryFile input(data, size);
    srt::FileStream* stream = save_slot_fuzz::OpenStream(input.Path(), srt::FileMode::Open);
    srt::BinaryReader* reader = save_slot_fuzz::NewReader(stream);
    bool read = true;
    try
    {
        character->LoadRecord(reader, 7);
        if (kind == 2)
            character->LoadState(reader, 7);
    }
    catch (const srt::ScriptException&)
    {
        read = false;
    }
    stream->Close();
    return read;
}

std::vector<uint8_t> WrittenBy(kvgame::Character* character, uint8_t kind)
{
    return save_slot_fuzz::Written(
        [&](srt::BinaryWriter* writer)
        {
            character->SaveRecord(writer);
            if (kind == 2)
                character->SaveState(writer);
        });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || !slot_state_fuzz::Start())
        return 0;
    if (g_CharacterGame == nullptr || ++g_CharacterRuns % 200 == 0)
        g_CharacterGame = slot_state_fuzz::NewGame(true);
    kvgame::MainGameController::s_Instance = g_CharacterGame;
    const uint8_t kind = data[0] % 3;
    kvgame::Character* first = NewCharacterFor(kind);
    if (!ReadInto(first, kind, data + 1, size - 1))
        return 0;
    const std::vector<uint8_t> written = WrittenBy(first, kind);
    kvgame::Character* second = NewCharacterFor(kind);
    if (!ReadInto(second, kind, written.data(), written.size()) || WrittenBy(second, kind) != written)
        std::abort();
    return 0;
}
