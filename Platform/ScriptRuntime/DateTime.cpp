/*
 * Does the calendar, clock and text work behind the DateTime and TimeSpan values and registers
 * both, with DayOfWeek, in an image. Dates pass through a day count: DateTicks turns year, month
 * and day into ticks, and CivilOf turns ticks back into a date for the getters and the text. Clock
 * readings start in UtcNowTicks, which prefers the instant held in the process-wide g_FixedClock;
 * get_Now converts that to local time and get_Today cuts it to the day. Local time rests on the C
 * library's zone rules in both directions. Out-of-range input raises, except in TryParse, which
 * answers false, and ToUniversalTime, which clamps.
 */
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Text.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace srt
{
namespace
{
constexpr int64_t kTicksPerSecond = TimeSpan::kTicksPerSecond;
constexpr int64_t kTicksPerDay = TimeSpan::kTicksPerDay;

// A fixed UTC instant in ticks, or -1 for the system clock.
std::atomic<int64_t> g_FixedClock{-1};

// Days from 0001-01-01 to the date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // January and February count as months of the previous year, so a leap day is the last day of
    // its year and shifts no later month.
    y -= m <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are moved down by 399 first to get the
    // floor.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: 0 for
    // March, 155 / 5 = 31 for April.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 306; // 0000-03-01 based, moved to 0001-01-01
}

struct Civil
{
    int32_t year, month, day;
};

// The inverse of DaysFromCivil, and it must stay so. Day 0 gives z = 306, yoe = 0, doy = 306, mp =
// 10, hence day 1, month 1, and year 0 + 1 = 1.
Civil CivilFromDays(int64_t days)
{
    const int64_t z = days + 306;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. For doe = 1460, the leap day that ends the
    // first four years, (1460 - 1) / 365 = 3, while a plain division would already give year 4.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp + (mp < 10 ? 3 : -9);
    // January and February get back the year that the March-based count took from them.
    return Civil{static_cast<int32_t>(era * 400 + yoe + (m <= 2 ? 1 : 0)), static_cast<int32_t>(m),
                 static_cast<int32_t>(d)};
}

// Works out to 0, because DaysFromCivil already counts from 0001-01-01. DateTicks subtracts it and
// CivilOf adds it, so the two must keep using the same origin.
const int64_t kDayZero = DaysFromCivil(1, 1, 1);

bool IsLeap(int32_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table directly.
int32_t DaysInMonth(int32_t y, int32_t m)
{
    static constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Midnight of the date in ticks. The exception names "day" whichever part is out of range.
int64_t DateTicks(int32_t year, int32_t month, int32_t day)
{
    // The month is tested before DaysInMonth runs, and the short circuit keeps a bad month from
    // reaching its table.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        RaiseArgumentOutOfRange("day");
    return (DaysFromCivil(year, month, day) - kDayZero) * kTicksPerDay;
}

Civil CivilOf(int64_t ticks)
{
    return CivilFromDays(ticks / kTicksPerDay + kDayZero);
}

// Current UTC instant in ticks. Tick 0 is a valid fixed instant, so only negative values mean the
// system clock. Relaxed order is enough because no other data is published along with this one
// value.
int64_t UtcNowTicks()
{
    const int64_t fixed = g_FixedClock.load(std::memory_order_relaxed);
    if (fixed >= 0)
        return fixed;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return DateTime::kUnixEpochTicks + static_cast<int64_t>(now.tv_sec) * kTicksPerSecond + now.tv_nsec / 100;
}

// Adds value * scale ticks, rounded to the nearest tick, and raises when the result leaves 0 to
// kMaxTicks. AddDays(1.5) adds 1296000000000 ticks.
int64_t AddTicks(int64_t ticks, double value, double scale)
{
    if (!std::isfinite(value))
        RaiseArgumentOutOfRange("value");
    const double added = std::round(value * scale);
    // Must come before the cast, since converting a double outside the int64_t range is undefined.
    // It also bounds the sum below to about 6.3e18, which still fits in 64 bits.
    if (std::fabs(added) > static_cast<double>(DateTime::kMaxTicks))
        RaiseArgumentOutOfRange("value");
    const int64_t total = ticks + static_cast<int64_t>(added);
    if (total < 0 || total > DateTime::kMaxTicks)
        RaiseArgumentOutOfRange("value");
    return total;
}
} // namespace

// Parts need not be in their usual range and simply carry over: 90 minutes reads back as 1 hour
// and 30 minutes.
void TimeSpan::ctor_hms(int32_t hours, int32_t minutes, int32_t seconds)
{
    _ticks = (static_cast<int64_t>(hours) * 3600 + static_cast<int64_t>(minutes) * 60 + seconds) * kTicksPerSecond;
}

void TimeSpan::ctor_dhms(int32_t days, int32_t hours, int32_t minutes, int32_t seconds)
{
    ctor_hms(hours, minutes, seconds);
    _ticks += static_cast<int64_t>(days) * kTicksPerDay;
}

TimeSpan TimeSpan::FromSeconds(double seconds)
{
    // The limit keeps the tick count at or below 9.2e18, just under the int64_t maximum of about
    // 9.22e18. NaN and infinity raise here as well.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9.2e11)
        RaiseOverflow("TimeSpan overflowed because the duration is too long.");
    // Rounds to whole milliseconds, not ticks: 1.23456 s becomes 1235 ms, or 12350000 ticks.
    return TimeSpan{static_cast<int64_t>(std::round(seconds * 1000)) * 10000};
}

// Shares the range check and the millisecond rounding of FromSeconds.
TimeSpan TimeSpan::FromDays(double days)
{
    return FromSeconds(days * 86400);
}

// Days appear only when not zero, and the fraction, always seven digits, only when there is one.
// Minus 36 hours gives "-1.12:00:00".
String* TimeSpan::ToString_impl() const
{
    const bool negative = _ticks < 0;
    // Negating in unsigned arithmetic also works for the smallest int64_t, whose magnitude has no
    // signed counterpart.
    const uint64_t t = negative ? 0 - static_cast<uint64_t>(_ticks) : static_cast<uint64_t>(_ticks);
    const uint64_t perSecond = static_cast<uint64_t>(kTicksPerSecond);
    const uint64_t days = t / static_cast<uint64_t>(kTicksPerDay);
    const uint64_t seconds = t / perSecond;
    const uint64_t fraction = t % perSecond;
    char text[64];
    int n = std::snprintf(text, sizeof text, "%s", negative ? "-" : "");
    if (days > 0)
        n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%llu.",
                           static_cast<unsigned long long>(days));
    n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%02u:%02u:%02u",
                       static_cast<unsigned>(seconds / 3600 % 24), static_cast<unsigned>(seconds / 60 % 60),
                       static_cast<unsigned>(seconds % 60));
    if (fraction != 0)
        std::snprintf(text + n, sizeof text - static_cast<size_t>(n), ".%07u", static_cast<unsigned>(fraction));
    return StringNew(text);
}

