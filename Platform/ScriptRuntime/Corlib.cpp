/*
 * Supplies the native bodies of the script runtime's basic System types: values, exceptions,
 * delegates, strings, arrays, collections and iterators, together with the functions that register
 * them under their script names. Equality, hashing and text are dispatched through the vtable of
 * an object's class, and ArrayList and Hashtable rely on that through ObjectEquals and
 * ObjectGetHashCode. The collections raise a version number when they change, and their
 * enumerators compare it to notice a modification. Script iterators are coroutines whose frame
 * ScriptIterator resumes and destroys. RegisterCorlib puts it all into one image.
 */
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/Convert.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/IO.h"
#include "Platform/ScriptRuntime/Internal.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/Text.h"
#include "Platform/ScriptRuntime/TextIO.h"
#include "Platform/ScriptRuntime/Uri.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

namespace srt
{
// ---- Bases ---------------------------------------------------------------------------

void ValueType::RegisterClass(ClassBuilder<ValueType>& c)
{
    c.flags(TypeAbstract | TypeSerializable);
    // A struct or enum that inherits these three bodies gets equality, hash and text from its
    // contents, not from the address of its box.
    c.virtual_method<&ValueType::Equals_impl>("Equals");
    c.virtual_method<&ValueType::GetHashCode_impl>("GetHashCode");
    c.virtual_method<&ValueType::ToString_impl>("ToString");
}

void Enum::RegisterClass(ClassBuilder<Enum>& c)
{
    c.extends<ValueType>().flags(TypeAbstract);
}

void SystemType::RegisterClass(ClassBuilder<SystemType>& c)
{
    c.field<&SystemType::_impl>("_impl", Private);
}

void Attribute_::RegisterClass(ClassBuilder<Attribute_>& c)
{
    c.flags(TypeAbstract | TypeSerializable);
}

// ---- Exceptions ------------------------------------------------------------------------

void Exception::ctor() {}

void Exception::ctor_message(String* message)
{
    _message = message;
}

String* Exception::get_Message_impl()
{
    if (_message != nullptr)
        return _message;
    // Without a stored message the text is built from the object's actual class at each call and
    // is not kept in _message.
    return StringNew(("Exception of type '" + ClassGetFullName(klass) + "' was thrown.").c_str());
}

String* Exception::get_StackTrace()
{
    return _stackTrace;
}

String* Exception::ToString_impl()
{
    // Builds "Class: message", then the stack trace on a new line. An empty message drops the
    // colon as well: a System.FormatException with message "bad" and no trace gives
    // "System.FormatException: bad".
    std::string text = ClassGetFullName(klass);
    std::string message = StringToUTF8(get_Message());
    if (!message.empty())
        text += ": " + message;
    if (_stackTrace != nullptr)
        text += "\n" + StringToUTF8(_stackTrace);
    return StringNew(text.c_str());
}

void Exception::RegisterClass(ClassBuilder<Exception>& c)
{
    c.flags(TypeSerializable);
    c.field<&Exception::_message>("_message", Private);
    c.field<&Exception::_stackTrace>("_stackTrace", Private);
    c.field<&Exception::_innerException>("_innerException", Private);
    c.constructor<&Exception::ctor>();
    c.constructor<&Exception::ctor_message>();
    c.virtual_method<&Exception::get_Message_impl>("get_Message");
    c.method<&Exception::get_StackTrace>("get_StackTrace");
    c.virtual_method<&Exception::ToString_impl>("ToString");
}

String* ArgumentException::get_Message_impl()
{
    // Calls the base body directly, so the default text also gets the parameter line. With
    // _paramName "index" the result ends in a new line reading "Parameter name: index"; a null or
    // empty name adds nothing.
    String* base = Exception::get_Message_impl();
    if (_paramName == nullptr || _paramName->length == 0)
        return base;
    return StringNew((StringToUTF8(base) + "\nParameter name: " + StringToUTF8(_paramName)).c_str());
}

void ArgumentException::RegisterClass(ClassBuilder<ArgumentException>& c)
{
    c.extends<SystemException>();
    c.field<&ArgumentException::_paramName>("_paramName", Private);
    c.virtual_method<&ArgumentException::get_Message_impl>("get_Message");
    c.method<&ArgumentException::get_ParamName>("get_ParamName");
}

// For exception classes that differ from their base in nothing but their type. The macro registers
// the parent only, with no fields, constructors or methods of their own, so Base decides which
// script catch clauses match.
#define SRT_EXCEPTION_BODY(Name, Base)                                                                                 \
    void Name::RegisterClass(ClassBuilder<Name>& c)                                                                    \
    {                                                                                                                  \
        c.extends<Base>();                                                                                             \
    }
SRT_EXCEPTION_BODY(SystemException, Exception)
SRT_EXCEPTION_BODY(ArgumentNullException, ArgumentException)
SRT_EXCEPTION_BODY(ArgumentOutOfRangeException, ArgumentException)
SRT_EXCEPTION_BODY(NullReferenceException, SystemException)
SRT_EXCEPTION_BODY(InvalidOperationException, SystemException)
SRT_EXCEPTION_BODY(ObjectDisposedException, InvalidOperationException)
SRT_EXCEPTION_BODY(InvalidCastException, SystemException)
SRT_EXCEPTION_BODY(IndexOutOfRangeException, SystemException)
SRT_EXCEPTION_BODY(ArithmeticException, SystemException)
SRT_EXCEPTION_BODY(OverflowException, ArithmeticException)
SRT_EXCEPTION_BODY(DivideByZeroException, ArithmeticException)
SRT_EXCEPTION_BODY(OutOfMemoryException, SystemException)
SRT_EXCEPTION_BODY(NotSupportedException, SystemException)
SRT_EXCEPTION_BODY(NotImplementedException, SystemException)
SRT_EXCEPTION_BODY(FormatException, SystemException)
SRT_EXCEPTION_BODY(MissingMethodException, SystemException)
SRT_EXCEPTION_BODY(KeyNotFoundException, SystemException)
SRT_EXCEPTION_BODY(SecurityException, SystemException)
SRT_EXCEPTION_BODY(TargetInvocationException, Exception)

// ---- Delegates -------------------------------------------------------------------------------

namespace
{
// The entries of a delegate's invocation list, in call order.
std::vector<Delegate*> Entries(Delegate* d)
{
    // Flattens a delegate: null gives no entries, a delegate with an invocation list gives that
    // list's elements, and any other gives itself. The class is checked before the cast because
    // _invocationList exists only in MulticastDelegate.
    std::vector<Delegate*> out;
    if (d == nullptr)
        return out;
    auto* md = ClassHasParent(d->klass, ClassOf<MulticastDelegate>()) ? static_cast<MulticastDelegate*>(d) : nullptr;
    if (md != nullptr && md->_invocationList != nullptr)
        for (int32_t i = 0; i < md->_invocationList->Length(); ++i)
            out.push_back(md->_invocationList->data()[i]);
    else
        out.push_back(d);
    return out;
}

bool SameEntry(const Delegate* a, const Delegate* b)
{
    // Two separately created delegates count as the same handler when both target and method are
    // identical. The target is compared by address, so a script Equals has no say here.
    return a->_target == b->_target && a->_method.value == b->_method.value;
}

// A delegate of one entry, without an invocation list.
bool IsSingleEntry(Delegate* d)
{
    return !ClassHasParent(d->klass, ClassOf<MulticastDelegate>()) ||
           static_cast<MulticastDelegate*>(d)->_invocationList == nullptr;
}

// The entries as one delegate: itself for one entry, a new list otherwise.
Delegate* FromEntries(const Class* klass, const std::vector<Delegate*>& entries)
{
    // No entries means a null delegate, which is how an event without handlers is represented. A
    // single entry is returned as it is, so a one-element list is never built here and
    // IsSingleEntry stays a plain null test.
    if (entries.empty())
        return nullptr;
    if (entries.size() == 1)
        return entries[0];
    auto* list = Array<Delegate*>::New(static_cast<intptr_t>(entries.size()));
    // The cast needs klass to derive from MulticastDelegate whenever there are two or more
    // entries.
    auto* d = static_cast<MulticastDelegate*>(ObjectNew(klass));
    if (list == nullptr || d == nullptr)
        throw std::bad_alloc();
    for (size_t i = 0; i < entries.size(); ++i)
        list->data()[i] = entries[i];
    // The combined delegate also carries the last entry's target and method. Code that walks the
    // list must therefore not call the delegate itself in addition, or the last handler would run
    // twice.
    d->_target = entries.back()->_target;
    d->_method = entries.back()->_method;
    d->_invocationList = list;
    return d;
}
} // namespace

Delegate* DelegateNew(const Class* delegateClass, Object* target, const Method* method)
{
    // Gives null for a class that is no delegate, for a missing method and for a failed
    // allocation, so callers have to check the result.
    if (!ClassHasParent(delegateClass, ClassOf<Delegate>()) || method == nullptr)
        return nullptr;
    auto* d = static_cast<Delegate*>(ObjectNew(delegateClass));
    if (d != nullptr)
    {
        d->_target = target;
        // The method pointer is stored as an integer; SameEntry compares this number.
        d->_method.value = reinterpret_cast<intptr_t>(method);
    }
    return d;
}

Delegate* Delegate::Combine(Delegate* a, Delegate* b)
{
    if (a == nullptr)
        return b;
    if (b == nullptr)
        return a;
    // The result takes its class from the first operand, so handlers of another delegate type may
    // not enter the list.
    if (a->klass != b->klass)
        RaiseArgument("Delegates must be of the same type.");
    // Both sides are flattened first, so a list never nests: [A, B] combined with [C, D] gives [A,
    // B, C, D]. The operands stay unchanged, as Remove also leaves its source.
    std::vector<Delegate*> entries = Entries(a);
    std::vector<Delegate*> more = Entries(b);
    entries.insert(entries.end(), more.begin(), more.end());
    return FromEntries(a->klass, entries);
}

Delegate* Delegate::Remove(Delegate* source, Delegate* value)
{
    if (source == nullptr || value == nullptr)
        return source;
    // One handler taking itself off, as every event's last handler does,
    // needs no lists.
    if (IsSingleEntry(source) && IsSingleEntry(value))
        return SameEntry(source, value) ? nullptr : source;
    // Searches from the back for value's entries as one unbroken run. With [A, B, C, A, B] and [A,
    // B] the loop tries start 3 first, matches, and leaves [A, B, C]. If value is longer than
    // source, start begins at 0 and the loop body never runs.
    std::vector<Delegate*> entries = Entries(source);
    std::vector<Delegate*> remove = Entries(value);
    // The last occurrence of the whole sequence goes.
    for (size_t start = entries.size() >= remove.size() ? entries.size() - remove.size() + 1 : 0; start-- > 0;)
    {
        bool match = true;
        for (size_t i = 0; i < remove.size() && match; ++i)
            match = SameEntry(entries[start + i], remove[i]);
        if (match)
        {
            entries.erase(entries.begin() + static_cast<ptrdiff_t>(start),
                          entries.begin() + static_cast<ptrdiff_t>(start + remove.size()));
            // Goes through FromEntries so that a list shrunk to one entry becomes that entry
            // itself, and an emptied one becomes null.
            return FromEntries(source->klass, entries);
        }
    }
    // No match is no error: the caller gets the very same delegate back.
    return source;
}

Object* Delegate::DynamicInvoke(void** args)
{
    Object* result = nullptr;
    // Runs the entries in order with the same arguments. The first exception is raised at once, so
    // later entries are not called; otherwise the result of the last entry is the one returned.
    for (Delegate* d : Entries(this))
    {
        Object* exception = nullptr;
        result = MethodInvoke(d->method(), d->_target, args, &exception, false);
        if (exception != nullptr)
            RaiseException(exception);
    }
    return result;
}

void Delegate::RegisterClass(ClassBuilder<Delegate>& c)
{
    c.flags(TypeAbstract | TypeSerializable);
    c.field<&Delegate::_target>("_target", Private);
    c.field<&Delegate::_method>("_method", Private);
    c.method<&Delegate::Combine>("Combine");
    c.method<&Delegate::Remove>("Remove");
}

// ---- Stack ---------------------------------------------------------------------------------------

void Stack::ctor()
{
    _array = Array<Object*>::New(10);
    if (_array == nullptr)
        throw std::bad_alloc();
}

void Stack::Push(Object* value)
{
    // Also covers a stack whose constructor has not run and whose _array is still null. The
    // capacity then goes 10, 20, 40 and so on.
    if (_array == nullptr || _size == _array->Length())
    {
        const int32_t capacity = _array == nullptr || _array->Length() == 0 ? 10 : _array->Length() * 2;
        Array<Object*>* bigger = Array<Object*>::New(capacity);
        if (bigger == nullptr)
            throw std::bad_alloc();
        for (int32_t i = 0; i < _size; ++i)
            bigger->data()[i] = _array->data()[i];
        // Replaced only after the copy, so a failed allocation leaves the stack as it was.
        _array = bigger;
    }
    _array->data()[_size++] = value;
    ++_version;
}

Object* Stack::Pop()
{
    if (_size == 0)
        RaiseInvalidOperation("Stack empty.");
    Object* top = _array->data()[--_size];
    // Clears the vacated slot so that the array no longer holds a reference to the popped object.
    _array->data()[_size] = nullptr;
    ++_version;
    return top;
}

Object* Stack::Peek()
{
    if (_size == 0)
        RaiseInvalidOperation("Stack empty.");
    // Reading changes nothing, so _version stays as it is, unlike in Pop.
    return _array->data()[_size - 1];
}

void Stack::Clear()
{
    // Only the first _size slots can hold references, since Pop clears what it leaves. The array
    // itself is kept for reuse.
    for (int32_t i = 0; i < _size; ++i)
        _array->data()[i] = nullptr;
    _size = 0;
    ++_version;
}

void Stack::RegisterClass(ClassBuilder<Stack>& c)
{
    c.field<&Stack::_array>("_array", Private);
    c.field<&Stack::_size>("_size", Private);
    c.field<&Stack::_version>("_version", Private);
    c.constructor<&Stack::ctor>();
    c.method<&Stack::Push>("Push");
    c.virtual_method<&Stack::Pop>("Pop");
    c.virtual_method<&Stack::Peek>("Peek");
    c.method<&Stack::get_Count>("get_Count");
    c.method<&Stack::Clear>("Clear");
}

void MulticastDelegate::RegisterClass(ClassBuilder<MulticastDelegate>& c)
{
    c.extends<Delegate>().flags(TypeAbstract);
    c.field<&MulticastDelegate::_invocationList>("_invocationList", Private);
}

// ---- Interfaces ----------------------------------------------------------------------------------

void IEnumerator::RegisterClass(ClassBuilder<IEnumerator>& c)
{
    c.abstract_method<bool()>("MoveNext");
    c.abstract_method<Object*()>("get_Current");
    c.abstract_method<void()>("Reset");
}

void IEnumerable::RegisterClass(ClassBuilder<IEnumerable>& c)
{
    c.abstract_method<Object*()>("GetEnumerator");
}

void IDisposable::RegisterClass(ClassBuilder<IDisposable>& c)
{
    c.abstract_method<void()>("Dispose");
}

void ICollection::RegisterClass(ClassBuilder<ICollection>& c)
{
    c.implements<IEnumerable>();
    c.abstract_method<int32_t()>("get_Count");
}

void IList::RegisterClass(ClassBuilder<IList>& c)
{
    c.implements<ICollection>();
    // Implementing classes have to provide these four members as well as get_Count and
    // GetEnumerator, which come in through ICollection and IEnumerable. ArrayMethods below does
    // this for arrays, which is why it has an Add that can only raise.
    c.abstract_method<Object*(int32_t)>("get_Item");
    c.abstract_method<void(int32_t, Object*)>("set_Item");
    c.abstract_method<int32_t(Object*)>("Add");
    c.abstract_method<void()>("Clear");
}

void IDictionary::RegisterClass(ClassBuilder<IDictionary>& c)
{
    c.implements<ICollection>();
    c.abstract_method<Object*(Object*)>("get_Item");
    c.abstract_method<void(Object*, Object*)>("set_Item");
    c.abstract_method<void(Object*, Object*)>("Add");
    c.abstract_method<bool(Object*)>("Contains");
    c.abstract_method<void(Object*)>("Remove");
}

void IDictionaryEnumerator::RegisterClass(ClassBuilder<IDictionaryEnumerator>& c)
{
    c.implements<IEnumerator>();
    c.abstract_method<Object*()>("get_Key");
    c.abstract_method<Object*()>("get_Value");
}

void DictionaryEntry::RegisterClass(ClassBuilder<DictionaryEntry>& c)
{
    // ValueDataEquals and ValueDataHash walk the registered fields, so these two lines also make
    // boxed entries with equal keys and values compare equal.
    c.field<&DictionaryEntry::_key>("_key", Private);
    c.field<&DictionaryEntry::_value>("_value", Private);
    c.method<&DictionaryEntry::get_Key>("get_Key");
    c.method<&DictionaryEntry::get_Value>("get_Value");
}

// ---- Equality, hashing and text --------------------------------------------------------------

bool Object::Equals(Object* other)
{
    // Calls through the slot of the object's own class, so an override is reached even from native
    // code. The cast has to match the signature of the thunk: the object first, then the
    // arguments.
    return reinterpret_cast<bool (*)(Object*, Object*)>(klass->vtableThunks[kSlotEquals])(this, other);
}

int32_t Object::GetHashCode()
{
    return reinterpret_cast<int32_t (*)(Object*)>(klass->vtableThunks[kSlotGetHashCode])(this);
}

String* Object::ToString()
{
    return reinterpret_cast<String* (*)(Object*)>(klass->vtableThunks[kSlotToString])(this);
}

bool ObjectEquals(Object* a, Object* b)
{
    // Settles identity and null before the virtual call, so Equals is never run on a null receiver
    // or with a null argument. Two nulls are equal.
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    return a->Equals(b);
}

int32_t ObjectGetHashCode(Object* o)
{
    // Null hashes to 0, which lets ValueDataHash take in empty reference fields without a test of
    // its own.
    return o != nullptr ? o->GetHashCode() : 0;
}

String* ObjectToString(Object* o)
{
    // Null has no text here: it goes to Checked, where the two helpers above supply an answer of
    // their own.
    return Checked(o)->ToString();
}

namespace
{
// A running hash over bytes: each byte is XORed in and the state is multiplied, so the order of
// the bytes matters. Several Mix calls continue one hash, as if their data were joined together.
struct Fnv
{
    uint32_t h = 2166136261u;
    void Mix(const void* data, size_t n)
    {
        auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ p[i]) * 16777619u;
    }
    // Drops the top bit, so the result is never negative.
    int32_t Result() const { return static_cast<int32_t>(h & 0x7FFFFFFF); }
};

// Equal floating-point values hash alike: -0 as +0, every NaN as one NaN.
template <class F> void MixFloat(Fnv& fnv, F value)
{
    // -0 compares equal to 0 and lands in this branch too, where the assignment removes its sign
    // bit. Hashing the raw bytes would give the two equal values different hashes.
    if (value == 0)
        value = 0;
    else if (std::isnan(value))
        value = std::numeric_limits<F>::quiet_NaN();
    fnv.Mix(&value, sizeof value);
}

bool InstanceFieldsOf(const Class* k, std::vector<const Field*>& out)
{
    // Collects the fields that live inside an instance: static ones are left out, and so are
    // offsets below 16, which lie before the value's data. A false result tells the callers to
    // treat the value as raw bytes.
    for (const Field* f : k->fields)
        if ((f->flags & Static) == 0 && f->offset >= 16)
            out.push_back(f);
    return !out.empty();
}

// Unboxed values of class k at a and b. Registered fields are compared one by
// one (padding bytes hold nothing); a struct without registered fields bytewise.
bool ValueDataEquals(const Class* k, const char* a, const char* b)
{
    switch (k->typeCode)
    {
    case kTypeSingle:
    {
        float x, y;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        // NaN equals NaN here, unlike with the == operator. A value holding NaN therefore equals a
        // copy of itself and can be found again as a Hashtable key.
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    case kTypeDouble:
    {
        double x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    case kTypeBoolean:
        // Any nonzero byte counts as true, so 1 and 2 are equal.
        return (*a != 0) == (*b != 0);
    default:
        break;
    }
    std::vector<const Field*> fields;
    // Enums are compared by their number. Integers and other types without registered instance
    // fields take this path as well.
    if (k->kind == ClassKind::Enum || !InstanceFieldsOf(k, fields))
        return std::memcmp(a, b, k->valueSize) == 0;
    for (const Field* f : fields)
    {
        const Class* t = f->type->klass;
        // Offsets count from the start of the boxed object, while a and b point at the data 16
        // bytes further in: a field at offset 24 is found at byte 8.
        size_t at = static_cast<size_t>(f->offset - 16);
        if (t->IsValueType())
        {
            if (!ValueDataEquals(t, a + at, b + at))
                return false;
            continue;
        }
        Object* x;
        Object* y;
        // Reference fields are compared through ObjectEquals, so two distinct strings with the
        // same text make the structs equal. A nested struct was handled above by recursion.
        std::memcpy(&x, a + at, sizeof x);
        std::memcpy(&y, b + at, sizeof y);
        if (!ObjectEquals(x, y))
            return false;
    }
    return true;
}

// Has to take the same branches as ValueDataEquals, because equal values must give equal hashes. A
// type treated specially there needs the matching treatment here, or Hashtable lookups would miss
// keys that are equal.
void ValueDataHash(const Class* k, const char* a, Fnv& fnv)
{
    switch (k->typeCode)
    {
    case kTypeSingle:
    {
        float x;
        std::memcpy(&x, a, 4);
        MixFloat(fnv, x);
        return;
    }
    case kTypeDouble:
    {
        double x;
        std::memcpy(&x, a, 8);
        MixFloat(fnv, x);
        return;
    }
    case kTypeBoolean:
    {
        // Reduced to 0 or 1 first, so that all bytes that count as true hash alike.
        bool x = *a != 0;
        fnv.Mix(&x, 1);
        return;
    }
    default:
        break;
    }
    std::vector<const Field*> fields;
    if (k->kind == ClassKind::Enum || !InstanceFieldsOf(k, fields))
    {
        fnv.Mix(a, k->valueSize);
        return;
    }
    for (const Field* f : fields)
    {
        const Class* t = f->type->klass;
        const char* at = a + (f->offset - 16);
        if (t->IsValueType())
            ValueDataHash(t, at, fnv);
        else
        {
            Object* x;
            std::memcpy(&x, at, sizeof x);
            // Mixes in the object's own hash, not its address, to agree with the ObjectEquals call
            // in the comparison.
            int32_t h = ObjectGetHashCode(x);
            fnv.Mix(&h, sizeof h);
        }
    }
}

// Text of a primitive's unboxed value; empty for classes that are no primitive.
std::string PrimitiveText(int32_t typeCode, const char* a)
{
    // The argument only names the type to read; its value is overwritten. memcpy is used since the
    // pointer need not be aligned for that type.
    auto read = [a](auto v)
    {
        std::memcpy(&v, a, sizeof v);
        return v;
    };
    switch (typeCode)
    {
    case kTypeBoolean:
        return *a != 0 ? "True" : "False";
    case kTypeSByte:
        // to_string has no overload for 8-bit types, so the value is promoted to int and printed
        // as a number, not as a character.
        return std::to_string(read(int8_t{}));
    case kTypeByte:
        return std::to_string(read(uint8_t{}));
    case kTypeInt16:
        return std::to_string(read(int16_t{}));
    case kTypeUInt16:
        return std::to_string(read(uint16_t{}));
    case kTypeInt32:
        return std::to_string(read(int32_t{}));
    case kTypeUInt32:
        return std::to_string(read(uint32_t{}));
    case kTypeInt64:
    case kTypeIntPtr:
        return std::to_string(read(int64_t{}));
    case kTypeUInt64:
    case kTypeUIntPtr:
        return std::to_string(read(uint64_t{}));
    case kTypeSingle:
        return FloatGeneralText(read(float{}), 7); // the invariant culture's default form
    case kTypeDouble:
        return FloatGeneralText(read(double{}), 15);
    default:
        // Char has no case above, so it ends here too; ValueType::ToString_impl deals with it
        // before calling.
        return std::string();
    }
}

// The name of an enum's value, or its number when no named value matches.
std::string EnumText(const Class* k, const char* a)
{
    // Looks for a literal field whose constant has the same bytes. If two names share a value, the
    // one that comes first in the field list wins. A combination such as 3 from the flags 1 and 2
    // prints as "3" unless it has a name of its own.
    for (const Field* f : k->fields)
        if ((f->flags & Literal) != 0 && f->staticAddress != nullptr &&
            std::memcmp(f->staticAddress, a, k->valueSize) == 0)
            return f->name;
    return k->enumBase != nullptr ? PrimitiveText(k->enumBase->typeCode, a) : std::string();
}

// System.Object's own bodies, registered on the root class.
struct ObjectMethods : Object
{
    bool Equals_impl(Object* other) { return this == other; }
    int32_t GetHashCode_impl()
    {
        // The collector never moves objects, so the address is a stable identity.
        uint64_t address = reinterpret_cast<uintptr_t>(this);
        // Drops the low four address bits, multiplies to spread the rest and keeps the top 31 bits
        // of the product, so the result fits a non-negative int32_t.
        return static_cast<int32_t>(((address >> 4) * 0x9E3779B97F4A7C15ull) >> 33);
    }
    String* ToString_impl() { return StringNew(ClassGetFullName(klass).c_str()); }
    Object* GetType() { return ClassGetSystemType(klass); }
};

void RegisterObject(ClassBuilder<ObjectMethods>& c)
{
    c.flags(TypeSerializable);
    c.virtual_method<&ObjectMethods::Equals_impl>("Equals");
    c.virtual_method<&ObjectMethods::GetHashCode_impl>("GetHashCode");
    c.virtual_method<&ObjectMethods::ToString_impl>("ToString");
    c.method<&ObjectMethods::GetType>("GetType");
}

// System.String's members: ordinal comparison, as everywhere in script code.
struct StringMethods : String
{
    bool Equals_impl(Object* other)
    {
        // The class test has to come before the cast, since other may be any object.
        return other != nullptr && other->klass == klass && StringEquals(this, static_cast<String*>(other));
    }
    int32_t GetHashCode_impl()
    {
        Fnv fnv;
        // Hashes the UTF-16 units, two bytes each, and not a terminator. Strings of equal length
        // and content therefore always share a hash.
        fnv.Mix(chars(), static_cast<size_t>(length) * 2);
        return fnv.Result();
    }
    String* ToString_impl() { return this; }
    int32_t get_Length() { return length; }
    char16_t get_Chars(int32_t index)
    {
        // The unsigned comparison covers both ends: -1 turns into 4294967295 and fails like an
        // index that is too large.
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(length))
            RaiseIndexOutOfRange();
        return chars()[index];
    }
    static bool op_Equality(String* a, String* b) { return StringEquals(a, b); }
    static bool op_Inequality(String* a, String* b) { return !StringEquals(a, b); }
};

void RegisterString(ClassBuilder<StringMethods>& c)
{
    c.flags(TypeSerializable);
    c.virtual_method<&StringMethods::Equals_impl>("Equals");
    c.virtual_method<&StringMethods::GetHashCode_impl>("GetHashCode");
    c.virtual_method<&StringMethods::ToString_impl>("ToString");
    c.method<&StringMethods::get_Length>("get_Length");
    c.method<&StringMethods::get_Chars>("get_Chars");
    c.method<&StringMethods::op_Equality>("op_Equality");
    c.method<&StringMethods::op_Inequality>("op_Inequality");
    RegisterTextMembers(c.Get());
}
} // namespace

bool ValueType::Equals_impl(Object* other)
{
    // Only values of exactly the same class can be equal: a boxed Int32 1 differs from a boxed
    // Int64 1. This also ensures that both sides have the layout that ValueDataEquals reads.
    if (other == nullptr || other->klass != klass)
        return false;
    return ValueDataEquals(klass, static_cast<const char*>(ObjectUnbox(this)),
                           static_cast<const char*>(ObjectUnbox(other)));
}

int32_t ValueType::GetHashCode_impl()
{
    Fnv fnv;
    ValueDataHash(klass, static_cast<const char*>(ObjectUnbox(this)), fnv);
    return fnv.Result();
}

String* ValueType::ToString_impl()
{
    const char* data = static_cast<const char*>(ObjectUnbox(this));
    // A Char becomes a one-character string straight from its UTF-16 unit, with no detour through
    // 8-bit text.
    if (klass->typeCode == kTypeChar)
        return StringFromUTF16(reinterpret_cast<const char16_t*>(data), 1);
    std::string text = klass->kind == ClassKind::Enum ? EnumText(klass, data) : PrimitiveText(klass->typeCode, data);
    // Structs that are no primitives have no text of their own and show their full class name.
    if (text.empty())
        text = ClassGetFullName(klass);
    return StringNew(text.c_str());
}

// ---- ArrayList -----------------------------------------------------------------------------------------

namespace
{
// Makes room for at least minimum elements without touching _size. Capacity goes 4, 8, 16 and so
// on, or straight to minimum where doubling falls short. The old array stays in place until the
// copy is done, so a failed allocation loses nothing.
void EnsureCapacity(ArrayList* list, int32_t minimum)
{
    int32_t capacity = list->_items != nullptr ? list->_items->Length() : 0;
    if (capacity >= minimum)
        return;
    int32_t grown = capacity == 0 ? 4 : capacity * 2;
    if (grown < minimum)
        grown = minimum;
    auto* bigger = Array<Object*>::New(grown);
    if (bigger == nullptr)
        throw std::bad_alloc();
    for (int32_t i = 0; i < list->_size; ++i)
        bigger->data()[i] = list->_items->data()[i];
    list->_items = bigger;
}
} // namespace

Enumerator ListIterate(Object* list, ArrayBase* (*items)(Object*), int32_t (*size)(Object*),
                       int32_t (*version)(Object*), Object* (*item)(Object*, int32_t))
{
    (void)items;
    // Works for any list type, since the list is reached only through the callbacks. The version
    // read here is the one that later steps are measured against.
    int32_t start = version(list);
    for (int32_t i = 0; i < size(list); ++i)
    {
        co_yield item(list, i);
        // Runs when the consumer asks for the next element, before size or item is read again. A
        // change made while the last element was being handled therefore raises too, instead of
        // ending the loop quietly.
        if (version(list) != start)
            RaiseInvalidOperation("Collection was modified; enumeration operation may not execute.");
    }
}

void ArrayList::ctor()
{
    // Starts without room for elements; the first Add allocates four slots.
    _items = Array<Object*>::New(0);
}

int32_t ArrayList::Add(Object* value)
{
    EnsureCapacity(this, _size + 1);
    _items->data()[_size] = value;
    ++_version;
    // Returns the index of the new element, which is the size before the call.
    return _size++;
}

Object* ArrayList::get_Item(int32_t index)
{
    // As an unsigned number a negative index is huge, so one comparison rejects both ends. The
    // check is against _size, not the capacity, so the spare slots stay out of reach.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(_size))
        RaiseArgumentOutOfRange("index");
    return _items->data()[index];
}

void ArrayList::set_Item(int32_t index, Object* value)
{
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(_size))
        RaiseArgumentOutOfRange("index");
    _items->data()[index] = value;
    // Replacing an element counts as a modification and ends a running enumeration, although the
    // size stays the same.
    ++_version;
}

