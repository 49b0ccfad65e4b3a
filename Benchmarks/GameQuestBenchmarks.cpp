// The quest factory's load of a saved game's quest entries:
// - QuestFactory::LoadQuest of 200 entries of the codes that carry no map
//   (1, 8, 9, 11, 14, 15, 17, 18: no map subscription is made), beside
// - the same object work done directly: per entry the code byte, the same
//   Resources::Load of its code's asset and Object::Instantiate of it, and
//   the same BinaryReader reads of the entry's bytes into the copy's fields.
// Both read one file through the same reader; the engine's copy is a member
// copy of the asset, the same in both rows.
#include "Benchmarks/GameBenchSupport.h"
#include "Game/GameImage.h"
#include "UIToolkit/UIToolkitImage.h"
#include "Game/Quests/QuestFactory.h"
#include "Game/Quests/QuestKinds.h"
#include "Platform/ScriptRuntime/IO.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "UIToolkit/UIToolkitImage.h"

#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Times the reading of 200 saved quest entries, once through the quest factory and once by hand.
// QuestBenchStart creates one asset per code and writes the entries to an in-memory file; each
// iteration rewinds that file and reads it to the end. Entries carry no length, so the byte layout
// in QuestBenchEntries and the reads in both rows must agree exactly, or every later entry is read
// from the wrong place. The sum of the title numbers shows whether they did.
constexpr int kQuestBenchEntries = 200;
// Entries take these codes in turn, so each of the eight occurs 25 times among the 200.
constexpr int32_t kQuestBenchCodes[] = {1, 8, 9, 11, 14, 15, 17, 18};
int64_t g_QuestBenchNative = 1; // a live engine object for every wrapper

// The stream is kept beside its reader because rewinding is done on the stream.
struct QuestBenchRoots : srt::Object
{
    KV_CLASS(QuestBenchRoots);
    static inline srt::Array<kvgame::Quest*>* s_Assets = nullptr; // by code
    static inline srt::BinaryReader* s_Reader = nullptr;
    static inline srt::FileStream* s_Stream = nullptr;
};
void QuestBenchRoots::RegisterClass(srt::ClassBuilder<QuestBenchRoots>& c)
{
    c.static_field<&QuestBenchRoots::s_Assets>("assets", srt::Private);
    c.static_field<&QuestBenchRoots::s_Reader>("reader", srt::Private);
    c.static_field<&QuestBenchRoots::s_Stream>("stream", srt::Private);
}
const srt::ImageRegistration kQuestBenchImage[] = {
    [](srt::ImageBuilder& image) { image.add<QuestBenchRoots>("GameBench", "QuestBenchRoots"); },
};

// Runs the constructor as well, so the asset has its class's starting values before
// QuestBenchStart sets the code.
template <class T> T* QuestBenchAsset()
{
    auto* object = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    object->m_NativePtr.value = reinterpret_cast<intptr_t>(&g_QuestBenchNative);
    srt::Object* exception = nullptr;
    srt::ObjectRunConstructor(object, &exception);
    return object;
}
// The copy takes over the asset's questType, which is why the reference row never writes it.
// Reference fields are shared with the asset until they are replaced.
ScriptingObject* QuestBenchClone(ScriptingObject* original)
{
    return kvapi::ToBinding(GameBenchMemberwiseCopy(kvapi::FromBinding<srt::Object>(original)));
}
// The asset of "Quests/QuestNN".
ScriptingObject* QuestBenchLoad(ScriptingObject* path, ScriptingObject*)
{
    const srt::String* text = kvapi::FromBinding<srt::String>(path);
    // The fixed part of the path is 12 characters long and the code takes two more:
    // "Quests/Quest08" has length 14 and gives 8. A path of another length gives 0 and so a null
    // asset. The last two characters of a 14-character path must be a number, as std::stoi throws
    // otherwise.
    const int32_t code = srt::StringToUTF8(text).size() == 14 ? std::stoi(srt::StringToUTF8(text).substr(12)) : 0;
    // The range test keeps the index inside the 19 slots. A code in range without an asset in this
    // run finds an empty slot and also yields null.
    return kvapi::ToBinding(code >= 1 && code <= 18 ? (*QuestBenchRoots::s_Assets)[code] : nullptr);
}
void QuestBenchLog(int32_t, ScriptingObject*, ScriptingObject*) {}

