#pragma once

#include "Platform/ScriptRuntime/Registration.h"

// The core library ("mscorlib.dll"): the classes the engine's contract and the
// script side need now. It grows when later code asks for more.
namespace srt
{
// Abstract bases without fields of their own. ValueType gives boxed values
// equality and hashing by value and a text of their value.
struct ValueType : Object
{
    KV_CLASS(ValueType);
    bool Equals_impl(Object* other);
    int32_t GetHashCode_impl();
    String* ToString_impl();
};
struct Enum : ValueType
{
    KV_CLASS(Enum);
};

// System.Type: the reflection object of one class.
struct SystemType : Object
{
    KV_CLASS(SystemType);
    IntPtr _impl; // the Class record
};

struct Attribute_ : Object
{
    KV_CLASS(Attribute_);
};

struct Exception : Object
{
    KV_CLASS(Exception);
    String* _message;
    String* _stackTrace;
    Exception* _innerException;

    void ctor();
    void ctor_message(String* message);
    KV_VIRTUAL(String*, get_Message, (), ());
    String* get_Message_impl();
    String* get_StackTrace();
    KV_VIRTUAL(String*, ToString, (), ());
    String* ToString_impl();
};

#define SRT_EXCEPTION_CLASS(Name, Base)                                                                                \
    struct Name : Base                                                                                                 \
    {                                                                                                                  \
        KV_CLASS(Name);                                                                                                \
    }
SRT_EXCEPTION_CLASS(SystemException, Exception);

struct ArgumentException : SystemException
{
    KV_CLASS(ArgumentException);
    String* _paramName;
    String* get_Message_impl();
    String* get_ParamName() { return _paramName; }
};
SRT_EXCEPTION_CLASS(ArgumentNullException, ArgumentException);
SRT_EXCEPTION_CLASS(ArgumentOutOfRangeException, ArgumentException);
SRT_EXCEPTION_CLASS(NullReferenceException, SystemException);
SRT_EXCEPTION_CLASS(InvalidOperationException, SystemException);
SRT_EXCEPTION_CLASS(ObjectDisposedException, InvalidOperationException);
SRT_EXCEPTION_CLASS(InvalidCastException, SystemException);
SRT_EXCEPTION_CLASS(IndexOutOfRangeException, SystemException);
SRT_EXCEPTION_CLASS(ArithmeticException, SystemException);
SRT_EXCEPTION_CLASS(OverflowException, ArithmeticException);
SRT_EXCEPTION_CLASS(DivideByZeroException, ArithmeticException);
SRT_EXCEPTION_CLASS(OutOfMemoryException, SystemException);
SRT_EXCEPTION_CLASS(NotSupportedException, SystemException);
SRT_EXCEPTION_CLASS(NotImplementedException, SystemException);
SRT_EXCEPTION_CLASS(FormatException, SystemException);
SRT_EXCEPTION_CLASS(MissingMethodException, SystemException);
SRT_EXCEPTION_CLASS(KeyNotFoundException, SystemException);
SRT_EXCEPTION_CLASS(SecurityException, SystemException);
// System.Reflection.TargetInvocationException: wraps what a method called through reflection raised.
SRT_EXCEPTION_CLASS(TargetInvocationException, Exception);

// Delegates: an immutable invocation list of {target, method record}.
struct Delegate : Object
{
    KV_CLASS(Delegate);
    Object* _target;
    IntPtr _method; // const Method*

