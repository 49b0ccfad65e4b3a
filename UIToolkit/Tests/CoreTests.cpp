// The toolkit's indexed set, pools and tweens.
#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "UIToolkit/Core/IndexedSet.h"
#include "UIToolkit/Core/Pools.h"
#include "UIToolkit/Core/Tweens.h"
#include "UIToolkit/EventSystem/EventExecution.h"
#include "UIToolkit/Tests/UIFakeEngine.h"
#include "UIToolkit/UIToolkitImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KavelEngine;
using namespace KavelEngine::UI;
using namespace KavelEngine::UI::CoroutineTween;
using uitest::Ui;
using uitest::UiKeep;

namespace
{
// Keys equal by id whatever the object, as script classes may define.
struct CoreKey : srt::Object
{
    KV_CLASS(CoreKey);
    int32_t id;
    // The class is checked before the cast, since a set of plain objects may compare a key with
    // anything.
    bool Equals_impl(srt::Object* other)
    {
        return other != nullptr && other->klass == klass && static_cast<CoreKey*>(other)->id == id;
    }
    // Equal ids give equal hashes, as a dictionary needs, while the small modulus makes different
    // keys collide: 2, 9, 16 and 23 all hash to 2, so lookups there must rely on Equals.
    int32_t GetHashCode_impl() { return id % 7; }
};

// Values delivered by the tween callbacks, in order of arrival. SetUp clears both lists, and tests
// that loop over cases clear them again for each case.
std::vector<Color> g_CoreColors;
std::vector<float> g_CoreFloats;

// Receivers for the change events. They are static, so a delegate to them needs no target object
// and they write to the lists above.
struct CoreProbe : srt::Object
{
    KV_CLASS(CoreProbe);
    static void OnColor(Color c) { g_CoreColors.push_back(c); }
    static void OnFloat(float f) { g_CoreFloats.push_back(f); }
};

void CoreKey::RegisterClass(srt::ClassBuilder<CoreKey>& c)
{
    c.field<&CoreKey::id>("id");
    c.virtual_method<&CoreKey::Equals_impl>("Equals");
    c.virtual_method<&CoreKey::GetHashCode_impl>("GetHashCode");
}
// Callback finds these methods by name and parameter count, so the strings here and those passed
// to it must agree.
void CoreProbe::RegisterClass(srt::ClassBuilder<CoreProbe>& c)
{
    c.method<&CoreProbe::OnColor>("OnColor");
    c.method<&CoreProbe::OnFloat>("OnFloat");
}

const srt::ImageRegistration kCoreTestImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<CoreKey>("UiCoreTest", "CoreKey");
        image.add<CoreProbe>("UiCoreTest", "CoreProbe");
    },
};
// Evaluated during static initialisation, which declares the test classes before the fixture
// starts the fake engine.
const bool g_CoreImagesAtStart = (srt::DeclareImage("UIToolkitCoreTests.dll", kCoreTestImage, 1), true);

using ObjectSet = Collections::IndexedSet<srt::Object*>;

class UICoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_CoreImagesAtStart);
        ASSERT_TRUE(uitest::StartUiFakeEngine());
        uitest::ResetUiFakeLog();
        g_CoreColors.clear();
        g_CoreFloats.clear();
    }
    CoreKey* Key(int32_t id)
    {
        auto* key = UiKeep(kvapi::NewObject<CoreKey>());
        key->id = id;
        return key;
    }
    // Adds the items in the order given, so an item's position in the argument is its starting
    // index. The constructor is called by hand after allocation and must come before the first
    // Add.
    ObjectSet* Set(std::vector<srt::Object*> items)
    {
        auto* set = UiKeep(kvapi::NewObject<ObjectSet>());
        set->ctor();
        for (srt::Object* item : items)
            set->Add(item);
        return set;
    }
    // Items in index order, each checked against its dictionary entry.
    std::vector<int32_t> Ids(ObjectSet* set)
    {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < set->get_Count(); ++i)
        {
            // No valid index is -1, so a lookup that leaves the value untouched also fails the
            // comparison below.
            int32_t index = -1;
            EXPECT_TRUE(set->m_Dictionary->TryGetValue(set->get_Item(i), index));
            EXPECT_EQ(index, i);
            // The cast is unchecked, so this helper is only for sets that hold CoreKey objects.
            ids.push_back(static_cast<CoreKey*>(set->get_Item(i))->id);
        }
        // The loop proves that each listed item has a correct entry. Equal counts add the reverse:
        // no entry of a removed item is left in the dictionary.
        EXPECT_EQ(set->m_Dictionary->get_Count(), set->get_Count());
        return ids;
    }
    // Builds a delegate of type D around a static CoreProbe method. The target is null for that
    // reason, and the 1 asks for the overload with one parameter.
    template <class D> D* Callback(const char* method)
    {
        return UiKeep(static_cast<D*>(srt::DelegateNew(
            srt::ClassOf<D>(), nullptr, srt::ClassGetMethodByName(srt::ClassOf<CoreProbe>(), method, 1))));
    }
    MonoBehaviour* Host(bool active)
    {
        uitest::UiNode* node = uitest::UiMakeNode("host", nullptr, active);
        return uitest::UiAddComponent<MonoBehaviour>(node, "host");
    }
    // Runs from 0 to 10, so a reported value is ten times the elapsed fraction: 0.1 seconds into a
    // 0.2 second fade gives 5.
    FloatTween Fade(float duration, bool withCallback, bool ignoreTimeScale = false)
    {
        FloatTween tween{};
        tween.set_startValue(0.0f);
        tween.set_targetValue(10.0f);
        tween.set_duration(duration);
        tween.set_ignoreTimeScale(ignoreTimeScale);
        if (withCallback)
            tween.AddOnChangedCallback(Callback<EventAction<float>>("OnFloat"));
        return tween;
    }
    // Without a host Init is not called at all, which is the state the warning case needs.
    TweenRunner<FloatTween>* Runner(MonoBehaviour* host)
    {
        auto* runner = UiKeep(kvapi::NewObject<TweenRunner<FloatTween>>());
        runner->ctor();
        if (host != nullptr)
            runner->Init(host);
        return runner;
    }
};
} // namespace

TEST_F(UICoreTest, IndexedSetRemovesBySwapAndKeepsItsIndexTrue)
{
    ObjectSet* set = Set({Key(1), Key(2), Key(3)});
    // The last item fills the gap: removing index 0 of 1, 2, 3 moves 3 there and gives 3, 2. The
    // order of the items is therefore not kept.
    set->RemoveAt(0);
    EXPECT_EQ(Ids(set), (std::vector<int32_t>{3, 2}));
    // Index 1 is now the last item, the case in which nothing has to move.
    set->RemoveAt(1);
    EXPECT_EQ(Ids(set), (std::vector<int32_t>{3}));

    CoreKey* a = Key(4);
    ObjectSet* other = Set({a});
    EXPECT_FALSE(other->AddUnique(a));
    EXPECT_FALSE(other->AddUnique(Key(4))) << "an equal key is present";
    EXPECT_FALSE(other->Remove(Key(5)));
    EXPECT_TRUE(other->Contains(Key(4)));
    // Removes a by way of a different object with the same id, so removal goes by equality and not
    // by identity.
    EXPECT_TRUE(other->Remove(Key(4)));
    EXPECT_EQ(other->get_Count(), 0);
}

TEST_F(UICoreTest, IndexedSetSortRenumbersSoEveryItemIsStillFound)
{
    std::vector<CoreKey*> keys = {Key(9), Key(2), Key(16), Key(5), Key(23)}; // 9, 16 and 23 share a bucket
    ObjectSet* set = Set({keys.begin(), keys.end()});
    // Plain subtraction serves as the comparison because these ids are small and cannot overflow.
    set->Sort([](srt::Object* a, srt::Object* b)
              { return static_cast<CoreKey*>(a)->id - static_cast<CoreKey*>(b)->id; });
    EXPECT_EQ(Ids(set), (std::vector<int32_t>{2, 5, 9, 16, 23}));
    // Removal goes in the original order, 9 first, not the sorted one. Each Remove looks up an
    // index and swaps the last item in, so one entry left unnumbered by the sort would remove the
    // wrong item or miss.
    for (CoreKey* key : keys)
        EXPECT_TRUE(set->Remove(key)) << key->id;
    EXPECT_EQ(set->get_Count(), 0);
}

