// Input: a selector byte, then the bytes of 0 a slot file's head as the slot
// menu's preview reads it (the int16 version and the opening record), or
// 1 the progress file (version, best score, the unlock flags from version 4
// on). A read either restores the record or raises a reader's exception;
// nothing else ends it. A restored opening record writes bytes that read
// back to the same record; a restored progress record holds the best score
// of its bytes and has flags exactly from version 4 on.
#include "Fuzz/GameSaveSlot/SaveSlotFuzzSupport.h"
#include "Game/Core/GameSettings.h"
#include "Game/Saves/SaveData.h"
#include "Game/Saves/SaveSlots.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
bool SaveDataFuzzExpected(const srt::ScriptException& e)
{
    const std::string name = srt::ClassGetFullName(e.Get()->klass);
    return name == "System.IO.EndOfStreamException" || name == "System.FormatException";
}

std::vector<uint8_t> SaveDataFuzzWritten(kvgame::SaveData* data)
{
    return save_slot_fuzz::Written([&](srt::BinaryWriter* writer) { data->Write(writer); });
}

kvgame::SaveData* SaveDataFuzzRead(const std::vector<uint8_t>& bytes)
{
    save_slot_fuzz::MemoryFile input(bytes.data(), bytes.size());
    srt::FileStream* stream = save_slot_fuzz::OpenStream(input.Path(), srt::FileMode::Open);
    auto* data = kvgame::SaveSlots::ReadSaveData(save_slot_fuzz::NewReader(stream), kvgame::SaveData::kSaveVersion);
    stream->Close();
    return data;
}

void SaveDataFuzzHead(const uint8_t* data, size_t size)
{
    save_slot_fuzz::MemoryFile input(data, size);
    srt::FileStream* stream = save_slot_fuzz::OpenStream(input.Path(), srt::FileMode::Open);
    srt::BinaryReader* reader = save_slot_fuzz::NewReader(stream);
    kvgame::SaveData* record = nullptr;
    try
    {
        const int32_t version = reader->ReadInt16();
        record = kvgame::SaveSlots::ReadSaveData(reader, version);
    }
    catch (const srt::ScriptException& e)
    {
        stream->Close();
        if (!SaveDataFuzzExpected(e))
            std::abort();
        return;
    }
    stream->Close();
    // What the record writes is the current version's form of it, and that
    // reads back to itself.
    const std::vector<uint8_t> written = SaveDataFuzzWritten(record);
    if (SaveDataFuzzWritten(SaveDataFuzzRead(written)) != written)
        std::abort();
}

void SaveDataFuzzProgress(const uint8_t* data, size_t size)
{
    kvgame::GameSettings::SetUnlockFlags(nullptr);
    kvgame::SaveSlots::bestScore = -1;
    save_slot_fuzz::MemoryFile input(data, size);
    srt::FileStream* stream = save_slot_fuzz::OpenStream(input.Path(), srt::FileMode::Open);
    try
    {
        kvgame::SaveSlots::ReadProgress(save_slot_fuzz::NewReader(stream));
    }
    catch (const srt::ScriptException& e)
    {
        stream->Close();
        if (!SaveDataFuzzExpected(e))
            std::abort();
        // A cut file keeps what was read before the cut.
        if (size < 6 && kvgame::SaveSlots::bestScore != -1)
            std::abort();
        return;
    }
    stream->Close();
    int16_t version = 0;
    int32_t best = 0;
    std::memcpy(&version, data, 2);
    std::memcpy(&best, data + 2, 4);
    if (kvgame::SaveSlots::bestScore != best)
        std::abort();
    srt::Array<bool>* flags = kvgame::GameSettings::GetUnlockFlags();
    if ((flags != nullptr) != (version >= kvgame::SaveSlots::kFirstFlagsVersion))
        std::abort();
    if (flags != nullptr && (flags->Length() != 10 || size < 16))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!save_slot_fuzz::Start() || size == 0)
        return 0;
    switch (data[0])
    {
    case 0:
        SaveDataFuzzHead(data + 1, size - 1);
        break;
    case 1:
        SaveDataFuzzProgress(data + 1, size - 1);
        break;
    default:
        break;
    }
    return 0;
}
