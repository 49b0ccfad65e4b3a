// Input: a selector byte, then the bytes a saved game's record of a tile's
// parts is read from: 0 the quest base record, 1 a piece's quest and tile
// link, 2 a countdown's due year, 3 a mover's next tile. Without a game, the
// quest and tile lookups find nothing. A read either restores the record or
// raises the reader's end-of-stream exception, and only when the input is
// shorter than the record; a restored record writes back what it keeps.
#include "Fuzz/GameSaveSlot/SaveSlotFuzzSupport.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Characters/Equipment.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Quests/Quest.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
template <class T> T* TileRecordsNew()
{
    return static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
}

uint8_t TileRecordsFlag(uint8_t byte)
{
    return byte != 0 ? 1 : 0;
}

// The bytes of the whole record of `kind` that begins with `record`.
size_t TileRecordsNeeded(uint8_t kind, const uint8_t* record, size_t size)
{
    const auto at = [&](size_t i) -> uint8_t { return i < size ? record[i] : 0; };
    switch (kind)
    {
    case 0:
        return 4;
    case 1:
    {
        const size_t tileFlag = at(0) != 0 ? 2 : 1;
        return tileFlag + 1 + (at(tileFlag) != 0 ? 8 : 0);
    }
    case 2:
        return 2;
    default:
        return 1 + (at(0) != 0 ? 8 : 0);
    }
}

// Reads the record of `kind` from `reader`; what the restored one writes back.
std::vector<uint8_t> TileRecordsReadAndSave(uint8_t kind, const uint8_t* record, size_t size, srt::BinaryReader* reader)
{
    const auto at = [&](size_t i) -> uint8_t { return i < size ? record[i] : 0; };
    switch (kind)
    {
    case 0:
    {
        auto* quest = TileRecordsNew<kvgame::Quest>();
        quest->Load(reader, 7);
        std::vector<uint8_t> expected = {TileRecordsFlag(at(0)), TileRecordsFlag(at(1)), TileRecordsFlag(at(2)), at(3)};
        if (save_slot_fuzz::Written([&](srt::BinaryWriter* w) { quest->Save(w); }) != expected)
            std::abort();
        return expected;
    }
    case 1:
    {
        auto* piece = TileRecordsNew<kvgame::Equipment>();
        piece->id = kvgame::Equipment::kKeyId;
        piece->Load(reader, 7);
        if (piece->GetQuest() != nullptr || piece->GetLinkedTile() != nullptr)
            std::abort();
        return save_slot_fuzz::Written([&](srt::BinaryWriter* w) { piece->Save(w); });
    }
    case 2:
    {
        auto* countdown = TileRecordsNew<kvgame::YearCountdown>();
        countdown->Load(reader, 7);
        return save_slot_fuzz::Written([&](srt::BinaryWriter* w) { countdown->Save(w); });
    }
    default:
    {
        auto* mover = TileRecordsNew<kvgame::CharacterMover>();
        mover->LoadState(reader, 7);
        return save_slot_fuzz::Written([&](srt::BinaryWriter* w) { mover->SaveState(w); });
    }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || !save_slot_fuzz::Start())
        return 0;
    const uint8_t kind = data[0] % 4;
    const uint8_t* record = data + 1;
    const size_t recordSize = size - 1;
    const bool whole = recordSize >= TileRecordsNeeded(kind, record, recordSize);
    std::vector<uint8_t> written;
    if (!save_slot_fuzz::ReadRecordOrEndOfStream(record, recordSize, whole, [&](srt::BinaryReader* reader) {
            written = TileRecordsReadAndSave(kind, record, recordSize, reader);
        }))
        return 0;
    if (!whole) // a short record must not read
        std::abort();
    // The countdown keeps what it read (the quest was checked as it was
    // read); without a game, a piece and a mover keep no links.
    if (kind == 2 && std::memcmp(written.data(), record, 2) != 0)
        std::abort();
    if (kind == 1 && written != std::vector<uint8_t>{0, 0})
        std::abort();
    if (kind == 3 && written != std::vector<uint8_t>{0})
        std::abort();
    return 0;
}