// The entries' bytes as the game saves them.
std::vector<uint8_t> QuestBenchEntries()
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < kQuestBenchEntries; ++i)
    {
        // Both rows repeat this indexing to know which code to expect or to read, so the order
        // here is part of the format.
        const int32_t code = kQuestBenchCodes[i % std::size(kQuestBenchCodes)];
        bytes.push_back(static_cast<uint8_t>(code));
        // Started, completed, updated and title number, in that order. Entry 3 becomes 11, 1, 0,
        // 1, 3. The title number is the entry's index, and at most 199 it fits in a byte.
        bytes.insert(bytes.end(), {static_cast<uint8_t>(i & 1), 0, 1, static_cast<uint8_t>(i)});
        if (code == 15)
            bytes.insert(bytes.end(), {0x34, 0x12});
        if (code == 14 || code == 17)
            bytes.insert(bytes.end(), {3, 1, 0, 1});
    }
    return bytes;
}

bool QuestBenchStart()
{
    // Runs once, however often the library calls the benchmark functions; a failure is kept and
    // reported by both rows.
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        kvui::DeclareUIToolkitImage();
        kvgame::DeclareGameImage();
        srt::DeclareImage("GameQuestBenchmarks.dll", kQuestBenchImage, 1);
        srt::RegisterInternalCall("KavelEngine.Object::Internal_CloneSingle", &QuestBenchClone);
        srt::RegisterInternalCall("KavelEngine.Resources::Load", &QuestBenchLoad);
        srt::RegisterInternalCall("KavelEngine.DebugLogHandler::Internal_Log", &QuestBenchLog);
        if (!srt::Start("Kavel Benchmark Domain"))
            return false;
        // Slot 0 stays unused so that a code up to 18 can serve directly as the index.
        QuestBenchRoots::s_Assets = srt::Array<kvgame::Quest*>::New(19);
        for (int32_t code : kQuestBenchCodes)
        {
            // The class must fit the fields read for the code. The reference row casts copies of
            // codes 14 and 17 to VisitMapsQuest, so both assets have to be of that class or derive
            // from it.
            kvgame::Quest* asset = nullptr;
            if (code == 1 || code == 9)
                asset = QuestBenchAsset<kvgame::DeliverQuest>();
            else if (code == 14)
                asset = QuestBenchAsset<kvgame::KillAllBossesQuest>();
            else if (code == 15)
                asset = QuestBenchAsset<kvgame::KillQuest>();
            else if (code == 17)
                asset = QuestBenchAsset<kvgame::VisitMapsQuest>();
            else
                asset = QuestBenchAsset<kvgame::Quest>();
            asset->questType = static_cast<uint8_t>(code);
            (*QuestBenchRoots::s_Assets)[code] = asset;
        }
        const std::vector<uint8_t> bytes = QuestBenchEntries();
        // An in-memory file keeps the disk out of the measurement. A short write counts as a
        // failed start, since the entries would end early.
        const int fd = memfd_create("quest-bench", MFD_CLOEXEC);
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            return false;
        auto* stream = kvapi::NewObject<srt::FileStream>();
        // Opening the descriptor through its /proc path gives the stream a file position of its
        // own, starting at 0 and not where the write ended. The descriptor has to be open at this
        // point.
        stream->ctor(srt::StringNew(("/proc/self/fd/" + std::to_string(fd)).c_str()), srt::FileMode::Open);
        auto* reader = kvapi::NewObject<srt::BinaryReader>();
        reader->ctor(stream);
        QuestBenchRoots::s_Stream = stream;
        QuestBenchRoots::s_Reader = reader;
        return true;
    }();
    return started;
}