void ArrayList::Clear()
{
    for (int32_t i = 0; i < _size; ++i)
        _items->data()[i] = nullptr;
    _size = 0;
    ++_version;
}

void ArrayList::RemoveAt(int32_t index)
{
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(_size))
        RaiseArgumentOutOfRange("index");
    // Shrinks first so that the loop stays within the array: with 5 elements and index 1, _size
    // becomes 4, elements 2 to 4 move to 1 to 3, and slot 4 is cleared below.
    --_size;
    for (int32_t i = index; i < _size; ++i)
        _items->data()[i] = _items->data()[i + 1];
    _items->data()[_size] = nullptr;
    ++_version;
}

bool ArrayList::Contains(Object* value)
{
    // A linear search through ObjectEquals, so elements are matched by value where their class
    // defines it, and null finds a null element.
    for (int32_t i = 0; i < _size; ++i)
        if (ObjectEquals(_items->data()[i], value))
            return true;
    return false;
}

Object* ArrayList::GetEnumerator()
{
    // The callbacks read the fields anew at each step, so the enumerator never keeps hold of an
    // _items array that has since been replaced.
    return ListIterate(
        this, [](Object* o) -> ArrayBase* { return static_cast<ArrayList*>(o)->_items; },
        [](Object* o) { return static_cast<ArrayList*>(o)->_size; },
        [](Object* o) { return static_cast<ArrayList*>(o)->_version; },
        [](Object* o, int32_t i) { return static_cast<ArrayList*>(o)->_items->data()[i]; });
}