// A list released twice in a row is logged and kept once, so two later
// takers never share it.
TEST_F(UICoreTest, PoolsCountAndRefuseADoubleRelease)
{
    auto* pool = UiKeep(kvapi::NewObject<ObjectPool<EventSystems::HandlerList*>>());
    // Both callbacks are null, so lists are handed out and taken back with no extra step.
    pool->ctor(nullptr, nullptr);
    EventSystems::HandlerList* a = pool->Get();
    EventSystems::HandlerList* b = pool->Get();
    // The result is dropped, yet the list counts as handed out: three created and one returned
    // leaves two active.
    pool->Get();
    pool->Release(a);
    EXPECT_EQ(pool->get_countActive(), 2);
    EXPECT_EQ(pool->get_countAll(), 3);
    EXPECT_EQ(pool->get_countInactive(), 1);

    pool->Release(b);
    // The check covers only the list released last. With b in between, the second release of a
    // goes through without a message.
    pool->Release(a);
    EXPECT_TRUE(Ui().logged.empty()) << "a, b, a is not caught";

    using Components = srt::List<Ref<Component>>;
    // Unlike the pool above, this one is reached through static calls and is not owned by the
    // test, so the lists taken below are given back at the end.
    Components* list = ListPool<Ref<Component>>::Get();
    ListPool<Ref<Component>>::Release(list);
    ListPool<Ref<Component>>::Release(list);
    ASSERT_EQ(Ui().logged.size(), 1u);
    EXPECT_NE(Ui().logged[0].find("already released"), std::string::npos) << Ui().logged[0];
    Components* first = ListPool<Ref<Component>>::Get();
    Components* second = ListPool<Ref<Component>>::Get();
    EXPECT_NE(first, second);
    ListPool<Ref<Component>>::Release(first);
    ListPool<Ref<Component>>::Release(second);
}

TEST_F(UICoreTest, ColorTweenModesKeepTheStartChannels)
{
    // Start is (1, 0, 0, 0) and target (0, 1, 0, 1). RGB mode keeps the start's alpha of 0, and
    // Alpha mode keeps its red, green and blue of 1, 0, 0.
    struct Row
    {
        ColorTweenMode mode;
        Color half;
        Color end; // beyond 1 the fraction is clamped
    };
    const Row rows[] = {
        {ColorTweenMode::All, {0.5f, 0.5f, 0.0f, 0.5f}, {0, 1, 0, 1}},
        {ColorTweenMode::RGB, {0.5f, 0.5f, 0.0f, 0.0f}, {0, 1, 0, 0}},
        {ColorTweenMode::Alpha, {1.0f, 0.0f, 0.0f, 0.5f}, {1, 0, 0, 1}},
    };
    // Turns a colour into a vector so that a failure prints all four channels. The exact
    // comparison holds because 0, 0.5 and 1 are exact in binary.
    auto channels = [](const Color& c) { return std::vector<float>({c.r, c.g, c.b, c.a}); };
    for (const Row& row : rows)
    {
        g_CoreColors.clear();
        ColorTween tween{};
        tween.set_startColor({1, 0, 0, 0});
        tween.set_targetColor({0, 1, 0, 1});
        tween.set_tweenMode(row.mode);
        // Called before a callback is attached, to show that a tween without a listener accepts a
        // step and reports nothing.
        tween.TweenValue(0.5f);
        EXPECT_TRUE(g_CoreColors.empty()) << "no change event yet";
        tween.AddOnChangedCallback(Callback<EventAction<Color>>("OnColor"));
        tween.TweenValue(0.5f);
        tween.TweenValue(2.0f);
        // Fatal, because both entries are indexed next.
        ASSERT_EQ(g_CoreColors.size(), 2u);
        EXPECT_EQ(channels(g_CoreColors[0]), channels(row.half)) << static_cast<int>(row.mode);
        EXPECT_EQ(channels(g_CoreColors[1]), channels(row.end)) << static_cast<int>(row.mode);
    }
}

