// Input: a selector byte, a byte giving the save version (1 to 7), then the
// bytes of a saved game's quest part: 0 the quest manager's record (count,
// then per quest its entry and log map) and its late records, 1 the hint
// manager's record, 2 a kill quest's record and its target link. A read
// either restores the records or raises the reader's end-of-stream error or
// the load's refusal of a bad type code, map index or missing quest. What a
// manager read writes again reads back to the same bytes; a hint record read
// leaves a position inside a sequence that is not empty.
#include "Fuzz/GameQuestRecords/QuestRecordEngine.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
template <class F> bool QuestRecordsRead(const uint8_t* data, size_t size, F read)
{
    save_slot_fuzz::MemoryFile input(data, size);
    srt::FileStream* stream = save_slot_fuzz::OpenStream(input.Path(), srt::FileMode::Open);
    srt::BinaryReader* reader = save_slot_fuzz::NewReader(stream);
    try
    {
        read(reader);
    }
    catch (const srt::ScriptException& e)
    {
        stream->Close();
        const std::string name = srt::ClassGetFullName(e.Get()->klass);
        if (name != "System.IO.EndOfStreamException" && name != "System.InvalidOperationException" &&
            name != "System.ArgumentOutOfRangeException")
            std::abort();
        return false;
    }
    stream->Close();
    return true;
}

std::vector<uint8_t> QuestRecordsOfManager(kvgame::QuestManager* manager)
{
    return save_slot_fuzz::Written(
        [&](srt::BinaryWriter* w)
        {
            manager->Save(w);
            manager->SaveLate(w);
        });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || !quest_record_fuzz::Start())
        return 0;
    const int32_t version = 1 + data[1] % 7;
    const uint8_t* record = data + 2;
    const size_t length = size - 2;
    switch (data[0] % 3)
    {
    case 0:
    {
        kvgame::QuestManager* manager = quest_record_fuzz::NewManager();
        const auto read = [&](kvgame::QuestManager* into, srt::BinaryReader* r, int32_t v)
        {
            into->Load(r, v);
            into->LoadLate(r, v);
        };
        if (!QuestRecordsRead(record, length, [&](srt::BinaryReader* r) { read(manager, r, version); }))
            return 0;
        const std::vector<uint8_t> written = QuestRecordsOfManager(manager);
        kvgame::QuestManager* again = quest_record_fuzz::NewManager();
        if (!QuestRecordsRead(written.data(), written.size(), [&](srt::BinaryReader* r) { read(again, r, 7); }) ||
            QuestRecordsOfManager(again) != written)
            std::abort();
        return 0;
    }
    case 1:
    {
        auto* hints = static_cast<kvgame::HintManager*>(srt::ObjectNew(srt::ClassOf<kvgame::HintManager>()));
        hints->Awake();
        if (!QuestRecordsRead(record, length, [&](srt::BinaryReader* r) { hints->Load(r, version); }))
            return 0;
        if (hints->hintSequence->Length() == 0 || hints->sequencePosition < 0 ||
            hints->sequencePosition >= hints->hintSequence->Length())
            std::abort();
        return 0;
    }
    default:
    {
        kvgame::KillQuest* quest = kvgame::QuestFactory::CreateKillQuest(nullptr, 0, 0);
        if (!QuestRecordsRead(record, length,
                              [&](srt::BinaryReader* r)
                              {
                                  quest->Load(r, version);
                                  quest->LoadLate(r, version);
                              }))
            return 0;
        // Without the world's tiles no target is found again.
        if (save_slot_fuzz::Written([&](srt::BinaryWriter* w) { quest->SaveLate(w); }) != std::vector<uint8_t>{0})
            std::abort();
        return 0;
    }
    }
}