void TimeSpan::RegisterClass(ClassBuilder<TimeSpan>& c)
{
    c.flags(TypeSerializable);
    c.field<&TimeSpan::_ticks>("_ticks", Private);
    c.constant<int64_t>("TicksPerSecond", kTicksPerSecond);
    c.constant<int64_t>("TicksPerDay", kTicksPerDay);
    c.constructor<&TimeSpan::ctor_ticks>();
    c.constructor<&TimeSpan::ctor_hms>();
    c.constructor<&TimeSpan::ctor_dhms>();
    c.method<&TimeSpan::FromSeconds>("FromSeconds");
    c.method<&TimeSpan::FromDays>("FromDays");
    c.method<&TimeSpan::get_Ticks>("get_Ticks");
    c.method<&TimeSpan::get_Days>("get_Days");
    c.method<&TimeSpan::get_Hours>("get_Hours");
    c.method<&TimeSpan::get_Minutes>("get_Minutes");
    c.method<&TimeSpan::get_Seconds>("get_Seconds");
    c.method<&TimeSpan::get_Milliseconds>("get_Milliseconds");
    c.method<&TimeSpan::get_TotalDays>("get_TotalDays");
    c.method<&TimeSpan::get_TotalHours>("get_TotalHours");
    c.method<&TimeSpan::get_TotalMinutes>("get_TotalMinutes");
    c.method<&TimeSpan::get_TotalSeconds>("get_TotalSeconds");
    c.method<&TimeSpan::get_TotalMilliseconds>("get_TotalMilliseconds");
    c.virtual_method<&TimeSpan::ToString_impl>("ToString");
}

