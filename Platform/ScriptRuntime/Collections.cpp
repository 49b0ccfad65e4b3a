/*
 * The parts of the collections that need no template: the raising helpers, the one enumeration
 * coroutine, the string comparers and the registration of the types. A collection passes the
 * coroutine two function pointers, one to read its version and one to step a cursor. The comparers
 * are two shared instances of one class, told apart by a flag.
 */
#include "Platform/ScriptRuntime/Collections.h"

#include "Platform/ScriptRuntime/Text.h"


namespace srt
{
void RaiseCollectionChanged()
{
    RaiseInvalidOperation("Collection was modified; enumeration operation may not execute.");
}

void RaiseKeyNotFound()
{
    Raise("System.Collections.Generic", "KeyNotFoundException", "The given key was not present in the dictionary.");
}

Enumerator IterateCollection(Object* collection, int32_t (*version)(Object*),
                             bool (*next)(Object* collection, int32_t& cursor, Object*& current))
{
    // Taken once, before the first item; every later check is against this value.
    const int32_t start = version(collection);
    int32_t cursor = 0;
    Object* current = nullptr;
    while (next(collection, cursor, current))
    {
        co_yield current;
        // Runs when the next item is asked for, before `next` touches the storage. A change made
        // after the last item therefore raises too.
        if (version(collection) != start)
            RaiseCollectionChanged();
    }
}

void IEqualityComparer::RegisterClass(ClassBuilder<IEqualityComparer>& c)
{
    c.abstract_method<bool(Object*, Object*)>("Equals");
    c.abstract_method<int32_t(Object*)>("GetHashCode");
}

namespace
{
StringComparer* MakeComparer(bool ignoreCase)
{
    auto* c = static_cast<StringComparer*>(ObjectNew(ClassOf<StringComparer>()));
    if (c == nullptr)
        throw std::bad_alloc();
    c->_ignoreCase = ignoreCase ? 1 : 0;
    GCHandleNew(c); // the shared instances live as long as the process
    return c;
}

String* AsString(Object* o)
{
    // Null passes through as a null string; anything else must be exactly a String.
    if (o != nullptr && o->klass != ClassOf<String>())
        RaiseArgument("The comparer takes strings only.");
    return static_cast<String*>(o);
}
} // namespace

StringComparer* StringComparer::get_Ordinal()
{
    // A function-local static, so the instance is made on the first call and its setup runs once.
    static StringComparer* const ordinal = MakeComparer(false);
    return ordinal;
}

StringComparer* StringComparer::get_OrdinalIgnoreCase()
{
    static StringComparer* const ignoreCase = MakeComparer(true);
    return ignoreCase;
}

bool StringComparer::EqualsPair(Object* a, Object* b)
{
    return EqualStrings(AsString(a), AsString(b), _ignoreCase != 0);
}

int32_t StringComparer::HashOf(Object* value)
{
    String* s = AsString(value);
    // Equality accepts null, but a hash of null is refused.
    if (s == nullptr)
        RaiseArgumentNull("obj");
    if (_ignoreCase == 0)
        return ObjectGetHashCode(s);
    // FNV-1a over the upper-cased characters, low byte first. Folding case before hashing gives
    // "Ab" and "aB" one hash, which strings that compare equal must have.
    uint32_t h = 2166136261u;
    for (int32_t i = 0; i < s->length; ++i)
    {
        const char16_t u = ToUpperInvariant(s->chars()[i]);
        h = (h ^ (u & 0xFF)) * 16777619u;
        h = (h ^ (u >> 8)) * 16777619u;
    }
    // Clears the sign bit, so the result can never be the -1 that marks a free table entry.
    return static_cast<int32_t>(h & 0x7FFFFFFF);
}

int32_t StringComparer::Compare(String* a, String* b)
{
    return CompareStrings(a, b, _ignoreCase != 0);
}

void StringComparer::RegisterClass(ClassBuilder<StringComparer>& c)
{
    c.flags(TypeSerializable);
    c.implements<IEqualityComparer>();
    c.field<&StringComparer::_ignoreCase>("_ignoreCase", Private);
    c.method<&StringComparer::get_Ordinal>("get_Ordinal");
    c.method<&StringComparer::get_OrdinalIgnoreCase>("get_OrdinalIgnoreCase");
    c.virtual_method<&StringComparer::EqualsPair>("Equals");
    c.virtual_method<&StringComparer::HashOf>("GetHashCode");
    c.virtual_method<&StringComparer::Compare>("Compare");
}

// Adds the open generic definitions that the instances' RegisterClass functions look up by the
// same names; the last argument is the number of type parameters.
void RegisterCollections(ImageBuilder& image)
{
    image.add<IEqualityComparer>("System.Collections", "IEqualityComparer");
    image.add<StringComparer>("System", "StringComparer");
    image.add_generic_definition("System.Collections.Generic", "Dictionary`2", 2);
    image.add_generic_definition("System.Collections.Generic", "KeyValuePair`2", 2);
    image.add_generic_definition("System.Collections.Generic", "HashSet`1", 1);
    image.add_generic_definition("System.Collections.Generic", "Queue`1", 1);
    image.add_generic_definition("System.Collections.Generic", "Stack`1", 1);
}
} // namespace srt
