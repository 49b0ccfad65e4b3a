/*
 * Exercises the memory manager through its labels: which allocator serves a label, how odd sizes,
 * overflow and exhaustion are answered, and what happens to blocks before set-up and after
 * clean-up. The fixture declares the current thread the main one, sets up the allocators and takes
 * them down again; the lifecycle tests do without it because they make these steps themselves.
 * Since the main thread's set-up works once per process, bodies that need the real allocators run
 * through ExpectInFreshProcess. Contains tells who owns a block, and allocation counts tell
 * whether one was left behind.
 */
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/StackAllocator.h"
#include "Runtime/Core/Allocator/TLSAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "TestSupport/FreshProcess.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Threads/ThreadId.h"

#include <gtest/gtest.h>

#if KAVEL_SANITIZER_ASAN
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// 2^50 bytes is far more than can be served, yet well below the overflow margin near SIZE_MAX. A
// request for it therefore passes the size check and fails inside the allocator, which is the path
// the out-of-memory tests need.
constexpr size_t kManagerImpossibleSize = size_t(1) << 50;

// The run-time start-up and shutdown memory steps, as the player makes them.
class MemoryManagerTest : public ::testing::Test
{
protected:
    // The thread is declared the main one first, because ThreadInitialize sets up the shared
    // allocators for the main thread, while on a worker it only adds that thread's temporary
    // stack.
    void SetUp() override
    {
        SetMainThreadID(GetCurrentThreadID());
        Manager().ThreadInitialize(0x100000);
    }
    // Maintenance has to come first: ThreadCleanup on the main thread takes the allocators away
    // and leaves the manager with a count of 0.
    void TearDown() override
    {
        Manager().FrameMaintenance(true);
        Manager().ThreadCleanup();
    }
    static MemoryManager& Manager() { return GetMemoryManager(); }
    static BaseAllocator* Allocator(MemLabelId label) { return GetMemoryManager().GetAllocator(label); }
};

// __LINE__ is the line of this helper, not of its caller. Tests that check the reported place call
// MallocWithLabel directly with a line of their own.
void* Malloc(size_t size, MemLabelId label, int alignment = 16, uint32_t options = kAllocateOptionNone)
{
    return MallocWithLabel(size, alignment, label, options, "", __LINE__);
}

void FillManagerBytes(void* ptr, size_t size, unsigned char value)
{
    std::memset(ptr, value, size);
}

// Stops at the first byte that differs; a size of 0 holds trivially.
bool ManagerBytesHold(const void* ptr, size_t size, unsigned char value)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(ptr);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != value)
            return false;
    return true;
}

// Keeps the optimizer from pairing away a new with its delete.
void Escape(void* ptr)
{
    // The empty assembly takes the pointer as input and claims to touch memory, so the compiler
    // must assume the block is used and keep the allocation.
    asm volatile("" : : "r"(ptr) : "memory");
}

// Adds the fallback separately because it is not among the allocators that GetAllocatorAt numbers.
// The NewDelete allocator keeps no statistics, so its blocks don't show in the sum; tests on that
// label need Contains as well.
int TotalAllocationCount()
{
    int total = GetMemoryManager().GetFallbackAllocator()->GetAllocationCount();
    for (int i = 0; i < GetMemoryManager().GetAllocatorCount(); ++i)
        total += GetMemoryManager().GetAllocatorAt(i)->GetAllocationCount();
    return total;
}

// Temporary and regular labels mixed, so that a loop over them takes both the per-thread stack
// path and the ordinary heap paths.
const MemLabelId kServedLabels[] = {kMemDefault,    kMemTempAlloc, kMemTempJobAlloc, kMemNewDelete,
                                    kMemBaseObject, kMemTexture,   kMemProfiler,     kMemTempOverflow};
} // namespace