void ArrayList::RegisterClass(ClassBuilder<ArrayList>& c)
{
    c.flags(TypeSerializable);
    c.implements<IList>();
    c.field<&ArrayList::_items>("_items", Private);
    c.field<&ArrayList::_size>("_size", Private);
    c.field<&ArrayList::_version>("_version", Private);
    c.constructor<&ArrayList::ctor>();
    c.virtual_method<&ArrayList::Add>("Add");
    c.virtual_method<&ArrayList::get_Item>("get_Item");
    c.virtual_method<&ArrayList::set_Item>("set_Item");
    c.virtual_method<&ArrayList::get_Count>("get_Count");
    c.virtual_method<&ArrayList::Clear>("Clear");
    c.virtual_method<&ArrayList::RemoveAt>("RemoveAt");
    c.virtual_method<&ArrayList::Contains>("Contains");
    c.virtual_method<&ArrayList::GetEnumerator>("GetEnumerator");
}

// ---- Hashtable -------------------------------------------------------------------------------------------

namespace
{
// Marks a removed slot so that probing goes on past it.
Object* Removed()
{
    // One shared object, recognized by its address alone. It is no real key, so a slot has to be
    // tested against Removed() before its content goes to ObjectEquals or ObjectGetHashCode.
    static Object marker{nullptr, 0};
    return &marker;
}
} // namespace

