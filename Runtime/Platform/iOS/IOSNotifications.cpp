/*
 * Holds the local and remote notifications the application receives and gives scripts access to
 * them. Incoming property lists become records in two process-wide queues, while script objects
 * reach their native record through a plain handle that the bindings set, read and clear. User
 * information crosses the border through two pairs of mutually recursive converters, one from
 * property lists to script objects and one back, which share a cache of base-library classes and
 * raise one common error for what they cannot convert. Repeat calendars are exchanged as indices
 * into a table built on first use. The two Register functions at the end bind the accessors to
 * their script names.
 */
#include "Runtime/Platform/iOS/IOSNotifications.h"

#include "Platform/System/Device.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

#include <cmath>
#include <cstring>

namespace
{
// Ticks (100 ns) from 0001-01-01 to the platform's reference date 2001-01-01.
constexpr int64_t kReferenceDateTicks = 631139040000000000LL;
const char* const kInvalidKeyValue = "Invalid key/value type.";

// The order of this table is what scripts see as calendar numbers. It stays empty until it is
// built, and Calendars() relies on that to know when to build it.
std::vector<std::string>& CalendarTable()
{
    static std::vector<std::string> table;
    return table;
}

// The queue owns its entries through unique_ptr, so a handle keeps its address when the vector
// grows.
std::vector<std::unique_ptr<LocalNotificationHandle>>& LocalQueue()
{
    static std::vector<std::unique_ptr<LocalNotificationHandle>> queue;
    return queue;
}

std::vector<std::unique_ptr<RemoteNotificationData>>& RemoteQueue()
{
    static std::vector<std::unique_ptr<RemoteNotificationData>> queue;
    return queue;
}

// Declared noreturn so that converters with a return value can end in it and code after a failed
// check can rely on the checked condition.
[[noreturn]] void RaiseInvalidKeyValue()
{
    RaiseEngineException("%s", kInvalidKeyValue);
}

// The base-library classes the conversions use, looked up once per runtime.
struct ConversionClasses
{
    ScriptingClassPtr hashtable, arrayList, iDictionary, iList, dateTime, string, byte, boolean, int32, int64, single,
        floatDouble;
};

// Returns the cached classes, refilling all of them when the base library image differs from the
// one they were loaded from. Class pointers belong to their image, so ones kept from another image
// must not be compared or boxed with.
const ConversionClasses& Classes()
{
    static ConversionClasses classes;
    static ScriptingImagePtr loadedFor = nullptr;
    ScriptingImagePtr corlib = ScriptingGetCorlib();
    if (loadedFor != corlib)
    {
        loadedFor = corlib;
        classes.hashtable = ScriptingClassFromName(corlib, "System.Collections", "Hashtable");
        classes.arrayList = ScriptingClassFromName(corlib, "System.Collections", "ArrayList");
        classes.iDictionary = ScriptingClassFromName(corlib, "System.Collections", "IDictionary");
        classes.iList = ScriptingClassFromName(corlib, "System.Collections", "IList");
        classes.dateTime = ScriptingClassFromName(corlib, "System", "DateTime");
        classes.string = ScriptingClassFromName(corlib, "System", "String");
        classes.byte = ScriptingClassFromName(corlib, "System", "Byte");
        classes.boolean = ScriptingClassFromName(corlib, "System", "Boolean");
        classes.int32 = ScriptingClassFromName(corlib, "System", "Int32");
        classes.int64 = ScriptingClassFromName(corlib, "System", "Int64");
        classes.single = ScriptingClassFromName(corlib, "System", "Single");
        classes.floatDouble = ScriptingClassFromName(corlib, "System", "Double");
    }
    return classes;
}

// Calls a method of the object's class by name, the first name that exists
// winning. Exceptions propagate to the calling script code. `found` tells whether any name matched.
ScriptingObjectPtr CallByName(ScriptingObjectPtr target, std::initializer_list<const char*> names, int32_t argCount,
                              void** args, bool* found = nullptr)
{
    // Lookup goes through the object's own class, not an interface. C# gives an explicitly
    // implemented interface method a name qualified with the interface, which is why callers list
    // the plain name first and the qualified ones after it.
    ScriptingClassPtr klass = ScriptingObjectGetClass(target);
    for (const char* name : names)
    {
        ScriptingMethodPtr method = ScriptingClassGetMethodByName(klass, name, argCount);
        if (method == nullptr)
            continue;
        if (found != nullptr)
            *found = true;
        // A value-type method runs on the data inside the box.
        ScriptingObjectPtr receiver = target;
        if (ScriptingClassIsValueType(klass))
            receiver = static_cast<ScriptingObjectPtr>(ScriptingObjectUnbox(target));
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = ScriptingMethodInvoke(method, receiver, args, &exception, false);
        if (exception != nullptr)
            ScriptingRaiseException(exception);
        return result;
    }
    // A null result alone cannot tell a missing method from one that returned null, hence the
    // separate flag.
    if (found != nullptr)
        *found = false;
    return nullptr;
}

// Turns a missing method into the conversion error. A null result from a method that does exist is
// passed on, so callers for whom null is invalid test it themselves.
ScriptingObjectPtr CallRequired(ScriptingObjectPtr target, std::initializer_list<const char*> names, int32_t argCount,
                                void** args = nullptr)
{
    bool found = false;
    ScriptingObjectPtr result = CallByName(target, names, argCount, args, &found);
    if (!found)
        RaiseInvalidKeyValue();
    return result;
}

// A null box counts as false, which ends the enumeration loops instead of reading through null.
bool UnboxBool(ScriptingObjectPtr boxed)
{
    return boxed != nullptr && *static_cast<const bool*>(ScriptingObjectUnbox(boxed));
}

// A class that was not found in the base library matches nothing. The object itself must not be
// null; callers test that first.
bool IsInstance(ScriptingObjectPtr object, ScriptingClassPtr klass)
{
    return klass != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(object), klass);
}