// Walks the expected table against the registered allocators, then checks each remaining label,
// then allocates real blocks. The three steps together show that the name, the identifier, the
// label lookup and the owner search agree.
TEST_F(MemoryManagerTest, LabelsRouteToTheSevenAllocatorsInRegistrationOrder)
{
    // The main thread's allocators are set up once per process (a clean-up is final), so this runs where the test's
    // set-up is the first.
    ExpectInFreshProcess(
        [&]
        {
            struct Row
            {
                const char* name;
                std::vector<MemLabelId> labels;
            };
            // The row index is the registration order and gives the identifier as 18 + i, so
            // ALLOC_TEMP_THREAD in row 6 must have 24. ALLOC_DEFAULT lists no labels because it
            // takes whatever the other rows leave over.
            const Row rows[] = {
                {"ALLOC_DEFAULT", {}},
                {"ALLOC_TEMP_JOB", {kMemTempJobAlloc}},
                {"IOS new_delete", {kMemNewDelete}},
                {"ALLOC_GAMEOBJECT", {kMemBaseObject}},
                {"ALLOC_GFX", {13, 14, 15, 16, 17, 19}},
                {"ALLOC_PROFILER", {57, 58, 59}},
                {"ALLOC_TEMP_THREAD", {kMemTempAlloc}},
            };

            // An ASSERT, because the loop below fetches allocators 0 to 6 and uses them without a
            // null check.
            ASSERT_EQ(Manager().GetAllocatorCount(), 7);
            EXPECT_STREQ(Manager().GetFallbackAllocator()->GetName(), "ALLOC_FALLBACK");
            // The fallback is the process's first allocator; the rest follow in order.
            EXPECT_EQ(Manager().GetFallbackAllocator()->GetAllocatorIdentifier(), 17);
            // Marks the labels claimed by a row, so that the loop after it can demand
            // ALLOC_DEFAULT for the others. Label 18, for example, is missing between 17 and 19 in
            // the ALLOC_GFX row and so must go to the default.
            std::vector<bool> special(kMemLabelCount, false);
            for (int i = 0; i < 7; ++i)
            {
                BaseAllocator* allocator = Manager().GetAllocatorAt(i);
                EXPECT_STREQ(allocator->GetName(), rows[i].name);
                EXPECT_EQ(allocator->GetAllocatorIdentifier(), 18 + i);
                for (MemLabelId label : rows[i].labels)
                {
                    EXPECT_EQ(Allocator(label), allocator) << GetMemLabelName(label);
                    special[label] = true;
                }
            }
            for (MemLabelId label = 0; label < kMemLabelCount; ++label)
            {
                if (!special[label])
                {
                    EXPECT_STREQ(Allocator(label)->GetName(), "ALLOC_DEFAULT") << GetMemLabelName(label);
                }
            }

            // Labels above the table are custom slots, and none is registered.
            EXPECT_EQ(Allocator(kMemLabelCount), nullptr);
            EXPECT_EQ(Allocator(kMemLabelCount + 511), nullptr);
            EXPECT_STREQ(GetMemLabelName(kMemLabelCount), "Custom");
            EXPECT_STREQ(GetMemLabelName(kMemTempOverflow), "TempOverflow");
            EXPECT_STREQ(GetMemLabelName(kMemSpatialMapping), "SpatialMapping");

            // Blocks land in the allocator their label names.
            for (MemLabelId label : {kMemDefault, kMemTempJobAlloc, kMemNewDelete, kMemBaseObject, kMemVertexData,
                                     kMemTexture, kMemMemoryProfiler, kMemTempAlloc, kMemTempOverflow})
            {
                void* ptr = Malloc(48, label);
                ASSERT_NE(ptr, nullptr);
                EXPECT_TRUE(Allocator(label)->Contains(ptr)) << GetMemLabelName(label);
                // The search by address has to reach the same allocator as the lookup by label.
                // FreeWithLabel depends on that search when a block is freed under a label that
                // does not own it.
                EXPECT_EQ(Manager().GetAllocatorContainingPtr(ptr), Allocator(label)) << GetMemLabelName(label);
                FreeWithLabel(ptr, label);
            }
        },
        [this] { TearDown(); });
}

// Runs each size and alignment under each served label, because the allocators behind them lay out
// their blocks differently but must keep the same promises to the caller.
TEST_F(MemoryManagerTest, SizeZeroIsOneByteAndAlignmentIsRoundedToSixteen)
{
    // Needs a fresh process: see above.
    ExpectInFreshProcess(
        [&]
        {
            struct Case
            {
                size_t size;
                int alignment;
                size_t expectedAlignment;
            };
            // The expected alignment is the larger of 16 and the one asked for: 1 and 8 become 16,
            // while 32, 64 and 128 stay.
            const Case cases[] = {{0, 16, 16}, {1, 8, 16}, {24, 1, 16}, {100, 32, 32}, {100, 64, 64}, {4096, 128, 128}};
            for (MemLabelId label : kServedLabels)
            {
                for (const Case& c : cases)
                {
                    SCOPED_TRACE(testing::Message()
                                 << GetMemLabelName(label) << " size " << c.size << " align " << c.alignment);
                    void* ptr = Malloc(c.size, label, c.alignment);
                    ASSERT_NE(ptr, nullptr);
                    EXPECT_EQ(reinterpret_cast<uintptr_t>(ptr) % c.expectedAlignment, 0u);
                    // GetBlockSize must return the size asked for, not a rounded one: 24 gives 24
                    // and 100 gives 100. Only 0 changes, to 1, so a zero-size block still has an
                    // address of its own and one writable byte.
                    const size_t size = c.size == 0 ? 1 : c.size;
                    EXPECT_EQ(Allocator(label)->GetBlockSize(ptr), size);
                    FillManagerBytes(ptr, size, 0x5A);
                    FreeWithLabel(ptr, label);
                }
            }
            // Freeing null must do nothing, for a regular label, for the per-thread temporary
            // label and for the global operator.
            FreeWithLabel(nullptr, kMemDefault);
            FreeWithLabel(nullptr, kMemTempAlloc);
            ::operator delete(nullptr);
        },
        [this] { TearDown(); });
}

