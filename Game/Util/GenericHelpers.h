#pragma once

// The game's generic helpers: each is written once for a type parameter and
// used with several component or object types. Type tests never throw; a
// null or destroyed engine object counts as missing.
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Random.h"

namespace kvgame
{
namespace helpers_detail
{
// `object` as a T, or null for another class.
template <class T> T* As(srt::Object* object)
{
    return object != nullptr && srt::ClassIsSubclassOf(object->klass, srt::ClassOf<T>()) ? static_cast<T*>(object)
                                                                                         : nullptr;
}
template <class T> bool Alive(T* object)
{
    return kvapi::Ref<T>(object) != nullptr;
}
} // namespace helpers_detail

// Every tile of the map that is a T, column after column; empty, never null.
template <class T> srt::List<T*>* GetTilesOfType(WorldMap* map)
{
    auto* result = kvapi::NewObject<srt::List<T*>>();
    result->ctor();
    srt::Array<MapTile*>* tiles = srt::Checked(srt::Checked(map)->tiles);
    for (int32_t i = 0; i < tiles->Length(); ++i)
        if (T* tile = helpers_detail::As<T>(reinterpret_cast<srt::Object*>(tiles->data()[i])))
            result->Add(tile);
    return result;
}

// The first tile of the map that is a T in the same order, or null.
template <class T> T* GetFirstTileOfType(WorldMap* map)
{
    srt::Array<MapTile*>* tiles = srt::Checked(srt::Checked(map)->tiles);
    for (int32_t i = 0; i < tiles->Length(); ++i)
        if (T* tile = helpers_detail::As<T>(reinterpret_cast<srt::Object*>(tiles->data()[i])))
            return tile;
    return nullptr;
}

// The first tile that is a T on any of the manager's maps, in map order;
// a destroyed one is passed over. Null when no map has one.
template <class T> T* FindFirstTileOfType(WorldMapManager* manager)
{
    srt::Array<WorldMap*>* maps = srt::Checked(manager)->maps;
    for (intptr_t i = 0; maps != nullptr && i < maps->Length(); ++i)
        if (WorldMap* map = maps->data()[i]; helpers_detail::Alive(map))
            if (T* tile = GetFirstTileOfType<T>(map); helpers_detail::Alive(tile))
                return tile;
    return nullptr;
}

struct ArrayUtil
{
    // In place, Durstenfeld's form: for k from the end down to 1 the element
    // k swaps with one drawn from 0..k.
    template <class T> static void Shuffle(srt::Array<T>* array)
    {
        for (int32_t k = srt::Checked(array)->Length() - 1; k >= 1; --k)
        {
            const int32_t j = KavelEngine::Random::Range(0, k + 1);
            T held = array->data()[k];
            array->data()[k] = (*array)[j];
            array->data()[j] = held;
        }
    }
};

struct ComponentUtil
{
    // The first T on the start object or one of its ancestors, or null.
    template <class T> static T* GetComponentInParents(KavelEngine::Transform* start)
    {
        kvapi::Ref<KavelEngine::Transform> t = start;
        if (t == nullptr)
            return nullptr;
        kvapi::Ref<T> result = t->GetComponent<T>();
        while (result == nullptr && t != nullptr)
        {
            t = t->get_parent();
            result = t != nullptr ? t->GetComponent<T>() : kvapi::Ref<T>(nullptr);
        }
        return result.object();
    }
};

struct CheckUtil
{
    static srt::IntPtr RequireHandle(srt::IntPtr handle)
    {
        if (handle.value == 0)
            srt::RaiseArgumentNull(nullptr);
        return handle;
    }
    template <class T> static T* RequireNotNull(T* value, const char* message)
    {
        if (value == nullptr)
            srt::Raise("System", "ArgumentNullException", message);
        return value;
    }
};

// The settings a cached component's kind gives its owner: two objects and
// three bytes.
struct CachedSettings
{
    srt::Object* first = nullptr;
    srt::Object* second = nullptr;
    uint8_t third = 0;
    uint8_t fourth = 0;
    uint8_t fifth = 0;
};

struct CachedComponent
{
    // The owner's cached object as a T, else a new one of the kind's factory,
    // kept in the cache. While the result lives, the kind's settings go on
    // the owner. A cache holding another class is a fault of its owner: the
    // cast raises.
    template <class T, class Factory>
    static T* GetOrCreate(KavelEngine::Object*& cache, Factory make, const CachedSettings& settings,
                          CachedSettings& ownerSettings)
    {
        T* result = nullptr;
        if (cache != nullptr)
        {
            if (!srt::ClassIsSubclassOf(cache->klass, srt::ClassOf<T>()))
                srt::RaiseInvalidCast("Specified cast is not valid.");
            result = static_cast<T*>(cache);
        }
        else
        {
            result = make();
            cache = result;
        }
        if (helpers_detail::Alive(result))
            ownerSettings = settings;
        return result;
    }
};

struct NamedLookup
{
    // The characters after which a name may carry a prefix of its owner.
    static constexpr char16_t kSeparators[] = u"/\\.:";

    // The T among the components whose object is named `name`, or null.
    template <class T, class C> static T* FindInList(srt::List<C*>* components, srt::String* name)
    {
        if (name == nullptr || name->length == 0 || components == nullptr)
            return nullptr;
        for (int32_t i = 0; i < components->get_Count(); ++i)
        {
            T* entry = helpers_detail::As<T>(components->get_Item(i));
            if (helpers_detail::Alive(entry) && srt::ObjectEquals(entry->get_name(), name))
                return entry;
        }
        return nullptr;
    }

    // The owner's lookup of the key's translation, else of the alternate key.
    template <class T, class Lookup, class Translate>
    static T* FindWithAlternateKey(Lookup lookup, Translate translate, srt::String* key, srt::String* alternate)
    {
        T* found = lookup(translate(key));
        return helpers_detail::Alive(found) ? found : lookup(alternate);
    }

    // The owner's lookup as a T while it lives, else the fallback lookup.
    template <class T, class Lookup, class Fallback>
    static T* FindAsOrFallback(Lookup lookup, Fallback fallback, srt::String* name)
    {
        T* found = helpers_detail::As<T>(lookup(name));
        return helpers_detail::Alive(found) ? found : fallback(name);
    }

    // Lookup by name; when it finds nothing and the name holds a separator,
    // lookup again with the part after the last one. Lookup is the owner's
    // own search: T* (name).
    template <class T, class Lookup> static T* FindWithSuffixFallback(Lookup lookup, srt::String* name)
    {
        if (name == nullptr || name->length == 0)
            return nullptr;
        T* found = lookup(name);
        if (helpers_detail::Alive(found))
            return found;
        int32_t last = -1;
        for (int32_t i = 0; i < name->length; ++i)
            for (const char16_t* s = kSeparators; *s != 0; ++s)
                if (name->chars()[i] == *s)
                    last = i;
        if (last < 0)
            return found;
        return lookup(srt::StringFromUTF16(name->chars() + last + 1, static_cast<size_t>(name->length - last - 1)));
    }
};
} // namespace kvgame
