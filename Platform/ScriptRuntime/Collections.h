/*
 * Hash tables, a queue and a stack for scripts, kept in managed arrays that are made on first use.
 * Dictionary and HashSet declare the same table fields, and the static functions of HashCore work
 * on them: Insert and Remove both start with Find, and Insert calls Grow when no entry is left.
 * Each change moves _version on, and the C++ iterators and the script enumerator compare it to
 * notice changes under them. Queue and GenericStack manage their own arrays and share only the
 * enumeration coroutine and the key equality. The RegisterClass functions publish fields and
 * methods to the runtime by name.
 */
#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Equality.h"

#include <type_traits>

// System.Collections.Generic: Dictionary<K,V>, HashSet<T>, Queue<T> and
// Stack<T> (GenericStack here, beside the non-generic Stack). Storage is in
// managed arrays only. Keys compare through the runtime's virtual Equals and
// GetHashCode (directly for integers and enums, whose Equals is their value),
// or through an IEqualityComparer given to the constructor. Not thread-safe.
// A collection that changes while it is enumerated makes the enumeration
// raise InvalidOperationException. An image that uses an instance registers it:
// RegisterDictionary<K,V>(image), image.add_generic<HashSet<T>>() and so on.
namespace srt
{
// System.StringComparer: the ordinal and ordinal-ignore-case comparers.
struct StringComparer : Object
{
    KV_CLASS(StringComparer);
    // 1 when case is ignored, else 0.
    int32_t _ignoreCase;

