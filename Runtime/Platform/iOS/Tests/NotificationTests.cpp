// Received notifications as the scripts read them: push payloads, the
// calendar table, the queues, and (on the script runtime, in a fresh process)
// the conversions between property lists and script collections and the
// notification bindings.
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/System/LocalNotification.h"
#include "Runtime/Platform/iOS/IOSNotifications.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "ScriptAPI/iOS/IOS.h"
#include "TestSupport/FreshProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using sys::PlistValue;

namespace
{
PlistValue Dict(PlistValue::Dictionary items)
{
    return PlistValue::MakeDictionary(std::move(items));
}

// The engine handle and the runtime object are the same pointer under two types, so this and its
// counterpart below only cast.
ScriptingObjectPtr ToScript(srt::Object* object)
{
    return reinterpret_cast<ScriptingObjectPtr>(object);
}

srt::Object* FromScript(ScriptingObjectPtr object)
{
    return reinterpret_cast<srt::Object*>(object);
}

// Runs the call and returns "Class: message" for a script exception, such as
// "System.NullReferenceException: GetRef", or an empty string if nothing was raised. Other C++
// exceptions pass through and fail the test.
std::string RaisedText(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const srt::ScriptException& e)
    {
        return srt::ClassGetFullName(e.Get()->klass) + ": " + srt::ExceptionGetMessage(e.Get());
    }
    return "";
}

// "Class:value" of a converted script value, lists and tables spelled out.
std::string Describe(srt::Object* value)
{
    if (value == nullptr)
        return "null";
    const std::string name = srt::ClassGetFullName(value->klass);
    // Points at the value inside the box; the branches for value types read it with the C++ type
    // that matches the class name.
    const void* data = value->klass == srt::ClassOf<srt::String>() ? nullptr : srt::ObjectUnbox(value);
    if (name == "System.String")
        return "\"" + srt::StringToUTF8(static_cast<srt::String*>(value)) + "\"";
    if (name == "System.Boolean")
        return *static_cast<const bool*>(data) ? "true" : "false";
    if (name == "System.Int32")
        return "int " + std::to_string(*static_cast<const int32_t*>(data));
    if (name == "System.Int64")
        return "long " + std::to_string(*static_cast<const int64_t*>(data));
    // std::to_string prints six decimals, so 0.5 appears as "0.500000" in the expected texts.
    if (name == "System.Single")
        return "float " + std::to_string(*static_cast<const float*>(data));
    if (name == "System.Double")
        return "double " + std::to_string(*static_cast<const double*>(data));
    if (name == "System.Byte")
        return "byte " + std::to_string(*static_cast<const uint8_t*>(data));
    if (name == "System.DateTime")
    {
        // Ticks and kind are printed apart because a DateTime packs both into one 64-bit number.
        const auto* date = static_cast<const srt::DateTime*>(data);
        return "date " + std::to_string(date->get_Ticks()) + " kind " + std::to_string(date->get_Kind());
    }
    if (name == "System.Collections.ArrayList")
    {
        auto* list = static_cast<srt::ArrayList*>(value);
        std::string text = "[";
        for (int32_t i = 0; i < list->get_Count(); ++i)
            text += (i ? ", " : "") + Describe(list->get_Item(i));
        return text + "]";
    }
    if (name == "System.Collections.Hashtable")
    {
        // Keys in order, so the text does not depend on the table's layout.
        auto* table = static_cast<srt::Hashtable*>(value);
        std::map<std::string, std::string> entries;
        // Walks the raw slots, in which a free slot has a null key. Keys that are not strings are
        // left out, so a table holding only an integer key is described as "{}".
        for (int32_t i = 0; i < static_cast<int32_t>(srt::ArrayLength(table->_keys)); ++i)
        {
            srt::Object* key = table->_keys->data()[i];
            if (key != nullptr && key->klass == srt::ClassOf<srt::String>())
                entries[srt::StringToUTF8(static_cast<srt::String*>(key))] = Describe(table->get_Item(key));
        }
        std::string text = "{";
        for (const auto& [k, v] : entries)
            text += (text.size() > 1 ? ", " : "") + k + ": " + v;
        return text + "}";
    }
    // A class without a branch above is described by its name alone.
    return name;
}
} // namespace