// Allocation and construction are separate steps in the scripting API: without the second, a
// Hashtable or ArrayList would lack the internal state its constructor sets up.
ScriptingObjectPtr NewWithConstructor(ScriptingClassPtr klass)
{
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    if (object == nullptr)
        RaiseInvalidKeyValue();
    ScriptingObjectRunConstructor(object);
    return object;
}

// The value is copied out of a local parameter, so T must have exactly the layout of the class:
// int32_t for Int32, uint8_t for Byte.
template <class T> ScriptingObjectPtr Box(ScriptingClassPtr klass, T value)
{
    return ScriptingValueBox(klass, &value);
}

// Converts seconds since the reference date to a boxed DateTime. For 1.5 seconds, 1.5 * 10000000 =
// 15000000 ticks are added to the offset, giving 631139040015000000. Seconds before the reference
// date are negative and reduce the tick count.
ScriptingObjectPtr NewDateTime(double referenceSeconds)
{
    const ConversionClasses& c = Classes();
    int64_t ticks = static_cast<int64_t>(referenceSeconds * 10000000.0) + kReferenceDateTicks;
    const uint64_t zero = 0;
    // The box is made from eight zero bytes first; the constructor then runs on the data inside it
    // and writes the ticks in place.
    ScriptingObjectPtr date = ScriptingValueBox(c.dateTime, &zero);
    ScriptingMethodPtr ctor = ScriptingClassGetMethodByName(c.dateTime, ".ctor", 1);
    // A value-type argument is passed as a pointer to the value, while a reference argument is
    // passed as the object itself, as the calls to "Add" do.
    void* args[] = {&ticks};
    ScriptingExceptionPtr exception = nullptr;
    ScriptingMethodInvoke(ctor, static_cast<ScriptingObjectPtr>(ScriptingObjectUnbox(date)), args, &exception, false);
    if (exception != nullptr)
        ScriptingRaiseException(exception);
    return date;
}

// Elements of an enumerable script object, in enumeration order.
template <class Visit> void Enumerate(ScriptingObjectPtr enumerable, Visit visit)
{
    ScriptingObjectPtr enumerator = CallRequired(enumerable,
                                                 {"GetEnumerator", "System.Collections.IEnumerable.GetEnumerator",
                                                  "System.Collections.Generic.IEnumerable`1.GetEnumerator"},
                                                 0);
    if (enumerator == nullptr)
        RaiseInvalidKeyValue();
    // An enumerator starts before its first element, so MoveNext must come before the first visit.
    // If the enumerator is a value type, CallByName works on the data inside this one box, so the
    // position advances from call to call.
    while (UnboxBool(CallRequired(enumerator, {"MoveNext", "System.Collections.IEnumerator.MoveNext"}, 0)))
        visit(enumerator);
}
} // namespace

// The caller owns the returned handle. Where the system has no local notification class the inner
// notification stays null, and the accessors below handle that case.
LocalNotificationHandle* CreateLocalNotificationHandle()
{
    auto* handle = new LocalNotificationHandle();
    if (sys::HasLocalNotificationClass())
        handle->notification = std::make_unique<sys::LocalNotification>();
    return handle;
}

