#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace kvgame
{
// Holiday numbers: 0 none, 1 New Year, 2 Valentine's Day, 3 Easter,
// 4 Halloween, 5 Thanksgiving, 6 Christmas.
struct HolidayCalendar : KavelEngine::MonoBehaviour
{
    KV_CLASS(HolidayCalendar);
    static inline int32_t s_Holiday = 0; // today's, found once per run

    static void StaticInitializer() { DetectHoliday(); }
    static int32_t GetCurrentHoliday();
    static srt::DateTime GetEasterDate(int32_t year);
    static srt::DateTime GetThanksgivingDate(int32_t year);
    static void ComputeEasterMonthDay(int32_t year, int32_t& month, int32_t& day);
    static void DetectHoliday();
    // The holiday of a local date.
    static int32_t HolidayOf(srt::DateTime date);
};
} // namespace kvgame