TEST(RemoteNotificationPayload, ApsEntriesAndUserInformation)
{
    // An entry of the wrong kind counts as missing: a badge given as the string "3" yields 0. The
    // action is present unless "show-view" is false. Entries beside "aps" become user information,
    // but unknown ones inside it do not, so the second case counts only "level".
    const struct
    {
        const char* name;
        PlistValue payload;
        std::string body;
        bool hasAction;
        int32_t badge;
        std::string sound;
        size_t userEntries; // ~0: none at all
    } cases[] = {
        {"alert text", Dict({{"aps", Dict({{"alert", PlistValue::String("Hello")}})}}), "Hello", true, 0, "",
         ~size_t(0)},
        {"alert dictionary",
         Dict({{"aps", Dict({{"alert",
                              Dict({{"body", PlistValue::String("Body")}, {"show-view", PlistValue::Boolean(false)}})},
                             {"badge", PlistValue::Integer(3)},
                             {"sound", PlistValue::String("ping.caf")},
                             {"extra-aps-key", PlistValue::String("ignored")}})},
               {"level", PlistValue::Integer(5)}}),
         "Body", false, 3, "ping.caf", 1},
        {"no aps", Dict({{"a", PlistValue::String("x")}, {"b", PlistValue::String("y")}}), "", true, 0, "", 2},
        {"wrong kinds",
         Dict({{"aps", Dict({{"alert", PlistValue::Integer(1)},
                             {"badge", PlistValue::String("3")},
                             {"sound", PlistValue::Integer(2)}})}}),
         "", true, 0, "", ~size_t(0)},
        {"aps not a dictionary", Dict({{"aps", PlistValue::String("x")}}), "", true, 0, "", ~size_t(0)},
        {"not a dictionary", PlistValue::String("x"), "", true, 0, "", ~size_t(0)},
    };
    for (const auto& c : cases)
    {
        const std::unique_ptr<RemoteNotificationData> data = RemoteNotificationData::FromPayload(c.payload);
        EXPECT_EQ(data->alertBody, c.body) << c.name;
        EXPECT_EQ(data->hasAction, c.hasAction) << c.name;
        EXPECT_EQ(data->badge, c.badge) << c.name;
        EXPECT_EQ(data->soundName, c.sound) << c.name;
        // No user information is a null value, not an empty dictionary, so the marker is tested
        // before the items are read.
        if (c.userEntries == ~size_t(0))
            EXPECT_TRUE(data->userInfo.IsNull()) << c.name;
        else
            EXPECT_EQ(data->userInfo.DictionaryItems().size(), c.userEntries) << c.name;
    }
}

TEST(NotificationCalendars, LaterCalendarsFromSystemFour)
{
    // "10.3" guards against comparing versions as text, where it would sort before "4.0" and get
    // the short table.
    const struct
    {
        const char* version;
        int32_t count;
    } versions[] = {{"3.2", 7}, {"4.0", 11}, {"10.3", 11}};
    for (const auto& v : versions)
    {
        BuildNotificationCalendarTable(v.version);
        EXPECT_EQ(NotificationCalendarCount(), v.count) << v.version;
        // Index 6 names the same calendar in both tables: later calendars are appended, so indexes
        // that scripts hold keep their meaning.
        EXPECT_STREQ(NotificationCalendarIdentifier(6), sys::kCalendarJapanese) << v.version;
        EXPECT_EQ(NotificationCalendarIdentifier(7) != nullptr, v.count > 7) << v.version;
        // The last of 11 entries has index 10; in the table of 7 the calendar is not found, which
        // gives -1.
        EXPECT_EQ(NotificationCalendarIndex(sys::kCalendarISO8601), v.count > 7 ? 10 : -1) << v.version;
        EXPECT_EQ(NotificationCalendarIdentifier(-1), nullptr);
        EXPECT_EQ(NotificationCalendarIdentifier(11), nullptr);
    }
}