// Splits a payload into the fields under "aps" and the application's own keys. {"aps": {"alert":
// "Hi", "badge": 3}, "id": 7} gives alert body "Hi", badge 3 and user information {"id": 7}.
// Entries of an unexpected type leave the record's defaults, and a payload that is no dictionary
// yields a default record, never null.
std::unique_ptr<RemoteNotificationData> RemoteNotificationData::FromPayload(const sys::PlistValue& payload)
{
    auto data = std::make_unique<RemoteNotificationData>();
    if (payload.GetType() != sys::PlistValue::Type::Dictionary)
        return data;
    for (const auto& [key, value] : payload.DictionaryItems())
    {
        if (key != "aps")
        {
            // Created with the first key outside "aps", so user information stays null when the
            // payload carries none.
            if (data->userInfo.IsNull())
                data->userInfo = sys::PlistValue::MakeDictionary();
            data->userInfo.DictionaryItems()[key] = value;
            continue;
        }
        // An "aps" entry that is no dictionary is dropped; it does not end up in the user
        // information either.
        if (value.GetType() != sys::PlistValue::Type::Dictionary)
            continue;
        if (const sys::PlistValue* alert = value.Find("alert"))
        {
            // The alert is either a dictionary with separate entries or the plain text itself.
            // Only the dictionary form can change hasAction, and only when it has "show-view".
            if (alert->GetType() == sys::PlistValue::Type::Dictionary)
            {
                if (const sys::PlistValue* body = alert->Find("body");
                    body != nullptr && body->GetType() == sys::PlistValue::Type::String)
                    data->alertBody = body->StringValue();
                if (const sys::PlistValue* show = alert->Find("show-view"))
                    data->hasAction = show->BoolValue();
            }
            else if (alert->GetType() == sys::PlistValue::Type::String)
                data->alertBody = alert->StringValue();
        }
        if (const sys::PlistValue* badge = value.Find("badge"); badge != nullptr && badge->IsNumber())
            data->badge = static_cast<int32_t>(badge->IntegerValue());
        if (const sys::PlistValue* sound = value.Find("sound");
            sound != nullptr && sound->GetType() == sys::PlistValue::Type::String)
            data->soundName = sound->StringValue();
    }
    return data;
}

void BuildNotificationCalendarTable(const std::string& systemVersion)
{
    std::vector<std::string>& table = CalendarTable();
    // Assignment replaces earlier contents, so building again adds no duplicates. These seven take
    // indices 0 to 6.
    table = {sys::kCalendarGregorian, sys::kCalendarBuddhist,     sys::kCalendarChinese, sys::kCalendarHebrew,
             sys::kCalendarIslamic,   sys::kCalendarIslamicCivil, sys::kCalendarJapanese};
    // Later calendars are appended, never inserted, so the first seven keep their indices on each
    // system version. Version "3.2" gives 7 entries, "4.0" gives 11 with the additions at 7 to 10.
    if (sys::CompareVersions(systemVersion, "4.0") >= 0)
    {
        for (const char* later :
             {sys::kCalendarRepublicOfChina, sys::kCalendarPersian, sys::kCalendarIndian, sys::kCalendarISO8601})
            table.push_back(later);
    }
}

namespace
{
const std::vector<std::string>& Calendars()
{
    // Builds the table for the running system unless BuildNotificationCalendarTable has already
    // filled it; a version passed there earlier therefore stays in effect.
    if (CalendarTable().empty())
        BuildNotificationCalendarTable(sys::Device::Current().SystemVersion());
    return CalendarTable();
}
} // namespace

int32_t NotificationCalendarCount()
{
    return static_cast<int32_t>(Calendars().size());
}

// Null for an index outside the table. The pointer refers to the table's own string and holds only
// until the table is built again.
const char* NotificationCalendarIdentifier(int32_t index)
{
    const std::vector<std::string>& table = Calendars();
    return index >= 0 && index < static_cast<int32_t>(table.size()) ? table[index].c_str() : nullptr;
}

// The inverse of NotificationCalendarIdentifier, or -1 for an identifier the table does not have.
int32_t NotificationCalendarIndex(const std::string& identifier)
{
    const std::vector<std::string>& table = Calendars();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] == identifier)
            return static_cast<int32_t>(i);
    return -1;
}

