/*
 * Tests calendar arithmetic, the local and UTC clock, and the default date text with its parser.
 * The clock tests depend on two pieces of process-wide state: the fixed clock, released after
 * every test, and the TZ environment variable, changed only within the scope of a guard object.
 * Expected values are dates worked out by hand and compared by field, as whole values or as text.
 */
#include "Platform/ScriptRuntime/Tests/TestImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace srt;

namespace
{
class ScriptDateTime : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(test::StartTestRuntime()); }
    // Runs even when an assertion ends the test early, so a pinned clock does not leak into the
    // next test.
    void TearDown() override { DateTime::SetFixedClock(-1); }

    // Fields outside their range raise from ctor_time, which the tests of invalid dates rely on.
    static DateTime Make(int32_t y, int32_t mo, int32_t d, int32_t h = 0, int32_t mi = 0, int32_t s = 0)
    {
        DateTime t{};
        t.ctor_time(y, mo, d, h, mi, s);
        return t;
    }
};

// Runs the body with the process in another time zone.
class TimeZone
{
public:
    explicit TimeZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        // Remembers whether TZ existed at all, because an unset variable and an empty one are
        // different states to restore.
        m_Had = old != nullptr;
        if (m_Had)
            m_Old = old;
        setenv("TZ", zone, 1);
        // Makes the C library take up the changed variable.
        tzset();
    }
    // The guard restores the zone at the end of its block, so values that depend on the zone must
    // be read inside it.
    ~TimeZone()
    {
        if (m_Had)
            setenv("TZ", m_Old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_Had = false;
    std::string m_Old;
};

TEST_F(ScriptDateTime, CalendarFieldsAndArithmetic)
{
    struct Case
    {
        DateTime value;
        int32_t year, month, day, hour, minute, second;
        DayOfWeek weekday;
        const char* text;
    };
    // The rows sit on the edges of the calendar: first and last year, leap days, and month and
    // year ends. Adding 1.5 days to noon on December 31 gives midnight on January 2, so a fraction
    // of a day has to carry through day, month and year.
    const Case cases[] = {
        {Make(1, 1, 1), 1, 1, 1, 0, 0, 0, DayOfWeek::Monday, "01/01/0001 00:00:00"},
        {Make(2024, 2, 29, 23, 59, 58), 2024, 2, 29, 23, 59, 58, DayOfWeek::Thursday, "02/29/2024 23:59:58"},
        {Make(2000, 3, 1), 2000, 3, 1, 0, 0, 0, DayOfWeek::Wednesday, "03/01/2000 00:00:00"},
        {Make(1970, 1, 1).AddSeconds(1e9), 2001, 9, 9, 1, 46, 40, DayOfWeek::Sunday, "09/09/2001 01:46:40"},
        {Make(2026, 12, 31, 12).AddDays(1.5), 2027, 1, 2, 0, 0, 0, DayOfWeek::Saturday, "01/02/2027 00:00:00"},
        {Make(9999, 12, 31, 23, 59, 59), 9999, 12, 31, 23, 59, 59, DayOfWeek::Friday, "12/31/9999 23:59:59"},
        {Make(2022, 11, 1), 2022, 11, 1, 0, 0, 0, DayOfWeek::Tuesday, "11/01/2022 00:00:00"},
        // A day on across a month's end and across a leap day.
        {Make(2024, 1, 31).AddDays(1), 2024, 2, 1, 0, 0, 0, DayOfWeek::Thursday, "02/01/2024 00:00:00"},
        {Make(2024, 2, 28).AddDays(1), 2024, 2, 29, 0, 0, 0, DayOfWeek::Thursday, "02/29/2024 00:00:00"},
        {Make(2024, 2, 29).AddDays(1), 2024, 3, 1, 0, 0, 0, DayOfWeek::Friday, "03/01/2024 00:00:00"},
        {Make(2023, 2, 28).AddDays(1), 2023, 3, 1, 0, 0, 0, DayOfWeek::Wednesday, "03/01/2023 00:00:00"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.value.get_Year(), c.year) << c.text;
        EXPECT_EQ(c.value.get_Month(), c.month) << c.text;
        EXPECT_EQ(c.value.get_Day(), c.day) << c.text;
        EXPECT_EQ(c.value.get_Hour(), c.hour) << c.text;
        EXPECT_EQ(c.value.get_Minute(), c.minute) << c.text;
        EXPECT_EQ(c.value.get_Second(), c.second) << c.text;
        EXPECT_EQ(c.value.get_DayOfWeek(), c.weekday) << c.text;
        EXPECT_EQ(StringToUTF8(ObjectToString(Box(c.value))), c.text);
    }
    EXPECT_EQ(Make(1970, 1, 1).get_Ticks(), DateTime::kUnixEpochTicks);
    // 2023 is not a leap year, so February 29 does not exist; the next lines take a month, an hour
    // and a sum just past their limits.
    EXPECT_EQ(test::Thrown([] { Make(2023, 2, 29); }), "System.ArgumentOutOfRangeException");
    EXPECT_EQ(test::Thrown([] { Make(2023, 13, 1); }), "System.ArgumentOutOfRangeException");
    EXPECT_EQ(test::Thrown([] { Make(2023, 1, 1, 24); }), "System.ArgumentOutOfRangeException");
    EXPECT_EQ(test::Thrown([] { Make(9999, 12, 31).AddDays(1); }), "System.ArgumentOutOfRangeException");

    const DateTime a = Make(2026, 3, 1, 12);
    const DateTime b = Make(2026, 2, 27, 6, 30);
    // From February 27, 06:30 to March 1, 12:00 is 2 days and 5.5 hours, as February 2026 has 28
    // days. The total is 2 * 24 + 5.5 = 53.5 hours.
    const TimeSpan span = a - b;
    EXPECT_EQ(span.get_Days(), 2);
    EXPECT_EQ(span.get_Hours(), 5);
    EXPECT_EQ(span.get_Minutes(), 30);
    EXPECT_DOUBLE_EQ(span.get_TotalHours(), 53.5);
    EXPECT_EQ(StringToUTF8(ObjectToString(Box(span))), "2.05:30:00");
    // One sign in front covers the whole span, days and time alike.
    EXPECT_EQ(StringToUTF8(ObjectToString(Box(b - a))), "-2.05:30:00");
    EXPECT_TRUE(b < a);
    EXPECT_TRUE(a > b);
    EXPECT_EQ(a.CompareTo(b), 1);
    EXPECT_TRUE(b.Add(span) == a);
    EXPECT_TRUE(a.get_Date() == Make(2026, 3, 1));
    // Only the part below a full second is reported: 500, not 1500.
    EXPECT_EQ(TimeSpan::FromSeconds(1.5).get_Milliseconds(), 500);
}

TEST_F(ScriptDateTime, NowReadsTheLocalDateOfAFixedClock)
{
    // 2026-03-02 03:30 UTC is still March 1 on the American west coast and
    // already the afternoon of March 2 in New Zealand.
    DateTime::SetFixedClock(Make(2026, 3, 2, 3, 30).get_Ticks());
    {
        // Eight hours behind UTC in early March, so 03:30 becomes 19:30 on the day before.
        TimeZone zone("America/Los_Angeles");
        const DateTime now = DateTime::get_Now();
        EXPECT_EQ(now.get_Day(), 1);
        EXPECT_EQ(now.get_Hour(), 19);
        EXPECT_EQ(now.get_Kind(), 2);
        EXPECT_TRUE(DateTime::get_Today() == Make(2026, 3, 1));
        EXPECT_EQ(DateTime::get_Today().get_DayOfWeek(), DayOfWeek::Sunday);
        // Converting back needs the same zone, so this has to stay inside the block.
        EXPECT_TRUE(now.ToUniversalTime() == Make(2026, 3, 2, 3, 30));
    }
    {
        TimeZone zone("Pacific/Auckland");
        EXPECT_TRUE(DateTime::get_Now() == Make(2026, 3, 2, 16, 30)); // NZDT, UTC+13
    }
    EXPECT_TRUE(DateTime::get_UtcNow() == Make(2026, 3, 2, 3, 30));

    // A fixed local date is that date's Today in every zone, also where UTC
    // has already reached the next day or is still on the one before.
    for (const char* name : {"Etc/GMT+11", "Pacific/Kiritimati", "UTC"})
    {
        // The zone must be in force before the date is fixed, because a local date stands for a
        // different instant in each zone.
        TimeZone zone(name);
        DateTime::SetFixedLocalDate(2024, 10, 24);
        EXPECT_TRUE(DateTime::get_Today() == Make(2024, 10, 24)) << name;
        // The fixed date is placed at noon local time.
        EXPECT_EQ(DateTime::get_Now().get_Hour(), 12) << name;
    }
    {
        TimeZone zone("Etc/GMT+11");
        DateTime::SetFixedLocalDate(2024, 10, 24);
        // In the Etc names the sign is reversed: GMT+11 lies 11 hours behind UTC, so local noon is
        // 23:00 UTC on the same date.
        EXPECT_EQ(DateTime::get_UtcNow().get_Hour(), 23);
        EXPECT_TRUE(DateTime::get_UtcNow().get_Date() == Make(2024, 10, 24));
    }

    // Released, the clock runs again.
    DateTime::SetFixedClock(-1);
    // A tick is 100 ns, so a second has 10,000,000 of them. std::time gives whole seconds only,
    // hence the margin of one second below and two above.
    const int64_t before = DateTime::kUnixEpochTicks + static_cast<int64_t>(std::time(nullptr)) * 10000000;
    const int64_t now = DateTime::get_UtcNow().get_Ticks();
    EXPECT_GE(now, before - 10000000);
    EXPECT_LE(now, before + 20000000);
}
} // namespace

