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
    auto* lifespan = static_cast<kvgame::Lifespan*>(srt::ObjectNew(srt::ClassOf<kvgame::Lifespan>()));
    if (!save_slot_fuzz::ReadRecordOrEndOfStream(data, size, size >= kRecordBytes,
                                                 [&](srt::BinaryReader* reader) { lifespan->Load(reader, 7); }))
        return 0;
    if (lifespan->YearsLeftChanged != nullptr || lifespan->Depleted != nullptr)
        std::abort();

    std::vector<uint8_t> expected(data, data + kRecordBytes);
    expected[0] = expected[0] != 0 ? 1 : 0;
    expected[3] = expected[3] != 0 ? 1 : 0;
    if (save_slot_fuzz::Written([&](srt::BinaryWriter* writer) { lifespan->Save(writer); }) != expected)
        std::abort();
    return 0;
}
