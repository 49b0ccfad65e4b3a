// The prize board's standard deal beside the same work done directly:
// - PrizeBoard::Setup of two characters without equipment on a town of
//   level 0, beside a loop making the same 20 ItemDatabase::CreateLoot calls
//   (and the one copy of the town's first prize), the same equipment
//   look-ups on the two characters, a new prize list of 20, the same 20
//   shuffle draws and swaps,
//   the same 20 SetItem calls with their equipment and valuable tests on the
//   cards. The board has no counter labels in this run, so neither row
//   writes one.
// The engine's random draw is a plain xorshift; its copy is a member copy of
// the script object, the same in both rows.
#include "Benchmarks/GameBenchSupport.h"
#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/SceneNames.h"
#include "Game/GameImage.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Marriage/PrizeBoard.h"
#include "Game/Tiles/Item.h"
#include "Game/Ui/ChestViews.h"
#include "Game/World/TownTile.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/ScriptableObject.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "ScriptAPI/Math/Random.h"
#include "UIToolkit/Graphics/Text.h"
#include "UIToolkit/UIToolkitImage.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
using kvgame::ChestButton;
using kvgame::Item;
using kvgame::PrizeBoard;

// Times one deal of the prize board in two rows that share one small game world. MarriageStart
// builds that world on the first call and leaves it in the static fields of MarriageRoots, where
// both rows pick it up. Each iteration empties the cards, deals, and adds up filled cards and
// valuables. MarriageCheck then compares the sums with the iteration count, so a deal that did
// nothing is reported as an error, not as a fast time.
int64_t g_MarriageNative = 1; // a live engine object for every wrapper
// Must never be zero: shifts and xors of zero give zero, and every later draw would repeat. The
// state runs on across iterations and from one row to the next, so the rows do not draw the same
// numbers.
uint32_t g_MarriageRandom = 2463534242u;

// Draws from min up to but not including max. The state advances even when the range is empty.
int32_t MarriageRandomRange(int32_t min, int32_t max)
{
    g_MarriageRandom ^= g_MarriageRandom << 13;
    g_MarriageRandom ^= g_MarriageRandom >> 17;
    g_MarriageRandom ^= g_MarriageRandom << 5;
    // The test also keeps the modulo from dividing by zero. From the starting state the first step
    // gives 723471715, which for the range 0 to 4 leaves remainder 3.
    return max <= min ? min : min + static_cast<int32_t>(g_MarriageRandom % static_cast<uint32_t>(max - min));
}

// Holds the world shared by both rows. RegisterClass names each pointer to the runtime as a static
// field, so a pointer added here needs its own line there.
struct MarriageRoots : srt::Object
{
    KV_CLASS(MarriageRoots);
    static inline PrizeBoard* s_Board = nullptr;
    static inline srt::Array<kvapi::Ref<KavelEngine::Object>>* s_Items = nullptr;
    static inline kvgame::Character* s_First = nullptr;
    static inline kvgame::Character* s_Second = nullptr;
    static inline kvgame::TownTile* s_Town = nullptr;
    static inline srt::List<Item*>* s_Prizes = nullptr;
};
void MarriageRoots::RegisterClass(srt::ClassBuilder<MarriageRoots>& c)
{
    c.static_field<&MarriageRoots::s_Board>("board", srt::Private);
    c.static_field<&MarriageRoots::s_Items>("items", srt::Private);
    c.static_field<&MarriageRoots::s_First>("first", srt::Private);
    c.static_field<&MarriageRoots::s_Second>("second", srt::Private);
    c.static_field<&MarriageRoots::s_Town>("town", srt::Private);
    c.static_field<&MarriageRoots::s_Prizes>("prizes", srt::Private);
}
const srt::ImageRegistration kMarriageBenchImage[] = {
    [](srt::ImageBuilder& image) { image.add<MarriageRoots>("GameBench", "MarriageRoots"); },
};

// Allocates without running a constructor, so callers fill in the fields they need. All objects
// made here carry the same native address.
template <class T> T* MarriageAlive()
{
    auto* object = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    object->m_NativePtr.value = reinterpret_cast<intptr_t>(&g_MarriageNative);
    return object;
}
// Answers the engine's clone call. The copy keeps the original's native pointer, and its reference
// fields point to the same objects as the original's.
ScriptingObject* MarriageClone(ScriptingObject* original)
{
    return kvapi::ToBinding(GameBenchMemberwiseCopy(kvapi::FromBinding<srt::Object>(original)));
}
// Ignores path and type and returns whatever array s_Items holds at that moment.
ScriptingObject* MarriageLoadAll(ScriptingObject*, ScriptingObject*)
{
    return reinterpret_cast<ScriptingObject*>(MarriageRoots::s_Items);
}
ScriptingObject* MarriageLoad(ScriptingObject*, ScriptingObject*)
{
    return nullptr;
}

