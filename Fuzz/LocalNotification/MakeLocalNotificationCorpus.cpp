// Writes the seed corpus of LocalNotificationFuzzer into the folder given on
// the command line: notification records written by the platform's own
// property-list writer.

#include "Fuzz/CorpusFiles.h"
#include "Platform/System/LocalNotification.h"
#include "Platform/System/PropertyList.h"

#include <cstdio>
#include <string>
#include <vector>

using sys::PlistValue;

namespace
{
// Builds notification records as property-list values, turns each into text bytes and stores one
// file per record. The records run from a full, ordinary one to values at the edges of their
// fields, and the last has no dictionary at its root. A failed write does not stop the later ones,
// but it makes the exit code 1.
std::vector<uint8_t> Record(const PlistValue& value)
{
    const std::string text = sys::WritePropertyList(value);
    return std::vector<uint8_t>(text.begin(), text.end());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeLocalNotificationCorpus <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The date sits one level down, so the fuzzer's loop over the record's own Date entries does
    // not visit it.
    const PlistValue userInfo =
        PlistValue::MakeDictionary({{"level", PlistValue::Integer(3)},
                                    {"when", PlistValue::Date("2014-07-01T12:30:00Z")},
                                    {"tags", PlistValue::MakeArray({PlistValue::String("a"), PlistValue::Real(1.5)})}});
    const PlistValue full = PlistValue::MakeDictionary({
        {"fireDate", PlistValue::Date("2015-03-14T09:26:53.589793Z")},
        {"timeZone", PlistValue::String("Europe/Berlin")},
        {"repeatInterval", PlistValue::Integer(16)},
        {"repeatCalendar", PlistValue::String(sys::kCalendarGregorian)},
        {"alertBody", PlistValue::String("Your crops are ready")},
        {"alertAction", PlistValue::String("Harvest")},
        {"hasAction", PlistValue::Boolean(true)},
        {"alertLaunchImage", PlistValue::String("Launch.png")},
        {"applicationIconBadgeNumber", PlistValue::Integer(2)},
        {"soundName", PlistValue::String(sys::kLocalNotificationDefaultSoundName)},
        {"userInfo", userInfo},
    });
    // Has no time zone, a seconds field of 60 as in a leap second, and an integer where the full
    // record has a Boolean.
    const PlistValue floating = PlistValue::MakeDictionary({
        {"fireDate", PlistValue::Date("1999-12-31T23:59:60Z")},
        {"alertBody", PlistValue::String("Floating time")},
        {"hasAction", PlistValue::Integer(0)},
    });
    // Year 9999's last microsecond, a zone path that climbs with "..", an interval beyond any
    // 64-bit integer, a negative fractional badge and a number for the sound's name.
    const PlistValue odd = PlistValue::MakeDictionary({
        {"fireDate", PlistValue::Date("9999-12-31T23:59:59.999999Z")},
        {"timeZone", PlistValue::String("../zoneinfo/UTC")},
        {"repeatInterval", PlistValue::Real(1e300)},
        {"applicationIconBadgeNumber", PlistValue::Real(-2.5)},
        {"soundName", PlistValue::Integer(7)},
    });
    const PlistValue early = PlistValue::MakeDictionary({
        {"fireDate", PlistValue::Date("0001-01-01T00:00:00Z")},
        {"timeZone", PlistValue::String("America/Argentina/Buenos_Aires")},
    });

    // The &= below still runs each write after a failure, where && would skip it.
    bool ok = WriteCorpusFile(folder, "full", Record(full));
    ok &= WriteCorpusFile(folder, "floating-time", Record(floating));
    ok &= WriteCorpusFile(folder, "out-of-range-values", Record(odd));
    ok &= WriteCorpusFile(folder, "first-year", Record(early));
    ok &= WriteCorpusFile(folder, "alert-text-only", Record(PlistValue::String("Just the alert")));
    return ok ? 0 : 1;
}