void QueueLocalNotification(const sys::PlistValue& notification)
{
    // The notification is created here without asking whether the system has the class, so a
    // queued handle always has one, unlike a handle made by CreateLocalNotificationHandle.
    auto handle = std::make_unique<LocalNotificationHandle>();
    handle->notification = std::make_unique<sys::LocalNotification>(sys::LocalNotification::FromPlist(notification));
    LocalQueue().push_back(std::move(handle));
}

void QueueRemoteNotification(const sys::PlistValue& payload)
{
    RemoteQueue().push_back(RemoteNotificationData::FromPayload(payload));
}

// Gives a view in order of arrival; the queue keeps ownership of the handles.
const std::vector<std::unique_ptr<LocalNotificationHandle>>& ReceivedLocalNotifications()
{
    return LocalQueue();
}

const std::vector<std::unique_ptr<RemoteNotificationData>>& ReceivedRemoteNotifications()
{
    return RemoteQueue();
}

// Returns a new Hashtable on each call, empty for null or for a value that is no dictionary, so
// the caller never gets null. Nested containers are handled by recursion through
// NSObjectToScripting.
ScriptingObjectPtr NSDictionaryToScripting(const sys::PlistValue* dictionary)
{
    ScriptingObjectPtr table = NewWithConstructor(Classes().hashtable);
    if (dictionary == nullptr || dictionary->GetType() != sys::PlistValue::Type::Dictionary)
        return table;
    ScriptingMethodPtr add = ScriptingClassGetMethodByName(Classes().hashtable, "Add", 2);
    for (const auto& [key, value] : dictionary->DictionaryItems())
    {
        ScriptingObjectPtr converted = NSObjectToScripting(value);
        // Null here means a number with an unhandled type code; the entry is left out while the
        // others are kept.
        if (converted == nullptr)
            continue;
        ScriptingObjectPtr keyString = ScriptingStringNew(key.c_str());
        void* args[] = {keyString, converted};
        ScriptingExceptionPtr exception = nullptr;
        ScriptingMethodInvoke(add, table, args, &exception, false);
        if (exception != nullptr)
            ScriptingRaiseException(exception);
    }
    return table;
}

// Chooses the script type from the stored type. A null result tells containers to skip the
// element, whereas a value of type Null raises, also when nested inside a dictionary or array.
ScriptingObjectPtr NSObjectToScripting(const sys::PlistValue& value)
{
    const ConversionClasses& c = Classes();
    switch (value.GetType())
    {
    case sys::PlistValue::Type::Dictionary:
        return NSDictionaryToScripting(&value);
    case sys::PlistValue::Type::Array:
    {
        ScriptingObjectPtr list = NewWithConstructor(c.arrayList);
        for (const sys::PlistValue& item : value.ArrayItems())
        {
            ScriptingObjectPtr converted = NSObjectToScripting(item);
            if (converted == nullptr)
                continue;
            void* args[] = {converted};
            CallRequired(list, {"Add"}, 1, args);
        }
        return list;
    }
    case sys::PlistValue::Type::String:
        return ScriptingStringNew(value.StringValue().c_str());
    case sys::PlistValue::Type::Data:
    {
        // Bytes become an ArrayList of boxed Byte objects. ScriptingObjectToNSObject recognises
        // such a list by its first element and turns it back into data.
        ScriptingObjectPtr list = NewWithConstructor(c.arrayList);
        for (unsigned char byte : value.StringValue())
        {
            void* args[] = {Box<uint8_t>(c.byte, byte)};
            CallRequired(list, {"Add"}, 1, args);
        }
        return list;
    }
    case sys::PlistValue::Type::Date:
    {
        double seconds = 0.0;
        if (!sys::DateToReferenceSeconds(value, seconds))
            RaiseInvalidKeyValue();
        return NewDateTime(seconds);
    }
    case sys::PlistValue::Type::Boolean:
        return Box<bool>(c.boolean, value.BoolValue());
    case sys::PlistValue::Type::Number:
        // The type code keeps the width of the number, so an Int32 stored with 'i' comes back as
        // Int32 and an Int64 stored with 'q' as Int64. Code 'c' is read as a boolean: 1 gives
        // true.
        switch (value.TypeCode())
        {
        case 'c':
            return Box<bool>(c.boolean, value.IntegerValue() != 0);
        case 'd':
            return Box<double>(c.floatDouble, value.RealValue());
        case 'f':
            return Box<float>(c.single, static_cast<float>(value.RealValue()));
        case 'i':
            return Box<int32_t>(c.int32, static_cast<int32_t>(value.IntegerValue()));
        case 'q':
            return Box<int64_t>(c.int64, value.IntegerValue());
        default:
            return nullptr;
        }
    case sys::PlistValue::Type::Null:
        break;
    }
    RaiseInvalidKeyValue();
}