void Hashtable::ctor()
{
    // The length has to be a power of two, because slots are chosen with length - 1 as a bit mask.
    // Grow keeps this by doubling. _keys and _values run in parallel: slot i of one belongs to
    // slot i of the other.
    _keys = Array<Object*>::New(8);
    _values = Array<Object*>::New(8);
    if (_keys == nullptr || _values == nullptr)
        throw std::bad_alloc();
}

int32_t Hashtable::FindSlot(Object* key) const
{
    if (_keys == nullptr)
        return -1;
    // Linear probing from the key's home slot, wrapping at the end. With 8 slots and hash 13 the
    // mask 7 gives slot 5, then 6, 7, 0 and so on. The probe count bounds the loop to one round.
    uint32_t mask = static_cast<uint32_t>(_keys->Length()) - 1;
    uint32_t i = static_cast<uint32_t>(ObjectGetHashCode(key)) & mask;
    for (uint32_t probes = 0; probes <= mask; ++probes, i = (i + 1) & mask)
    {
        Object* k = _keys->data()[i];
        // A slot that was never used ends the search, since Insert would have filled it before
        // going further. Removed slots do not end it.
        if (k == nullptr)
            return -1;
        if (k != Removed() && ObjectEquals(k, key))
            return static_cast<int32_t>(i);
    }
    return -1;
}

