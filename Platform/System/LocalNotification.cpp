/*
 * Translates dates between text and seconds from 2001-01-01 UTC, checks time-zone names against
 * the system database, and builds notifications from property lists. Both date directions go
 * through a whole day count, made by DaysFromCivil and undone by CivilFromDays, so no C library
 * time function or local zone is involved. FromPlist relies on the date reader and the zone check,
 * and leaves a field at its default when an entry does not fit. The current calendar and the
 * class-available flag are process-wide values without a lock.
 */
#include "Platform/System/LocalNotification.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace sys
{
const char* const kCalendarGregorian = "gregorian";
const char* const kCalendarBuddhist = "buddhist";
const char* const kCalendarChinese = "chinese";
const char* const kCalendarHebrew = "hebrew";
const char* const kCalendarIslamic = "islamic";
const char* const kCalendarIslamicCivil = "islamic-civil";
const char* const kCalendarJapanese = "japanese";
const char* const kCalendarRepublicOfChina = "roc";
const char* const kCalendarPersian = "persian";
const char* const kCalendarIndian = "indian";
const char* const kCalendarISO8601 = "iso8601";
const char* const kLocalNotificationDefaultSoundName = "LocalNotificationDefaultSound";

namespace
{
std::string g_CurrentCalendar = kCalendarGregorian;
bool g_HasLocalNotificationClass = true;

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Subtracting 399 makes the division round down for
    // negative years: -1 gives era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months count from March as 0, and (153 * month + 2) / 5 is the number of days before that
    // month: 31 for April, 306 for January.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01. For 2001-01-01 the era is 5 and
    // doe is 306, so the result is 730485 + 306 - 719468 = 11323.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same March-based years and 400-year eras.
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. On an era's last day, 146096, this gives
    // 145999 / 365 = 399; without the final term it would be 400, one year too many.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // Months 10 and 11 are January and February, which belong to the next civil year, so the line
    // below adds one. Day 306 of an era comes out as 1 January.
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

// Has to stay above the two limits below, because constants in one file are initialised in order
// and both use it.
const int64_t kReferenceDays = DaysFromCivil(2001, 1, 1);
// The dates the text holds: 0001-01-01T00:00:00 to 9999-12-31T23:59:59.999999,
// in microseconds from the reference date.
constexpr unsigned kFirstYear = 1;
const int64_t kFirstMicrosecond = (DaysFromCivil(kFirstYear, 1, 1) - kReferenceDays) * 86400 * 1000000;
// One microsecond before the year 10000 begins.
const int64_t kLastMicrosecond = (DaysFromCivil(10000, 1, 1) - kReferenceDays) * 86400 * 1000000 - 1;

// The decimal number of `count` digits at `at`; false when one is no digit.
bool Digits(const std::string& text, size_t at, size_t count, unsigned& value)
{
    value = 0;
    // Does no bounds check of its own: the caller must know that the text reaches at + count.
    for (size_t i = at; i < at + count; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return true;
}

// A stored whole number as a 32-bit field: beyond its range it saturates.
int32_t Int32Entry(const PlistValue& value)
{
    // 3000000000 is stored as 2147483647 instead of wrapping to a negative number.
    return static_cast<int32_t>(std::clamp<int64_t>(value.IntegerValue(), INT32_MIN, INT32_MAX));
}

// An empty part fails, which rules out leading, trailing and doubled slashes and so absolute
// paths. No dot is allowed anywhere in a part.
bool ValidZonePart(const std::string& part)
{
    if (part.empty() || part == "." || part == "..")
        return false;
    for (char c : part)
    {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '+';
        if (!ok)
            return false;
    }
    return true;
}

// An entry of another type reads as absent, while an empty string stays a present, empty text.
std::optional<std::string> TextEntry(const PlistValue& dictionary, const char* key)
{
    const PlistValue* value = dictionary.Find(key);
    if (value == nullptr || value->GetType() != PlistValue::Type::String)
        return std::nullopt;
    return value->StringValue();
}
} // namespace

const std::string& CurrentCalendarIdentifier()
{
    return g_CurrentCalendar;
}

void SetCurrentCalendarIdentifier(const std::string& identifier)
{
    g_CurrentCalendar = identifier;
}

bool IsKnownTimeZoneName(const std::string& name)
{
    // The name becomes a path below the database folder: only plain parts.
    if (name.empty() || name.size() > 128)
        return false;
    size_t start = 0;
    while (true)
    {
        const size_t slash = name.find('/', start);
        // "Europe/Paris" is checked as "Europe" and then "Paris"; the last part has no slash after
        // it and ends the loop.
        if (!ValidZonePart(name.substr(start, slash == std::string::npos ? std::string::npos : slash - start)))
            return false;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    std::ifstream file("/usr/share/zoneinfo/" + name, std::ios::binary);
    char magic[4] = {};
    // A file too short for four bytes fails the read, so the comparison runs only on bytes that
    // were really read.
    return file.read(magic, 4) && std::memcmp(magic, "TZif", 4) == 0;
}

bool DateToReferenceSeconds(const PlistValue& date, double& seconds)
{
    if (date.GetType() != PlistValue::Type::Date)
        return false;
    // "YYYY-MM-DDTHH:MM:SS" at fixed places: four-digit years only, as the
    // writer makes them (and as script dates can hold them).
    const std::string& text = date.StringValue();
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The length test comes first because the fixed positions after it are read unchecked. Second
    // 60 is let through for leap seconds and counts as the first second of the next minute.
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
        !Digits(text, 0, 4, year) || !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day) ||
        !Digits(text, 11, 2, hour) || !Digits(text, 14, 2, minute) || !Digits(text, 17, 2, second) ||
        year < kFirstYear || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    double fraction = 0.0;
    size_t at = 19;
    if (at < text.size() && text[at] == '.')
    {
        // Each digit weighs a tenth of the one before, so ".25" adds 0.2 and 0.05. The number of
        // digits is not limited.
        double scale = 0.1;
        ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        {
            fraction += (text[at++] - '0') * scale;
            scale /= 10.0;
        }
    }
    // The time counts as UTC with or without the "Z". Anything left over, such as an offset
    // "+02:00", makes the text invalid.
    if (at < text.size() && text[at] == 'Z')
        ++at;
    if (at != text.size())
        return false;
    const int64_t days = DaysFromCivil(year, month, day) - kReferenceDays;
    const int64_t whole = days * 86400 + hour * 3600 + minute * 60 + second;
    // A leap second on the last day would end past what the text holds.
    if (whole > kLastMicrosecond / 1000000)
        return false;
    seconds = static_cast<double>(whole) + fraction;
    return true;
}

PlistValue DateFromReferenceSeconds(double seconds)
{
    // NaN and the infinities become the reference date itself.
    if (!std::isfinite(seconds))
        seconds = 0.0;
    // Whole microseconds, so the text reads back as the same instant; kept
    // within the four-digit years the text (and the reader) has.
    const double micro = std::floor(seconds * 1e6 + 0.5);
    // The limits are compared as doubles before the cast, because converting a double beyond the
    // range of int64_t is undefined.
    int64_t total = micro <= static_cast<double>(kFirstMicrosecond)  ? kFirstMicrosecond
                    : micro >= static_cast<double>(kLastMicrosecond) ? kLastMicrosecond
                                                                     : static_cast<int64_t>(micro);
    total = std::clamp(total, kFirstMicrosecond, kLastMicrosecond);
    int64_t wholeSeconds = total / 1000000;
    int64_t rest = total % 1000000;
    // Division truncates towards zero, so instants before 2001 need a borrow here and again for
    // the days. A total of -1 becomes second -1 with 999999 microseconds, then day -1 with 86399
    // seconds: 2000-12-31T23:59:59.999999Z.
    if (rest < 0)
    {
        rest += 1000000;
        --wholeSeconds;
    }
    int64_t days = wholeSeconds / 86400;
    int64_t inDay = wholeSeconds % 86400;
    if (inDay < 0)
    {
        inDay += 86400;
        --days;
    }
    int64_t y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(days + kReferenceDays, y, m, d);
    char text[64];
    // Whole seconds are written without a fraction: 0 gives "2001-01-01T00:00:00Z".
    if (rest == 0)
        std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<long long>(y), m, d,
                      static_cast<long long>(inDay / 3600), static_cast<long long>(inDay / 60 % 60),
                      static_cast<long long>(inDay % 60));
    else
        std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%06lldZ", static_cast<long long>(y), m,
                      d, static_cast<long long>(inDay / 3600), static_cast<long long>(inDay / 60 % 60),
                      static_cast<long long>(inDay % 60), static_cast<long long>(rest));
    return PlistValue::Date(text);
}