    static StringComparer* get_Ordinal();
    static StringComparer* get_OrdinalIgnoreCase();
    bool EqualsPair(Object* a, Object* b);
    int32_t HashOf(Object* value);
    int32_t Compare(String* a, String* b);
};

[[noreturn]] void RaiseCollectionChanged();
// A script enumerator over a collection: `next` moves the cursor on and gives
// the item, boxed; false at the end. A change of the version between items
// raises InvalidOperationException. Not a template: every collection shares
// the one coroutine.
Enumerator IterateCollection(Object* collection, int32_t (*version)(Object*),
                             bool (*next)(Object* collection, int32_t& cursor, Object*& current));
[[noreturn]] void RaiseKeyNotFound();

namespace detail
{
// Bucket counts are primes, so that keys whose low bits repeat still spread,
// and neighbouring integer keys stay neighbours in memory.
inline uint32_t BucketOf(int32_t hash, int32_t buckets)
{
    // Unsigned, because a signed remainder of a negative hash would be a negative index: -1 % 7 is
    // -1, while the cast gives 4294967295 % 7 = 3.
    return static_cast<uint32_t>(hash) % static_cast<uint32_t>(buckets);
}

// The smallest prime at least n.
inline int32_t PrimeAtLeast(int32_t n)
{
    // Setting the low bit starts at an odd number, so steps of 2 skip the even ones: 14 starts at
    // 15, which 3 divides, and ends at 17. The result is never below 3.
    for (int32_t p = n | 1;; p += 2)
    {
        bool prime = p > 2;
        // Written as d <= p / d because d * d could overflow.
        for (int32_t d = 3; prime && d <= p / d; d += 2)
            prime = p % d != 0;
        if (prime)
            return p;
    }
}

// The hash table of Dictionary and HashSet, over their fields: _buckets
// (entry index + 1, 0 for none), per entry _hashCodes (-1 for a free entry),
// _next and _keys, then _count entries used, _freeList, _freeCount, _version
// and _comparer. A Dictionary's _values grow with the entries.
template <class A> struct ElementOf;
// Takes the element type out of an array pointer, so Grow can allocate values without knowing the
// Dictionary's V.
template <class E> struct ElementOf<Array<E>*>
{
    using type = E;
};

// Entries sit in parallel arrays and are chained by index. A bucket stores index + 1, so a zeroed
// bucket array is an empty table; _next stores plain indexes and ends a chain with -1. Entries
// keep their index for life, which makes index order the enumeration order.
template <class Self, class K> struct HashCore
{
    // True for Dictionary and false for HashSet, decided by whether the type has a _values field.
    static constexpr bool kHasValues = requires(Self* s) { s->_values; };

    // Gives the entry index, or -1. The null check comes first, so a null key raises even on a
    // table that has no storage yet.
    [[gnu::always_inline]] static int32_t Find(Self* s, const K& key)
    {
        if constexpr (kIsManagedReference<K>)
            if (key == nullptr)
                RaiseArgumentNull("key");
        if (s->_buckets == nullptr)
            return -1;
        // Direct keys without a comparer are compared by value alone; the stored hash is not
        // needed.
        if constexpr (kDirectKey<K>)
            if (s->_comparer == nullptr)
            {
                // Nothing runs but this loop, so the chain cannot change under it.
                const int32_t* next = s->_next->data();
                const K* keys = s->_keys->data();
                for (int32_t i = s->_buckets->data()[BucketOf(KeyHash<K>(nullptr, key), s->_buckets->Length())] - 1;
                     i >= 0; i = next[i])
                    if (keys[i] == key)
                        return i;
                return -1;
            }
        // From here on, hashing and comparing may run script code that changes the table. The
        // arrays are therefore read from `s` again at every step and not kept in locals.
        const int32_t h = KeyHash(s->_comparer, key);
        int32_t steps = 0;
        for (int32_t i = s->_buckets->data()[BucketOf(h, s->_buckets->Length())] - 1; i >= 0;
             i = s->_next->data()[i])
        {
            // The stored hash is compared first, so most unequal keys are passed over without a
            // call to Equals.
            if (s->_hashCodes->data()[i] == h && KeyEquals(s->_comparer, s->_keys->data()[i], key))
                return i;
            // A chain cannot be longer than the number of entries. With room for 3, a fourth miss
            // means the links form a loop, and raising ends a search that would never finish.
            if (++steps > s->_hashCodes->Length())
                RaiseInvalidOperation("Operations that change non-concurrent collections must have exclusive access.");
        }
        return -1;
    }

    // The entry of the key: an existing one (raising ArgumentException when
    // `add`), else a new one holding the key. `created` tells which.
    static int32_t Insert(Self* s, const K& key, bool add, bool& created)
    {
        // An existing key returns from here with the table and its version untouched.
        const int32_t found = Find(s, key);
        created = found < 0;
        if (found >= 0)
        {
            if (add)
                RaiseArgument("An item with the same key has already been added.");
            return found;
        }
        const int32_t h = KeyHash(s->_comparer, key);
        int32_t index;
        // Freed entries are used before new ones. _freeCount decides, since _freeList has no value
        // that means empty.
        if (s->_freeCount > 0)
        {
            index = s->_freeList;
            s->_freeList = s->_next->data()[index];
            --s->_freeCount;
        }
        else
        {
            // Must come before the bucket is worked out below, because growing changes the bucket
            // count: hash 10 is in bucket 1 of 3 but in bucket 3 of 7.
            if (s->_hashCodes == nullptr || s->_count == s->_hashCodes->Length())
                Grow(s);
            index = s->_count++;
        }
        const uint32_t b = BucketOf(h, s->_buckets->Length());
        s->_hashCodes->data()[index] = h;
        // The new entry goes to the head of its chain. It has to take over the old head before the
        // bucket is overwritten; an empty bucket gives 0 - 1 = -1, the end of a chain.
        s->_next->data()[index] = s->_buckets->data()[b] - 1;
        s->_keys->data()[index] = key;
        s->_buckets->data()[b] = index + 1;
        // Counts new keys only; Dictionary::set_Item counts an overwrite itself.
        ++s->_version;
        return index;
    }

    // Unlinks the key's entry; -1 when absent. The caller clears its value.
    static int32_t Remove(Self* s, const K& key)
    {
        const int32_t index = Find(s, key);
        if (index < 0)
            return -1;
        // Uses the stored hash, so the key is not hashed again after Find.
        const uint32_t b = BucketOf(s->_hashCodes->data()[index], s->_buckets->Length());
        int32_t* link = &s->_buckets->data()[b];
        // At the head, the link is a bucket and holds index + 1, hence the + 1 on a plain _next.
        // Removing the only entry writes -1 + 1 = 0, an empty bucket.
        if (*link - 1 == index)
            *link = s->_next->data()[index] + 1;
        else
        {
            int32_t i = *link - 1;
            // Needs no end check: Find has just reached this entry through the same chain.
            while (s->_next->data()[i] != index)
                i = s->_next->data()[i];
            s->_next->data()[i] = s->_next->data()[index];
        }
        // The -1 makes iteration skip the entry, and clearing the key lets go of any object it
        // refers to.
        s->_hashCodes->data()[index] = -1;
        s->_keys->data()[index] = K{};
        // Puts the entry on top of the free list, linked through _next. After removing entries 2
        // and then 5, the next insert takes 5 and the one after it 2. _count stays as it is.
        s->_next->data()[index] = s->_freeList;
        s->_freeList = index;
        ++s->_freeCount;
        ++s->_version;
        return index;
    }

    // Replaces all arrays with larger ones of one common length and rebuilds the chains.
    static void Grow(Self* s)
    {
        const int32_t old = s->_hashCodes == nullptr ? 0 : s->_hashCodes->Length();
        // Keeps old * 2 within 1 << 30, so the doubling cannot overflow.
        if (old > (1 << 29))
            throw std::bad_alloc();
        // The capacity runs 3, 7, 17, 37: twice the old one, raised to a prime.
        const int32_t capacity = PrimeAtLeast(old == 0 ? 3 : old * 2);
        // Everything is allocated before anything changes.
        auto* buckets = NewArray<int32_t>(capacity);
        auto* hashCodes = NewArray<int32_t>(capacity);
        auto* next = NewArray<int32_t>(capacity);
        auto* keys = NewArray<K>(capacity);
        // HashSet has no values, so the lambda yields a null pointer there.
        auto values = [&]
        {
            if constexpr (kHasValues)
                return NewArray<typename ElementOf<decltype(s->_values)>::type>(capacity);
            else
                return nullptr;
        }();
        for (int32_t i = 0; i < s->_count; ++i)
        {
            hashCodes->data()[i] = s->_hashCodes->data()[i];
            keys->data()[i] = s->_keys->data()[i];
            next->data()[i] = s->_next->data()[i]; // free-list links stay as they are
            if constexpr (kHasValues)
                values->data()[i] = s->_values->data()[i];
        }
        // Chains are rebuilt from the stored hashes, so no script code runs. This relies on the
        // new bucket array being zeroed. Free entries are skipped to keep their list intact.
        for (int32_t i = 0; i < s->_count; ++i)
        {
            if (hashCodes->data()[i] < 0)
                continue;
            const uint32_t b = BucketOf(hashCodes->data()[i], capacity);
            next->data()[i] = buckets->data()[b] - 1;
            buckets->data()[b] = i + 1;
        }
        // Only pointer stores from here on, so the table changes over whole or, if an allocation
        // threw above, not at all.
        s->_buckets = buckets;
        s->_hashCodes = hashCodes;
        s->_next = next;
        s->_keys = keys;
        if constexpr (kHasValues)
            s->_values = values;
    }

    // Empties the table but keeps its arrays and capacity. Without storage, _count is 0 and both
    // loops do nothing.
    static void Clear(Self* s)
    {
        for (int32_t i = 0; s->_buckets != nullptr && i < s->_buckets->Length(); ++i)
            s->_buckets->data()[i] = 0;
        for (int32_t i = 0; i < s->_count; ++i)
        {
            s->_hashCodes->data()[i] = -1;
            s->_keys->data()[i] = K{};
            if constexpr (kHasValues)
                s->_values->data()[i] = {};
        }
        s->_count = 0;
        s->_freeList = 0;
        s->_freeCount = 0;
        // Moves on even if the table was already empty, so clearing during an enumeration is
        // noticed in any case.
        ++s->_version;
    }
};

// C++ iteration over the used entries, checking the version at every step.
template <class Self, class Value> class EntryIterator
{
public:
    // Skips at once, so a new iterator stands on a used entry or at _count. With entry 1 of 3
    // free, iteration visits 0 and 2 and then stops at 3.
    EntryIterator(Self* s, int32_t index) : m_Self(s), m_Index(index), m_Version(s->_version) { Skip(); }
    Value operator*() const { return m_Self->EntryAt(m_Index); }
    EntryIterator& operator++()
    {
        // In a range-for this is the first thing to run after the body, so a change made there
        // raises before another entry is read.
        if (m_Self->_version != m_Version)
            RaiseCollectionChanged();
        ++m_Index;
        Skip();
        return *this;
    }
    bool operator!=(const EntryIterator& other) const
    {
        if (m_Self->_version != m_Version)
            RaiseCollectionChanged();
        // Compares positions only, so both iterators must come from the same collection.
        return m_Index != other.m_Index;
    }

private:
    void Skip()
    {
        while (m_Index < m_Self->_count && m_Self->_hashCodes->data()[m_Index] < 0)
            ++m_Index;
    }
    Self* m_Self;
    int32_t m_Index;
    int32_t m_Version;
};

// The used entries as a script enumerator (one coroutine for every instance).
template <class Self> Object* EnumerateEntries(Self* s)
{
    // Neither lambda captures anything, so both convert to plain function pointers; the cast back
    // to Self is valid because `s` is what was passed in.
    return IterateCollection(
        s, [](Object* o) { return static_cast<Self*>(o)->_version; },
        [](Object* o, int32_t& cursor, Object*& current)
        {
            Self* self = static_cast<Self*>(o);
            while (cursor < self->_count)
            {
                // The cursor moves on before the test, so a free entry is not looked at twice.
                const int32_t i = cursor++;
                if (self->_hashCodes->data()[i] >= 0)
                {
                    current = Box(self->EntryAt(i));
                    return true;
                }
            }
            return false;
        });
}
} // namespace detail

// System.Collections.Generic.KeyValuePair`2.
template <class K, class V> struct KeyValuePair
{
    // Has no Object base: it is a plain value, and enumeration boxes it to hand it to scripts.
    KV_CLASS(KeyValuePair);
    K key;
    V value;
    K get_Key() const { return key; }
    V get_Value() const { return value; }
};

template <class K, class V> void KeyValuePair<K, V>::RegisterClass(ClassBuilder<KeyValuePair<K, V>>& c)
{
    // Ties this instance to the open definition and its type arguments, in the order K, V.
    SetGenericInstance(c.Get(), ClassFromName(GetCorlib(), "System.Collections.Generic", "KeyValuePair`2"),
                       {ClassOf<K>(), ClassOf<V>()});
    c.template field<&KeyValuePair::key>("key", Private);
    c.template field<&KeyValuePair::value>("value", Private);
    c.template method<&KeyValuePair::get_Key>("get_Key");
    c.template method<&KeyValuePair::get_Value>("get_Value");
}

template <class K, class V> struct Dictionary : Object
{
    KV_CLASS(Dictionary);
    // HashCore reaches these fields by name, so they must be called the same here and in HashSet.
    // The arrays are null until the first insert and have equal lengths after it.
    Array<int32_t>* _buckets;
    Array<int32_t>* _hashCodes;
    Array<int32_t>* _next;
    Array<K>* _keys;
    Array<V>* _values;
    // Entries ever handed out, free ones included. After five adds and two removals it is 5,
    // _freeCount is 2 and get_Count gives 3.
    int32_t _count;
    // The first free entry; means something only while _freeCount is above 0.
    int32_t _freeList;
    int32_t _freeCount;
    int32_t _version;
    // Null means the runtime's own Equals and GetHashCode.
    Object* _comparer;

    using Core = detail::HashCore<Dictionary, K>;

    // Sets nothing, so the fields must already be zero: null arrays, zero counts, no comparer.
    void ctor() {}
    // Belongs before the first key, since the stored hashes are those of the comparer in use at
    // the time.
    void ctor_comparer(Object* comparer) { _comparer = comparer; }
    void Add(K key, V value)
    {
        bool created;
        // Insert runs while the argument is evaluated, so _values is read after any Grow and the
        // value lands in the new array.
        _values_at(Core::Insert(this, key, true, created)) = value;
    }
    V get_Item(K key)
    {
        const int32_t i = Core::Find(this, key);
        if (i < 0)
            RaiseKeyNotFound();
        return _values->data()[i];
    }
    void set_Item(K key, V value)
    {
        bool created;
        _values_at(Core::Insert(this, key, false, created)) = value;
        // Insert has already counted a new key. Counting the overwrite here makes assigning to an
        // existing key during enumeration raise as well.
        if (!created)
            ++_version;
    }
    bool TryGetValue(K key, V& value)
    {
        const int32_t i = Core::Find(this, key);
        // A miss overwrites `value` with a default, so the caller never sees what was in it.
        value = i >= 0 ? _values->data()[i] : V{};
        return i >= 0;
    }
    bool ContainsKey(K key) { return Core::Find(this, key) >= 0; }
    bool Remove(K key)
    {
        // The core clears the key but leaves the value to its caller. Without the reset below, a
        // removed entry would keep its object alive until reuse.
        const int32_t i = Core::Remove(this, key);
        if (i >= 0)
            _values->data()[i] = V{};
        return i >= 0;
    }
    int32_t get_Count() { return _count - _freeCount; }
    void Clear() { Core::Clear(this); }
    // Snapshots in enumeration order.
    Array<K>* get_Keys() { return Collect<K>([](Dictionary* d, int32_t i) { return d->_keys->data()[i]; }); }
    Array<V>* get_Values() { return Collect<V>([](Dictionary* d, int32_t i) { return d->_values->data()[i]; }); }
    Object* GetEnumerator() { return detail::EnumerateEntries(this); }

    // Index i must be a used entry; both kinds of enumeration skip the free ones before they call
    // this.
    KeyValuePair<K, V> EntryAt(int32_t i) { return KeyValuePair<K, V>{_keys->data()[i], _values->data()[i]}; }
    detail::EntryIterator<Dictionary, KeyValuePair<K, V>> begin() { return {this, 0}; }
    // Holds the _count of this moment, which stays right because any insert changes the version
    // and ends the iteration.
    detail::EntryIterator<Dictionary, KeyValuePair<K, V>> end() { return {this, _count}; }

    V& _values_at(int32_t i) { return _values->data()[i]; }
    template <class E, class F> Array<E>* Collect(F get)
    {
        // Sized by the live entries, and the loop copies exactly those, so n ends at the array's
        // length. An empty dictionary gives an empty array, not null.
        auto* out = detail::NewArray<E>(get_Count());
        int32_t n = 0;
        for (int32_t i = 0; i < _count; ++i)
            if (_hashCodes->data()[i] >= 0)
                out->data()[n++] = get(this, i);
        return out;
    }
};

template <class K, class V> void Dictionary<K, V>::RegisterClass(ClassBuilder<Dictionary<K, V>>& c)
{
    SetGenericInstance(c.Get(), ClassFromName(GetCorlib(), "System.Collections.Generic", "Dictionary`2"),
                       {ClassOf<K>(), ClassOf<V>()});
    c.template field<&Dictionary::_buckets>("_buckets", Private);
    c.template field<&Dictionary::_hashCodes>("_hashCodes", Private);
    c.template field<&Dictionary::_next>("_next", Private);
    c.template field<&Dictionary::_keys>("_keys", Private);
    c.template field<&Dictionary::_values>("_values", Private);
    c.template field<&Dictionary::_count>("_count", Private);
    c.template field<&Dictionary::_freeList>("_freeList", Private);
    c.template field<&Dictionary::_freeCount>("_freeCount", Private);
    c.template field<&Dictionary::_version>("_version", Private);
    c.template field<&Dictionary::_comparer>("_comparer", Private);
    c.template implements<IEnumerable>().template implements<ICollection>();
    c.template constructor<&Dictionary::ctor>();
    c.template constructor<&Dictionary::ctor_comparer>();
    c.template method<&Dictionary::Add>("Add");
    c.template method<&Dictionary::get_Item>("get_Item");
    c.template method<&Dictionary::set_Item>("set_Item");
    c.template method<&Dictionary::TryGetValue>("TryGetValue");
    c.template method<&Dictionary::ContainsKey>("ContainsKey");
    c.template method<&Dictionary::Remove>("Remove");
    c.template method<&Dictionary::get_Count>("get_Count");
    c.template method<&Dictionary::Clear>("Clear");
    c.template method<&Dictionary::get_Keys>("get_Keys");
    c.template method<&Dictionary::get_Values>("get_Values");
    c.template method<&Dictionary::GetEnumerator>("GetEnumerator");
}

// A Dictionary instance and the KeyValuePair its enumerator yields.
template <class K, class V> void RegisterDictionary(ImageBuilder& image)
{
    // Both are needed: enumeration boxes pairs, and the box needs the class of the pair.
    image.add_generic<Dictionary<K, V>>();
    image.add_generic<KeyValuePair<K, V>>();
}

template <class T> struct HashSet : Object
{
    KV_CLASS(HashSet);
    // The same table fields as Dictionary, without _values; the items are the keys.
    Array<int32_t>* _buckets;
    Array<int32_t>* _hashCodes;
    Array<int32_t>* _next;
    Array<T>* _keys;
    int32_t _count;
    int32_t _freeList;
    int32_t _freeCount;
    int32_t _version;
    Object* _comparer;

    using Core = detail::HashCore<HashSet, T>;

    void ctor() {}
    void ctor_comparer(Object* comparer) { _comparer = comparer; }
    bool Add(T item)
    {
        bool created;
        Core::Insert(this, item, false, created);
        // False for an item already present, in which case the version does not move.
        return created;
    }
    bool Contains(T item) { return Core::Find(this, item) >= 0; }
    bool Remove(T item) { return Core::Remove(this, item) >= 0; }
    int32_t get_Count() { return _count - _freeCount; }
    void Clear() { Core::Clear(this); }
    Object* GetEnumerator() { return detail::EnumerateEntries(this); }

    T EntryAt(int32_t i) { return _keys->data()[i]; }
    detail::EntryIterator<HashSet, T> begin() { return {this, 0}; }
    detail::EntryIterator<HashSet, T> end() { return {this, _count}; }
};

template <class T> void HashSet<T>::RegisterClass(ClassBuilder<HashSet<T>>& c)
{
    SetGenericInstance(c.Get(), ClassFromName(GetCorlib(), "System.Collections.Generic", "HashSet`1"), {ClassOf<T>()});
    c.template field<&HashSet::_buckets>("_buckets", Private);
    c.template field<&HashSet::_hashCodes>("_hashCodes", Private);
    c.template field<&HashSet::_next>("_next", Private);
    // The runtime sees this field as "_slots", while HashCore needs the C++ member to be called
    // _keys.
    c.template field<&HashSet::_keys>("_slots", Private);
    c.template field<&HashSet::_count>("_count", Private);
    c.template field<&HashSet::_freeList>("_freeList", Private);
    c.template field<&HashSet::_freeCount>("_freeCount", Private);
    c.template field<&HashSet::_version>("_version", Private);
    c.template field<&HashSet::_comparer>("_comparer", Private);
    c.template implements<IEnumerable>().template implements<ICollection>();
    c.template constructor<&HashSet::ctor>();
    c.template constructor<&HashSet::ctor_comparer>();
    c.template method<&HashSet::Add>("Add");
    c.template method<&HashSet::Contains>("Contains");
    c.template method<&HashSet::Remove>("Remove");
    c.template method<&HashSet::get_Count>("get_Count");
    c.template method<&HashSet::Clear>("Clear");
    c.template method<&HashSet::GetEnumerator>("GetEnumerator");
}

// First in, first out, over a ring of managed storage.
template <class T> struct Queue : Object
{
    KV_CLASS(Queue);
    // Null until the first Enqueue. Item i sits in slot (_head + i) % length: with 4 slots, _head
    // 3 and _size 2, the items are in slots 3 and 0.
    Array<T>* _array;
    int32_t _head;
    int32_t _size;
    int32_t _version;

    void ctor() {}
    void Enqueue(T item)
    {
        if (_array == nullptr || _size == _array->Length())
        {
            // The capacity runs 4, 8, 16 and never shrinks.
            const int32_t capacity = _array == nullptr ? 4 : _array->Length() * 2;
            auto* bigger = detail::NewArray<T>(capacity);
            // Copies in queue order, so the oldest item lands in slot 0 and _head can be reset.
            // Slots copied as they stand would break a wrapped queue, as the modulus changes.
            for (int32_t i = 0; i < _size; ++i)
                bigger->data()[i] = At(i);
            _array = bigger;
            _head = 0;
        }
        // The first slot after the last item: _head 3 and _size 2 of 4 give slot 1. There is
        // always room here, because a full array has just grown.
        _array->data()[(_head + _size) % _array->Length()] = item;
        ++_size;
        ++_version;
    }
    // Dequeue and Peek raise InvalidOperationException on an empty queue.
    T Dequeue()
    {
        if (_size == 0)
            RaiseInvalidOperation("Queue empty.");
        T item = _array->data()[_head];
        // Empties the slot so that the array does not keep the removed object alive.
        _array->data()[_head] = T{};
        _head = (_head + 1) % _array->Length();
        --_size;
        ++_version;
        return item;
    }
    T Peek()
    {
        if (_size == 0)
            RaiseInvalidOperation("Queue empty.");
        return _array->data()[_head];
    }
    int32_t get_Count() { return _size; }
    void Clear()
    {
        // Must run before _head and _size are reset, since At works from them.
        for (int32_t i = 0; i < _size; ++i)
            At(i) = T{};
        _head = 0;
        _size = 0;
        ++_version;
    }
    bool Contains(T item)
    {
        // Oldest first, with the runtime's own equality, as a queue has no comparer.
        for (int32_t i = 0; i < _size; ++i)
            if (detail::KeyEquals<T>(nullptr, At(i), item))
                return true;
        return false;
    }
    Array<T>* ToArray()
    {
        auto* out = detail::NewArray<T>(_size);
        for (int32_t i = 0; i < _size; ++i)
            out->data()[i] = At(i);
        return out;
    }
    Object* GetEnumerator()
    {
        return IterateCollection(
            this, [](Object* o) { return static_cast<Queue*>(o)->_version; },
            [](Object* o, int32_t& cursor, Object*& current)
            {
                Queue* q = static_cast<Queue*>(o);
                // The cursor counts from the front of the queue, not from slot 0, so wrapping
                // needs no care here.
                if (cursor >= q->_size)
                    return false;
                current = Box(q->At(cursor++));
                return true;
            });
    }

    // Needs i from 0 to _size - 1; the callers' loops over _size see to that, and so never come
    // here without storage.
    T& At(int32_t i) { return _array->data()[(_head + i) % _array->Length()]; }
};

template <class T> void Queue<T>::RegisterClass(ClassBuilder<Queue<T>>& c)
{
    SetGenericInstance(c.Get(), ClassFromName(GetCorlib(), "System.Collections.Generic", "Queue`1"), {ClassOf<T>()});
    c.template field<&Queue::_array>("_array", Private);
    c.template field<&Queue::_head>("_head", Private);
    c.template field<&Queue::_size>("_size", Private);
    c.template field<&Queue::_version>("_version", Private);
    c.template implements<IEnumerable>().template implements<ICollection>();
    c.template constructor<&Queue::ctor>();
    c.template method<&Queue::Enqueue>("Enqueue");
    c.template method<&Queue::Dequeue>("Dequeue");
    c.template method<&Queue::Peek>("Peek");
    c.template method<&Queue::get_Count>("get_Count");
    c.template method<&Queue::Clear>("Clear");
    c.template method<&Queue::Contains>("Contains");
    c.template method<&Queue::ToArray>("ToArray");
    c.template method<&Queue::GetEnumerator>("GetEnumerator");
}

// System.Collections.Generic.Stack`1: last in, first out; enumerates from the top.
template <class T> struct GenericStack : Object
{
    KV_CLASS(GenericStack);
    // Null until the first Push. Items fill slots 0 to _size - 1, with the top at _size - 1.
    Array<T>* _array;
    int32_t _size;
    int32_t _version;

    void ctor() {}
    void Push(T item)
    {
        if (_array == nullptr || _size == _array->Length())
        {
            // Starts at 4 and doubles. Slots are copied in place, since a stack has no wrap to
            // undo.
            auto* bigger = detail::NewArray<T>(_array == nullptr ? 4 : _array->Length() * 2);
            for (int32_t i = 0; i < _size; ++i)
                bigger->data()[i] = _array->data()[i];
            _array = bigger;
        }
        _array->data()[_size++] = item;
        ++_version;
    }
    // Pop and Peek raise InvalidOperationException on an empty stack.
    T Pop()
    {
        if (_size == 0)
            RaiseInvalidOperation("Stack empty.");
        T item = _array->data()[--_size];
        // The slot is above the new top, so nothing reads it again before a Push; clearing it
        // releases the reference.
        _array->data()[_size] = T{};
        ++_version;
        return item;
    }
    T Peek()
    {
        if (_size == 0)
            RaiseInvalidOperation("Stack empty.");
        return _array->data()[_size - 1];
    }
    int32_t get_Count() { return _size; }
    void Clear()
    {
        // Only the used slots are cleared; those above are already empty, and the array is kept
        // for reuse.
        for (int32_t i = 0; i < _size; ++i)
            _array->data()[i] = T{};
        _size = 0;
        ++_version;
    }
    bool Contains(T item)
    {
        for (int32_t i = 0; i < _size; ++i)
            if (detail::KeyEquals<T>(nullptr, _array->data()[i], item))
                return true;
        return false;
    }
    Array<T>* ToArray()
    {
        auto* out = detail::NewArray<T>(_size);
        // Top first, as enumeration does: after pushing 1, 2, 3 the array is 3, 2, 1.
        for (int32_t i = 0; i < _size; ++i)
            out->data()[i] = _array->data()[_size - 1 - i];
        return out;
    }
    Object* GetEnumerator()
    {
        return IterateCollection(
            this, [](Object* o) { return static_cast<GenericStack*>(o)->_version; },
            [](Object* o, int32_t& cursor, Object*& current)
            {
                GenericStack* s = static_cast<GenericStack*>(o);
                if (cursor >= s->_size)
                    return false;
                // Cursor 0 is the top. _size cannot shift under this sum, because a Push or Pop
                // changes the version and raises first.
                current = Box(s->_array->data()[s->_size - 1 - cursor++]);
                return true;
            });
    }
};

template <class T> void GenericStack<T>::RegisterClass(ClassBuilder<GenericStack<T>>& c)
{
    // Scripts know the type as Stack`1; the C++ name differs only to leave Stack to the
    // non-generic one.
    SetGenericInstance(c.Get(), ClassFromName(GetCorlib(), "System.Collections.Generic", "Stack`1"), {ClassOf<T>()});
    c.template field<&GenericStack::_array>("_array", Private);
    c.template field<&GenericStack::_size>("_size", Private);
    c.template field<&GenericStack::_version>("_version", Private);
    c.template implements<IEnumerable>().template implements<ICollection>();
    c.template constructor<&GenericStack::ctor>();
    c.template method<&GenericStack::Push>("Push");
    c.template method<&GenericStack::Pop>("Pop");
    c.template method<&GenericStack::Peek>("Peek");
    c.template method<&GenericStack::get_Count>("get_Count");
    c.template method<&GenericStack::Clear>("Clear");
    c.template method<&GenericStack::Contains>("Contains");
    c.template method<&GenericStack::ToArray>("ToArray");
    c.template method<&GenericStack::GetEnumerator>("GetEnumerator");
}

void RegisterCollections(ImageBuilder& image);
} // namespace srt