// Accepts any object with a dictionary enumerator and copies it into a property list. Keys must be
// strings, otherwise it raises, because property list dictionaries are keyed by text. Entries
// whose value is null are left out.
sys::PlistValue ScriptingDictionaryToNSDictionary(ScriptingObjectPtr dictionary)
{
    sys::PlistValue result = sys::PlistValue::MakeDictionary();
    ScriptingObjectPtr enumerator =
        CallRequired(dictionary, {"GetEnumerator", "System.Collections.IDictionary.GetEnumerator"}, 0);
    if (enumerator == nullptr)
        RaiseInvalidKeyValue();
    while (UnboxBool(CallRequired(enumerator, {"MoveNext", "System.Collections.IEnumerator.MoveNext"}, 0)))
    {
        // Key and value are read from the dictionary enumerator's own properties, which avoids
        // unpacking a pair from "get_Current".
        ScriptingObjectPtr key =
            CallRequired(enumerator, {"get_Key", "System.Collections.IDictionaryEnumerator.get_Key"}, 0);
        if (key == nullptr || !IsInstance(key, Classes().string))
            RaiseInvalidKeyValue();
        ScriptingObjectPtr value =
            CallRequired(enumerator, {"get_Value", "System.Collections.IDictionaryEnumerator.get_Value"}, 0);
        sys::PlistValue converted = ScriptingObjectToNSObject(value);
        if (!converted.IsNull())
            result.DictionaryItems()[ScriptingStringToUTF8(key)] = std::move(converted);
    }
    return result;
}

// Converts by class, containers first: an object that is both dictionary and list becomes a
// dictionary. Null gives a null value, which the containers drop, so a list with null elements
// comes out shorter.
sys::PlistValue ScriptingObjectToNSObject(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return sys::PlistValue();
    const ConversionClasses& c = Classes();
    if (IsInstance(object, c.iDictionary))
        return ScriptingDictionaryToNSDictionary(object);
    if (IsInstance(object, c.iList))
    {
        // The count arrives as a boxed Int32. The qualified names cover lists that implement the
        // property only through an interface.
        const int32_t count = *static_cast<const int32_t*>(
            ScriptingObjectUnbox(CallRequired(object,
                                              {"get_Count", "System.Collections.ICollection.get_Count",
                                               "System.Collections.Generic.ICollection`1.get_Count"},
                                              0)));
        // The first element decides whether the list is data or an array. An empty list has no
        // first element and becomes an empty array.
        bool bytes = false;
        if (count > 0)
        {
            int32_t first = 0;
            void* args[] = {&first};
            ScriptingObjectPtr item = CallRequired(
                object,
                {"get_Item", "System.Collections.IList.get_Item", "System.Collections.Generic.IList`1.get_Item"}, 1,
                args);
            bytes = item != nullptr && ScriptingObjectGetClass(item) == c.byte;
        }
        if (bytes)
        {
            std::string data;
            data.reserve(static_cast<size_t>(count));
            Enumerate(object,
                      [&](ScriptingObjectPtr enumerator)
                      {
                          ScriptingObjectPtr item = CallRequired(
                              enumerator, {"get_Current", "System.Collections.IEnumerator.get_Current"}, 0);
                          // Once taken for data, the list must hold bytes throughout: {byte 1, int
                          // 2} raises here. {int 2, byte 1} is taken for an array and raises too,
                          // since a single Byte matches none of the number types below.
                          if (item == nullptr || ScriptingObjectGetClass(item) != c.byte)
                              RaiseInvalidKeyValue();
                          data.push_back(static_cast<char>(*static_cast<const uint8_t*>(ScriptingObjectUnbox(item))));
                      });
            return sys::PlistValue::Data(std::move(data));
        }
        sys::PlistValue array = sys::PlistValue::MakeArray();
        Enumerate(object,
                  [&](ScriptingObjectPtr enumerator)
                  {
                      // Recursion converts nested lists and dictionaries. The structure must not
                      // contain itself, as nothing here ends such a cycle.
                      sys::PlistValue converted = ScriptingObjectToNSObject(
                          CallRequired(enumerator, {"get_Current", "System.Collections.IEnumerator.get_Current"}, 0));
                      if (!converted.IsNull())
                          array.ArrayItems().push_back(std::move(converted));
                  });
        return array;
    }
    ScriptingClassPtr klass = ScriptingObjectGetClass(object);
    if (klass == c.string)
        return sys::PlistValue::String(ScriptingStringToUTF8(object));
    if (klass == c.dateTime)
    {
        // Property list dates are absolute, so a local time is moved to UTC before its ticks are
        // read. Ticks 631139040015000000 less the offset are 15000000, which gives 1.5 seconds and
        // mirrors NewDateTime.
        ScriptingObjectPtr utc = CallRequired(object, {"ToUniversalTime"}, 0);
        const int64_t ticks = *static_cast<const int64_t*>(ScriptingObjectUnbox(CallRequired(utc, {"get_Ticks"}, 0)));
        return sys::DateFromReferenceSeconds(static_cast<double>(ticks - kReferenceDateTicks) / 10000000.0);
    }
    // Only value types have data to unbox, so any other class has to be refused before the next
    // step.
    if (!ScriptingClassIsValueType(klass))
        RaiseInvalidKeyValue();
    const void* data = ScriptingObjectUnbox(object);
    // The classes are compared exactly and the type codes are those NSObjectToScripting reads.
    // Value types outside this list, such as Byte or an enumeration, fall through to the raise at
    // the end.
    if (klass == c.int32)
        return sys::PlistValue::Integer(*static_cast<const int32_t*>(data), 'i');
    if (klass == c.int64)
        return sys::PlistValue::Integer(*static_cast<const int64_t*>(data), 'q');
    if (klass == c.single)
        return sys::PlistValue::Real(*static_cast<const float*>(data), 'f');
    if (klass == c.floatDouble)
        return sys::PlistValue::Real(*static_cast<const double*>(data), 'd');
    if (klass == c.boolean)
        return sys::PlistValue::Boolean(*static_cast<const bool*>(data));
    RaiseInvalidKeyValue();
}