void BM_QuestFactoryLoadQuest(benchmark::State& state)
{
    if (!QuestBenchStart())
        return state.SkipWithError("the script runtime did not start");
    srt::BinaryReader* reader = QuestBenchRoots::s_Reader;
    for (auto _ : state)
    {
        // Each iteration reads all entries to the end, so the next one would find nothing without
        // this.
        QuestBenchRoots::s_Stream->set_Position(0);
        int32_t titles = 0;
        for (int i = 0; i < kQuestBenchEntries; ++i)
        {
            kvgame::Quest* quest = kvgame::QuestFactory::LoadQuest(reader, 7);
            // A wrong code here means that the wrong asset was copied or that an earlier entry was
            // read with the wrong length.
            if (quest == nullptr || quest->questType != kQuestBenchCodes[i % std::size(kQuestBenchCodes)])
                return state.SkipWithError("an entry gave no quest of its code");
            titles += quest->titleNumber;
        }
        // The title numbers are 0 to 199, so the sum must be 200 * 199 / 2 = 19900.
        if (titles != kQuestBenchEntries * (kQuestBenchEntries - 1) / 2)
            return state.SkipWithError("the records were not read");
        benchmark::DoNotOptimize(titles);
    }
    state.SetItemsProcessed(state.iterations() * kQuestBenchEntries);
}

// The same loads, copies and reads, written out per entry.
void BM_ReferenceLoadQuest(benchmark::State& state)
{
    if (!QuestBenchStart())
        return state.SkipWithError("the script runtime did not start");
    srt::BinaryReader* reader = QuestBenchRoots::s_Reader;
    // Looked up once before the loop, so its cost is not timed.
    srt::SystemType* questType = kvapi::TypeObjectOf(srt::ClassOf<kvgame::Quest>());
    for (auto _ : state)
    {
        QuestBenchRoots::s_Stream->set_Position(0);
        int32_t titles = 0;
        for (int i = 0; i < kQuestBenchEntries; ++i)
        {
            // The code comes first because it decides which asset to load and which extra fields
            // follow.
            const int32_t code = reader->ReadByte();
            KavelEngine::Object* asset =
                KavelEngine::Resources::Load(srt::StringNew(kvgame::QuestFactory::AssetPath(code)), questType).object();
            // Reaches QuestBenchClone, so the reads below change a copy and the asset stays as it
            // was for the next entry.
            auto* quest = static_cast<kvgame::Quest*>(KavelEngine::Object::Instantiate(asset).object());
            quest->started = reader->ReadBoolean();
            quest->completed = reader->ReadBoolean();
            quest->updated = reader->ReadBoolean();
            quest->titleNumber = reader->ReadByte();
            if (code == 15)
                quest->rewardScore = reader->ReadInt16();
            if (code == 14 || code == 17)
            {
                auto* checklist = static_cast<kvgame::VisitMapsQuest*>(quest);
                checklist->targetCount = reader->ReadByte();
                // The copy would otherwise share the asset's list, and every entry would add to
                // the same one.
                checklist->visited = kvapi::NewObject<srt::List<bool>>();
                checklist->visited->ctor();
                checklist->visitedCount = 0;
                // With the saved bytes 3, 1, 0, 1 the list ends up with three values and
                // visitedCount is 2.
                for (int32_t e = 0; e < checklist->targetCount; ++e)
                {
                    const bool entered = reader->ReadBoolean();
                    checklist->visited->Add(entered);
                    checklist->visitedCount += entered ? 1 : 0;
                }
            }
            titles += quest->titleNumber;
        }
        if (titles != kQuestBenchEntries * (kQuestBenchEntries - 1) / 2)
            return state.SkipWithError("the records were not read");
        benchmark::DoNotOptimize(titles);
    }
    state.SetItemsProcessed(state.iterations() * kQuestBenchEntries);
}

BENCHMARK(BM_QuestFactoryLoadQuest);
BENCHMARK(BM_ReferenceLoadQuest);
// bench-target: BM_QuestFactoryLoadQuest <= 1.3x BM_ReferenceLoadQuest
} // namespace

BENCHMARK_MAIN();