// The size check comes before the choice of allocator, so a refused request must leave all counts
// as they were, leave the block given to realloc intact and log a single line.
TEST_F(MemoryManagerTest, OverflowingRequestsFailBeforeAnyAllocatorWithOneMessage)
{
    // Needs a fresh process: see above.
    ExpectInFreshProcess(
        [&]
        {
            // Passed to the realloc case twice, once per option. Its bytes are checked after the
            // loop to show that a refused realloc neither frees nor moves it.
            void* live = Malloc(64, kMemDefault);
            FillManagerBytes(live, 64, 0x11);
            struct Case
            {
                const char* what;
                std::function<void*(uint32_t)> call;
            };
            // The cases fit a limit of size + alignment + 65536 <= SIZE_MAX. The first exceeds it
            // by one byte. The second shows that alignment counts: SIZE_MAX - 65600 would pass
            // with 16 but not with 128. In the calloc product, 2^33 times 2^33 is 2^66, which
            // wraps to 0 in 64 bits and would look like a tiny request if only the product were
            // checked.
            const Case cases[] = {
                {"malloc just past the margin",
                 [](uint32_t o) { return MallocWithLabel(SIZE_MAX - 16 - 65535, 16, kMemDefault, o, "", 1); }},
                {"malloc with a large alignment",
                 [](uint32_t o) { return MallocWithLabel(SIZE_MAX - 65600, 128, kMemTempAlloc, o, "", 1); }},
                {"realloc",
                 [&](uint32_t o) { return ReallocWithLabel(live, SIZE_MAX - 100, 16, kMemDefault, o, "", 1); }},
                {"calloc product", [](uint32_t o)
                 { return CallocWithLabel(size_t(1) << 33, size_t(1) << 33, 16, kMemDefault, o, "", 1); }},
                {"calloc size",
                 [](uint32_t o) { return CallocWithLabel(1, SIZE_MAX - 10, 16, kMemNewDelete, o, "", 1); }},
            };
            for (const Case& c : cases)
            {
                // The option does not silence this message, as it does for a plain out-of-memory;
                // it only lowers it from an error to a warning.
                for (uint32_t options :
                     {uint32_t(kAllocateOptionNone), uint32_t(kAllocateOptionReturnNullIfOutOfMemory)})
                {
                    SCOPED_TRACE(testing::Message() << c.what << " options " << options);
                    const int before = TotalAllocationCount();
                    LogCapture capture;
                    EXPECT_EQ(c.call(options), nullptr);
                    EXPECT_EQ(TotalAllocationCount(), before);
                    // An ASSERT, since the next checks index the first line.
                    ASSERT_EQ(capture.lines().size(), 1u);
                    EXPECT_NE(capture.lines()[0].text.find("Overflow in memory allocator."), std::string::npos);
                    EXPECT_EQ(capture.lines()[0].kind, options ? kConsoleWarning : kConsoleError);
                }
            }
            EXPECT_TRUE(ManagerBytesHold(live, 64, 0x11));

            // One byte inside the margin is a real request: it reaches the allocator.
            LogCapture capture;
            // Here size + 16 + 65536 is exactly SIZE_MAX, so the sum still fits. The result is
            // null either way; only the absent overflow message tells that the request went on to
            // an allocator and failed there.
            EXPECT_EQ(
                MallocWithLabel(SIZE_MAX - 16 - 65536, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, "", 1),
                nullptr);
            EXPECT_FALSE(capture.Contains("Overflow in memory allocator."));
            FreeWithLabel(live, kMemDefault);
        },
        [this] { TearDown(); });
}