void Hashtable::Grow()
{
    // Kept so that a failed allocation can be undone; otherwise the table would be left with one
    // new array and one missing.
    Array<Object*>* oldKeys = _keys;
    Array<Object*>* oldValues = _values;
    int32_t capacity = oldKeys == nullptr ? 8 : oldKeys->Length() * 2;
    _keys = Array<Object*>::New(capacity);
    _values = Array<Object*>::New(capacity);
    if (_keys == nullptr || _values == nullptr)
    {
        _keys = oldKeys;
        _values = oldValues;
        throw std::bad_alloc();
    }
    // Both counters restart because Insert counts every key again. Removed markers are not carried
    // over, so _used equals _count afterwards.
    _count = 0;
    _used = 0;
    if (oldKeys != nullptr)
        for (int32_t i = 0; i < oldKeys->Length(); ++i)
        {
            Object* k = oldKeys->data()[i];
            // The nested Insert cannot call Grow again: the live keys filled at most three
            // quarters of the old table, and the new one is twice as large.
            if (k != nullptr && k != Removed())
                Insert(k, oldValues->data()[i], true);
        }
}

void Hashtable::Insert(Object* key, Object* value, bool add)
{
    if (key == nullptr)
        RaiseArgumentNull("key");
    // The whole probe chain is searched before a free slot is taken. Otherwise a key lying behind
    // a removed slot could be stored a second time in front of itself.
    int32_t found = FindSlot(key);
    if (found >= 0)
    {
        if (add)
            RaiseArgument("Item has already been added.");
        _values->data()[found] = value;
        ++_version;
        return;
    }
    // Keeps at least a quarter of the slots unused: with 8 slots the seventh one to be taken makes
    // the table grow, as 7 * 4 exceeds 8 * 3. _used includes removed slots, because they lengthen
    // probe chains just as live keys do.
    if (_keys == nullptr || (_used + 1) * 4 > _keys->Length() * 3)
        Grow();
    // Computed after Grow, since a larger table has a different mask and home slot.
    uint32_t mask = static_cast<uint32_t>(_keys->Length()) - 1;
    uint32_t i = static_cast<uint32_t>(ObjectGetHashCode(key)) & mask;
    while (_keys->data()[i] != nullptr && _keys->data()[i] != Removed())
        i = (i + 1) & mask;
    // A reused removed slot is already counted in _used; only a slot that was empty adds to it.
    if (_keys->data()[i] == nullptr)
        ++_used;
    _keys->data()[i] = key;
    _values->data()[i] = value;
    ++_count;
    ++_version;
}

