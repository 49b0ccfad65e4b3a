/*
 * Tests the garbage collector through its visible effects: what handles keep alive, when
 * finalizers run, whether coroutine frames, thread stacks and arrays count as references, and
 * which objects a liveness walk reports. Collection is conservative, so a leftover word on the
 * stack can keep a dead object. Helpers therefore allocate in separate frames and return handles,
 * the stack is overwritten before collecting, and some checks accept a few survivors. Static
 * fields of the test classes are shared between tests and are reset where they are used.
 */
#include "Platform/ScriptRuntime/Tests/TestImage.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace srt;

namespace
{
class ScriptGc : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(test::StartTestRuntime()); }
};

// ThreadSanitizer builds run without collection (the runtime turns it off).
#ifdef KAVEL_SANITIZER_TSAN
#define SKIP_WITHOUT_COLLECTION() GTEST_SKIP() << "no collection under ThreadSanitizer"
#else
// Still a statement, so the semicolon after the macro fits both variants. GTEST_SKIP returns from
// the function it stands in, so the macro belongs directly in a test body.
#define SKIP_WITHOUT_COLLECTION() (void)0
#endif

// Allocates in a frame of its own so that no stale stack word keeps the object.
__attribute__((noinline)) uint32_t MakeHandle(bool weak, int32_t id)
{
    auto* f = static_cast<test::Finalizable*>(ObjectNew(ClassOf<test::Finalizable>()));
    f->id = id;
    // Only the number of the handle leaves this frame; returning the pointer would put a reference
    // on the caller's stack.
    return weak ? GCHandleNewWeak(f) : GCHandleNew(f);
}

// Overwrites 16 KiB of stack where earlier calls may have left object pointers. The volatile
// buffer keeps the compiler from dropping the writes, and noinline keeps the buffer out of the
// caller's frame.
__attribute__((noinline)) void ClobberStack()
{
    volatile char buffer[16384];
    for (size_t i = 0; i < sizeof buffer; ++i)
        buffer[i] = 0;
}

// The stack has to be overwritten first, or stale pointers would keep objects alive through all
// the collections.
void CollectHard()
{
    ClobberStack();
    for (int i = 0; i < 3; ++i)
        GCCollect();
}

TEST_F(ScriptGc, StrongHandlesKeepObjectsAndWeakHandlesLetThemGo)
{
    SKIP_WITHOUT_COLLECTION();
    uint32_t strong = MakeHandle(false, 1);
    std::vector<uint32_t> weak;
    for (int i = 0; i < 8; ++i)
        weak.push_back(MakeHandle(true, 100 + i));
    CollectHard();
    auto* kept = static_cast<test::Finalizable*>(GCHandleGetTarget(strong));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->id, 1);
    // A conservative collector may keep one through a stale word; most must be gone.
    int cleared = 0;
    for (uint32_t h : weak)
        cleared += GCHandleGetTarget(h) == nullptr ? 1 : 0;
    // Up to two of the eight may survive by chance.
    EXPECT_GE(cleared, 6);
    // A weak handle to an object that is still held reads it.
    uint32_t alsoWeak = GCHandleNewWeak(kept);
    CollectHard();
    EXPECT_EQ(GCHandleGetTarget(alsoWeak), kept);
    GCHandleFree(strong);
    GCHandleFree(alsoWeak);
    // Handle 0 refers to nothing and reads as null.
    EXPECT_EQ(GCHandleGetTarget(0), nullptr);
    // Freed slots are reused.
    uint32_t again = GCHandleNew(nullptr);
    // Expects the number of the handle freed first, although alsoWeak was freed after it, so the
    // check depends on how free slots are picked.
    EXPECT_EQ(again, strong);
    GCHandleFree(again);
}

TEST_F(ScriptGc, FinalizersRunOnlyWhenPumpedOnTheMainThread)
{
    SKIP_WITHOUT_COLLECTION();
    // The counter is static, so finalizers run by earlier tests would otherwise be counted here.
    test::Finalizable::s_Finalized = 0;
    for (int i = 0; i < 16; ++i)
        GCHandleFree(MakeHandle(false, i));
    ClobberStack();
    // A collection from another thread queues the finalizers but runs none of them.
    std::thread worker(
        []
        {
            // The worker attaches before it touches the collector and detaches as its last runtime
            // operation.
            Thread* t = ThreadAttach(GetDomain());
            EXPECT_NE(ThreadCurrent(), nullptr);
            GCCollect();
            // The pump reports how many finalizers it ran, and away from the main thread that must
            // be none.
            EXPECT_EQ(RunPendingFinalizers(), 0);
            ThreadDetach(t);
            EXPECT_EQ(ThreadCurrent(), nullptr);
        });
    worker.join();
    EXPECT_EQ(test::Finalizable::s_Finalized, 0);
    RunPendingFinalizers();
    CollectHard();
    // Two of the 16 may be held back by stale words.
    EXPECT_GE(test::Finalizable::s_Finalized, 14);
}

