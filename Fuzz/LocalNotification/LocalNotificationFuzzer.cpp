// Reads a local-notification record (the property list the shell hands
// notifications around in, from launch options, the event script or a
// scheduled set) from arbitrary bytes: the fire date's text, the time-zone
// name (a path below the zone database), the numbers and the user info. A
// fire date that was read must write back as text that reads as the same
// instant; nothing may crash, overflow or leave the zone database.

#include "Platform/System/LocalNotification.h"
#include "Platform/System/PropertyList.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
void CheckDateReadsBack(double seconds)
{
    const sys::PlistValue written = sys::DateFromReferenceSeconds(seconds);
    double again = 0.0;
    if (!sys::DateToReferenceSeconds(written, again))
        std::abort(); // a date the writer made is refused by the reader
    // The writer keeps whole microseconds; beyond that the double's own
    // precision is the limit.
    if (std::fabs(again - seconds) > 1e-6 + std::fabs(seconds) * 1e-15)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sys::PlistValue record;
    if (!sys::ParsePropertyList(reinterpret_cast<const char*>(data), size, record))
        return 0;
    const sys::LocalNotification notification = sys::LocalNotification::FromPlist(record);
    if (notification.fireDate)
        CheckDateReadsBack(*notification.fireDate);
    if (notification.timeZone && !sys::IsKnownTimeZoneName(*notification.timeZone))
        std::abort(); // a zone kept must be one the database has
    // A date anywhere in the record reads as the fire date does.
    if (record.GetType() == sys::PlistValue::Type::Dictionary)
        for (const auto& [key, value] : record.DictionaryItems())
        {
            double seconds = 0.0;
            if (value.GetType() == sys::PlistValue::Type::Date && sys::DateToReferenceSeconds(value, seconds))
                CheckDateReadsBack(seconds);
        }
    // The copy the engine keeps, and its user info written back.
    sys::LocalNotification copy = notification;
    copy.SetTimeZoneName(copy.timeZone.value_or(""));
    if (!copy.userInfo.IsNull())
    {
        const std::string text = sys::WritePropertyList(copy.userInfo);
        sys::PlistValue again;
        sys::ParsePropertyList(text.data(), text.size(), again);
    }
    return 0;
}
