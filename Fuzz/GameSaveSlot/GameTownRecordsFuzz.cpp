// Input: a selector byte, then the bytes a saved game's town record is read
// from: 0 the state record (special flag, accent and skin colours), 1 the
// head of the link record (a champion's position and occupant index, or the
// year the last one left, then the number of candidates). A read either
// restores the record or raises the reader's end-of-stream exception, and
// only when the input is shorter than the record; a restored record writes
// back the bytes it was read from (the flags as 0 or 1).
#include "Fuzz/GameSaveSlot/SaveSlotFuzzSupport.h"
#include "Game/World/TownTile.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
size_t TownRecordNeeded(uint8_t kind, const uint8_t* record, size_t size)
{
    if (kind == 0)
        return 7;
    const bool champion = size > 0 && record[0] != 0;
    return champion ? 1 + 9 + 1 : 1 + 2 + 1;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || !save_slot_fuzz::Start())
        return 0;
    const uint8_t kind = data[0] % 2;
    const uint8_t* record = data + 1;
    const size_t recordSize = size - 1;
    const size_t needed = TownRecordNeeded(kind, record, recordSize);
    kvgame::TownRecords::State state{};
    kvgame::TownRecords::LinkHead head{};
    if (!save_slot_fuzz::ReadRecordOrEndOfStream(record, recordSize, recordSize >= needed, [&](srt::BinaryReader* reader) {
            if (kind == 0)
                state = kvgame::TownRecords::ReadState(reader);
            else
                head = kvgame::TownRecords::ReadLinkHead(reader);
        }))
        return 0;
    std::vector<uint8_t> expected(record, record + needed);
    expected[0] = expected[0] != 0 ? 1 : 0;
    const std::vector<uint8_t> written = save_slot_fuzz::Written([&](srt::BinaryWriter* writer) {
        if (kind == 0)
            kvgame::TownRecords::WriteState(writer, state);
        else
            kvgame::TownRecords::WriteLinkHead(writer, head);
    });
    if (written != expected)
        std::abort();
    return 0;
}
