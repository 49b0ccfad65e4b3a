/*
 * Finds out which holiday today is and gives it as a number. DetectHoliday runs from the static
 * initializer, stores the result of HolidayOf in s_Holiday and logs its name. GetCurrentHoliday
 * makes sure this has happened, then applies the player's switch and, in debug builds, the
 * override.
 */
#include "Game/Core/HolidayCalendar.h"

#include "Game/Core/DebugOptions.h"
#include "Game/Core/GameSettings.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/ClassStatics.h"
#include "ScriptAPI/Diagnostics/Debug.h"

namespace kvgame
{
namespace
{
srt::DateTime CalendarDate(int32_t year, int32_t month, int32_t day)
{
    srt::DateTime date{};
    date.ctor_date(year, month, day);
    return date;
}

// Indexed by holiday number, so the order has to match the results 0 to 6 of HolidayOf.
const char* const kHolidayNames[] = {"none",      "New Year",     "Valentine's Day", "Easter",
                                     "Halloween", "Thanksgiving", "Christmas"};
} // namespace

int32_t HolidayCalendar::GetCurrentHoliday()
{
    // Has to come before s_Holiday is read; its initial 0 would otherwise pass for a day without a
    // holiday.
    kvapi::RunClassConstructor<HolidayCalendar>();
    int32_t holiday = GameSettings::GetHolidaysOff() ? 0 : s_Holiday;
    // The override beats the player's switch: with holidays off and an override of 6, a debug
    // build still gives 6. An override of 0 counts as not set.
    if (KavelEngine::Debug::get_isDebugBuild())
        if (DebugOptions* options = DebugOptions::GetInstance(); options != nullptr && options->holidayOverride != 0)
            return options->holidayOverride;
    return holiday;
}

// The Gregorian computus in Oudin's form; divisions truncate toward zero.
void HolidayCalendar::ComputeEasterMonthDay(int32_t year, int32_t& month, int32_t& day)
{
    const int32_t g = year % 19;
    const int32_t c = year / 100;
    const int32_t h = (c - year / 400 - (8 * c + 13) / 25 + 19 * g + 15) % 30;
    const int32_t i = h - (h / 28) * (1 - (h / 28) * (29 / (h + 1)) * ((21 - g) / 11));
    const int32_t j = (year + year / 4 + i + 2 - c + year / 400) % 7;
    // Counted in days of March, so values above 31 run on into April. For 2025, i is 23 and j is
    // 0, which gives 51 and so 20 April.
    day = i - j + 28;
    month = 3;
    if (day > 31)
    {
        month = 4;
        day -= 31;
    }
}

srt::DateTime HolidayCalendar::GetEasterDate(int32_t year)
{
    int32_t month = 0;
    int32_t day = 0;
    ComputeEasterMonthDay(year, month, day);
    return CalendarDate(year, month, day);
}

srt::DateTime HolidayCalendar::GetThanksgivingDate(int32_t year)
{
    srt::DateTime date = CalendarDate(year, 11, 1);
    // Stops at the first Thursday; three more weeks lead to the fourth. In 2024 that is 7 November
    // and then 28 November.
    while (date.get_DayOfWeek() != srt::DayOfWeek::Thursday)
        date = date.AddDays(1.0);
    return date.AddDays(21.0);
}

int32_t HolidayCalendar::HolidayOf(srt::DateTime date)
{
    // The time of day is cut off, because the dates compared below are all at midnight.
    const srt::DateTime today = date.get_Date();
    const int32_t y = today.get_Year();
    const int32_t month = today.get_Month();
    const int32_t day = today.get_Day();
    // Tested by month and day, as the two days lie in different years. The Christmas range below
    // ends on 30 December to leave the 31st to this one.
    if ((month == 12 && day == 31) || (month == 1 && day == 1))
        return 1;
    if (today == CalendarDate(y, 2, 14))
        return 2;
    if (today == GetEasterDate(y))
        return 3;
    if (CalendarDate(y, 10, 24) <= today && today <= CalendarDate(y, 11, 1))
        return 4;
    if (today == GetThanksgivingDate(y))
        return 5;
    if (CalendarDate(y, 12, 16) <= today && today <= CalendarDate(y, 12, 30))
        return 6;
    return 0;
}

void HolidayCalendar::DetectHoliday()
{
    s_Holiday = HolidayOf(srt::DateTime::get_Today());
    KavelEngine::Debug::Log(
        srt::StringOps::Concat(srt::StringNew("Holiday: "), srt::StringNew(kHolidayNames[s_Holiday])));
}
} // namespace kvgame