kvgame::Character* MarriageCharacter()
{
    auto* character = MarriageAlive<kvgame::Character>();
    // Four slots are needed because the reference row reads indexes 0 to 3 of each character's
    // equipment.
    character->equipment = srt::Array<kvgame::Equipment*>::New(4);
    character->power = 20;
    return character;
}

bool MarriageStart()
{
    // The static initializer runs once, however often the library calls the benchmark functions. A
    // failed start is remembered too, and both rows then report it.
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        kvui::DeclareUIToolkitImage();
        kvgame::DeclareGameImage();
        srt::DeclareImage("GameMarriageBenchmarks.dll", kMarriageBenchImage, 1);
        // These four registrations bind the engine calls to the functions above before the runtime
        // starts.
        srt::RegisterInternalCall("KavelEngine.Random::RandomRangeInt", &MarriageRandomRange);
        srt::RegisterInternalCall("KavelEngine.Object::Internal_CloneSingle", &MarriageClone);
        srt::RegisterInternalCall("KavelEngine.Resources::LoadAll", &MarriageLoadAll);
        srt::RegisterInternalCall("KavelEngine.Resources::Load", &MarriageLoad);
        if (!srt::Start("Kavel Benchmark Domain"))
            return false;
        // The ids run from 2 to 5, the same kinds the reference row passes to CreateLoot; k = 3
        // gives id 5.
        MarriageRoots::s_Items = srt::Array<kvapi::Ref<KavelEngine::Object>>::New(4);
        for (int32_t k = 0; k < 4; ++k)
        {
            auto* loot = MarriageAlive<kvgame::Loot>();
            loot->id = 2 + k; // years, power, fourth stat, gold
            MarriageRoots::s_Items->data()[k] = loot;
        }
        // Must follow the loop above, since MarriageLoadAll hands out the array that loop fills.
        kvgame::ItemDatabase::LoadPrototypes();
        auto* board = MarriageAlive<PrizeBoard>();
        board->cards = srt::Array<ChestButton*>::New(PrizeBoard::kCardCount);
        for (int32_t i = 0; i < PrizeBoard::kCardCount; ++i)
            board->cards->data()[i] = MarriageAlive<ChestButton>();
        board->specialQueue = kvapi::NewObject<srt::Queue<kvgame::Equipment*>>();
        MarriageRoots::s_Board = board;
        MarriageRoots::s_First = MarriageCharacter();
        MarriageRoots::s_Second = MarriageCharacter();
        // The level is not set here; the town keeps the initial one, which gives the standard
        // deal.
        auto* town = MarriageAlive<kvgame::TownTile>();
        town->townType = MarriageAlive<kvgame::TownType>();
        MarriageRoots::s_Town = town;
        auto* prizes = kvapi::NewObject<srt::List<Item*>>();
        prizes->ctor();
        MarriageRoots::s_Prizes = prizes;
        return true;
    }();
    return started;
}

// Every iteration dealt a prize to every card, three of them valuable.
void MarriageCheck(benchmark::State& state, int64_t dealt, int64_t valuables)
{
    // With 1000 iterations the sums must be 20000 and 3000. An iteration can add at most 20 filled
    // cards, so a single empty card breaks the first equality. Valuables are compared only as a
    // sum over the run.
    if (dealt != static_cast<int64_t>(state.iterations()) * PrizeBoard::kCardCount ||
        valuables != static_cast<int64_t>(state.iterations()) * 3)
        state.SkipWithError("the board was not dealt");
    // Counts cards, not deals, so the reported rate is cards per second.
    state.SetItemsProcessed(state.iterations() * PrizeBoard::kCardCount);
}

int64_t DealtCards(PrizeBoard* board)
{
    // Tells something about the latest deal only because both rows set every card to null
    // beforehand.
    int64_t dealt = 0;
    for (int32_t i = 0; i < board->cards->Length(); ++i)
        dealt += board->cards->data()[i]->GetItem() != nullptr ? 1 : 0;
    return dealt;
}

void BM_PrizeBoardSetup(benchmark::State& state)
{
    // Stands before the loop, so building the world is not part of the measured time.
    if (!MarriageStart())
        return state.SkipWithError("the runtime did not start");
    PrizeBoard* board = MarriageRoots::s_Board;
    int64_t dealt = 0;
    int64_t valuables = 0;
    for (auto _ : state)
    {
        // Without this, prizes from the previous iteration would pass for newly dealt ones. It is
        // timed, as is the counting below, and the reference row does the same.
        for (int32_t i = 0; i < board->cards->Length(); ++i)
            board->cards->data()[i]->SetItem(nullptr);
        board->Setup(MarriageRoots::s_Town, MarriageRoots::s_First, MarriageRoots::s_Second);
        dealt += DealtCards(board);
        valuables += board->GetValuablesTotal();
    }
    MarriageCheck(state, dealt, valuables);
}

