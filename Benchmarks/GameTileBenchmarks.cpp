// The yearly tiles: 1000 year changes of the controller with 50 banks
// subscribed to its year event, beside the same 50 BankTile::OnYearChanged
// calls per year made directly from C++. Both rows do the same balance read,
// rounding and LootCountdown::SetAmount (a new gold loot copied from its
// prototype each time); the engine row adds only the year event's delegate
// calls, which every yearly tile pays.
#include "Benchmarks/GameBenchSupport.h"
#include "Game/Core/MainGameController.h"
#include "Game/GameImage.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Tiles/EconomyTiles.h"
#include "Game/Tiles/Item.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/ScriptableObject.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "UIToolkit/UIToolkitImage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

namespace
{
// Times how a year change reaches the banks through the controller's event, against direct calls
// on the same objects. TileBenchStart builds the world once, and both rows share it: a controller,
// a gold prototype and the banks, held in the statics of TileBenchRoots. The engine calls
// registered there answer from that world, with a fixed name or with null. Each pass resets the
// balances, plays all the years and then checks the end balances, so a pass that missed work fails
// instead of looking fast.
constexpr int kBanks = 50;
constexpr int kYears = 1000;
constexpr int32_t kStartBalance = 10000;
// 10000 x 0.0001 rounds to 1: every year changes every balance, so every
// call re-creates its loot.
constexpr float kRate = 0.0001f;

int64_t g_TileBenchNative = 1; // a live engine object for every wrapper

// Holds the shared objects between benchmark runs. RegisterClass names each static to the runtime
// as a field of this class, so a new static needs its own line there.
struct TileBenchRoots : srt::Object
{
    KV_CLASS(TileBenchRoots);
    static inline srt::Array<kvapi::Ref<KavelEngine::Object>>* s_Items = nullptr;
    static inline srt::Array<kvgame::BankTile*>* s_Banks = nullptr;
    static inline kvgame::MainGameController* s_Controller = nullptr;
};
void TileBenchRoots::RegisterClass(srt::ClassBuilder<TileBenchRoots>& c)
{
    c.static_field<&TileBenchRoots::s_Items>("items", srt::Private);
    c.static_field<&TileBenchRoots::s_Banks>("banks", srt::Private);
    c.static_field<&TileBenchRoots::s_Controller>("controller", srt::Private);
}
const srt::ImageRegistration kTileBenchImage[] = {
    [](srt::ImageBuilder& image) { image.add<TileBenchRoots>("GameBench", "TileBenchRoots"); },
};

// The native pointer is set before the constructor runs, so constructor code already sees a
// non-zero pointer. All wrappers share the one address.
template <class T> T* TileBenchAlive()
{
    auto* object = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    object->m_NativePtr.value = reinterpret_cast<intptr_t>(&g_TileBenchNative);
    srt::Object* exception = nullptr;
    srt::ObjectRunConstructor(object, &exception);
    return object;
}
// The copy takes over the prototype's native pointer with its other members, so it needs no engine
// object of its own.
ScriptingObject* TileBenchClone(ScriptingObject* original)
{
    return kvapi::ToBinding(GameBenchMemberwiseCopy(kvapi::FromBinding<srt::Object>(original)));
}
void TileBenchNoComponent(ScriptingObject*, ScriptingObject*, void* oneFurther)
{
    // The result goes into the slot just before the address passed in, hence index -1. Null there
    // means no component was found.
    static_cast<srt::Object**>(oneFurther)[-1] = nullptr;
}
ScriptingObject* TileBenchLoadAll(ScriptingObject*, ScriptingObject*)
{
    // Ignores the path and the type asked for. The static is read at call time, so the list may be
    // filled after this call is registered, but before a bank needs its loot.
    return reinterpret_cast<ScriptingObject*>(TileBenchRoots::s_Items);
}
// No pickup prefab: the banks never drop their balance here.
ScriptingObject* TileBenchLoad(ScriptingObject*, ScriptingObject*)
{
    return nullptr;
}
ScriptingObject* TileBenchName(ScriptingObject*)
{
    return kvapi::ToBinding(srt::StringNew("Gold"));
}

bool TileBenchStart()
{
    // The static runs the set-up on the first call and keeps its result, so a failed start is
    // reported again by the second row and not retried.
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        kvui::DeclareUIToolkitImage();
        kvgame::DeclareGameImage();
        srt::DeclareImage("GameTileBenchmarks.dll", kTileBenchImage, 1);
        srt::RegisterInternalCall("KavelEngine.Object::Internal_CloneSingle", &TileBenchClone);
        srt::RegisterInternalCall("KavelEngine.Component::GetComponentFastPath", &TileBenchNoComponent);
        srt::RegisterInternalCall("KavelEngine.GameObject::GetComponentFastPath", &TileBenchNoComponent);
        srt::RegisterInternalCall("KavelEngine.Resources::LoadAll", &TileBenchLoadAll);
        srt::RegisterInternalCall("KavelEngine.Resources::Load", &TileBenchLoad);
        srt::RegisterInternalCall("KavelEngine.Object::get_name", &TileBenchName);
        if (!srt::Start("Kavel Benchmark Domain"))
            return false;
        auto* gold = TileBenchAlive<kvgame::Loot>();
        // The countdowns below carry the same number in lootKind, which ties them to this
        // prototype.
        gold->id = 5;
        TileBenchRoots::s_Items = srt::Array<kvapi::Ref<KavelEngine::Object>>::New(1);
        TileBenchRoots::s_Items->data()[0] = gold;
        auto* controller = TileBenchAlive<kvgame::MainGameController>();
        TileBenchRoots::s_Controller = controller;
        // The instance is set before the banks wake, because waking is what subscribes them to
        // this controller's year event.
        kvgame::MainGameController::s_Instance = controller;
        TileBenchRoots::s_Banks = srt::Array<kvgame::BankTile*>::New(kBanks);
        for (int i = 0; i < kBanks; ++i)
        {
            auto* countdown = TileBenchAlive<kvgame::LootCountdown>();
            countdown->lootKind = 5;
            auto* bank = TileBenchAlive<kvgame::BankTile>();
            bank->interestRate = kRate;
            bank->countdown = countdown;
            // Called last, once the rate and the countdown are in place.
            bank->Awake();
            (*TileBenchRoots::s_Banks)[i] = bank;
        }
        return true;
    }();
    return started;
}