    const Method* method() const { return reinterpret_cast<const Method*>(_method.value); }
    static Delegate* Combine(Delegate* a, Delegate* b);
    static Delegate* Remove(Delegate* source, Delegate* value);
    // Calls every entry in order with the argument block; the last result is returned.
    Object* DynamicInvoke(void** args);
};
struct MulticastDelegate : Delegate
{
    KV_CLASS(MulticastDelegate);
    Array<Delegate*>* _invocationList; // null for a single entry
};
// A new delegate of the class for one {target, method}; null target for statics.
Delegate* DelegateNew(const Class* delegateClass, Object* target, const Method* method);

// Interfaces.
struct IEnumerator : Interface
{
    KV_CLASS(IEnumerator);
    KV_INTERFACE_METHOD(MoveNext, bool());
    KV_INTERFACE_METHOD(get_Current, Object*());
    KV_INTERFACE_METHOD(Reset, void());
};
struct IEnumerable : Interface
{
    KV_CLASS(IEnumerable);
    KV_INTERFACE_METHOD(GetEnumerator, Object*());
};
struct IDisposable : Interface
{
    KV_CLASS(IDisposable);
    KV_INTERFACE_METHOD(Dispose, void());
};
struct ICollection : Interface
{
    KV_CLASS(ICollection);
    KV_INTERFACE_METHOD(get_Count, int32_t());
};
struct IList : Interface
{
    KV_CLASS(IList);
    KV_INTERFACE_METHOD(get_Item, Object*(int32_t));
    KV_INTERFACE_METHOD(set_Item, void(int32_t, Object*));
    KV_INTERFACE_METHOD(Add, int32_t(Object*));
    KV_INTERFACE_METHOD(Clear, void());
};
struct IDictionary : Interface
{
    KV_CLASS(IDictionary);
    KV_INTERFACE_METHOD(get_Item, Object*(Object*));
    KV_INTERFACE_METHOD(set_Item, void(Object*, Object*));
    KV_INTERFACE_METHOD(Add, void(Object*, Object*));
    KV_INTERFACE_METHOD(Contains, bool(Object*));
    KV_INTERFACE_METHOD(Remove, void(Object*));
};
struct IDictionaryEnumerator : Interface
{
    KV_CLASS(IDictionaryEnumerator);
    KV_INTERFACE_METHOD(get_Key, Object*());
    KV_INTERFACE_METHOD(get_Value, Object*());
};

struct DictionaryEntry
{
    KV_CLASS(DictionaryEntry);
    Object* _key;
    Object* _value;
    Object* get_Key() { return _key; }
    Object* get_Value() { return _value; }
};

// System.Collections.ArrayList.
struct ArrayList : Object
{
    KV_CLASS(ArrayList);
    Array<Object*>* _items;
    int32_t _size;
    int32_t _version;

    void ctor();
    int32_t Add(Object* value);
    Object* get_Item(int32_t index);
    void set_Item(int32_t index, Object* value);
    int32_t get_Count() { return _size; }
    void Clear();
    void RemoveAt(int32_t index);
    bool Contains(Object* value);
    Object* GetEnumerator();
};

// System.Collections.Stack: last in, first out.
struct Stack : Object
{
    KV_CLASS(Stack);
    Array<Object*>* _array;
    int32_t _size;
    int32_t _version;

    void ctor();
    void Push(Object* value);
    // Pop and Peek raise InvalidOperationException on an empty stack.
    Object* Pop();
    Object* Peek();
    int32_t get_Count() { return _size; }
    void Clear();
};

// System.Collections.Hashtable: open addressing over managed arrays.
struct Hashtable : Object
{
    KV_CLASS(Hashtable);
    Array<Object*>* _keys;
    Array<Object*>* _values;
    int32_t _count;
    int32_t _used; // live and removed slots
    int32_t _version;

    void ctor();
    void Add(Object* key, Object* value);
    Object* get_Item(Object* key);
    void set_Item(Object* key, Object* value);
    bool Contains(Object* key);
    bool ContainsKey(Object* key) { return Contains(key); }
    void Remove(Object* key);
    void Clear();
    int32_t get_Count() { return _count; }
    Object* GetEnumerator();

    int32_t FindSlot(Object* key) const; // -1 when absent
    void Insert(Object* key, Object* value, bool add);
    void Grow();
};

// The enumerator of a Hashtable (IDictionaryEnumerator).
struct HashtableEnumerator : Object
{
    KV_CLASS(HashtableEnumerator);
    Hashtable* _table;
    int32_t _index;
    int32_t _version;
    Object* _key;
    Object* _value;

    bool MoveNext();
    Object* get_Current();
    Object* get_Key();
    Object* get_Value();
    DictionaryEntry get_Entry();
    void Reset();
};

// System.TimeSpan: a signed count of 100 ns ticks.
struct TimeSpan
{
    KV_CLASS(TimeSpan);
    int64_t _ticks;

    static constexpr int64_t kTicksPerSecond = 10000000;
    static constexpr int64_t kTicksPerDay = 864000000000;