void BM_ReferenceSetup(benchmark::State& state)
{
    if (!MarriageStart())
        return state.SkipWithError("the runtime did not start");
    PrizeBoard* board = MarriageRoots::s_Board;
    kvgame::Character* first = MarriageRoots::s_First;
    kvgame::Character* second = MarriageRoots::s_Second;
    using kvgame::ItemDatabase;
    int64_t dealt = 0;
    int64_t valuables = 0;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < board->cards->Length(); ++i)
            board->cards->data()[i]->SetItem(nullptr);
        // The array is given its full size at once, so the list need not grow: nine fixed prizes,
        // the town prize and its copy, four drawn ones and five larger ones make exactly 20.
        auto* prizes = kvapi::NewObject<srt::List<Item*>>();
        prizes->_items = srt::Array<Item*>::New(PrizeBoard::kCardCount);
        // Keeps the list in a registered static field while it is being filled; the list of the
        // previous iteration is replaced.
        MarriageRoots::s_Prizes = prizes;
        // Chooses no branch here. The look-ups are made for their cost, and DoNotOptimize below
        // keeps the compiler from dropping the unused result.
        const bool standard = !first->HasEquipment(20) && !second->HasEquipment(20);
        const bool goldExcluded = first->HasEquipment(75) || second->HasEquipment(75);
        benchmark::DoNotOptimize(standard);
        for (kvgame::Character* c : {first, first, second, second})
            benchmark::DoNotOptimize(c->GetEquipment()->data()[0]);
        prizes->Add(ItemDatabase::CreateLoot(3, 1));
        prizes->Add(ItemDatabase::CreateLoot(3, 1));
        prizes->Add(ItemDatabase::CreateLoot(2, 1));
        prizes->Add(ItemDatabase::CreateLoot(2, 1));
        prizes->Add(ItemDatabase::CreateLoot(2, 1));
        prizes->Add(ItemDatabase::CreateLoot(2, 1));
        prizes->Add(ItemDatabase::CreateLoot(3, 1));
        prizes->Add(ItemDatabase::CreateLoot(3, 3));
        prizes->Add(ItemDatabase::CreateLoot(3, 7));
        Item* townPrize = ItemDatabase::CreateLoot(3, 1);
        prizes->Add(townPrize);
        // Goes through MarriageClone, so the two equal prizes are separate objects and no two
        // cards share one.
        prizes->Add(static_cast<Item*>(KavelEngine::Object::Instantiate(townPrize).object()));
        for (int32_t i = 0; i < 4; ++i)
        {
            // A bound of 3 leaves out only the last case, CreateLoot(4, 1). These characters have
            // no equipment, so the bound is 4 and all four cases can come up. MarriageCheck
            // expects three valuables whatever is drawn, so none of these prizes may count as a
            // big reward.
            const int32_t r = KavelEngine::Random::RandomRangeInt(0, goldExcluded ? 3 : 4);
            prizes->Add(r == 0   ? ItemDatabase::CreateLoot(2, 1)
                        : r == 1 ? ItemDatabase::CreateLoot(3, 1)
                        : r == 2 ? ItemDatabase::CreateLoot(5, 200)
                                 : ItemDatabase::CreateLoot(4, 1));
        }
        prizes->Add(ItemDatabase::CreateLoot(2, 10));
        prizes->Add(ItemDatabase::CreateLoot(2, 5));
        prizes->Add(ItemDatabase::CreateLoot(5, 600));
        prizes->Add(ItemDatabase::CreateLoot(5, 1200));
        prizes->Add(ItemDatabase::CreateLoot(5, 200));
        const int32_t count = prizes->get_Count();
        // Each position swaps with one drawn from the whole list, possibly itself, which costs
        // exactly 20 draws. Swapping only reorders the prizes, so the number of valuables does not
        // depend on the draws.
        for (int32_t j = 0; j < count; ++j)
        {
            const int32_t k = KavelEngine::Random::RandomRangeInt(0, count);
            Item* held = prizes->get_Item(j);
            prizes->set_Item(j, prizes->get_Item(k));
            prizes->set_Item(k, held);
        }
        int32_t total = 0;
        int32_t pieces = 0;
        for (int32_t j = 0; j < count; ++j)
        {
            // The list position is also the card index, so count must not exceed the number of
            // cards.
            ChestButton* card = board->cards->data()[j];
            // Has to come before the two tests, which ask about the item the card now holds.
            card->SetItem(prizes->get_Item(j));
            pieces += card->IsEquipment() ? 1 : 0;
            total += card->IsBigReward() ? 1 : 0;
        }
        benchmark::DoNotOptimize(pieces);
        for (kvgame::Character* c : {first, second})
            for (int32_t slot = 0; slot < 4; ++slot)
                benchmark::DoNotOptimize(c->GetEquipment()->data()[slot]);
        dealt += DealtCards(board);
        valuables += total;
    }
    MarriageCheck(state, dealt, valuables);
}
} // namespace

BENCHMARK(BM_PrizeBoardSetup);
BENCHMARK(BM_ReferenceSetup);
BENCHMARK_MAIN();