// Each case is called twice: with the may-fail option it must be silent, without it the report
// must appear once as plain console output and once as a logged error. The report is then taken
// apart line by line.
TEST_F(MemoryManagerTest, OutOfMemoryIsReportedOnceWithTheOverviewUnlessMayFail)
{
    // Needs a fresh process: see above.
    ExpectInFreshProcess(
        [&]
        {
            // The block the realloc case tries to grow. A failed realloc leaves it with the
            // caller, so it serves both calls and is still freed at the end.
            void* keep = Malloc(1000, kMemDefault);
            struct Case
            {
                const char* what;
                std::function<void*(uint32_t)> call;
                const char* requestLine;
                const char* placeLine;
            };
            // The report shows the alignment after rounding (8 is printed as 16, 32 stays) and the
            // line and file handed in by the caller. TempAlloc tries another allocator when its
            // stack is too small, yet the report must name the label first asked for and appear
            // only once.
            const Case cases[] = {
                {"malloc", [](uint32_t o) { return MallocWithLabel(kManagerImpossibleSize, 32, kMemTexture, o, "", 4321); },
                 "Trying to allocate: 1125899906842624B with 32 alignment. MemoryLabel: Texture\n",
                 "Allocation happend at: Line:4321 in \n"},
                {"realloc",
                 [&](uint32_t o) { return ReallocWithLabel(keep, kManagerImpossibleSize, 8, kMemDefault, o, "f", 7); },
                 "Trying to allocate: 1125899906842624B with 16 alignment. MemoryLabel: Default\n",
                 "Allocation happend at: Line:7 in f\n"},
                {"TempAlloc", [](uint32_t o) { return MallocWithLabel(kManagerImpossibleSize, 16, kMemTempAlloc, o, "", 9); },
                 "Trying to allocate: 1125899906842624B with 16 alignment. MemoryLabel: TempAlloc\n",
                 "Allocation happend at: Line:9 in \n"},
            };
            // Matches one allocator's line, such as "[ ALLOC_GFX ] used: 0B | peak: 0B | reserved:
            // 0B " with its trailing blank. The group in the brackets is the name compared below.
            const std::regex overviewLine(R"(\[ ([^\]]+) \] used: \d+B \| peak: \d+B \| reserved: \d+B )");
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.what);
                {
                    // The scope ends this capture before the next one starts, so the two calls are
                    // judged apart.
                    LogCapture quiet;
                    EXPECT_EQ(c.call(kAllocateOptionReturnNullIfOutOfMemory), nullptr);
                    EXPECT_TRUE(quiet.lines().empty());
                }

                LogCapture capture;
                EXPECT_EQ(c.call(kAllocateOptionNone), nullptr);
                ASSERT_EQ(capture.lines().size(), 2u);
                const LogCapture::Line printed = capture.lines()[0];
                EXPECT_EQ(printed.kind, kConsolePlain);
                const std::string head = std::string("Could not allocate memory: System out of memory!\n") +
                                         c.requestLine + c.placeLine + "Memory overview\n\n";
                // Has to stop on a mismatch, because the walk over the overview starts right after
                // the head.
                ASSERT_EQ(printed.text.compare(0, head.size(), head), 0) << printed.text;

                std::vector<std::string> names;
                size_t at = head.size();
                // Takes one line per turn, from at up to the next newline, and moves at just past
                // it. When no newline is left, at must equal the text's length; otherwise an
                // unfinished line would trail behind the last one.
                for (size_t end; (end = printed.text.find('\n', at)) != std::string::npos; at = end + 1)
                {
                    std::smatch match;
                    const std::string line = printed.text.substr(at, end - at);
                    ASSERT_TRUE(std::regex_match(line, match, overviewLine)) << line;
                    names.push_back(match[1]);
                }
                EXPECT_EQ(at, printed.text.size());
                // Registration order again, without the fallback, which the overview does not
                // list.
                EXPECT_EQ(names, (std::vector<std::string>{"ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "IOS new_delete",
                                                           "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER",
                                                           "ALLOC_TEMP_THREAD"}));
                // Logged as well, as an error.
                EXPECT_EQ(capture.lines()[1].kind, kConsoleError);
                // Compares only the beginning, so the logged entry may carry more text after the
                // printed report.
                EXPECT_EQ(capture.lines()[1].text.compare(0, printed.text.size(), printed.text), 0);
            }
            FreeWithLabel(keep, kMemDefault);
        },
        [this] { TearDown(); });
}