// Kept out of line so that the pointer to the string does not stay in the frame of the test.
__attribute__((noinline)) Object* StartHoldingEnumerator()
{
    // The string lives only in the coroutine's frame.
    struct Holder
    {
        static Enumerator Hold(String* text)
        {
            // The first MoveNext stops here. The text has not been yielded yet, so the enumerator
            // does not hold it as its current item either.
            co_yield nullptr;
            co_yield text;
        }
    };
    Object* it = Holder::Hold(StringNew("kept by the frame"));
    IEnumerator::MoveNext(it);
    return it;
}

TEST_F(ScriptGc, CoroutineFrameLocalsSurviveCollection)
{
    uint32_t handle = GCHandleNew(StartHoldingEnumerator());
    // If the string had been freed, these allocations would be likely to take over its memory and
    // change the text read below.
    for (int i = 0; i < 1000; ++i)
        StringNew("garbage to reuse memory");
    CollectHard();
    Object* it = GCHandleGetTarget(handle);
    // Resumes behind the first yield and reads the text from the frame that lived through the
    // collections.
    ASSERT_TRUE(IEnumerator::MoveNext(it));
    EXPECT_EQ(StringToUTF8(static_cast<String*>(IEnumerator::get_Current(it))), "kept by the frame");
    EXPECT_FALSE(IEnumerator::MoveNext(it));
    GCHandleFree(handle);
}

TEST_F(ScriptGc, AttachedThreadsAllocateAndCollect)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back(
            []
            {
                Thread* self = ThreadAttach(GetDomain());
                // Attaching twice is harmless and returns the same Thread.
                EXPECT_EQ(ThreadAttach(GetDomain()), self);
                // Referenced only from this thread's stack, so the list survives only if
                // collections scan the stacks of attached threads too.
                auto* list = static_cast<ArrayList*>(ObjectNew(ClassOf<ArrayList>()));
                list->ctor();
                for (int i = 0; i < 2000; ++i)
                    list->Add(StringNew("x"));
                GCCollect();
                EXPECT_EQ(list->get_Count(), 2000);
                EXPECT_EQ(StringToUTF8(static_cast<String*>(list->get_Item(1999))), "x");
                uint32_t h = GCHandleNew(list);
                EXPECT_EQ(GCHandleGetTarget(h), list);
                GCHandleFree(h);
                ThreadDetach(self);
            });
    for (std::thread& t : threads)
        t.join();
}

// Leaves objects with non-zero fields behind, so that memory handed out again without clearing
// would show a -1 or an old name.
__attribute__((noinline)) void FillAndDrop(int count)
{
    for (int i = 0; i < count; ++i)
    {
        static_cast<test::Stats*>(ObjectNew(ClassOf<test::Stats>()))->level = -1;
        auto* e = static_cast<test::Enemy*>(ObjectNew(ClassOf<test::Enemy>()));
        e->hp = -1;
        e->name = StringNew("dropped");
    }
}

// An array typed by an interface holds object references, sized and scanned
// as an array of a class.
__attribute__((noinline)) uint32_t MakeInterfaceArray(int32_t count)
{
    auto* items = Array<IDisposable*>::New(count);
    // Taken before the array is filled, so the array is already held when the allocations in the
    // loop trigger a collection.
    const uint32_t handle = GCHandleNew(items);
    for (int32_t i = 0; i < count; ++i)
    {
        auto* f = static_cast<test::Finalizable*>(ObjectNew(ClassOf<test::Finalizable>()));
        f->id = 1000 + i;
        // Stores the object pointer unchanged; the test casts it back the same way.
        items->data()[i] = reinterpret_cast<IDisposable*>(f);
        Array<uint8_t>::New(4096); // pressure, so that collections happen in between
    }
    return handle;
}

TEST_F(ScriptGc, ArraysOfAnInterfaceTypeKeepTheirElements)
{
    SKIP_WITHOUT_COLLECTION();
    EXPECT_EQ(ClassOf<IDisposable>()->elementSize, sizeof(void*));
    const uint32_t handle = MakeInterfaceArray(200);
    for (int i = 0; i < 3; ++i)
        GCCollect();
    auto* items = static_cast<Array<IDisposable*>*>(GCHandleGetTarget(handle));
    ASSERT_NE(items, nullptr);
    int32_t intact = 0;
    for (int32_t i = 0; i < 200; ++i)
    {
        const auto* f = reinterpret_cast<const test::Finalizable*>(items->data()[i]);
        // The class is checked as well as the id, because the memory of a collected element may
        // already belong to another object. With i = 5 the id must be 1005.
        intact += f != nullptr && f->klass == ClassOf<test::Finalizable>() && f->id == 1000 + i ? 1 : 0;
    }
    EXPECT_EQ(intact, 200);
    GCHandleFree(handle);
}