// Packs without checking: ticks must lie in 0 to kMaxTicks and kind in 0 to 3, as a negative count
// would overwrite the kind bits.
DateTime DateTime::FromTicks(int64_t ticks, int32_t kind)
{
    DateTime d;
    d._dateData = static_cast<uint64_t>(ticks) | (static_cast<uint64_t>(kind) << 62);
    return d;
}

// The kind bits stay 0, so the value is of unspecified kind, as with the other two constructors.
void DateTime::ctor_ticks(int64_t ticks)
{
    if (ticks < 0 || ticks > kMaxTicks)
        RaiseArgumentOutOfRange("ticks");
    _dateData = static_cast<uint64_t>(ticks);
}

void DateTime::ctor_date(int32_t year, int32_t month, int32_t day)
{
    _dateData = static_cast<uint64_t>(DateTicks(year, month, day));
}

void DateTime::ctor_time(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        RaiseArgumentOutOfRange("hour");
    _dateData = static_cast<uint64_t>(DateTicks(year, month, day) +
                                      (hour * 3600 + minute * 60 + second) * kTicksPerSecond);
}

DateTime DateTime::ToUniversalTime() const
{
    if (get_Kind() == 1)
        return *this;
    // Unspecified and local values are taken as local time.
    int64_t ticks = get_Ticks();
    // Reads the local value as if it were UTC, only to split it into calendar fields for mktime.
    int64_t seconds = (ticks - kUnixEpochTicks) / kTicksPerSecond;
    time_t asUtc = static_cast<time_t>(seconds);
    struct tm broken;
    int64_t offset = 0;
    if (gmtime_r(&asUtc, &broken) != nullptr)
    {
        // Lets mktime decide whether daylight saving applies. gmtime_r leaves 0 here, which would
        // force standard time and shift summer values by the daylight saving difference.
        broken.tm_isdst = -1;
        time_t local = mktime(&broken); // the instant whose local reading equals this value
        // In a zone two hours ahead of UTC a reading of 12:00 gives the instant 10:00, so the
        // offset is 7200 seconds. If mktime reports failure the offset stays 0.
        if (local != static_cast<time_t>(-1))
            offset = static_cast<int64_t>(asUtc - local);
    }
    // Only whole seconds are subtracted, so the fraction of the original value survives.
    int64_t utc = ticks - offset * kTicksPerSecond;
    // Near either end of the range the offset can push the result outside it; clamping keeps
    // FromTicks within its precondition.
    if (utc < 0)
        utc = 0;
    if (utc > kMaxTicks)
        utc = kMaxTicks;
    return FromTicks(utc, 1);
}

DateTime DateTime::get_UtcNow()
{
    return FromTicks(UtcNowTicks(), 1);
}

