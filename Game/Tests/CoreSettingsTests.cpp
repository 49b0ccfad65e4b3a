/*
 * Checks game settings, debug options and the holiday calendar against a fake engine whose
 * platform, build flags and stored preferences are plain fields the tests write and read through
 * g_Engine. Settings go in through a setter or straight into the preference tables and come back
 * through the getters. The current holiday depends on the date, on the holiday switch and on the
 * DebugOptions instance. That instance and the clock are static state, so the fixture resets them
 * between tests.
 */
#include "Game/Core/DebugOptions.h"
#include "Game/Core/GameSettings.h"
#include "Game/Core/HolidayCalendar.h"
#include "Game/Core/SceneNames.h"
#include "Game/Tests/GameTestEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using game_test::g_Engine;
using kvgame::DebugOptions;
using kvgame::GameSettings;
using kvgame::HolidayCalendar;
namespace names = kvgame::names;

namespace
{
constexpr int kPhonePlatform = 8;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

class CoreSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartGameTestEngine());
        DebugOptions::s_Instance = nullptr;
    }
    void TearDown() override
    {
        DebugOptions::s_Instance = nullptr;
        // The holiday test pins the local date on a static clock; without this reset the pinned
        // day would reach whichever test runs next.
        srt::DateTime::SetFixedClock(-1);
    }

    static srt::DateTime Date(int32_t year, int32_t month, int32_t day)
    {
        srt::DateTime date{};
        date.ctor_date(year, month, day);
        return date;
    }
};
} // namespace

TEST_F(CoreSettingsTest, DefaultsWithNothingStored)
{
    // Particles and effects depend on the platform, off on the phone and on for platform 1; the
    // other defaults must be the same in both rows.
    const struct
    {
        int platform;
        bool costlyEffectsOn;
    } cases[] = {{kPhonePlatform, false}, {1, true}};
    for (const auto& c : cases)
    {
        g_Engine.platform = c.platform;
        EXPECT_EQ(GameSettings::GetParticlesOn(), c.costlyEffectsOn) << c.platform;
        EXPECT_EQ(GameSettings::GetEffectsOn(), c.costlyEffectsOn) << c.platform;
        EXPECT_EQ(GameSettings::GetZoom(), 2.7f);
        EXPECT_EQ(GameSettings::GetMusicVolume(), 1.0f);
        EXPECT_EQ(GameSettings::GetSoundVolume(), 1.0f);
        EXPECT_EQ(GameSettings::GetFilter(), -1);
        EXPECT_FALSE(GameSettings::GetHolidaysOff());
    }
}

TEST_F(CoreSettingsTest, SettersStoreUnderTheirKeysAndGettersReadBack)
{
    GameSettings::SetParticlesOn(false);
    GameSettings::SetEffectsOn(true);
    GameSettings::SetFilter(3);
    GameSettings::SetHolidaysOff(true);
    GameSettings::SetZoom(4.5f);
    GameSettings::SetMusicVolume(0.25f);
    GameSettings::SetSoundVolume(0.75f);
    // Looking into the tables shows the key and the value really stored, which a getter and setter
    // sharing a wrong key would hide.
    EXPECT_EQ(g_Engine.intPrefs[names::kPrefParticlesOn], 0);
    EXPECT_EQ(g_Engine.intPrefs[names::kPrefEffectsOn], 1);
    EXPECT_EQ(g_Engine.intPrefs[names::kPrefHolidaysOff], 1);
    EXPECT_EQ(g_Engine.floatPrefs[names::kPrefZoom], 4.5f);
    EXPECT_FALSE(GameSettings::GetParticlesOn());
    EXPECT_TRUE(GameSettings::GetEffectsOn());
    EXPECT_EQ(GameSettings::GetFilter(), 3);
    EXPECT_TRUE(GameSettings::GetHolidaysOff());
    EXPECT_EQ(GameSettings::GetZoom(), 4.5f);
    EXPECT_EQ(GameSettings::GetMusicVolume(), 0.25f);
    EXPECT_EQ(GameSettings::GetSoundVolume(), 0.75f);
    // Any non-zero int reads as on.
    g_Engine.intPrefs[names::kPrefParticlesOn] = 7;
    EXPECT_TRUE(GameSettings::GetParticlesOn());
}