TEST_F(ScriptGc, ReusedMemoryComesBackCleared)
{
    // Pointer-free and reference-holding objects alike, after their memory was used and collected.
    for (int round = 0; round < 3; ++round)
    {
        FillAndDrop(20000);
        CollectHard();
        for (int i = 0; i < 20000; ++i)
        {
            auto* s = static_cast<test::Stats*>(ObjectNew(ClassOf<test::Stats>()));
            auto* e = static_cast<test::Enemy*>(ObjectNew(ClassOf<test::Enemy>()));
            // The object header has to come back cleared too, not just the declared fields.
            ASSERT_EQ(s->sync, 0u);
            ASSERT_EQ(s->level, 0);
            ASSERT_EQ(e->hp, 0);
            ASSERT_EQ(e->name, nullptr);
            ASSERT_EQ(e->klass, ClassOf<test::Enemy>());
        }
    }
}

struct Found
{
    std::vector<Object*> objects;
    int batches = 0;
    int largestBatch = 0;
};

// Receives one batch of pointers per call and appends them to the Found that was passed to
// LivenessBegin as user data.
void Collect(Object** objects, int count, void* user)
{
    auto* f = static_cast<Found*>(user);
    f->objects.insert(f->objects.end(), objects, objects + count);
    ++f->batches;
    f->largestBatch = std::max(f->largestBatch, count);
}

TEST_F(ScriptGc, LivenessReportsReachableObjectsOfTheRootClassOnce)
{
    auto* list = static_cast<ArrayList*>(ObjectNew(ClassOf<ArrayList>()));
    list->ctor();
    std::set<Object*> expected;
    for (int i = 0; i < 300; ++i)
    {
        // Every third object is a Boss, 100 in all. They are expected in a search for Enemy, so
        // derived classes count.
        Object* e = ObjectNew(i % 3 == 0 ? ClassOf<test::Boss>() : ClassOf<test::Enemy>());
        list->Add(e);
        expected.insert(e);
    }
    list->Add(list->get_Item(5));                 // twice in the list, once in the result
    list->Add(ObjectNew(ClassOf<test::Stats>())); // not of the root class
    auto* viaField = static_cast<test::Enemy*>(ObjectNew(ClassOf<test::Enemy>()));
    viaField->name = StringNew("n");
    static_cast<test::Enemy*>(list->get_Item(0))->name = nullptr;
    auto* holder = static_cast<Hashtable*>(ObjectNew(ClassOf<Hashtable>()));
    holder->ctor();
    // This enemy is reachable only through the table inside the list, so the walk has to follow
    // more than one level.
    holder->Add(StringNew("e"), viaField);
    list->Add(holder);
    expected.insert(viaField);
    auto* inStatic = static_cast<test::Enemy*>(ObjectNew(ClassOf<test::Enemy>()));
    // Not in the list: only the walk over the statics can find it.
    test::Enemy::s_Keep = inStatic;

    Found found;
    // A limit of 0 means no limit: all 302 enemies must arrive, 300 from the loop, one from the
    // table and one from the static field.
    LivenessState* state = LivenessBegin(ClassOf<test::Enemy>(), 0, &Collect, &found, nullptr, nullptr);
    ASSERT_NE(state, nullptr);
    LivenessFromRoot(list, state);
    LivenessFromStatics(state);
    LivenessEnd(state);
    // Cleared so that the static field does not keep the enemy alive for later tests.
    test::Enemy::s_Keep = nullptr;

    expected.insert(inStatic);
    std::set<Object*> unique(found.objects.begin(), found.objects.end());
    // The set drops duplicates, so the sizes match only if no object was reported twice.
    EXPECT_EQ(unique.size(), found.objects.size()); // each once
    EXPECT_EQ(unique, expected);
    EXPECT_GE(found.batches, 2);
    EXPECT_LE(found.largestBatch, kLivenessBatchSize);

    // A limit cuts the report.
    Found limited;
    // 100 bosses are reachable from the list, but the report must stop at exactly 10.
    state = LivenessBegin(ClassOf<test::Boss>(), 10, &Collect, &limited, nullptr, nullptr);
    LivenessFromRoot(list, state);
    LivenessEnd(state);
    EXPECT_EQ(limited.objects.size(), 10u);
    for (Object* o : limited.objects)
        EXPECT_EQ(o->klass, ClassOf<test::Boss>());
}
} // namespace
