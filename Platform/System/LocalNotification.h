#pragma once

#include "Platform/System/PropertyList.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sys
{
// Calendar identifiers, as the platform names them.
extern const char* const kCalendarGregorian;
extern const char* const kCalendarBuddhist;
extern const char* const kCalendarChinese;
extern const char* const kCalendarHebrew;
extern const char* const kCalendarIslamic;
extern const char* const kCalendarIslamicCivil;
extern const char* const kCalendarJapanese;
extern const char* const kCalendarRepublicOfChina;
extern const char* const kCalendarPersian;
extern const char* const kCalendarIndian;
extern const char* const kCalendarISO8601;

// The user's current calendar identifier (Gregorian unless a test set another).
const std::string& CurrentCalendarIdentifier();
void SetCurrentCalendarIdentifier(const std::string& identifier);

// True when the name is a zone of the system's time-zone database: a relative
// name of letters, digits, '_', '-', '+' and '/' parts (never "." or "..")
// whose file starts with the database's magic.
bool IsKnownTimeZoneName(const std::string& name);

// Seconds since 2001-01-01 00:00:00 UTC of a date value ("YYYY-MM-DDTHH:MM:SS"
// with optional fraction and "Z"); false for any other text.
bool DateToReferenceSeconds(const PlistValue& date, double& seconds);
// A date value for the seconds since the reference date, to the microsecond.
PlistValue DateFromReferenceSeconds(double seconds);

// The platform's local notification. Absent texts and zones are empty
// optionals; a copy is an independent notification.
struct LocalNotification
{
    std::optional<double> fireDate; // seconds since the reference date
    std::optional<std::string> timeZone;
    int32_t repeatInterval = 0;
    std::optional<std::string> repeatCalendar; // a calendar identifier
    std::optional<std::string> alertBody;
    std::optional<std::string> alertAction;
    bool hasAction = true;
    std::optional<std::string> alertLaunchImage;
    int32_t applicationIconBadgeNumber = 0;
    std::optional<std::string> soundName;
    PlistValue userInfo; // a dictionary, or null

    // Sets the zone by database name; an unknown name leaves none.
    void SetTimeZoneName(const std::string& name);

    // The form the shell hands notifications around in: a dictionary with the
    // keys "fireDate" (date), "timeZone", "repeatInterval", "repeatCalendar",
    // "alertBody", "alertAction", "hasAction", "alertLaunchImage",
    // "applicationIconBadgeNumber", "soundName" and "userInfo"; a plain string
    // is a notification with that alert text. Entries of the wrong kind are
    // left out.
    static LocalNotification FromPlist(const PlistValue& value);
};

// The name of the default notification sound.
extern const char* const kLocalNotificationDefaultSoundName;

// Whether the platform has a local-notification class (true unless a test
// takes it away).
bool HasLocalNotificationClass();
void SetHasLocalNotificationClass(bool available);
} // namespace sys