TEST_F(ScriptDateTime, TheDefaultTextReadsBack)
{
    const DateTime t = Make(2024, 2, 29, 23, 5, 9);
    DateTime back{};
    ASSERT_TRUE(DateTime::TryParse(t.ToString_impl(), back));
    EXPECT_EQ(back, t);
    // Spaces around the text are accepted. The month comes first, so this is January 2 of the year
    // 3.
    EXPECT_TRUE(DateTime::TryParse(StringNew("  01/02/0003 04:05:06 "), back));
    EXPECT_EQ(back, Make(3, 1, 2, 4, 5, 6));
    // Fields need their full width, slashes, a time part and nothing after it, besides forming a
    // real date.
    for (const char* bad :
         {"", "02/30/2024 00:00:00", "02/29/2023 00:00:00", "13/01/2024 00:00:00", "01/01/2024 24:00:00",
          "1/1/2024 00:00:00", "01-01-2024 00:00:00", "01/01/2024", "01/01/2024 00:00:00 PM", "00/01/2024 00:00:00"})
    {
        EXPECT_FALSE(DateTime::TryParse(StringNew(bad), back)) << bad;
        // A failed parse resets the output. Before the first bad text it still holds the date of
        // the year 3, so a parser that left it alone would be noticed.
        EXPECT_EQ(back.get_Ticks(), 0) << bad;
    }
    EXPECT_FALSE(DateTime::TryParse(nullptr, back));
}