DateTime DateTime::get_Now()
{
    const int64_t utc = UtcNowTicks();
    const time_t seconds = static_cast<time_t>((utc - kUnixEpochTicks) / kTicksPerSecond);
    // Negative for a fixed instant before 1970 with a partial second. The division above then
    // truncated upward, so adding this still gives the exact instant.
    const int64_t fraction = (utc - kUnixEpochTicks) % kTicksPerSecond;
    struct tm local;
    if (localtime_r(&seconds, &local) == nullptr)
        return FromTicks(utc, 2);
    // The time is summed directly, so a leap second of 60 from localtime_r carries into the next
    // minute, where ctor_time would raise.
    const int64_t ticks = DateTicks(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
                          (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * kTicksPerSecond + fraction;
    return FromTicks(ticks, 2);
}

DateTime DateTime::get_Today()
{
    return get_Now().get_Date();
}

void DateTime::SetFixedClock(int64_t utcTicks)
{
    // All negative inputs collapse to the -1 marker, and large ones are capped so that later
    // readings stay valid DateTime ticks.
    g_FixedClock.store(utcTicks < 0 ? -1 : std::min(utcTicks, kMaxTicks), std::memory_order_relaxed);
}

void DateTime::SetFixedLocalDate(int32_t year, int32_t month, int32_t day)
{
    DateTime noon;
    // An impossible date raises here, before the clock is touched.
    noon.ctor_time(year, month, day, 12, 0, 0);
    SetFixedClock(FromTicks(noon.get_Ticks(), 2).ToUniversalTime().get_Ticks());
}

int32_t DateTime::get_Year() const
{
    return CivilOf(get_Ticks()).year;
}

int32_t DateTime::get_Month() const
{
    return CivilOf(get_Ticks()).month;
}

int32_t DateTime::get_Day() const
{
    return CivilOf(get_Ticks()).day;
}

// Adding 1 lines the day count up with the enum, where Sunday is 0: day 0 gives 1, and 0001-01-07,
// day 6, gives 7 % 7 = 0.
DayOfWeek DateTime::get_DayOfWeek() const
{
    // 0001-01-01 was a Monday.
    return static_cast<DayOfWeek>((get_Ticks() / kTicksPerDay + 1) % 7);
}

DateTime DateTime::get_Date() const
{
    return FromTicks(get_Ticks() - get_Ticks() % kTicksPerDay, get_Kind());
}

DateTime DateTime::AddDays(double days) const
{
    return FromTicks(AddTicks(get_Ticks(), days, static_cast<double>(kTicksPerDay)), get_Kind());
}

DateTime DateTime::AddSeconds(double seconds) const
{
    return FromTicks(AddTicks(get_Ticks(), seconds, static_cast<double>(kTicksPerSecond)), get_Kind());
}

DateTime DateTime::Add(TimeSpan span) const
{
    const int64_t ticks = get_Ticks() + span._ticks;
    if (ticks < 0 || ticks > kMaxTicks)
        RaiseArgumentOutOfRange("t");
    return FromTicks(ticks, get_Kind());
}

int32_t DateTime::CompareTo(DateTime other) const
{
    // Compared rather than subtracted, since a tick difference would not fit the 32-bit result.
    return get_Ticks() < other.get_Ticks() ? -1 : (get_Ticks() > other.get_Ticks() ? 1 : 0);
}

// The fraction of a second and the kind are not written, so TryParse restores neither.
String* DateTime::ToString_impl() const
{
    const Civil c = CivilOf(get_Ticks());
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", c.month, c.day, c.year, get_Hour(),
                  get_Minute(), get_Second());
    return StringNew(text);
}

bool DateTime::TryParse(String* text, DateTime& result)
{
    // Set first, so every false return leaves the caller with tick 0 rather than an old value.
    result = DateTime{};
    if (text == nullptr)
        return false;
    int32_t b = 0;
    int32_t e = text->length;
    const char16_t* p = text->chars();
    while (b < e && IsWhiteSpace(p[b]))
        ++b;
    while (e > b && IsWhiteSpace(p[e - 1]))
        --e;
    // MM/dd/yyyy HH:mm:ss: digits at fixed places.
    static constexpr char kPattern[] = "00/00/0000 00:00:00";
    if (e - b != static_cast<int32_t>(sizeof kPattern - 1))
        return false;
    int32_t fields[6] = {};
    int32_t field = 0;
    for (int32_t i = 0; i < e - b; ++i)
    {
        const char16_t c = p[b + i];
        if (kPattern[i] == '0')
        {
            if (c < u'0' || c > u'9')
                return false;
            fields[field] = fields[field] * 10 + (c - u'0');
        }
        else
        {
            if (c != static_cast<char16_t>(kPattern[i]))
                return false;
            // Each separator moves on to the next number. The pattern has five, so the index ends
            // at 5, the last of the six fields.
            ++field;
        }
    }
    const int32_t month = fields[0], day = fields[1], year = fields[2];
    // These checks have to cover what ctor_time would reject, because it raises where this method
    // must return false. The year needs no upper bound, as four digits end at 9999.
    if (year < 1 || month < 1 || month > 12 || day < 1 || fields[3] > 23 || fields[4] > 59 || fields[5] > 59)
        return false;
    static constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Uses the month as an index, so it relies on the check above. 02/29/2023 fails with 29 > 28,
    // while 02/29/2024 passes with 28 + 1.
    if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0))
        return false;
    result.ctor_time(year, month, day, fields[3], fields[4], fields[5]);
    return true;
}