// Calls the operators as functions, each with a matching form of delete, and checks that the block
// sits in the NewDelete allocator with the expected size and alignment.
TEST_F(MemoryManagerTest, GlobalOperatorsNewUseTheNewDeleteLabel)
{
    // Needs a fresh process: see above.
    ExpectInFreshProcess(
        [&]
        {
            BaseAllocator* newDelete = Allocator(kMemNewDelete);
            struct Case
            {
                const char* what;
                std::function<void*()> make;
                std::function<void(void*)> release;
                size_t asked;
                size_t alignment;
            };
            // The plain forms turn a size of 0 into 4 bytes, while the nothrow form gives 1, the
            // same as a zero-size MallocWithLabel. The sized and aligned deletes must free through
            // the same allocator as the plain one.
            const Case cases[] = {
                {"new(0)", [] { return ::operator new(0); }, [](void* p) { ::operator delete(p); }, 4, 16},
                {"new[](0)", [] { return ::operator new[](0); }, [](void* p) { ::operator delete[](p); }, 4, 16},
                {"nothrow new(0)", [] { return ::operator new(0, std::nothrow); },
                 [](void* p) { ::operator delete(p); }, 1, 16},
                {"new(24)", [] { return ::operator new(24); }, [](void* p) { ::operator delete(p, 24); }, 24, 16},
                {"aligned new", [] { return ::operator new(40, std::align_val_t(64)); },
                 [](void* p) { ::operator delete(p, std::align_val_t(64)); }, 40, 64},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.what);
                const int before = TotalAllocationCount();
                void* ptr = c.make();
                Escape(ptr);
                ASSERT_TRUE(newDelete->Contains(ptr));
                EXPECT_EQ(newDelete->GetBlockSize(ptr), c.asked);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(ptr) % c.alignment, 0u);
                c.release(ptr);
                EXPECT_FALSE(newDelete->Contains(ptr));
                // NewDelete blocks are not counted, so an unchanged total shows that no other
                // allocator was left holding a block; that the block itself is gone is what the
                // Contains check above shows.
                EXPECT_EQ(TotalAllocationCount(), before);
            }
        },
        [this] { TearDown(); });
}

