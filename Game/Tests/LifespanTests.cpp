/*
 * These tests check how a Lifespan derives age and years left from the controller's year, which
 * events it raises, and how it saves and loads its record. The fixture installs a fresh
 * MainGameController as the shared instance and attaches static listeners that write to
 * g_LifespanEvents. Tests set the year first, act on a lifespan, then compare the event list. The
 * save tests go through a real temporary file, which Saved leaves in place for Load to read.
 */
#include "Game/Core/MainGameController.h"
#include "Game/Items/Lifespan.h"
#include "Game/Tests/GameTestEngine.h"
#include "Platform/ScriptRuntime/IO.h"
#include "ScriptAPI/Core/NewObject.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using kvgame::Lifespan;
using kvgame::MainGameController;

namespace
{
// What the lifespan raised, in order: years left as numbers, depletion as "D".
std::vector<std::string> g_LifespanEvents;

// Both handlers are static and write to the global list, so delegates to them need no target
// object.
struct LifespanListener : srt::Object
{
    KV_CLASS(LifespanListener);
    static void OnYearsLeft(int32_t left) { g_LifespanEvents.push_back(std::to_string(left)); }
    static void OnDepleted(Lifespan*) { g_LifespanEvents.push_back("D"); }
};
} // namespace

void LifespanListener::RegisterClass(srt::ClassBuilder<LifespanListener>& c)
{
    // Listener looks the methods up by these names with one parameter, so a name changed here must
    // change there too.
    c.method<&LifespanListener::OnYearsLeft>("OnYearsLeft");
    c.method<&LifespanListener::OnDepleted>("OnDepleted");
}

namespace
{
const srt::ImageRegistration kLifespanTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<LifespanListener>("GameTest", "LifespanListener"); },
};
// The comma expression declares the image while globals are initialised, before a test runs, and
// leaves the flag true. The registration array stands above it because it has to be initialised
// first.
const bool g_LifespanTestImage = (srt::DeclareImage("LifespanTests.dll", kLifespanTestImage, 1), true);

// Counts subscribers: a null delegate is none, one without an invocation list is a single handler,
// otherwise the list's length counts.
int32_t HandlerCount(srt::MulticastDelegate* handler)
{
    if (handler == nullptr)
        return 0;
    return handler->_invocationList == nullptr ? 1 : handler->_invocationList->Length();
}

class LifespanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_LifespanTestImage);
        ASSERT_TRUE(game_test::StartGameTestEngine());
        g_LifespanEvents.clear();
        m_Controller = game_test::NewGameObject<MainGameController>();
        MainGameController::s_Instance = m_Controller;
        // The process id keeps test processes running at the same time from sharing a file.
        m_Path = ::testing::TempDir() + "lifespan-" + std::to_string(::getpid()) + ".bin";
    }
    void TearDown() override
    {
        MainGameController::s_Instance = nullptr;
        // Most tests write no file; the result of remove is ignored, so a missing one does not
        // matter.
        std::remove(m_Path.c_str());
    }

    // A lifespan with the listener on both events.
    Lifespan* NewLifespan(int32_t birthYear, int32_t total, bool absolute = false)
    {
        auto* lifespan = game_test::NewGameObject<Lifespan>();
        // The fields are written directly and the handlers are attached last, so building a
        // lifespan adds nothing to g_LifespanEvents. Init and Start are left to the tests that
        // need them.
        lifespan->birthYear = birthYear;
        lifespan->totalYears = total;
        lifespan->maxTotalYears = total;
        lifespan->absolute = absolute;
        lifespan->AddYearsLeftChangedHandler(static_cast<kvgame::YearsLeftChangedHandler*>(
            Listener(srt::ClassOf<kvgame::YearsLeftChangedHandler>(), "OnYearsLeft")));
        lifespan->AddDepletedHandler(
            static_cast<kvgame::LifespanHandler*>(Listener(srt::ClassOf<kvgame::LifespanHandler>(), "OnDepleted")));
        return lifespan;
    }
    static srt::Delegate* Listener(const srt::Class* delegateClass, const char* name)
    {
        // The null target goes with the static listener methods; the 1 is their parameter count.
        return srt::DelegateNew(delegateClass, nullptr,
                                srt::ClassGetMethodByName(srt::ClassOf<LifespanListener>(), name, 1));
    }

    // Writes the record to m_Path and returns the raw bytes, so a test can check the exact layout.
    // The file stays until TearDown.
    std::vector<uint8_t> Saved(Lifespan* lifespan)
    {
        auto* stream = kvapi::NewObject<srt::FileStream>();
        stream->ctor(srt::StringNew(m_Path.c_str()), srt::FileMode::Create);
        auto* writer = kvapi::NewObject<srt::BinaryWriter>();
        writer->ctor(stream);
        lifespan->Save(writer);
        // The stream is closed before the file is read back, so that buffered bytes have reached
        // it.
        stream->Close();
        std::ifstream file(m_Path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
    }
    void Load(Lifespan* lifespan)
    {
        auto* stream = kvapi::NewObject<srt::FileStream>();
        stream->ctor(srt::StringNew(m_Path.c_str()), srt::FileMode::Open);
        auto* reader = kvapi::NewObject<srt::BinaryReader>();
        reader->ctor(stream);
        lifespan->Load(reader, 7);
        stream->Close();
    }

    MainGameController* m_Controller = nullptr;
    std::string m_Path;
};