TEST(NotificationQueues, KeepArrivalOrder)
{
    // The queues belong to the process and may already hold entries from other tests, so
    // everything below counts from the sizes found here.
    const size_t locals = ReceivedLocalNotifications().size();
    const size_t remotes = ReceivedRemoteNotifications().size();
    // A plain string becomes a notification with that string as its body, while a dictionary
    // supplies the body under "alertBody".
    QueueLocalNotification(PlistValue::String("first"));
    QueueLocalNotification(Dict({{"alertBody", PlistValue::String("second")}}));
    QueueRemoteNotification(Dict({{"aps", Dict({{"badge", PlistValue::Integer(1)}})}}));
    QueueRemoteNotification(Dict({{"aps", Dict({{"badge", PlistValue::Integer(2)}})}}));
    ASSERT_EQ(ReceivedLocalNotifications().size(), locals + 2);
    ASSERT_EQ(ReceivedRemoteNotifications().size(), remotes + 2);
    EXPECT_EQ(*ReceivedLocalNotifications()[locals]->notification->alertBody, "first");
    EXPECT_EQ(*ReceivedLocalNotifications()[locals + 1]->notification->alertBody, "second");
    EXPECT_EQ(ReceivedRemoteNotifications()[remotes]->badge, 1);
    EXPECT_EQ(ReceivedRemoteNotifications()[remotes + 1]->badge, 2);
}