// An unknown name also clears a zone that was set earlier.
void LocalNotification::SetTimeZoneName(const std::string& name)
{
    if (IsKnownTimeZoneName(name))
        timeZone = name;
    else
        timeZone.reset();
}

LocalNotification LocalNotification::FromPlist(const PlistValue& value)
{
    LocalNotification n;
    if (value.GetType() == PlistValue::Type::String)
    {
        n.alertBody = value.StringValue();
        return n;
    }
    if (value.GetType() != PlistValue::Type::Dictionary)
        return n;
    double seconds = 0.0;
    // Goes through a local variable so that fireDate stays empty when the date cannot be read.
    if (const PlistValue* date = value.Find("fireDate"); date != nullptr && DateToReferenceSeconds(*date, seconds))
        n.fireDate = seconds;
    if (std::optional<std::string> zone = TextEntry(value, "timeZone"))
        n.SetTimeZoneName(*zone);
    if (const PlistValue* interval = value.Find("repeatInterval"); interval != nullptr && interval->IsNumber())
        n.repeatInterval = Int32Entry(*interval);
    n.repeatCalendar = TextEntry(value, "repeatCalendar");
    n.alertBody = TextEntry(value, "alertBody");
    n.alertAction = TextEntry(value, "alertAction");
    // Takes a number as well as a boolean; any other type leaves the default, true.
    if (const PlistValue* action = value.Find("hasAction");
        action != nullptr && (action->IsNumber() || action->GetType() == PlistValue::Type::Boolean))
        n.hasAction = action->BoolValue();
    n.alertLaunchImage = TextEntry(value, "alertLaunchImage");
    if (const PlistValue* badge = value.Find("applicationIconBadgeNumber"); badge != nullptr && badge->IsNumber())
        n.applicationIconBadgeNumber = Int32Entry(*badge);
    n.soundName = TextEntry(value, "soundName");
    // Other types are skipped, so userInfo is either a dictionary or null.
    if (const PlistValue* info = value.Find("userInfo");
        info != nullptr && info->GetType() == PlistValue::Type::Dictionary)
        n.userInfo = *info;
    return n;
}

bool HasLocalNotificationClass()
{
    return g_HasLocalNotificationClass;
}

void SetHasLocalNotificationClass(bool available)
{
    // Only records the flag; FromPlist and the date functions work the same either way.
    g_HasLocalNotificationClass = available;
}
} // namespace sys