namespace
{
// ---- KavelEngine.iOS.LocalNotification ----
// A cleared handle raises "GetRef" (Destroy excepted); a handle without a
// platform notification reads 0, false or null and ignores writes.

sys::LocalNotification* NotificationOf(ScriptingObjectPtr self)
{
    return static_cast<LocalNotificationHandle*>(GetPlainHandleOrRaise(self))->notification.get();
}

// Keeps unset text apart from empty text: no value becomes null, an empty string stays a string.
// TextIn does the same in the other direction.
ScriptingObjectPtr TextOut(const std::optional<std::string>& text)
{
    return text ? ScriptingStringNew(text->c_str()) : nullptr;
}

std::optional<std::string> TextIn(ScriptingObjectPtr text)
{
    if (text == nullptr)
        return std::nullopt;
    return ScriptingStringToUTF8(text);
}

// Hands ownership of the new handle to the script object, which keeps it until Destroy.
void LocalNotification_InitWrapper(ScriptingObjectPtr self)
{
    SetPlainHandle(self, CreateLocalNotificationHandle());
}

void LocalNotification_Destroy(ScriptingObjectPtr self)
{
    // Reads the handle without raising, so a second Destroy finds null and does nothing. The
    // handle is cleared before the deletion, so the script object never refers to freed memory.
    if (auto* handle = static_cast<LocalNotificationHandle*>(GetPlainHandle(self)))
    {
        SetPlainHandle(self, nullptr);
        delete handle;
    }
}

// An unset date also reads 0, so scripts cannot tell it from a date at 0 seconds.
double LocalNotification_GetFireDate(ScriptingObjectPtr self)
{
    const sys::LocalNotification* n = NotificationOf(self);
    return n != nullptr && n->fireDate ? *n->fireDate : 0.0;
}

void LocalNotification_SetFireDate(ScriptingObjectPtr self, double seconds)
{
    if (sys::LocalNotification* n = NotificationOf(self))
        n->fireDate = seconds;
}

ScriptingObjectPtr LocalNotification_get_timeZone(ScriptingObjectPtr self)
{
    const sys::LocalNotification* n = NotificationOf(self);
    return n != nullptr ? TextOut(n->timeZone) : nullptr;
}

void LocalNotification_set_timeZone(ScriptingObjectPtr self, ScriptingObjectPtr name)
{
    sys::LocalNotification* n = NotificationOf(self);
    if (n == nullptr)
        return;
    // Null removes the time zone; a name goes through the notification's own setter rather than
    // into the field.
    if (name == nullptr)
        n->timeZone.reset();
    else
        n->SetTimeZoneName(ScriptingStringToUTF8(name));
}

int32_t LocalNotification_get_repeatInterval(ScriptingObjectPtr self)
{
    const sys::LocalNotification* n = NotificationOf(self);
    return n != nullptr ? n->repeatInterval : 0;
}

void LocalNotification_set_repeatInterval(ScriptingObjectPtr self, int32_t interval)
{
    if (sys::LocalNotification* n = NotificationOf(self))
        n->repeatInterval = interval;
}

int32_t LocalNotification_get_repeatCalendar(ScriptingObjectPtr self)
{
    const sys::LocalNotification* n = NotificationOf(self);
    if (n == nullptr)
        return 0;
    // Without a calendar of its own the notification reports the user's current one. An identifier
    // missing from the table reads as 0, the Gregorian entry.
    const int32_t index =
        NotificationCalendarIndex(n->repeatCalendar ? *n->repeatCalendar : sys::CurrentCalendarIdentifier());
    return index < 0 ? 0 : index;
}

void LocalNotification_set_repeatCalendar(ScriptingObjectPtr self, int32_t index)
{
    sys::LocalNotification* n = NotificationOf(self);
    if (n == nullptr)
        return;
    // An index outside the table, such as 11 with 11 entries, leaves the previous calendar in
    // place.
    if (const char* identifier = NotificationCalendarIdentifier(index))
        n->repeatCalendar = identifier;
}

// The field is a template argument, so each text property gets its own plain function that can be
// registered by address. SetText works the same way.
template <std::optional<std::string> sys::LocalNotification::*Text> ScriptingObjectPtr GetText(ScriptingObjectPtr self)
{
    const sys::LocalNotification* n = NotificationOf(self);
    return n != nullptr ? TextOut(n->*Text) : nullptr;
}

template <std::optional<std::string> sys::LocalNotification::*Text>
void SetText(ScriptingObjectPtr self, ScriptingObjectPtr text)
{
    if (sys::LocalNotification* n = NotificationOf(self))
        n->*Text = TextIn(text);
}

bool LocalNotification_get_hasAction(ScriptingObjectPtr self)
{
    const sys::LocalNotification* n = NotificationOf(self);
    return n != nullptr && n->hasAction;
}

void LocalNotification_set_hasAction(ScriptingObjectPtr self, bool hasAction)
{
    if (sys::LocalNotification* n = NotificationOf(self))
        n->hasAction = hasAction;
}

int32_t LocalNotification_get_applicationIconBadgeNumber(ScriptingObjectPtr self)
{
    const sys::LocalNotification* n = NotificationOf(self);
    return n != nullptr ? n->applicationIconBadgeNumber : 0;
}

void LocalNotification_set_applicationIconBadgeNumber(ScriptingObjectPtr self, int32_t badge)
{
    if (sys::LocalNotification* n = NotificationOf(self))
        n->applicationIconBadgeNumber = badge;
}

// A static property: it takes no script object, and the result depends only on whether the system
// has the class.
ScriptingObjectPtr LocalNotification_get_defaultSoundName()
{
    return sys::HasLocalNotificationClass() ? ScriptingStringNew(sys::kLocalNotificationDefaultSoundName) : nullptr;
}

ScriptingObjectPtr LocalNotification_get_userInfo(ScriptingObjectPtr self)
{
    const sys::LocalNotification* n = NotificationOf(self);
    if (n == nullptr)
        return nullptr;
    // Scripts get a fresh copy, so changes to the table reach the notification only when it is
    // assigned back. Missing information gives an empty table, not null.
    return NSDictionaryToScripting(n->userInfo.IsNull() ? nullptr : &n->userInfo);
}

void LocalNotification_set_userInfo(ScriptingObjectPtr self, ScriptingObjectPtr dictionary)
{
    sys::LocalNotification* n = NotificationOf(self);
    if (n == nullptr)
        return;
    // Converted whole before it replaces the old information: a raise keeps it.
    n->userInfo = dictionary != nullptr ? ScriptingDictionaryToNSDictionary(dictionary) : sys::PlistValue();
}

// ---- KavelEngine.iOS.RemoteNotification ----

const RemoteNotificationData& RecordOf(ScriptingObjectPtr self)
{
    return *static_cast<const RemoteNotificationData*>(GetPlainHandleOrRaise(self));
}

// The text is held as a plain string, so a payload without an alert gives scripts an empty string
// rather than null.
ScriptingObjectPtr RemoteNotification_get_alertBody(ScriptingObjectPtr self)
{
    return ScriptingStringNew(RecordOf(self).alertBody.c_str());
}

bool RemoteNotification_get_hasAction(ScriptingObjectPtr self)
{
    return RecordOf(self).hasAction;
}

int32_t RemoteNotification_get_applicationIconBadgeNumber(ScriptingObjectPtr self)
{
    return RecordOf(self).badge;
}

ScriptingObjectPtr RemoteNotification_get_soundName(ScriptingObjectPtr self)
{
    return ScriptingStringNew(RecordOf(self).soundName.c_str());
}

ScriptingObjectPtr RemoteNotification_get_userInfo(ScriptingObjectPtr self)
{
    const RemoteNotificationData& record = RecordOf(self);
    return NSDictionaryToScripting(record.userInfo.IsNull() ? nullptr : &record.userInfo);
}

// Follows the same order as the local version: clear the handle, then delete, with a repeated call
// doing nothing.
void RemoteNotification_Destroy(ScriptingObjectPtr self)
{
    if (auto* record = static_cast<RemoteNotificationData*>(GetPlainHandle(self)))
    {
        SetPlainHandle(self, nullptr);
        delete record;
    }
}
} // namespace