// Names no allocator in its checks, so it holds whether the real allocators or the fallback serve
// the request, and needs no fresh process.
TEST_F(MemoryManagerTest, FailedGlobalNewReportsThenThrowsAndNothrowGivesNull)
{
    struct Case
    {
        const char* what;
        std::function<void*()> call;
        bool throws;
        const char* file;
    };
    // The operators pass their own name as the file and 0 as the line. The nothrow form reports
    // under the same name as plain new, and it does report: nothrow changes how the failure is
    // returned, not whether it is printed.
    const Case cases[] = {
        {"new", [] { return ::operator new(kManagerImpossibleSize); }, true, "Overloaded New"},
        {"new[]", [] { return ::operator new[](kManagerImpossibleSize); }, true, "Overloaded New[]"},
        {"nothrow new", [] { return ::operator new(kManagerImpossibleSize, std::nothrow); }, false, "Overloaded New"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture capture;
        if (c.throws)
        {
            // Escape uses the result, so the call can't be dropped as unused before it has a
            // chance to throw.
            EXPECT_THROW(Escape(c.call()), std::bad_alloc);
        }
        else
        {
            EXPECT_EQ(c.call(), nullptr);
        }
        EXPECT_TRUE(capture.Contains(std::string("Allocation happend at: Line:0 in ") + c.file + "\n", kConsolePlain));
    }
}

// Labels outside the temporary ones may be mixed on free. The freeing label's own allocator does
// not hold the block, so the manager has to find the real owner by address. Mixing regular with
// temporary labels is a different matter and stops debug builds, as the last test shows.
TEST_F(MemoryManagerTest, RegularBlocksMayBeFreedWithAnotherRegularLabel)
{
    // Needs a fresh process: see above.
    ExpectInFreshProcess(
        [&]
        {
            const std::pair<MemLabelId, MemLabelId> cases[] = {
                {kMemDefault, kMemTexture},      {kMemBaseObject, kMemDefault}, {kMemTexture, kMemProfiler},
                {kMemNewDelete, kMemBaseObject}, {kMemProfiler, kMemNewDelete}, {kMemDefault, kMemNewDelete},
            };
            for (const auto& [allocated, freed] : cases)
            {
                SCOPED_TRACE(testing::Message()
                             << GetMemLabelName(allocated) << " freed as " << GetMemLabelName(freed));
                BaseAllocator* owner = Allocator(allocated);
                const int before = owner->GetAllocationCount();
                // The freeing label's allocator has just looked at this
                // stretch of the heap, so its quick check knows the stretch.
                FreeWithLabel(Malloc(200, freed), freed);
                void* ptr = Malloc(200, allocated);
                ASSERT_TRUE(owner->Contains(ptr));
                // The label given here belongs to a different allocator; the block must still
                // leave the one that made it.
                FreeWithLabel(ptr, freed);
                EXPECT_FALSE(owner->Contains(ptr));
                if (allocated != kMemNewDelete) // the NewDelete allocator keeps no statistics
                {
                    EXPECT_EQ(owner->GetAllocationCount(), before);
                }
            }
        },
        [this] { TearDown(); });
}

// Takes one block through its whole life by realloc alone: from null, up, down and to zero. The
// total count must then be back where it began for each label.
TEST_F(MemoryManagerTest, ReallocAllocatesFromNullMovesDataAndFreesAtZero)
{
    // Needs a fresh process: see above.
    ExpectInFreshProcess(
        [&]
        {
            for (MemLabelId label : kServedLabels)
            {
                SCOPED_TRACE(GetMemLabelName(label));
                const int before = TotalAllocationCount();
                void* ptr = ReallocWithLabel(nullptr, 32, 16, label, kAllocateOptionNone, "", 1);
                ASSERT_NE(ptr, nullptr);
                EXPECT_TRUE(Allocator(label)->Contains(ptr));
                FillManagerBytes(ptr, 32, 0x33);
                // Grows and raises the alignment from 16 to 32 at once, so the block may have to
                // move; its first 32 bytes must come along. 300000 bytes still fit the main
                // thread's 1 MiB stack block.
                void* grown = ReallocWithLabel(ptr, 300000, 32, label, kAllocateOptionNone, "", 1);
                ASSERT_NE(grown, nullptr);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(grown) % 32, 0u);
                EXPECT_TRUE(ManagerBytesHold(grown, 32, 0x33));
                FillManagerBytes(grown, 300000, 0x44);
                // Only the 16 bytes that remain are compared, and they must hold the newer fill,
                // 0x44.
                void* shrunk = ReallocWithLabel(grown, 16, 16, label, kAllocateOptionNone, "", 1);
                ASSERT_NE(shrunk, nullptr);
                EXPECT_TRUE(ManagerBytesHold(shrunk, 16, 0x44));
                // A size of 0 frees the block and returns null, so here null is no failure and
                // shrunk must not be used again.
                EXPECT_EQ(ReallocWithLabel(shrunk, 0, 16, label, kAllocateOptionNone, "", 1), nullptr);
                EXPECT_EQ(TotalAllocationCount(), before);
            }

            // Under a label whose allocator does not own it, the block moves there.
            void* ptr = Malloc(64, kMemDefault);
            FillManagerBytes(ptr, 64, 0x55);
            // The new label decides where the block lives afterwards: the 64 old bytes are copied
            // to the Texture allocator and the old block is released from the default one.
            void* moved = ReallocWithLabel(ptr, 128, 16, kMemTexture, kAllocateOptionNone, "", 1);
            ASSERT_TRUE(Allocator(kMemTexture)->Contains(moved));
            EXPECT_FALSE(Allocator(kMemDefault)->Contains(ptr));
            EXPECT_TRUE(ManagerBytesHold(moved, 64, 0x55));
            FreeWithLabel(moved, kMemTexture);
        },
        [this] { TearDown(); });
}

// As with the C function, a null result leaves the old block with the caller: still owned,
// contents unchanged and still to be freed. The may-fail option keeps the expected failures out of
// the log.
TEST_F(MemoryManagerTest, FailedReallocLeavesTheOldBlockValidForEveryAllocator)
{
    for (MemLabelId label : kServedLabels)
    {
        SCOPED_TRACE(GetMemLabelName(label));
        void* ptr = Malloc(96, label);
        FillManagerBytes(ptr, 96, 0x66);
        EXPECT_EQ(ReallocWithLabel(ptr, kManagerImpossibleSize, 16, label, kAllocateOptionReturnNullIfOutOfMemory, "", 1),
                  nullptr);
        EXPECT_TRUE(Allocator(label)->Contains(ptr));
        EXPECT_TRUE(ManagerBytesHold(ptr, 96, 0x66));
        FreeWithLabel(ptr, label);
    }
}