void ResetBalances()
{
    // Writes the field directly instead of calling SetAmount, so the reset copies no loot. It runs
    // inside the timed loop of both rows.
    for (int i = 0; i < kBanks; ++i)
        (*TileBenchRoots::s_Banks)[i]->countdown->lootAmount = kStartBalance;
}
// Each balance gained one a year.
bool BalancesGrew()
{
    // The gain stays at one for the whole pass: 10000 x 0.0001 is 1, and the last year's 10999 x
    // 0.0001 is 1.0999, which still rounds to 1. The expected end is 10000 + 1000 = 11000.
    for (int i = 0; i < kBanks; ++i)
        if ((*TileBenchRoots::s_Banks)[i]->GetBalance() != kStartBalance + kYears)
            return false;
    return true;
}

void BM_BankYearEvent(benchmark::State& state)
{
    if (!TileBenchStart())
        return state.SkipWithError("the script runtime did not start");
    kvgame::MainGameController* controller = TileBenchRoots::s_Controller;
    for (auto _ : state)
    {
        ResetBalances();
        // Each pass goes on from the year the last one reached, so the years keep rising by one
        // and never start again. A pass that begins in year 1000 ends in year 2000.
        const int32_t first = controller->GetYear();
        for (int y = 1; y <= kYears; ++y)
            controller->SetYear(first + y);
        if (!BalancesGrew())
            return state.SkipWithError("a bank missed a year's interest");
    }
    state.SetItemsProcessed(state.iterations() * kYears * kBanks);
}

void BM_ReferenceBankYearCalls(benchmark::State& state)
{
    if (!TileBenchStart())
        return state.SkipWithError("the script runtime did not start");
    srt::Array<kvgame::BankTile*>* banks = TileBenchRoots::s_Banks;
    // A count of its own, kept across passes so the years rise as in the event row. The
    // controller's year is left alone.
    int32_t year = 0;
    for (auto _ : state)
    {
        ResetBalances();
        for (int y = 1; y <= kYears; ++y)
        {
            ++year;
            for (int i = 0; i < kBanks; ++i)
                (*banks)[i]->OnYearChanged(year);
        }
        if (!BalancesGrew())
            return state.SkipWithError("a bank missed a year's interest");
    }
    // One item is one bank in one year, 50000 to a pass, so the two rows' item rates compare
    // directly.
    state.SetItemsProcessed(state.iterations() * kYears * kBanks);
}
} // namespace

BENCHMARK(BM_BankYearEvent);
BENCHMARK(BM_ReferenceBankYearCalls);
// bench-target: BM_BankYearEvent <= 1.2x BM_ReferenceBankYearCalls
BENCHMARK_MAIN();