void Hashtable::Add(Object* key, Object* value)
{
    Insert(key, value, true);
}

Object* Hashtable::get_Item(Object* key)
{
    if (key == nullptr)
        RaiseArgumentNull("key");
    int32_t slot = FindSlot(key);
    // Null can mean a missing key or a stored null value; Contains tells the two apart.
    return slot >= 0 ? _values->data()[slot] : nullptr;
}

void Hashtable::set_Item(Object* key, Object* value)
{
    Insert(key, value, false);
}

bool Hashtable::Contains(Object* key)
{
    if (key == nullptr)
        RaiseArgumentNull("key");
    return FindSlot(key) >= 0;
}

void Hashtable::Remove(Object* key)
{
    if (key == nullptr)
        RaiseArgumentNull("key");
    int32_t slot = FindSlot(key);
    if (slot < 0)
        return;
    // Setting the slot to null would cut the probe chain and hide keys stored beyond it. For the
    // same reason _used is not lowered; only Grow and Clear get rid of the markers.
    _keys->data()[slot] = Removed();
    _values->data()[slot] = nullptr;
    --_count;
    ++_version;
}

void Hashtable::Clear()
{
    // Wipes removed markers along with the keys, which is why _used can go back to 0. The capacity
    // stays as it has grown.
    for (int32_t i = 0; _keys != nullptr && i < _keys->Length(); ++i)
    {
        _keys->data()[i] = nullptr;
        _values->data()[i] = nullptr;
    }
    _count = 0;
    _used = 0;
    ++_version;
}

Object* Hashtable::GetEnumerator()
{
    auto* e = static_cast<HashtableEnumerator*>(ObjectNew(ClassOf<HashtableEnumerator>()));
    if (e == nullptr)
        throw std::bad_alloc();
    e->_table = this;
    // Stands before the first slot, as MoveNext increments before it reads.
    e->_index = -1;
    e->_version = _version;
    return e;
}

void Hashtable::RegisterClass(ClassBuilder<Hashtable>& c)
{
    c.flags(TypeSerializable);
    c.implements<IDictionary>();
    c.field<&Hashtable::_keys>("_keys", Private);
    c.field<&Hashtable::_values>("_values", Private);
    c.field<&Hashtable::_count>("_count", Private);
    c.field<&Hashtable::_used>("_used", Private);
    c.field<&Hashtable::_version>("_version", Private);
    c.constructor<&Hashtable::ctor>();
    c.virtual_method<&Hashtable::Add>("Add");
    c.virtual_method<&Hashtable::get_Item>("get_Item");
    c.virtual_method<&Hashtable::set_Item>("set_Item");
    c.virtual_method<&Hashtable::Contains>("Contains");
    c.virtual_method<&Hashtable::ContainsKey>("ContainsKey");
    c.virtual_method<&Hashtable::Remove>("Remove");
    c.virtual_method<&Hashtable::Clear>("Clear");
    c.virtual_method<&Hashtable::get_Count>("get_Count");
    c.virtual_method<&Hashtable::GetEnumerator>("GetEnumerator");
}