    void ctor_ticks(int64_t ticks) { _ticks = ticks; }
    void ctor_hms(int32_t hours, int32_t minutes, int32_t seconds);
    void ctor_dhms(int32_t days, int32_t hours, int32_t minutes, int32_t seconds);
    static TimeSpan FromTicks(int64_t ticks) { return TimeSpan{ticks}; }
    static TimeSpan FromSeconds(double seconds);
    static TimeSpan FromDays(double days);
    int64_t get_Ticks() const { return _ticks; }
    int32_t get_Days() const { return static_cast<int32_t>(_ticks / kTicksPerDay); }
    int32_t get_Hours() const { return static_cast<int32_t>(_ticks / (3600 * kTicksPerSecond) % 24); }
    int32_t get_Minutes() const { return static_cast<int32_t>(_ticks / (60 * kTicksPerSecond) % 60); }
    int32_t get_Seconds() const { return static_cast<int32_t>(_ticks / kTicksPerSecond % 60); }
    int32_t get_Milliseconds() const { return static_cast<int32_t>(_ticks / 10000 % 1000); }
    double get_TotalDays() const { return static_cast<double>(_ticks) / kTicksPerDay; }
    double get_TotalHours() const { return static_cast<double>(_ticks) / (3600.0 * kTicksPerSecond); }
    double get_TotalMinutes() const { return static_cast<double>(_ticks) / (60.0 * kTicksPerSecond); }
    double get_TotalSeconds() const { return static_cast<double>(_ticks) / kTicksPerSecond; }
    double get_TotalMilliseconds() const { return static_cast<double>(_ticks) / 10000; }
    // "[-][d.]hh:mm:ss[.fffffff]".
    String* ToString_impl() const;
    bool operator==(const TimeSpan& o) const { return _ticks == o._ticks; }
    auto operator<=>(const TimeSpan& o) const { return _ticks <=> o._ticks; }
};

enum class DayOfWeek : int32_t
{
    Sunday,
    Monday,
    Tuesday,
    Wednesday,
    Thursday,
    Friday,
    Saturday,
};

// System.DateTime: ticks of 100 ns since 0001-01-01 in the low 62 bits, the
// kind (0 unspecified, 1 UTC, 2 local) in the top two. Now and Today read the
// local date through localtime_r from a clock that can be fixed.
struct DateTime
{
    KV_CLASS(DateTime);
    uint64_t _dateData;

    void ctor_ticks(int64_t ticks);
    void ctor_date(int32_t year, int32_t month, int32_t day);
    void ctor_time(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
    int64_t get_Ticks() const { return static_cast<int64_t>(_dateData & kTicksMask); }
    int32_t get_Kind() const { return static_cast<int32_t>(_dateData >> 62); }
    DateTime ToUniversalTime() const;

    static DateTime get_Now();
    static DateTime get_Today();
    static DateTime get_UtcNow();
    // Fixes the clock at a UTC instant (ticks since 0001-01-01); a negative
    // value lets it run again.
    static void SetFixedClock(int64_t utcTicks);
    // Fixes the clock at noon local time (the zone as it is now) of that date,
    // so that Today is the date in any zone.
    static void SetFixedLocalDate(int32_t year, int32_t month, int32_t day);

    int32_t get_Year() const;
    int32_t get_Month() const;
    int32_t get_Day() const;
    int32_t get_Hour() const { return static_cast<int32_t>(get_Ticks() / (3600 * TimeSpan::kTicksPerSecond) % 24); }
    int32_t get_Minute() const { return static_cast<int32_t>(get_Ticks() / (60 * TimeSpan::kTicksPerSecond) % 60); }
    int32_t get_Second() const { return static_cast<int32_t>(get_Ticks() / TimeSpan::kTicksPerSecond % 60); }
    DayOfWeek get_DayOfWeek() const;
    DateTime get_Date() const;
    DateTime AddDays(double days) const;
    DateTime AddSeconds(double seconds) const;
    DateTime Add(TimeSpan span) const;
    int32_t CompareTo(DateTime other) const;
    // The default text: the invariant culture's "MM/dd/yyyy HH:mm:ss".
    String* ToString_impl() const;
    // Reads the default text (white space around it allowed) back as an
    // unspecified-kind value; false for any other text or an impossible date.
    static bool TryParse(String* text, DateTime& result);

    static TimeSpan op_Subtraction(DateTime a, DateTime b) { return TimeSpan{a.get_Ticks() - b.get_Ticks()}; }
    TimeSpan operator-(const DateTime& o) const { return op_Subtraction(*this, o); }
    // Comparisons look at the ticks only, as the kind is no part of the instant's order.
    bool operator==(const DateTime& o) const { return get_Ticks() == o.get_Ticks(); }
    auto operator<=>(const DateTime& o) const { return get_Ticks() <=> o.get_Ticks(); }
    static DateTime FromTicks(int64_t ticks, int32_t kind);

    static constexpr uint64_t kTicksMask = 0x3FFFFFFFFFFFFFFFull;
    static constexpr int64_t kMaxTicks = 3155378975999999999ll;
    static constexpr int64_t kUnixEpochTicks = 621355968000000000ll;
};

// System.Object.Equals(a, b): true for two nulls or the same object, else a's
// Equals (ordinal for strings, by value for boxed values, by identity unless
// the class overrides it). The collections compare keys with it.
bool ObjectEquals(Object* a, Object* b);
// The object's GetHashCode; 0 for null.
int32_t ObjectGetHashCode(Object* o);
// The object's ToString; raises NullReferenceException for null.
String* ObjectToString(Object* o);

void RegisterCorlib(ImageBuilder& image);
void RegisterDateTime(ImageBuilder& image);
} // namespace srt
