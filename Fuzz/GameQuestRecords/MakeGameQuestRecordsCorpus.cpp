// Writes the seed corpus of the quest records' fuzz target:
//   MakeGameQuestRecordsCorpus Fuzz/GameQuestRecords/corpus
// Each seed is the selector and version bytes and records the game's own
// saves wrote; a cut copy of each ends inside its last record.
#include "Fuzz/CorpusFiles.h"
#include "Fuzz/GameQuestRecords/QuestRecordEngine.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The second byte is 6 in each seed; only the selector tells the kinds apart: 0 the manager, 1 the
// hints, 2 a lone kill quest.
bool QuestSeedWrite(const char* folder, const std::string& name, uint8_t selector, const std::vector<uint8_t>& record)
{
    return WriteSeedAndCutCopy(folder, name, {selector, 6}, record);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeGameQuestRecordsCorpus <folder>\n");
        return 2;
    }
    // Must come before any script object is made: it also fills the quest assets and sets the
    // controller instance read below.
    if (!quest_record_fuzz::Start())
    {
        std::fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    // Start makes kMapCount (3) maps, so only indices 0 to 2 are valid here.
    srt::Array<kvgame::WorldMap*>* maps = kvgame::MainGameController::GetInstance()->GetWorldMapManager()->GetMaps();
    kvgame::QuestManager* manager = quest_record_fuzz::NewManager();
    kvgame::Quest* general = kvgame::QuestFactory::CreateQuestType8();
    general->SetStarted(true);
    manager->AddQuest(general, nullptr);
    manager->AddQuest(kvgame::QuestFactory::CreateQuestType2((*maps)[1]), (*maps)[1]);
    manager->AddQuest(kvgame::QuestFactory::CreateQuestType10((*maps)[2]), (*maps)[2]);
    manager->AddQuest(kvgame::QuestFactory::CreateQuestType5((*maps)[0]), (*maps)[0]);
    manager->AddQuest(kvgame::QuestFactory::CreateKillQuest(nullptr, 2, 500), nullptr);
    // The cast is unchecked and relies on type 17 being a VisitMapsQuest.
    auto* checklist = static_cast<kvgame::VisitMapsQuest*>(kvgame::QuestFactory::CreateQuestType17());
    checklist->SetTargetCount(3);
    manager->AddQuest(checklist, nullptr);
    // ObjectNew makes the object outside any scene, so Awake is called by hand, before the
    // position is set.
    auto* hints = static_cast<kvgame::HintManager*>(srt::ObjectNew(srt::ClassOf<kvgame::HintManager>()));
    hints->Awake();
    hints->sequencePosition = 4;
    // Not added to the manager: this quest's record is written on its own, under selector 2.
    kvgame::KillQuest* kill = kvgame::QuestFactory::CreateKillQuest(nullptr, 1, 750);
    // The && chain stops at the first failed write: later seeds are skipped, earlier files stay,
    // and the exit code is 1.
    const bool written =
        QuestSeedWrite(argv[1], "manager", 0,
                       save_slot_fuzz::Written(
                           [&](srt::BinaryWriter* w)
                           {
                               // Both passes share one writer, so the late part follows the first
                               // directly; swapping them would change the record's layout.
                               manager->Save(w);
                               manager->SaveLate(w);
                           })) &&
        QuestSeedWrite(argv[1], "hints", 1, save_slot_fuzz::Written([&](srt::BinaryWriter* w) { hints->Save(w); })) &&
        QuestSeedWrite(argv[1], "kill", 2,
                       save_slot_fuzz::Written(
                           [&](srt::BinaryWriter* w)
                           {
                               kill->Save(w);
                               kill->SaveLate(w);
                           }));
    return written ? 0 : 1;
}