// Stored values that would stall the camera or the music read as the nearest
// usable value; what is stored stays.
TEST_F(CoreSettingsTest, UnusableStoredZoomAndVolumesReadAsUsableValues)
{
    // NaN fails every ordered comparison, so a lone check for zero or less would let it through,
    // and positive infinity too. Each unusable zoom falls back to the default 2.7, while the small
    // but positive 0.5 is kept.
    const struct
    {
        float stored, zoom;
    } zooms[] = {{kNaN, 2.7f}, {kInfinity, 2.7f}, {-kInfinity, 2.7f}, {0.0f, 2.7f}, {-1.0f, 2.7f}, {0.5f, 0.5f}};
    for (const auto& z : zooms)
    {
        g_Engine.floatPrefs[names::kPrefZoom] = z.stored;
        EXPECT_EQ(GameSettings::GetZoom(), z.zoom) << z.stored;
    }
    EXPECT_EQ(g_Engine.floatPrefs[names::kPrefZoom], 0.5f);
    // Volumes are clamped into 0 to 1, so -0.5 reads as 0 and 1.5 as 1; NaN has no nearest bound
    // and reads as the default 1.
    const struct
    {
        float stored, volume;
    } volumes[] = {{-0.5f, 0.0f}, {1.5f, 1.0f}, {kNaN, 1.0f}, {0.5f, 0.5f}};
    for (const auto& v : volumes)
    {
        g_Engine.floatPrefs[names::kPrefMusicVolume] = v.stored;
        g_Engine.floatPrefs[names::kPrefSoundVolume] = v.stored;
        EXPECT_EQ(GameSettings::GetMusicVolume(), v.volume) << v.stored;
        EXPECT_EQ(GameSettings::GetSoundVolume(), v.volume) << v.stored;
    }
}

// Awake claims the static instance when none is set. The second object finds the first one there,
// so it is destroyed and not marked to be kept across scene loads, which leaves that list at one
// entry.
TEST_F(CoreSettingsTest, ASecondDebugOptionsDestroysItselfAndTheFirstKeepsItsSlot)
{
    auto* first = game_test::NewGameObject<DebugOptions>();
    first->Awake();
    first->saveSlot = 3;
    EXPECT_EQ(g_Engine.keptAcrossLoads, (std::vector<const void*>{first}));
    auto* second = game_test::NewGameObject<DebugOptions>();
    second->Awake();
    EXPECT_EQ(DebugOptions::GetInstance(), first);
    EXPECT_EQ(DebugOptions::GetInstance()->saveSlot, 3);
    EXPECT_EQ(g_Engine.destroyed, (std::vector<const void*>{second}));
    EXPECT_EQ(g_Engine.keptAcrossLoads.size(), 1u);
}

// The switch counts only inside the editor: outside it platform 1 stays non-mobile with
// simulateMobile set, and the phone stays mobile with it clear. In the editor, platform 7 gives
// either answer by the switch alone.
TEST_F(CoreSettingsTest, IsMobileFollowsTheDeviceAndInTheEditorTheSwitch)
{
    auto* options = game_test::NewGameObject<DebugOptions>();
    options->Awake();
    const struct
    {
        bool editor;
        int platform;
        bool simulate;
        bool mobile;
    } cases[] = {
        {false, kPhonePlatform, false, true},
        {false, kPhonePlatform, true, true},
        {true, 7, true, true},
        {true, 7, false, false},
        {false, 1, true, false},
        {false, 1, false, false},
    };
    for (const auto& c : cases)
    {
        g_Engine.isEditor = c.editor;
        g_Engine.platform = c.platform;
        options->simulateMobile = c.simulate;
        EXPECT_EQ(DebugOptions::IsMobile(), c.mobile) << c.editor << " " << c.platform << " " << c.simulate;
    }
}