bool HashtableEnumerator::MoveNext()
{
    // Also protects the index: after Grow the same keys lie in other slots, and going on would
    // skip or repeat entries.
    if (_table->_version != _version)
        RaiseInvalidOperation("Collection was modified; enumeration operation may not execute.");
    Array<Object*>* keys = _table->_keys;
    while (keys != nullptr && ++_index < keys->Length())
    {
        Object* k = keys->data()[_index];
        if (k != nullptr && k != Removed())
        {
            // Key and value are copied into the enumerator, so the getters need not look at the
            // table again.
            _key = k;
            _value = _table->_values->data()[_index];
            return true;
        }
    }
    // A null _key means that there is no current entry. That is unambiguous because Insert refuses
    // null keys.
    _key = nullptr;
    _value = nullptr;
    return false;
}

Object* HashtableEnumerator::get_Current()
{
    // Each call boxes a new DictionaryEntry. Before the start and after the end get_Entry raises
    // by way of get_Key.
    DictionaryEntry entry = get_Entry();
    return ValueBox(ClassOf<DictionaryEntry>(), &entry);
}

Object* HashtableEnumerator::get_Key()
{
    if (_key == nullptr)
        RaiseInvalidOperation("Enumeration has either not started or has already finished.");
    return _key;
}

Object* HashtableEnumerator::get_Value()
{
    if (_key == nullptr)
        RaiseInvalidOperation("Enumeration has either not started or has already finished.");
    return _value;
}

DictionaryEntry HashtableEnumerator::get_Entry()
{
    return DictionaryEntry{get_Key(), _value};
}

void HashtableEnumerator::Reset()
{
    // _version is left alone, so after a change to the table MoveNext still raises; a new
    // enumerator is needed then.
    _index = -1;
    _key = nullptr;
    _value = nullptr;
}

void HashtableEnumerator::RegisterClass(ClassBuilder<HashtableEnumerator>& c)
{
    c.implements<IDictionaryEnumerator>();
    c.field<&HashtableEnumerator::_table>("_table", Private);
    c.field<&HashtableEnumerator::_index>("_index", Private);
    c.field<&HashtableEnumerator::_version>("_version", Private);
    c.field<&HashtableEnumerator::_key>("_key", Private);
    c.field<&HashtableEnumerator::_value>("_value", Private);
    c.virtual_method<&HashtableEnumerator::MoveNext>("MoveNext");
    c.virtual_method<&HashtableEnumerator::get_Current>("get_Current");
    c.virtual_method<&HashtableEnumerator::get_Key>("get_Key");
    c.virtual_method<&HashtableEnumerator::get_Value>("get_Value");
    c.virtual_method<&HashtableEnumerator::get_Entry>("get_Entry");
    c.virtual_method<&HashtableEnumerator::Reset>("Reset");
}

// ---- Arrays ------------------------------------------------------------------------------------------------

namespace
{
Object* ArrayElement(ArrayBase* array, uintptr_t index)
{
    // Value types come back as a boxed copy, so changing the box does not change the array. For
    // other elements the stored reference itself is returned.
    const Class* e = array->klass->elementClass;
    char* at = static_cast<char*>(array->data()) + index * e->elementSize;
    if (e->IsValueType())
        return ValueBox(e, at);
    Object* o;
    std::memcpy(&o, at, sizeof o);
    return o;
}

Enumerator IterateArray(ArrayBase* array)
{
    // No version check is needed, since the length of an array cannot change. Writes made during
    // the enumeration show up in elements not yet reached.
    for (uintptr_t i = 0; i < array->length; ++i)
        co_yield ArrayElement(array, i);
}

// System.Array: every one-dimensional array is an IList of its elements, boxed
// for value types. Its size is fixed.
struct ArrayMethods : ArrayBase
{
    int32_t get_Length() { return static_cast<int32_t>(length); }
    int32_t get_Count() { return static_cast<int32_t>(length); }
    Object* get_Item(int32_t index)
    {
        // The index goes through uint32_t first, so -1 becomes 4294967295 and not a small or
        // wrapped value once it is widened.
        if (static_cast<uintptr_t>(static_cast<uint32_t>(index)) >= length)
            RaiseIndexOutOfRange();
        return ArrayElement(this, static_cast<uintptr_t>(index));
    }
    void set_Item(int32_t index, Object* value)
    {
        if (static_cast<uintptr_t>(static_cast<uint32_t>(index)) >= length)
            RaiseIndexOutOfRange();
        const Class* e = klass->elementClass;
        char* at = static_cast<char*>(data()) + static_cast<size_t>(index) * e->elementSize;
        if (e->IsValueType())
        {
            if (value == nullptr)
                RaiseNullReference();
            // The class has to match exactly, without numeric conversion: a boxed Int32 does not
            // go into an Int64 array. The copy below relies on this for its size.
            if (value->klass != e)
                RaiseInvalidCast("Object cannot be stored in an array of this type.");
            std::memcpy(at, ObjectUnbox(value), e->valueSize);
            return;
        }
        // Null may be stored in any array of references. Anything else must fit the element class,
        // or typed code would later read an object of the wrong class.
        if (value != nullptr && !ClassIsSubclassOf(value->klass, e))
            RaiseInvalidCast("Object cannot be stored in an array of this type.");
        std::memcpy(at, &value, sizeof value);
    }
    int32_t Add(Object*) { Raise("System", "NotSupportedException", "Collection was of a fixed size."); }
    // Sets the elements to zero or null and keeps the length, unlike ArrayList::Clear.
    void Clear() { std::memset(data(), 0, length * klass->elementClass->elementSize); }
    Object* GetEnumerator() { return IterateArray(this); }
};

void RegisterArray(ClassBuilder<ArrayMethods>& c)
{
    c.flags(TypeSerializable);
    c.implements<IList>();
    c.method<&ArrayMethods::get_Length>("get_Length");
    c.virtual_method<&ArrayMethods::get_Count>("get_Count");
    c.virtual_method<&ArrayMethods::get_Item>("get_Item");
    c.virtual_method<&ArrayMethods::set_Item>("set_Item");
    c.virtual_method<&ArrayMethods::Add>("Add");
    c.virtual_method<&ArrayMethods::Clear>("Clear");
    c.virtual_method<&ArrayMethods::GetEnumerator>("GetEnumerator");
}
} // namespace

// ---- Script iterators ------------------------------------------------------------------------------------------

bool ScriptIterator::MoveNext()
{
    // A finished or disposed iterator has no frame and goes on answering false, however often it
    // is asked.
    if (_frame == nullptr)
        return false;
    // Resuming a coroutine that is not suspended is undefined behavior, so a body that calls
    // MoveNext on its own iterator has to be stopped here.
    if (_running != 0)
        RaiseInvalidOperation("The enumerator is already running.");
    auto h = std::coroutine_handle<Enumerator::promise_type>::from_address(_frame);
    _running = 1;
    h.resume(); // exceptions are captured by the promise
    _running = 0;
    // Still suspended at a yield, so there is an element; everything below handles the end of the
    // body.
    if (!h.done())
        return true;
    // The promise lives inside the frame, so the exception has to be moved out before destroy and
    // can be rethrown only afterwards.
    std::exception_ptr error = std::move(h.promise().error);
    // Cleared before destroy, so destructors that run in the frame and come back to this iterator
    // find it already finished.
    _frame = nullptr;
    _current = nullptr;
    h.destroy();
    if (error)
        std::rethrow_exception(error);
    return false;
}

