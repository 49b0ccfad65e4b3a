#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Tests/LogCapture.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace
{
std::string g_Order;

struct Tagged
{
    char tag;
};

void RecordInit(void* userData)
{
    g_Order += static_cast<Tagged*>(userData)->tag;
}
void RecordCleanup(void* userData)
{
    g_Order += static_cast<char>(static_cast<Tagged*>(userData)->tag - 'a' + 'A');
}

Tagged g_Late{'z'};
void AddsAnEntry(void* userData)
{
    RecordInit(userData);
    // Order -100 would sort first, but an entry added during the pass runs after the current one.
    RuntimeStaticRegistry::Add(&RecordInit, &RecordCleanup, -100, &g_Late);
}
} // namespace

TEST(RuntimeStatic, InitializesByOrderAndCleansUpInReverseTableOrder)
{
    // The engine's own statics are registered too; ours record themselves only.
    static Tagged a{'a'}, b{'b'}, c{'c'}, d{'d'}, e{'e'};
    RuntimeStaticRegistry::Add(&RecordInit, &RecordCleanup, 5, &a);
    RuntimeStaticRegistry::Add(&RecordInit, &RecordCleanup, 0, &b);
    RuntimeStaticRegistry::Add(&RecordInit, &RecordCleanup, 5, &c);
    RuntimeStaticRegistry::Add(&AddsAnEntry, &RecordCleanup, -1, &d);
    RuntimeStaticRegistry::Add(nullptr, nullptr, 3, nullptr); // no callbacks: skipped

    RuntimeStaticRegistry::InitializeAll();
    EXPECT_EQ(g_Order, "dbacz");

    // A second pass runs only what was added since, sorted in with the rest.
    g_Order.clear();
    RuntimeStaticRegistry::Add(&RecordInit, &RecordCleanup, 1, &e);
    RuntimeStaticRegistry::InitializeAll();
    EXPECT_EQ(g_Order, "e");

    g_Order.clear();
    RuntimeStaticRegistry::CleanupAll();
    // Sorted table: z(-100) d(-1) b(0) e(1) a(5) c(5); clean-up walks it backwards.
    EXPECT_EQ(g_Order, "CAEBDZ");

    // After the clean-up every entry initializes again (a process may start the
    // runtime more than once, as the test programs do).
    g_Order.clear();
    RuntimeStaticRegistry::InitializeAll();
    EXPECT_EQ(g_Order.substr(0, 6), "zdbeac");
    RuntimeStaticRegistry::CleanupAll();
}

namespace
{
bool ConsoleToStandardError(ConsoleKind, const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
    return false;
}
} // namespace

TEST(RuntimeStatic, FourHundredAndFirstRegistrationExits)
{
    // Only the death-test child fills the table: the tests after this one
    // still register. A full table of any other size exits with code 3.
    EXPECT_EXIT(
        {
            while (RuntimeStaticRegistry::GetCount() < RuntimeStaticRegistry::kMaxEntries)
                RuntimeStaticRegistry::Add(nullptr, nullptr, 0, nullptr);
            if (RuntimeStaticRegistry::GetCount() != 400)
                std::exit(3);
            // The child sends the console to standard error, where the check reads.
            SetConsoleHook(&ConsoleToStandardError);
            RuntimeStaticRegistry::Add(nullptr, nullptr, 0, nullptr);
        },
        testing::ExitedWithCode(255), "at most 400 entries");
}

namespace
{
int g_Constructed = 0;
int g_CountedDestroyed = 0;
struct Counted
{
    Counted() { ++g_Constructed; }
    ~Counted() { ++g_CountedDestroyed; }
    int value = 7;
};
} // namespace

TEST(RuntimeStatic, CreationModes)
{
    // The registry keeps its entries for the whole process, so the holders live as long.
    static RuntimeStatic<Counted> now(kMemUtility, 16, "Area", "Now", kRuntimeStaticCreateNow);
    static RuntimeStatic<Counted> onInit(kMemUtility, 16, "", "", kRuntimeStaticCreateOnInitialize);
    static RuntimeStatic<Counted> onUse(kMemUtility, 16, "", "", kRuntimeStaticCreateOnFirstUse);
    EXPECT_NE(now.Get(), nullptr);
    EXPECT_EQ(g_Constructed, 1);
    EXPECT_EQ(onInit.Get(), nullptr);

    RuntimeStaticRegistry::InitializeAll();
    ASSERT_NE(onInit.Get(), nullptr);
    EXPECT_EQ(g_Constructed, 2);
    EXPECT_EQ(onUse->value, 7); // created by its first use
    EXPECT_EQ(g_Constructed, 3);
    EXPECT_EQ(onUse.Get(), onUse.Get());

    RuntimeStaticRegistry::CleanupAll();
    EXPECT_EQ(g_CountedDestroyed, 3);
    EXPECT_EQ(now.Get(), nullptr);
    EXPECT_EQ(onInit.Get(), nullptr);
}

TEST(RuntimeStatic, ASecondStartUpRecreatesWhatTheCleanUpDestroyed)
{
    static RuntimeStatic<Counted> now(kMemUtility, 16, "Area", "NowAgain", kRuntimeStaticCreateNow);
    static RuntimeStatic<Counted> onInit(kMemUtility, 16, "", "", kRuntimeStaticCreateOnInitialize);
    static RuntimeStatic<Counted> onUse(kMemUtility, 16, "", "", kRuntimeStaticCreateOnFirstUse);
    RuntimeStaticRegistry::InitializeAll();
    Counted* const first = now.Get();
    ASSERT_NE(first, nullptr);
    first->value = 9;
    EXPECT_EQ(onUse->value, 7);

    RuntimeStaticRegistry::CleanupAll();
    ASSERT_EQ(now.Get(), nullptr);

    // Created at once or by the pass: both are back, as new objects.
    RuntimeStaticRegistry::InitializeAll();
    ASSERT_NE(now.Get(), nullptr);
    EXPECT_EQ(now->value, 7);
    EXPECT_NE(onInit.Get(), nullptr);
    EXPECT_EQ(onUse->value, 7); // first use after the clean-up creates it again
    RuntimeStaticRegistry::CleanupAll();
}

TEST(RuntimeStatic, NamesAreCutTo31Characters)
{
    const std::string longName(40, 'n');
    static RuntimeStatic<Counted> holder(kMemUtility, 16, longName.c_str(), "object", kRuntimeStaticCreateOnInitialize);
    EXPECT_EQ(std::string(holder.GetAreaName()), std::string(31, 'n'));
    EXPECT_STREQ(holder.GetObjectName(), "object");
}