TEST_F(UICoreTest, ATweenStepsFromItsStartingFrameAndEndsOnTheTargetOnceMore)
{
    for (bool ignoreTimeScale : {false, true})
    {
        g_CoreFloats.clear();
        // Only the clock under test advances and the other stands at zero, so a tween reading the
        // wrong one would report 0 instead of 5.
        Ui().deltaTime = ignoreTimeScale ? 0.0f : 0.1f;
        Ui().unscaledDeltaTime = ignoreTimeScale ? 0.1f : 0.0f;
        TweenRunner<FloatTween>* runner = Runner(Host(true));
        runner->StartTween(Fade(0.2f, true, ignoreTimeScale));
        EXPECT_EQ(g_CoreFloats, (std::vector<float>{5.0f})) << "first step in the starting frame";
        uitest::UiStepCoroutines();
        uitest::UiStepCoroutines();
        // With steps of 0.1 over 0.2 seconds, the start gives 5 and the first step 10. The second
        // step finds the time used up, reports the target again and ends the coroutine.
        EXPECT_EQ(g_CoreFloats, (std::vector<float>{5.0f, 10.0f, 10.0f}));
        EXPECT_TRUE(Ui().coroutines.empty());
    }
}

TEST_F(UICoreTest, TweenStartsThatRunNoCoroutine)
{
    Ui().deltaTime = 0.1f;
    // The cases in which StartTween finishes within the call. In each one the coroutine list must
    // be empty straight afterwards.
    struct Row
    {
        const char* name;
        bool host;
        bool active;
        bool callback;
        std::vector<float> values;
        size_t logged;
    };
    const Row rows[] = {
        {"inactive host: the end value at once", true, false, true, {10.0f}, 0},
        {"no host: a warning and nothing else", false, true, true, {}, 1},
        {"no change event: ends at once", true, true, false, {}, 0},
    };
    for (const Row& row : rows)
    {
        g_CoreFloats.clear();
        // The number of messages is compared per row, so the warning from the row without a host
        // must not carry over.
        uitest::ResetUiFakeLog();
        TweenRunner<FloatTween>* runner = Runner(row.host ? Host(row.active) : nullptr);
        runner->StartTween(Fade(0.2f, row.callback));
        EXPECT_EQ(g_CoreFloats, row.values) << row.name;
        EXPECT_TRUE(Ui().coroutines.empty()) << row.name;
        EXPECT_EQ(Ui().logged.size(), row.logged) << row.name;
    }
}

TEST_F(UICoreTest, ASecondTweenStopsTheFirst)
{
    Ui().deltaTime = 0.1f;
    TweenRunner<FloatTween>* runner = Runner(Host(true));
    runner->StartTween(Fade(1.0f, true));
    ASSERT_EQ(Ui().coroutines.size(), 1u);
    // Kept to prove that the one coroutine left after the second start is a new object and not the
    // first one continuing.
    srt::ScriptIterator* first = Ui().coroutines[0];
    FloatTween second = Fade(0.1f, true);
    // Starting at 20 separates the two tweens: the first would report 2 on its next step, while
    // the second goes from 20 to 10 in a single step of 0.1.
    second.set_startValue(20.0f);
    runner->StartTween(second);
    ASSERT_EQ(Ui().coroutines.size(), 1u);
    EXPECT_NE(Ui().coroutines[0], first);
    uitest::UiStepCoroutines();
    // 1 is the first tween's only step, a tenth of the way to 10. The second tween then reports 10
    // at its start and once more as it ends.
    EXPECT_EQ(g_CoreFloats, (std::vector<float>{1.0f, 10.0f, 10.0f}));
}