void ScriptIterator::Reset()
{
    Raise("System", "NotSupportedException", "Specified method is not supported.");
}

void ScriptIterator::Dispose()
{
    // A second call does nothing, and neither does one made by the body itself: the frame cannot
    // be destroyed while it is executing.
    if (_frame == nullptr || _running != 0)
        return;
    auto h = std::coroutine_handle<Enumerator::promise_type>::from_address(_frame);
    _frame = nullptr;
    _current = nullptr;
    // Destroying a suspended coroutine runs the destructors of its live locals, so an enumeration
    // left early still cleans up.
    h.destroy();
}

void ScriptIterator::RegisterClass(ClassBuilder<ScriptIterator>& c)
{
    c.flags(TypeSealed);
    c.implements<IEnumerator>().implements<IDisposable>();
    c.field<&ScriptIterator::_current>("_current", Private);
    c.field<&ScriptIterator::_running>("_running", Private);
    c.virtual_method<&ScriptIterator::MoveNext>("MoveNext");
    c.virtual_method<&ScriptIterator::get_Current>("get_Current");
    c.virtual_method<&ScriptIterator::Reset>("Reset");
    c.virtual_method<&ScriptIterator::Dispose>("Dispose");
    // _frame is not registered as a field like the others; the class carries this flag for it.
    c.Get()->scanFrame = true;
}

ScriptIterator* NewScriptIterator()
{
    return static_cast<ScriptIterator*>(ObjectNew(ClassOf<ScriptIterator>()));
}

void* AllocateCoroutineFrame(size_t bytes)
{
    // Frames come from the collector's allocator and not from operator new, because the locals of
    // an iterator may be the only references to script objects.
    void* p = internal::GcAllocate(bytes, true);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

// ---- The image -------------------------------------------------------------------------------------------------

void RegisterCorlib(ImageBuilder& image)
{
    // The third argument is the type code that the switches in ValueDataEquals and PrimitiveText
    // test. Object, String and Array also pass a registration function, since their members sit in
    // helper structs and not in the type itself.
    image.add_primitive<Object>("System", "Object", kTypeObject, &RegisterObject);
    image.add<ValueType>("System", "ValueType");
    image.add<Enum>("System", "Enum");
    image.add_primitive<void>("System", "Void", kTypeVoid);
    image.add_primitive<bool>("System", "Boolean", kTypeBoolean);
    image.add_primitive<char16_t>("System", "Char", kTypeChar);
    image.add_primitive<int8_t>("System", "SByte", kTypeSByte);
    image.add_primitive<uint8_t>("System", "Byte", kTypeByte);
    image.add_primitive<int16_t>("System", "Int16", kTypeInt16);
    image.add_primitive<uint16_t>("System", "UInt16", kTypeUInt16);
    image.add_primitive<int32_t>("System", "Int32", kTypeInt32);
    image.add_primitive<uint32_t>("System", "UInt32", kTypeUInt32);
    image.add_primitive<int64_t>("System", "Int64", kTypeInt64);
    image.add_primitive<uint64_t>("System", "UInt64", kTypeUInt64);
    image.add_primitive<float>("System", "Single", kTypeSingle);
    image.add_primitive<double>("System", "Double", kTypeDouble);
    image.add_primitive<IntPtr>("System", "IntPtr", kTypeIntPtr);
    image.add_primitive<UIntPtr>("System", "UIntPtr", kTypeUIntPtr);
    image.add_primitive<String>("System", "String", kTypeString, &RegisterString);
    image.add_primitive<ArrayBase>("System", "Array", kTypeClass, &RegisterArray);
    image.add<SystemType>("System", "Type");
    image.add<Attribute_>("System", "Attribute");

    // Every exception class comes after the one it extends; a new one belongs below its base.
    image.add<Exception>("System", "Exception");
    image.add<SystemException>("System", "SystemException");
    image.add<ArgumentException>("System", "ArgumentException");
    image.add<ArgumentNullException>("System", "ArgumentNullException");
    image.add<ArgumentOutOfRangeException>("System", "ArgumentOutOfRangeException");
    image.add<NullReferenceException>("System", "NullReferenceException");
    image.add<InvalidOperationException>("System", "InvalidOperationException");
    image.add<ObjectDisposedException>("System", "ObjectDisposedException");
    image.add<InvalidCastException>("System", "InvalidCastException");
    image.add<IndexOutOfRangeException>("System", "IndexOutOfRangeException");
    image.add<ArithmeticException>("System", "ArithmeticException");
    image.add<OverflowException>("System", "OverflowException");
    image.add<DivideByZeroException>("System", "DivideByZeroException");
    image.add<OutOfMemoryException>("System", "OutOfMemoryException");
    image.add<NotSupportedException>("System", "NotSupportedException");
    image.add<NotImplementedException>("System", "NotImplementedException");
    image.add<FormatException>("System", "FormatException");
    image.add<MissingMethodException>("System", "MissingMethodException");
    // The script namespace is given by this string alone and can differ from its neighbours, as
    // all the C++ types share srt.
    image.add<KeyNotFoundException>("System.Collections.Generic", "KeyNotFoundException");
    image.add<SecurityException>("System.Security", "SecurityException");
    image.add<TargetInvocationException>("System.Reflection", "TargetInvocationException");

    image.add<Delegate>("System", "Delegate");
    image.add<MulticastDelegate>("System", "MulticastDelegate");

    image.add<IEnumerator>("System.Collections", "IEnumerator");
    image.add<IEnumerable>("System.Collections", "IEnumerable");
    image.add<IDisposable>("System", "IDisposable");
    image.add<ICollection>("System.Collections", "ICollection");
    image.add<IList>("System.Collections", "IList");
    image.add<IDictionary>("System.Collections", "IDictionary");
    image.add<IDictionaryEnumerator>("System.Collections", "IDictionaryEnumerator");
    image.add<DictionaryEntry>("System.Collections", "DictionaryEntry");
    image.add<ArrayList>("System.Collections", "ArrayList");
    image.add<Stack>("System.Collections", "Stack");
    image.add<Hashtable>("System.Collections", "Hashtable");
    image.add_nested<Hashtable, HashtableEnumerator>("HashtableEnumerator");
    RegisterDateTime(image);
    // The suffix `1 is the .NET notation for one type parameter and has to agree with the count
    // passed as the last argument.
    image.add_generic_definition("System.Collections.Generic", "List`1", 1);
    image.add<ScriptIterator>("System.Runtime.CompilerServices", "ScriptIterator");
    // The remaining parts of the library register their own types into the same image.
    RegisterIO(image);
    RegisterCollections(image);
    RegisterText(image);
    RegisterTextIO(image);
    RegisterUri(image);
    RegisterConvert(image);
}
} // namespace srt