TEST_F(CoreSettingsTest, EasterAndThanksgivingDates)
{
    // The Easter rows include both ends of the possible range, 22 March in 2285 and 25 April in
    // 2038. Thanksgiving is the fourth Thursday of November: in 2018 the first is the 1st, so the
    // fourth is 1 + 21 = 22.
    const struct
    {
        int32_t year, month, day;
    } easters[] = {{2000, 4, 23}, {2019, 4, 21}, {2024, 3, 31}, {2038, 4, 25}, {2285, 3, 22}},
      thanksgivings[] = {{2022, 11, 24}, {2018, 11, 22}, {2021, 11, 25}};
    for (const auto& e : easters)
    {
        int32_t month = 0;
        int32_t day = 0;
        HolidayCalendar::ComputeEasterMonthDay(e.year, month, day);
        EXPECT_EQ(month, e.month) << e.year;
        EXPECT_EQ(day, e.day) << e.year;
        EXPECT_TRUE(HolidayCalendar::GetEasterDate(e.year) == Date(e.year, e.month, e.day)) << e.year;
    }
    for (const auto& t : thanksgivings)
        EXPECT_TRUE(HolidayCalendar::GetThanksgivingDate(t.year) == Date(t.year, t.month, t.day)) << t.year;
}

TEST_F(CoreSettingsTest, HolidaysOfTheCalendar)
{
    // The rows sit on the edges of the longer periods: 4 runs from 24 October to 1 November, 6
    // from 16 to 30 December, and 1 covers 31 December and 1 January. 17 November 2022 is only the
    // third Thursday, so it gives 0 where the 24th gives 5.
    const struct
    {
        int32_t year, month, day, holiday;
    } cases[] = {
        {2023, 10, 23, 0}, {2023, 10, 24, 4}, {2023, 11, 1, 4},  {2023, 11, 2, 0},  {2023, 12, 15, 0},
        {2023, 12, 16, 6}, {2023, 12, 30, 6}, {2023, 12, 31, 1}, {2024, 1, 1, 1},   {2024, 1, 2, 0},
        {2024, 2, 14, 2},  {2024, 3, 31, 3},  {2024, 4, 1, 0},   {2022, 11, 24, 5}, {2022, 11, 17, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HolidayCalendar::HolidayOf(Date(c.year, c.month, c.day)), c.holiday)
            << c.year << "-" << c.month << "-" << c.day;
}

// Today's holiday is found once per run; the switch and the debug override
// are read at every call.
TEST_F(CoreSettingsTest, TodaysHolidayIsReadOnceAndTheSwitchAndOverrideAtEveryCall)
{
    srt::DateTime::SetFixedLocalDate(2024, 12, 25);
    HolidayCalendar::DetectHoliday(); // the static set-up, whichever test ran it first
    EXPECT_EQ(HolidayCalendar::GetCurrentHoliday(), 6);
    // Moving the clock on changes nothing, because the holiday stored by DetectHoliday is returned
    // without looking at the date again.
    srt::DateTime::SetFixedLocalDate(2024, 7, 1);
    EXPECT_EQ(HolidayCalendar::GetCurrentHoliday(), 6);

    auto* options = game_test::NewGameObject<DebugOptions>();
    options->Awake();
    options->holidayOverride = 4;
    // The override of 4 counts only in a debug build, where it also beats the switch: with
    // holidays off the answer is 4 there and 0 in other builds.
    const struct
    {
        bool holidaysOff, debugBuild;
        int32_t holiday;
    } cases[] = {{false, false, 6}, {true, false, 0}, {true, true, 4}, {false, true, 4}};
    for (const auto& c : cases)
    {
        GameSettings::SetHolidaysOff(c.holidaysOff);
        g_Engine.isDebugBuild = c.debugBuild;
        EXPECT_EQ(HolidayCalendar::GetCurrentHoliday(), c.holiday) << c.holidaysOff << " " << c.debugBuild;
    }
    // An override of 0 means none. The last row left a debug build with holidays on, so the
    // detected 6 shows through again.
    options->holidayOverride = 0;
    EXPECT_EQ(HolidayCalendar::GetCurrentHoliday(), 6);
}