void RegisterLocalNotificationBindings()
{
    using N = sys::LocalNotification;
// The class prefix is joined to the member by literal concatenation, so the member must be a
// string literal. Each function's parameters have to match the script declaration, with the script
// object first except for static members.
#define KV_LOCAL(member, function) RegisterInternalCall("KavelEngine.iOS.LocalNotification::" member, function)
    KV_LOCAL("GetFireDate", &LocalNotification_GetFireDate);
    KV_LOCAL("SetFireDate", &LocalNotification_SetFireDate);
    KV_LOCAL("get_timeZone", &LocalNotification_get_timeZone);
    KV_LOCAL("set_timeZone", &LocalNotification_set_timeZone);
    KV_LOCAL("get_repeatInterval", &LocalNotification_get_repeatInterval);
    KV_LOCAL("set_repeatInterval", &LocalNotification_set_repeatInterval);
    KV_LOCAL("get_repeatCalendar", &LocalNotification_get_repeatCalendar);
    KV_LOCAL("set_repeatCalendar", &LocalNotification_set_repeatCalendar);
    KV_LOCAL("get_alertBody", &GetText<&N::alertBody>);
    KV_LOCAL("set_alertBody", &SetText<&N::alertBody>);
    KV_LOCAL("get_alertAction", &GetText<&N::alertAction>);
    KV_LOCAL("set_alertAction", &SetText<&N::alertAction>);
    KV_LOCAL("get_hasAction", &LocalNotification_get_hasAction);
    KV_LOCAL("set_hasAction", &LocalNotification_set_hasAction);
    KV_LOCAL("get_alertLaunchImage", &GetText<&N::alertLaunchImage>);
    KV_LOCAL("set_alertLaunchImage", &SetText<&N::alertLaunchImage>);
    KV_LOCAL("get_applicationIconBadgeNumber", &LocalNotification_get_applicationIconBadgeNumber);
    KV_LOCAL("set_applicationIconBadgeNumber", &LocalNotification_set_applicationIconBadgeNumber);
    KV_LOCAL("get_soundName", &GetText<&N::soundName>);
    KV_LOCAL("set_soundName", &SetText<&N::soundName>);
    KV_LOCAL("get_defaultSoundName", &LocalNotification_get_defaultSoundName);
    KV_LOCAL("get_userInfo", &LocalNotification_get_userInfo);
    KV_LOCAL("set_userInfo", &LocalNotification_set_userInfo);
    KV_LOCAL("Destroy", &LocalNotification_Destroy);
    KV_LOCAL("InitWrapper", &LocalNotification_InitWrapper);
#undef KV_LOCAL
}

void RegisterRemoteNotificationBindings()
{
// The remote class gets getters and Destroy only; its records are filled by FromPayload and
// scripts cannot change them through these bindings.
#define KV_REMOTE(member, function) RegisterInternalCall("KavelEngine.iOS.RemoteNotification::" member, function)
    KV_REMOTE("get_alertBody", &RemoteNotification_get_alertBody);
    KV_REMOTE("get_hasAction", &RemoteNotification_get_hasAction);
    KV_REMOTE("get_applicationIconBadgeNumber", &RemoteNotification_get_applicationIconBadgeNumber);
    KV_REMOTE("get_soundName", &RemoteNotification_get_soundName);
    KV_REMOTE("get_userInfo", &RemoteNotification_get_userInfo);
    KV_REMOTE("Destroy", &RemoteNotification_Destroy);
#undef KV_REMOTE
}