// Checks where a temporary request goes when the calling thread's stack can't take it. The main
// thread and a worker differ in this, and a worker may also have no stack at all.
TEST_F(MemoryManagerTest, TempAllocOverflowsToTempJobAllocOnTheMainThreadAndToTempOverflowElsewhere)
{
    // Needs a fresh process: see above.
    ExpectInFreshProcess(
        [&]
        {
            // The cast holds only while the real allocators are set up; with the fallback behind
            // the label, the object would be of another type. GetThreadAllocator returns the
            // calling thread's own stack.
            StackAllocator* mainStack =
                static_cast<TLSAllocator<StackAllocator>*>(Allocator(kMemTempAlloc))->GetThreadAllocator();
            ASSERT_NE(mainStack, nullptr);
            EXPECT_EQ(mainStack->GetOverflowLabel(), kMemTempJobAlloc);
            EXPECT_EQ(mainStack->GetReservedBytes(), 0x100000u);

            // Bigger than the 1 MiB block: served by TempJobAlloc, and the block grows
            // at the next frame to cover it (1 MiB + 1.2 MiB -> 3 MiB).
            void* big = Malloc(1200 * 1024, kMemTempAlloc);
            EXPECT_TRUE(Allocator(kMemTempJobAlloc)->Contains(big));
            // Freed under the label it was asked for, although TempJobAlloc holds it: callers need
            // not know that a block overflowed.
            FreeWithLabel(big, kMemTempAlloc);
            // 1048576 reserved plus 1228800 overflowed is 2277376 bytes, which rounds up to three
            // blocks of 0x100000. The reserve is compared only after this call, since that is
            // where the growth happens.
            Manager().FrameMaintenance(false);
            EXPECT_EQ(mainStack->GetReservedBytes(), 3u * 0x100000);

            std::thread worker(
                []
                {
                    // No stack allocator yet: TempAlloc is served as TempOverflow.
                    void* unset = Malloc(64, kMemTempAlloc);
                    EXPECT_TRUE(GetMemoryManager().GetAllocator(kMemTempOverflow)->Contains(unset));
                    FreeWithLabel(unset, kMemTempAlloc);
                    EXPECT_FALSE(GetMemoryManager().GetAllocator(kMemTempOverflow)->Contains(unset));

                    // Gives the worker a stack of 0x10000 bytes: the 64-byte block fits, while the
                    // one of 0x20000 does not and goes to TempOverflow.
                    GetMemoryManager().ThreadInitialize(0x10000);
                    BaseAllocator* temp = GetMemoryManager().GetAllocator(kMemTempAlloc);
                    void* small = Malloc(64, kMemTempAlloc);
                    void* large = Malloc(0x20000, kMemTempAlloc);
                    EXPECT_TRUE(temp->Contains(small));
                    EXPECT_TRUE(GetMemoryManager().GetAllocator(kMemTempOverflow)->Contains(large));
                    FreeWithLabel(large, kMemTempAlloc);
                    FreeWithLabel(small, kMemTempAlloc);
                    // Drops this worker's stack only. The TempAlloc allocator itself stays
                    // registered but is no longer usable on this thread.
                    GetMemoryManager().ThreadCleanup();
                    EXPECT_FALSE(temp->IsUsableOnThisThread());
                });
            worker.join();
            EXPECT_EQ(Manager().GetAllocatorCount(), 7); // a worker's clean-up keeps the allocators
        },
        [this] { TearDown(); });
}

// A plain TEST, because the fixture's set-up would already have built the allocators. Follows the
// manager through its three states: before set-up, active, and after clean-up, with blocks that
// outlive the state they were made in.
TEST(MemoryManagerLifecycle, FallbackServesBeforeSetUpAndAfterCleanUp)
{
    // Needs a fresh process: see above.
    ExpectInFreshProcess(
        [&]
        {
            SetMainThreadID(GetCurrentThreadID());
            MemoryManager& manager = GetMemoryManager();
            BaseAllocator* fallback = manager.GetFallbackAllocator();
            ASSERT_FALSE(manager.AreAllocatorsActive());
            EXPECT_EQ(manager.GetAllocator(kMemDefault), fallback);

            void* early = Malloc(64, kMemDefault);
            EXPECT_TRUE(fallback->Contains(early));
            // Only the difference matters, since temporary blocks may have been handed out before
            // this point.
            const int temps = manager.GetInactiveTempAllocationCount();
            void* earlyTemp = Malloc(64, kMemTempAlloc);
            EXPECT_TRUE(fallback->Contains(earlyTemp));
            EXPECT_EQ(manager.GetInactiveTempAllocationCount(), temps + 1);
            FreeWithLabel(earlyTemp, kMemTempAlloc);
            EXPECT_EQ(manager.GetInactiveTempAllocationCount(), temps);

            manager.ThreadInitialize(0x100000);
            ASSERT_TRUE(manager.AreAllocatorsActive());
            // A block from before the set-up is found by the owner search.
            const int fallbackCount = fallback->GetAllocationCount();
            // Default now routes to a real allocator, but the block was made by the fallback. The
            // fallback's count going down by one shows that the search by address led back to it.
            FreeWithLabel(early, kMemDefault);
            EXPECT_EQ(fallback->GetAllocationCount(), fallbackCount - 1);
            // Left alive on purpose across the clean-up, for the free near the end.
            void* during = Malloc(64, kMemDefault);
            EXPECT_TRUE(manager.GetAllocator(kMemDefault)->Contains(during));

            manager.FrameMaintenance(true);
            manager.ThreadCleanup();
            EXPECT_FALSE(manager.AreAllocatorsActive());
            EXPECT_EQ(manager.GetAllocatorCount(), 0);
            for (MemLabelId label : {kMemTempAlloc, kMemDefault, kMemNewDelete, kMemTexture})
                EXPECT_EQ(manager.GetAllocator(label), fallback);

            void* late = Malloc(64, kMemTempAlloc);
            EXPECT_TRUE(fallback->Contains(late));
            // Goes through global new, whose NewDelete label must lead to the fallback by now. A
            // hundred characters are too many for the string's built-in buffer, so its text takes
            // a second block the same way.
            std::string* text = new std::string(100, 'x');
            EXPECT_TRUE(fallback->Contains(text));
            delete text;
            FreeWithLabel(late, kMemTempAlloc);
            // A block of a destroyed allocator is left alone rather than misfreed.
            FreeWithLabel(during, kMemDefault);

            // The defaults are never built twice.
            manager.ThreadInitialize(0x100000);
            EXPECT_EQ(manager.GetAllocatorCount(), 0);
            EXPECT_FALSE(manager.AreAllocatorsActive());
        });
}

