// Input: a byte giving the save version (1 to 7), then an item record as a
// saved tile, pack or character holds it (tag, id, a loot's amount, then the
// item's own state: a piece's links, a pack's contents). A read either gives
// an item (or none), or raises the reader's end-of-stream exception or the
// format error of an unknown tag, kind, id or type. An item read back from
// its own record writes that record again.
#include "Fuzz/GameSaveSlot/ItemRecordEngine.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
kvgame::Item* ItemRecordRead(const uint8_t* data, size_t size, int32_t version)
{
    save_slot_fuzz::MemoryFile input(data, size);
    srt::FileStream* stream = save_slot_fuzz::OpenStream(input.Path(), srt::FileMode::Open);
    srt::BinaryReader* reader = save_slot_fuzz::NewReader(stream);
    try
    {
        kvgame::Item* item = kvgame::ItemDatabase::ReadItem(reader, version);
        stream->Close();
        return item;
    }
    catch (...)
    {
        stream->Close();
        throw;
    }
}

std::vector<uint8_t> ItemRecordWrite(kvgame::Item* item)
{
    return save_slot_fuzz::Written([&](srt::BinaryWriter* w) { kvgame::ItemDatabase::WriteItem(w, item); });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || !item_record_fuzz::Start())
        return 0;
    const int32_t version = 1 + data[0] % 7;
    kvgame::Item* item = nullptr;
    try
    {
        item = ItemRecordRead(data + 1, size - 1, version);
    }
    catch (const srt::ScriptException& e)
    {
        const std::string name = srt::ClassGetFullName(e.Get()->klass);
        if (name != "System.IO.EndOfStreamException" && name != "System.FormatException")
            std::abort();
        return 0;
    }
    const std::vector<uint8_t> record = ItemRecordWrite(item);
    kvgame::Item* again = ItemRecordRead(record.data(), record.size(), 7);
    if (ItemRecordWrite(again) != record)
        std::abort();
    return 0;
}
