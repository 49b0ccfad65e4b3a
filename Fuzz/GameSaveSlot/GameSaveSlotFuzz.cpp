// Input: the bytes a saved game's lifespan record is read from. A read either
// restores the record or raises the reader's end-of-stream exception; a
// restored record writes back the bytes it was read from (flags as 0 or 1).
#include "Fuzz/GameSaveSlot/SaveSlotFuzzSupport.h"
#include "Game/Items/Lifespan.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!save_slot_fuzz::Start())
        return 0;
    constexpr size_t kRecordBytes = 10;
    save_slot_fuzz::MemoryFile input(data, size);
    auto* lifespan = static_cast<kvgame::Lifespan*>(srt::ObjectNew(srt::ClassOf<kvgame::Lifespan>()));
    srt::FileStream* stream = save_slot_fuzz::OpenStream(input.Path(), srt::FileMode::Open);
    srt::BinaryReader* reader = save_slot_fuzz::NewReader(stream);
    try
    {
        lifespan->Load(reader, 7);
    }
    catch (const srt::ScriptException& e)
    {
        if (size >= kRecordBytes)
            std::abort(); // a whole record must read
        if (std::string(srt::ClassGetFullName(e.Get()->klass)) != "System.IO.EndOfStreamException")
            std::abort();
        stream->Close();
        return 0;
    }
    stream->Close();
    if (lifespan->YearsLeftChanged != nullptr || lifespan->Depleted != nullptr)
        std::abort();

    std::vector<uint8_t> expected(data, data + kRecordBytes);
    expected[0] = expected[0] != 0 ? 1 : 0;
    expected[3] = expected[3] != 0 ? 1 : 0;
    if (save_slot_fuzz::Written([&](srt::BinaryWriter* writer) { lifespan->Save(writer); }) != expected)
        std::abort();
    return 0;
}