namespace
{
// Named static forms of the operators, so that RegisterClass can pass their addresses. Comparisons
// ignore the kind, and the sum keeps the kind of its left operand.
struct DateTimeOperators
{
    static bool op_Equality(DateTime a, DateTime b) { return a == b; }
    static bool op_Inequality(DateTime a, DateTime b) { return !(a == b); }
    static bool op_LessThan(DateTime a, DateTime b) { return a < b; }
    static bool op_GreaterThan(DateTime a, DateTime b) { return a > b; }
    static bool op_LessThanOrEqual(DateTime a, DateTime b) { return a <= b; }
    static bool op_GreaterThanOrEqual(DateTime a, DateTime b) { return a >= b; }
    static DateTime op_Addition(DateTime a, TimeSpan b) { return a.Add(b); }
};
} // namespace

// FromTicks, TryParse and the two clock setters are not in this list.
void DateTime::RegisterClass(ClassBuilder<DateTime>& c)
{
    c.flags(TypeSerializable);
    c.field<&DateTime::_dateData>("_dateData", Private);
    c.constructor<&DateTime::ctor_ticks>();
    c.constructor<&DateTime::ctor_date>();
    c.constructor<&DateTime::ctor_time>();
    c.method<&DateTime::get_Ticks>("get_Ticks");
    c.method<&DateTime::get_Kind>("get_Kind");
    c.method<&DateTime::ToUniversalTime>("ToUniversalTime");
    c.method<&DateTime::get_Now>("get_Now");
    c.method<&DateTime::get_Today>("get_Today");
    c.method<&DateTime::get_UtcNow>("get_UtcNow");
    c.method<&DateTime::get_Year>("get_Year");
    c.method<&DateTime::get_Month>("get_Month");
    c.method<&DateTime::get_Day>("get_Day");
    c.method<&DateTime::get_Hour>("get_Hour");
    c.method<&DateTime::get_Minute>("get_Minute");
    c.method<&DateTime::get_Second>("get_Second");
    c.method<&DateTime::get_DayOfWeek>("get_DayOfWeek");
    c.method<&DateTime::get_Date>("get_Date");
    c.method<&DateTime::AddDays>("AddDays");
    c.method<&DateTime::AddSeconds>("AddSeconds");
    c.method<&DateTime::Add>("Add");
    c.method<&DateTime::CompareTo>("CompareTo");
    c.method<&DateTime::op_Subtraction>("op_Subtraction");
    c.method<&DateTimeOperators::op_Equality>("op_Equality");
    c.method<&DateTimeOperators::op_Inequality>("op_Inequality");
    c.method<&DateTimeOperators::op_LessThan>("op_LessThan");
    c.method<&DateTimeOperators::op_GreaterThan>("op_GreaterThan");
    c.method<&DateTimeOperators::op_LessThanOrEqual>("op_LessThanOrEqual");
    c.method<&DateTimeOperators::op_GreaterThanOrEqual>("op_GreaterThanOrEqual");
    c.method<&DateTimeOperators::op_Addition>("op_Addition");
    c.virtual_method<&DateTime::ToString_impl>("ToString");
}

void RegisterDateTime(ImageBuilder& image)
{
    image.add<DateTime>("System", "DateTime");
    image.add<TimeSpan>("System", "TimeSpan");
    // The values must keep Sunday as 0 through Saturday as 6, because get_DayOfWeek casts a
    // remainder straight to the enum.
    image.add_enum<DayOfWeek>("System", "DayOfWeek",
                              [](EnumBuilder<DayOfWeek>& e)
                              {
                                  e.value("Sunday", DayOfWeek::Sunday)
                                      .value("Monday", DayOfWeek::Monday)
                                      .value("Tuesday", DayOfWeek::Tuesday)
                                      .value("Wednesday", DayOfWeek::Wednesday)
                                      .value("Thursday", DayOfWeek::Thursday)
                                      .value("Friday", DayOfWeek::Friday)
                                      .value("Saturday", DayOfWeek::Saturday);
                              });
}
} // namespace srt