namespace
{
// Runs as one long sequence on a single runtime, and later steps reuse objects made earlier: table
// and badKey are first converted directly and then passed to the notification binding.
void ConversionsAndBindings()
{
    // The image and the bindings are declared before the runtime starts. If the start fails, the
    // assertion leaves the function, so nothing below runs without a runtime.
    kvapi::DeclareKavelEngineImage();
    RegisterLocalNotificationBindings();
    RegisterRemoteNotificationBindings();
    ASSERT_TRUE(srt::Start("Kavel Root Domain")) << srt::StartError();
    // This version gives the table of 11 calendars, which makes index 8 valid and 11 invalid in
    // the binding checks further down.
    BuildNotificationCalendarTable("9.0");

    // Platform values to script values; a short number has no counterpart and drops out.
    const PlistValue info = Dict({
        {"bool", PlistValue::Integer(1, 'c')},
        {"flag", PlistValue::Boolean(true)},
        {"double", PlistValue::Real(2.5, 'd')},
        {"float", PlistValue::Real(0.5, 'f')},
        {"int", PlistValue::Integer(-7, 'i')},
        {"long", PlistValue::Integer(1LL << 40, 'q')},
        {"short", PlistValue::Integer(3, 's')},
        {"text", PlistValue::String("t")},
        {"bytes", PlistValue::Data(std::string("\x01\xff", 2))},
        {"date", PlistValue::Date("2001-01-01T00:00:01.5Z")},
        {"list",
         PlistValue::MakeArray({PlistValue::String("a"), PlistValue::Integer(1, 's'), PlistValue::Integer(2, 'i')})},
        {"nested", Dict({{"k", PlistValue::String("v")}})},
    });
    // The type code picks the script class: 'c' reads as a Boolean, 'i' as Int32 and 'q' as Int64.
    // Dropping the short number also closes the gap in the list, which goes from three items to
    // two. The date is 1.5 seconds after the start of 2001; at 10,000,000 ticks a second that adds
    // 15,000,000 to 631139040000000000.
    EXPECT_EQ(Describe(FromScript(NSDictionaryToScripting(&info))),
              "{bool: true, bytes: [byte 1, byte 255], date: date 631139040015000000 kind 0, double: double 2.500000, "
              "flag: true, float: float 0.500000, int: int -7, list: [\"a\", int 2], long: long 1099511627776, "
              "nested: {k: \"v\"}, text: \"t\"}");
    // A null dictionary becomes an empty table, so scripts need no null check here.
    EXPECT_EQ(Describe(FromScript(NSDictionaryToScripting(nullptr))), "{}");

    // And back: byte lists become data, dates count from the reference date.
    auto* table = static_cast<srt::Hashtable*>(srt::ObjectNew(srt::ClassOf<srt::Hashtable>()));
    // Allocation and construction are separate steps in this runtime interface, hence the explicit
    // ctor call after ObjectNew.
    table->ctor();
    auto* bytes = static_cast<srt::ArrayList*>(srt::ObjectNew(srt::ClassOf<srt::ArrayList>()));
    bytes->ctor();
    for (uint8_t b : {uint8_t(1), uint8_t(2), uint8_t(255)})
        bytes->Add(srt::Box(b));
    table->Add(srt::StringNew("bytes"), bytes);
    srt::DateTime date{};
    // The low 62 bits hold the ticks and the top two the kind; the value 1 in those two bits marks
    // UTC.
    date._dateData = static_cast<uint64_t>(631139040015000000LL) | (1ull << 62); // UTC
    table->Add(srt::StringNew("date"), srt::ValueBox(srt::ClassOf<srt::DateTime>(), &date));
    table->Add(srt::StringNew("int"), srt::Box(int32_t(4)));
    // A null value has no property list form. The entry is left out of the result instead of
    // raising, as the last check on back shows.
    table->Add(srt::StringNew("none"), nullptr);
    const PlistValue back = ScriptingObjectToNSObject(ToScript(table));
    ASSERT_EQ(back.GetType(), PlistValue::Type::Dictionary);
    EXPECT_EQ(back.Find("bytes")->GetType(), PlistValue::Type::Data);
    // The explicit length of 3 makes the comparison cover exactly the three bytes.
    EXPECT_EQ(back.Find("bytes")->StringValue(), std::string("\x01\x02\xff", 3));
    double seconds = 0.0;
    ASSERT_TRUE(sys::DateToReferenceSeconds(*back.Find("date"), seconds));
    EXPECT_DOUBLE_EQ(seconds, 1.5);
    EXPECT_EQ(back.Find("int")->TypeCode(), 'i');
    EXPECT_EQ(back.Find("none"), nullptr);

    // Values without a counterpart raise the engine exception (the base
    // exception here, where no scripting manager names the engine's class).
    const std::string invalid = "System.Exception: Invalid key/value type.";
    // A list of nothing but bytes converts to data, but a byte followed by an Int32 is refused.
    auto* mixed = static_cast<srt::ArrayList*>(srt::ObjectNew(srt::ClassOf<srt::ArrayList>()));
    mixed->ctor();
    mixed->Add(srt::Box(uint8_t(1)));
    mixed->Add(srt::Box(int32_t(2)));
    auto* badKey = static_cast<srt::Hashtable*>(srt::ObjectNew(srt::ClassOf<srt::Hashtable>()));
    badKey->ctor();
    // Property list dictionaries have string keys, so an integer key is refused even though its
    // value would convert.
    badKey->Add(srt::Box(int32_t(1)), srt::StringNew("v"));
    auto* badValue = static_cast<srt::Hashtable*>(srt::ObjectNew(srt::ClassOf<srt::Hashtable>()));
    badValue->ctor();
    // A signed byte is refused as a value; only the unsigned one is used for data.
    badValue->Add(srt::StringNew("k"), srt::Box(int8_t(1)));
    for (srt::Object* bad : {static_cast<srt::Object*>(mixed), static_cast<srt::Object*>(badKey),
                             static_cast<srt::Object*>(badValue), srt::ObjectNew(srt::ClassOf<srt::Stack>())})
        EXPECT_EQ(RaisedText([&] { ScriptingObjectToNSObject(ToScript(bad)); }), invalid) << Describe(bad);

    // The bindings through the script side.
    using KavelEngine::iOS::LocalNotification;
    using KavelEngine::iOS::RemoteNotification;
    auto* n = static_cast<LocalNotification*>(srt::ObjectNew(srt::ClassOf<LocalNotification>()));
    n->ctor();
    EXPECT_EQ(n->get_alertBody(), nullptr);
    n->set_alertBody(srt::StringNew("Play"));
    EXPECT_EQ(srt::StringToUTF8(n->get_alertBody()), "Play");
    n->set_alertBody(nullptr);
    EXPECT_EQ(n->get_alertBody(), nullptr);
    EXPECT_EQ(n->get_timeZone(), nullptr); // floating time
    n->set_timeZone(srt::StringNew("Europe/Berlin"));
    EXPECT_EQ(srt::StringToUTF8(n->get_timeZone()), "Europe/Berlin");
    // An unknown zone name does not keep the previous zone: Berlin is gone and the time is
    // floating again.
    n->set_timeZone(srt::StringNew("Nowhere/Town"));
    EXPECT_EQ(n->get_timeZone(), nullptr);
    EXPECT_EQ(static_cast<int32_t>(n->get_repeatCalendar()), 0); // the current calendar
    // The repeat calendar has not been set yet, so the getter follows the current calendar at the
    // time of the call: the answer moves from 0 to 3 without any change to the notification. The
    // current calendar is process state and is put back to Gregorian right after.
    sys::SetCurrentCalendarIdentifier(sys::kCalendarHebrew);
    EXPECT_EQ(static_cast<int32_t>(n->get_repeatCalendar()), 3);
    sys::SetCurrentCalendarIdentifier(sys::kCalendarGregorian);
    // Index 8 is stored first; 11 and -1 lie outside the table's 0 to 10 and leave it as it is.
    for (int32_t index : {8, 11, -1})
        n->set_repeatCalendar(static_cast<KavelEngine::iOS::CalendarIdentifier>(index));
    EXPECT_EQ(static_cast<int32_t>(n->get_repeatCalendar()), 8);
    // Fire dates count in seconds from the start of 2001, so 0.0 gives exactly that day's ticks
    // and does not mean "no date".
    n->SetFireDate(0.0);
    EXPECT_EQ(n->get_fireDate().get_Ticks(), 631139040000000000LL);
    EXPECT_EQ(srt::StringToUTF8(LocalNotification::get_defaultSoundName()), sys::kLocalNotificationDefaultSoundName);
    EXPECT_EQ(Describe(n->get_userInfo()), "{}");
    // What comes back has been through the property list form: the null entry is missing, and the
    // date that went in as UTC returns with kind 0.
    n->set_userInfo(table);
    EXPECT_EQ(Describe(n->get_userInfo()),
              "{bytes: [byte 1, byte 2, byte 255], date: date 631139040015000000 kind 0, int: int 4}");
    // The refused table must not disturb the stored one, so the old contents are read again
    // afterwards.
    EXPECT_EQ(RaisedText([&] { n->set_userInfo(badKey); }), invalid);
    EXPECT_EQ(Describe(n->get_userInfo()),
              "{bytes: [byte 1, byte 2, byte 255], date: date 631139040015000000 kind 0, int: int 4}");
    // Scripts may destroy explicitly and the collector may finalize later, so repeated release
    // must do nothing. Reading a property afterwards raises, because the handle is gone.
    n->Destroy();
    n->Destroy();
    n->Finalize();
    EXPECT_EQ(RaisedText([&] { n->get_alertBody(); }), "System.NullReferenceException: GetRef");

    // Without the platform class the handle is empty and reads neutral values.
    sys::SetHasLocalNotificationClass(false);
    auto* empty = static_cast<LocalNotification*>(srt::ObjectNew(srt::ClassOf<LocalNotification>()));
    empty->ctor();
    // An empty handle differs from a destroyed one: setters are ignored and getters answer null,
    // zero or false, and nothing is raised. The fire date therefore reads 0.0, not the 10.0 just
    // set, and the user information is null, not an empty table.
    empty->set_alertBody(srt::StringNew("ignored"));
    empty->SetFireDate(10.0);
    EXPECT_EQ(empty->get_alertBody(), nullptr);
    EXPECT_EQ(empty->GetFireDate(), 0.0);
    EXPECT_FALSE(empty->get_hasAction());
    EXPECT_EQ(empty->get_applicationIconBadgeNumber(), 0);
    EXPECT_EQ(empty->get_userInfo(), nullptr);
    EXPECT_EQ(LocalNotification::get_defaultSoundName(), nullptr);
    empty->Destroy();
    sys::SetHasLocalNotificationClass(true);

    auto* remote = static_cast<RemoteNotification*>(srt::ObjectNew(srt::ClassOf<RemoteNotification>()));
    // The test fills the handle by hand in place of the engine. release() gives up the
    // unique_ptr's ownership, so the data stays alive for the script object until Destroy.
    remote->m_NativeHandle.value = reinterpret_cast<intptr_t>(
        RemoteNotificationData::FromPayload(Dict({{"aps", Dict({{"badge", PlistValue::Integer(2)}})}})).release());
    // A missing body reads as an empty string here, whereas a local notification answers null.
    // Missing user information likewise reads as an empty table.
    EXPECT_EQ(srt::StringToUTF8(remote->get_alertBody()), "");
    EXPECT_NE(remote->get_soundName(), nullptr);
    EXPECT_TRUE(remote->get_hasAction());
    EXPECT_EQ(remote->get_applicationIconBadgeNumber(), 2);
    EXPECT_EQ(Describe(remote->get_userInfo()), "{}");
    remote->Destroy();
    remote->Destroy();
    EXPECT_EQ(RaisedText([&] { remote->get_hasAction(); }), "System.NullReferenceException: GetRef");
}
} // namespace

TEST(NotificationScripting, ConversionsAndBindings)
{
    // The function starts a script runtime and changes process-wide settings, which other tests in
    // this program must not inherit.
    ExpectInFreshProcess(&ConversionsAndBindings);
}
