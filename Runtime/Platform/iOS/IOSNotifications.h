#pragma once

#include "Platform/System/LocalNotification.h"
#include "Platform/System/PropertyList.h"
#include "Runtime/Scripting/ScriptingTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The native side of local and remote notifications: the records the script
// objects own, the calendar table, the received queues and the conversions
// between property-list values and script collections. Main thread only.

// Owned by a script LocalNotification; empty when the platform has no
// local-notification class, and every member then reads 0, false or null.
struct LocalNotificationHandle
{
    std::unique_ptr<sys::LocalNotification> notification;
};
// A handle with a new notification (or an empty one without the class).
LocalNotificationHandle* CreateLocalNotificationHandle();

// One received remote notification, built from its push payload.
struct RemoteNotificationData
{
    std::string alertBody;
    bool hasAction = true;
    int32_t badge = 0;
    std::string soundName;
    sys::PlistValue userInfo; // every top-level entry but "aps"; null when none

    static std::unique_ptr<RemoteNotificationData> FromPayload(const sys::PlistValue& payload);
};

// The repeat-calendar table: indices 0-6 always, 7-10 from system "4.0".
// Built at start-up from the device's version; tests rebuild it.
void BuildNotificationCalendarTable(const std::string& systemVersion);
int32_t NotificationCalendarCount();
// Null past the table.
const char* NotificationCalendarIdentifier(int32_t index);
// -1 when the identifier is not in the table.
int32_t NotificationCalendarIndex(const std::string& identifier);

// The received queues, in arrival order, kept for the process.
void QueueLocalNotification(const sys::PlistValue& notification);
void QueueRemoteNotification(const sys::PlistValue& payload);
const std::vector<std::unique_ptr<LocalNotificationHandle>>& ReceivedLocalNotifications();
const std::vector<std::unique_ptr<RemoteNotificationData>>& ReceivedRemoteNotifications();

// Conversions. Values without a counterpart, keys that are no strings and
// non-byte elements of a byte list raise the engine exception "Invalid
// key/value type." (the partial result is dropped).
ScriptingObjectPtr NSDictionaryToScripting(const sys::PlistValue* dictionary);
ScriptingObjectPtr NSObjectToScripting(const sys::PlistValue& value);
sys::PlistValue ScriptingDictionaryToNSDictionary(ScriptingObjectPtr dictionary);
// Null for a null object.
sys::PlistValue ScriptingObjectToNSObject(ScriptingObjectPtr object);

// The LocalNotification and RemoteNotification bindings.
void RegisterLocalNotificationBindings();
void RegisterRemoteNotificationBindings();