#if KAVEL_SANITIZER_ASAN
// Frees made after clean-up leave the blocks alone, so nothing points at them any more. The leak
// checker must still not report them.
TEST(MemoryManagerLifecycle, BlocksLeftAloneAfterCleanUpAreNoLeaks)
{
    // Needs a fresh process: see above.
    ExpectInFreshProcess(
        []
        {
            SetMainThreadID(GetCurrentThreadID());
            MemoryManager& manager = GetMemoryManager();
            manager.ThreadInitialize(0x100000);
            ASSERT_TRUE(manager.AreAllocatorsActive());
            // Held outside the manager, so that nothing it keeps points at them.
            constexpr int kBlocks = 64;
            const MemLabelId labels[] = {kMemNewDelete, kMemDefault};
            // The table comes from the C library, not from the manager, so the manager has no part
            // in where these pointers are kept.
            void** blocks = static_cast<void**>(std::calloc(kBlocks, sizeof(void*)));
            ASSERT_NE(blocks, nullptr);
            // Even indexes use NewDelete and odd ones Default, 32 blocks each; the loop after the
            // clean-up must pick the labels in the same way.
            for (int i = 0; i < kBlocks; ++i)
                blocks[i] = Malloc(48, labels[i % 2]);
            manager.ThreadCleanup();
            for (int i = 0; i < kBlocks; ++i)
            {
                FreeWithLabel(blocks[i], labels[i % 2]);
                // Wipes the last reference. A pointer still in the table would make its block
                // count as reachable, and the leak check would prove nothing.
                blocks[i] = nullptr;
            }
            std::free(blocks);
            // The recoverable form returns non-zero when it finds leaks instead of ending the
            // process, so the result can be compared.
            EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
        });
}
#endif

#ifndef NDEBUG
// Built only without NDEBUG, since the label rules stop the program only in debug builds. Each
// statement runs in a child process that must die with the given message.
TEST_F(MemoryManagerTest, BrokenLabelRulesStopDebugBuilds)
{
    // The threadsafe style starts the test program anew for each death test instead of only
    // forking. The child thus runs the fixture's set-up in a process of its own, and the case that
    // starts a thread does not depend on a forked copy of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            void* ptr = Malloc(64, kMemTempJobAlloc);
            FreeWithLabel(ptr, kMemDefault);
        },
        "temporary-label block was freed with a regular label");
    EXPECT_DEATH(
        {
            void* ptr = Malloc(64, kMemDefault);
            FreeWithLabel(ptr, kMemTempJobAlloc);
        },
        "freed with a temporary label");
    EXPECT_DEATH(
        {
            void* ptr = Malloc(64, kMemTempAlloc);
            std::thread other(
                [ptr]
                {
                    // Without a stack of its own this thread would have TempAlloc served as
                    // TempOverflow, and the free would not be judged as one from another thread's
                    // stack.
                    GetMemoryManager().ThreadInitialize(0x10000);
                    FreeWithLabel(ptr, kMemTempAlloc);
                });
            other.join();
        },
        "TempAlloc block was freed on another thread");
    // A label above the table is a custom slot, for which GetAllocator returns null; allocating
    // with it must stop at once.
    EXPECT_DEATH(Malloc(64, kMemLabelCount + 3), "memory label without an allocator");
}
#endif