TEST_F(LifespanTest, AgeAndYearsLeftFollowTheCurrentYear)
{
    m_Controller->year = 50;
    Lifespan* lifespan = NewLifespan(10, 45);
    // Age is 50 - 10 = 40, which leaves 45 - 40 = 5 years. Once absolute is set, the total itself
    // counts as the years left and age plays no part.
    EXPECT_EQ(lifespan->GetAge(), 40);
    EXPECT_EQ(lifespan->GetYearsLeft(), 5);
    lifespan->absolute = true;
    EXPECT_EQ(lifespan->GetYearsLeft(), 45);
    m_Controller->year = 100;
    lifespan->absolute = false;
    lifespan->birthYear = 80;
    lifespan->totalYears = 30;
    EXPECT_EQ(lifespan->GetAge(), 20);
    EXPECT_EQ(lifespan->GetYearsLeft(), 10);
}

TEST_F(LifespanTest, SetTotalYearsCapsRaisesAndDepletes)
{
    // One row per rule. With capped set, the stored total is limited to age plus startYears: at
    // age 10 with 6 start years, a request for 50 is stored as 16 and leaves 6. An absolute
    // lifespan leaves age out, so a request for 9 is stored as 4. A total of 0 at age 20 raises
    // the change to -20 first and depletion after it.
    struct Case
    {
        const char* what;
        bool capped, absolute;
        int32_t startYears, age, total;
        int32_t storedTotal;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"capped at age 10", true, false, 6, 10, 50, 16, {"6"}},
        {"capped at age 20", true, false, 4, 20, 30, 24, {"4"}},
        {"capped and absolute", true, true, 4, 20, 9, 4, {"4"}},
        {"total 0", false, false, 4, 20, 0, 0, {"-20", "D"}},
        {"total 0, absolute", false, true, 4, 20, 0, 0, {"0", "D"}},
        {"uncapped", false, false, 4, 20, 30, 30, {"10"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Controller->year = 100;
        // The initial 12 differs from the stored total in each row, so the setter has a change to
        // report.
        Lifespan* lifespan = NewLifespan(100 - c.age, 12);
        lifespan->capped = c.capped;
        lifespan->absolute = c.absolute;
        lifespan->startYears = c.startYears;
        // Drops the previous row's events, since the list is shared by the loop.
        g_LifespanEvents.clear();
        lifespan->SetTotalYears(c.total);
        EXPECT_EQ(lifespan->GetTotalYears(), c.storedTotal);
        EXPECT_EQ(g_LifespanEvents, c.events);
    }
}

TEST_F(LifespanTest, TheSameTotalOrBirthYearRaisesNothing)
{
    m_Controller->year = 100;
    Lifespan* lifespan = NewLifespan(80, 30);
    lifespan->SetTotalYears(30);
    lifespan->SetBirthYear(80);
    EXPECT_TRUE(g_LifespanEvents.empty());
}

TEST_F(LifespanTest, ABirthYearLeavingNegativeYearsRaisesOnlyTheChange)
{
    m_Controller->year = 100;
    Lifespan* lifespan = NewLifespan(80, 30);
    // Born in 67, the age is 33 and 30 - 33 = -3. Unlike a total set to 0, a birth year that
    // leaves negative years raises no depletion.
    lifespan->SetBirthYear(67);
    EXPECT_EQ(g_LifespanEvents, (std::vector<std::string>{"-3"}));
}

TEST_F(LifespanTest, TheHighestTotalIsKeptUntilInit)
{
    m_Controller->year = 100;
    Lifespan* lifespan = NewLifespan(80, 30);
    lifespan->SetTotalYears(60);
    lifespan->SetTotalYears(40);
    // The total went 30, 60, 40; the maximum stays at 60 and does not follow the total down.
    EXPECT_EQ(lifespan->GetMaxTotalYears(), 60);
    g_LifespanEvents.clear();
    // Init takes the total and then the age, so the birth year becomes 100 - 5 = 95. It also
    // resets the maximum to 25, and although both values change it raises one event, for 25 - 5 =
    // 20.
    lifespan->Init(25, 5);
    EXPECT_EQ(lifespan->GetMaxTotalYears(), 25);
    EXPECT_EQ(lifespan->GetBirthYear(), 95);
    EXPECT_EQ(g_LifespanEvents, (std::vector<std::string>{"20"}));
    lifespan->Init(3, 5);
    // The list was not cleared after the first Init, so "20" is still in front. The second leaves
    // 3 - 5 = -2, which raises the change and then depletion.
    EXPECT_EQ(g_LifespanEvents, (std::vector<std::string>{"20", "-2", "D"}));
}

TEST_F(LifespanTest, TheRecordCutsToSixteenBitsAndLoadsSilently)
{
    m_Controller->year = 100;
    // Both numbers lie outside the signed 16-bit range on purpose. The low 16 bits of -40000 are
    // 0x63C0, or 25536, and those of 33000 are 0x80E8, which reads back as -32536.
    Lifespan* lifespan = NewLifespan(-40000, 33000);
    lifespan->capped = true;
    lifespan->startYears = 7;
    lifespan->maxTotalYears = 33000;
    const std::vector<uint8_t> bytes = Saved(lifespan);
    // absolute, startYears, capped, birthYear, totalYears, maxTotalYears
    const std::vector<uint8_t> expected = {0, 7, 0, 1, 0xC0, 0x63, 0xE8, 0x80, 0xE8, 0x80};
    EXPECT_EQ(bytes, expected);
    // This lifespan has listeners attached, so an empty event list after loading shows that Load
    // itself raises nothing.
    Lifespan* loaded = NewLifespan(0, 0);
    g_LifespanEvents.clear();
    Load(loaded);
    EXPECT_TRUE(g_LifespanEvents.empty());
    EXPECT_FALSE(loaded->absolute);
    EXPECT_TRUE(loaded->capped);
    EXPECT_EQ(loaded->startYears, 7);
    EXPECT_EQ(loaded->GetBirthYear(), 25536);
    EXPECT_EQ(loaded->GetTotalYears(), -32536);
    EXPECT_EQ(loaded->GetMaxTotalYears(), -32536);
}

TEST_F(LifespanTest, ATruncatedRecordRaisesToTheReader)
{
    {
        std::ofstream file(m_Path, std::ios::binary);
        // Two bytes cover the absolute flag and half of startYears, so the data ends in the middle
        // of the second field.
        file.write("\x01\x05", 2);
    }
    Lifespan* lifespan = NewLifespan(0, 0);
    bool raised = false;
    try
    {
        Load(lifespan);
    }
    catch (...)
    {
        raised = true;
    }
    EXPECT_TRUE(raised);
}

TEST_F(LifespanTest, StartInitialisesAndFollowsTheYearUntilDestroyed)
{
    m_Controller->year = 30;
    // Handlers are compared with this starting count, so the test does not assume that the
    // controller begins with none.
    const int32_t before = HandlerCount(m_Controller->yearChanged);
    Lifespan* lifespan = NewLifespan(0, 0);
    lifespan->startYears = 12;
    lifespan->startAge = 2;
    g_LifespanEvents.clear();
    lifespan->Start();
    EXPECT_EQ(lifespan->GetBirthYear(), 28);
    EXPECT_EQ(lifespan->GetTotalYears(), 12);
    EXPECT_EQ(HandlerCount(m_Controller->yearChanged), before + 1);
    m_Controller->SetYear(40);
    // Start gives 12 - 2 = 10 years left. In year 40 the age is 12, nothing is left, and the year
    // change raises both "0" and depletion.
    EXPECT_EQ(g_LifespanEvents, (std::vector<std::string>{"10", "0", "D"}));
    lifespan->OnDestroy();
    EXPECT_EQ(HandlerCount(m_Controller->yearChanged), before);
}

// A saved game loads its characters before their start message: the start
// keeps what the record gave and only follows the year.
TEST_F(LifespanTest, ALifespanLoadedBeforeItsStartKeepsItsRecord)
{
    m_Controller->year = 2;
    Lifespan* saved = NewLifespan(0, 4);
    // Called for the file it leaves behind; the returned bytes are not needed.
    Saved(saved);
    const int32_t before = HandlerCount(m_Controller->yearChanged);
    Lifespan* loaded = NewLifespan(0, 0);
    Load(loaded);
    loaded->Start();
    EXPECT_EQ(loaded->GetBirthYear(), 0);
    EXPECT_EQ(loaded->GetTotalYears(), 4);
    // In year 2 a lifespan born in year 0 with 4 years has 2 left.
    EXPECT_EQ(loaded->GetYearsLeft(), 2);
    EXPECT_EQ(HandlerCount(m_Controller->yearChanged), before + 1);
    loaded->OnDestroy();
}

// A generated character sets its lifespan up on creation, before the start
// message: the start keeps those years instead of the start years.
TEST_F(LifespanTest, ALifespanSetUpBeforeItsStartKeepsItsYears)
{
    m_Controller->year = 30;
    Lifespan* lifespan = NewLifespan(0, 0);
    lifespan->startYears = 4;
    lifespan->startAge = 20;
    // Init gives a birth year of 30 - 16 = 14 and a total of 86. Had Start applied startYears and
    // startAge, the result would be 4 years and a birth year of 10, so the checks below tell the
    // two apart.
    lifespan->Init(86, 16);
    lifespan->Start();
    EXPECT_EQ(lifespan->GetTotalYears(), 86);
    EXPECT_EQ(lifespan->GetBirthYear(), 14);
    EXPECT_EQ(lifespan->GetYearsLeft(), 70);
    lifespan->OnDestroy();
}
} // namespace
