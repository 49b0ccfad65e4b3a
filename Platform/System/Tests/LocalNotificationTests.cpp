/*
 * Checks the conversions behind local notifications: time zone names, dates as seconds from the
 * start of 2001 and back, numbers into 32-bit fields, and a whole notification read from a
 * property list value. Most tests walk a table of inputs with their expected results. Input that
 * does not fit is refused, held to the nearest limit or left out, depending on the conversion.
 */
#include "Platform/System/LocalNotification.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

using sys::PlistValue;

TEST(LocalNotificationStandIn, TimeZonesAreDatabaseNamesOnly)
{
    // Some refused names, such as "Europe//Berlin", would lead to a real zone file if used as a
    // path, so finding a file is not enough to accept a name.
    const struct
    {
        const char* name;
        bool known;
    } cases[] = {
        {"Europe/Berlin", true},
        {"UTC", true},
        {"America/Argentina/Buenos_Aires", true},
        {"Mars/Olympus", false},
        {"", false},
        {"../zoneinfo/UTC", false},
        {"/usr/share/zoneinfo/UTC", false},
        {"Europe/./Berlin", false},
        {"Europe//Berlin", false},
        {"Europe", false}, // a folder, not a zone
        {"UTC\nx", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sys::IsKnownTimeZoneName(c.name), c.known) << c.name;

    sys::LocalNotification n;
    n.SetTimeZoneName("Asia/Tokyo");
    EXPECT_EQ(n.timeZone, std::optional<std::string>("Asia/Tokyo"));
    // A valid zone was set just before, so this shows that an unknown name clears the field and
    // does not keep the old value.
    n.SetTimeZoneName("Nowhere/Town");
    EXPECT_FALSE(n.timeZone.has_value());
}

TEST(LocalNotificationStandIn, DatesCountSecondsFromTheReferenceDate)
{
    // 1 March is 31 + 28 = 59 days after the start of 2001. The 2024 case is 8459.5 days, five
    // leap days of earlier years included.
    const struct
    {
        const char* text;
        double seconds;
    } cases[] = {
        {"2001-01-01T00:00:00Z", 0.0},          {"2001-01-01T00:00:01.5Z", 1.5},
        {"2000-12-31T23:59:59Z", -1.0},         {"2001-03-01T00:00:00Z", 59.0 * 86400.0},
        {"1970-01-01T00:00:00Z", -978307200.0}, {"2024-02-29T12:00:00Z", 730900800.0},
    };
    for (const auto& c : cases)
    {
        // A start value that no case expects, so a call that returns true without writing a result
        // is noticed.
        double seconds = -12345.0;
        ASSERT_TRUE(sys::DateToReferenceSeconds(PlistValue::Date(c.text), seconds)) << c.text;
        EXPECT_DOUBLE_EQ(seconds, c.seconds) << c.text;
        double back = -12345.0;
        // The way back is compared in seconds, not as text, since one instant can be written in
        // more than one way.
        ASSERT_TRUE(sys::DateToReferenceSeconds(sys::DateFromReferenceSeconds(c.seconds), back)) << c.text;
        EXPECT_DOUBLE_EQ(back, c.seconds) << c.text;
    }
    EXPECT_EQ(sys::DateFromReferenceSeconds(0.0).StringValue(), "2001-01-01T00:00:00Z");
    // NaN names no instant, so it is written as the reference date.
    EXPECT_EQ(sys::DateFromReferenceSeconds(std::nan("")).StringValue(), "2001-01-01T00:00:00Z");
    double seconds = 0.0;
    for (const char* bad : {"", "tomorrow", "2001-13-01T00:00:00Z", "2001-01-01T00:00:00Zjunk", "2001-01-01"})
        EXPECT_FALSE(sys::DateToReferenceSeconds(PlistValue::Date(bad), seconds)) << bad;
    // The text is a valid date, but the value's kind is string, and the kind decides.
    EXPECT_FALSE(sys::DateToReferenceSeconds(PlistValue::String("2001-01-01T00:00:00Z"), seconds));
}

// Dates hold the four-digit years, as the writer writes them and script
// dates hold them: every date the reader takes writes back as text that
// reads as the same instant (a year-9999 date came back as 5170, a leap
// second after the last day as the day before, a five-digit year overflowed
// a script date's ticks).
TEST(LocalNotificationStandIn, DatesReadAndWriteTheSameFourDigitYears)
{
    // The final Z may be missing, and second 60 is read as a leap second. Year 4000 has a 29
    // February because it divides by 400.
    const char* const accepted[] = {"0001-01-01T00:00:00Z", "9999-12-31T23:59:59.999999Z", "9999-12-31T23:59:59",
                                    "1999-12-31T23:59:60Z", "4000-02-29T00:00:00.5Z"};
    for (const char* text : accepted)
    {
        double seconds = 0.0, back = 0.0;
        ASSERT_TRUE(sys::DateToReferenceSeconds(PlistValue::Date(text), seconds)) << text;
        ASSERT_TRUE(sys::DateToReferenceSeconds(sys::DateFromReferenceSeconds(seconds), back)) << text;
        // Near year 9999 the seconds reach about 2.5e11, where neighbouring doubles lie some
        // 0.00003 apart. The second term widens the tolerance there to about 0.00025 seconds; near
        // 2001 it stays at a microsecond.
        EXPECT_NEAR(back, seconds, 1e-6 + std::fabs(seconds) * 1e-15) << text;
    }
    double seconds = 0.0;
    // Years must lie between 1 and 9999, and each field takes digits only: a sign or space inside
    // it, or another separator, is refused. The leap second at the end of 1999 is fine, but this
    // one would fall in year 10000.
    const char* const refused[] = {
        "0000-12-31T23:59:59Z",        "10000-01-01T00:00:00Z", "-001-01-01T00:00:00Z", " 2001-01-01T00:00:00Z",
        "2001-+1-01T00:00:00Z",        "2001-01- 1T00:00:00Z",  "2001-01-01T-1:00:00Z", "2001/01/01T00:00:00Z",
        "9999-12-31T23:59:60.999999Z", // the fuzzer's leap second after the last day
    };
    for (const char* text : refused)
        EXPECT_FALSE(sys::DateToReferenceSeconds(PlistValue::Date(text), seconds)) << text;

    // Seconds beyond the years the text holds are written as its first or last instant.
    EXPECT_EQ(sys::DateFromReferenceSeconds(1e300).StringValue(), "9999-12-31T23:59:59.999999Z");
    EXPECT_EQ(sys::DateFromReferenceSeconds(-1e300).StringValue(), "0001-01-01T00:00:00Z");
    // Infinity is treated like NaN and gives the reference date, while huge finite values go to
    // the nearest end of the range.
    EXPECT_EQ(sys::DateFromReferenceSeconds(std::numeric_limits<double>::infinity()).StringValue(),
              "2001-01-01T00:00:00Z");
}

// Whole numbers beyond a field's 32 bits saturate instead of wrapping.
TEST(LocalNotificationStandIn, NumbersBeyondTheFieldsSaturate)
{
    // Cutting 2 to the power 40 down to 32 bits would give 0, so a wrapped value could not be
    // mistaken for a saturated one. Fractions are cut towards zero: -2.5 becomes -2.
    const struct
    {
        PlistValue stored;
        int32_t field;
    } cases[] = {
        {PlistValue::Real(1e300), INT32_MAX}, // the fuzzer's record
        {PlistValue::Real(-1e300), INT32_MIN},
        {PlistValue::Integer(int64_t{1} << 40), INT32_MAX},
        {PlistValue::Integer(-(int64_t{1} << 40)), INT32_MIN},
        {PlistValue::Real(-2.5), -2},
        {PlistValue::Integer(16, 'i'), 16},
    };
    for (const auto& c : cases)
    {
        // The same value goes into two fields, so both conversions are checked.
        const sys::LocalNotification n = sys::LocalNotification::FromPlist(
            PlistValue::MakeDictionary({{"repeatInterval", c.stored}, {"applicationIconBadgeNumber", c.stored}}));
        EXPECT_EQ(n.repeatInterval, c.field) << c.stored.RealValue();
        EXPECT_EQ(n.applicationIconBadgeNumber, c.field) << c.stored.RealValue();
    }
}

TEST(LocalNotificationStandIn, ShellFormKeepsWellTypedEntries)
{
    // A bare string stands for a notification with only its alert text.
    EXPECT_EQ(sys::LocalNotification::FromPlist(PlistValue::String("Time to play")).alertBody,
              std::optional<std::string>("Time to play"));

    PlistValue info = PlistValue::MakeDictionary();
    info.DictionaryItems()["level"] = PlistValue::Integer(2);
    PlistValue form = PlistValue::MakeDictionary({
        {"fireDate", PlistValue::Date("2001-01-01T00:01:00Z")},
        {"timeZone", PlistValue::String("Europe/Paris")},
        {"repeatInterval", PlistValue::Integer(16, 'i')},
        {"repeatCalendar", PlistValue::String(sys::kCalendarHebrew)},
        {"alertAction", PlistValue::String("Play")},
        {"hasAction", PlistValue::Boolean(false)},
        {"applicationIconBadgeNumber", PlistValue::Integer(4, 'i')},
        {"soundName", PlistValue::Integer(1)}, // wrong kind: left out
        {"userInfo", info},
    });
    const sys::LocalNotification n = sys::LocalNotification::FromPlist(form);
    // The date is one minute after the reference date, hence 60 seconds.
    EXPECT_EQ(n.fireDate, std::optional<double>(60.0));
    EXPECT_EQ(n.timeZone, std::optional<std::string>("Europe/Paris"));
    EXPECT_EQ(n.repeatInterval, 16);
    EXPECT_EQ(n.repeatCalendar, std::optional<std::string>("hebrew"));
    // The dictionary has no alertBody entry, so the field stays unset and is not an empty text.
    EXPECT_FALSE(n.alertBody.has_value());
    EXPECT_EQ(n.alertAction, std::optional<std::string>("Play"));
    EXPECT_FALSE(n.hasAction);
    EXPECT_EQ(n.applicationIconBadgeNumber, 4);
    // An entry of the wrong kind is skipped on its own; the others in the same dictionary are
    // still read.
    EXPECT_FALSE(n.soundName.has_value());
    ASSERT_NE(n.userInfo.Find("level"), nullptr);
    EXPECT_EQ(n.userInfo.Find("level")->IntegerValue(), 2);
}
