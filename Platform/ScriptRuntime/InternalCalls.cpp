/*
 * Keeps one mutex-guarded map from internal call names to function pointers and the C++ type each
 * was registered with. Registration writes an entry, and lookup tries the full name first, then
 * the part before the argument list, and can refuse a function of another type.
 */
#include "Platform/ScriptRuntime/Runtime.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace srt
{
namespace
{
struct Entry
{
    void* function;
    const std::type_info* signature;
};

struct Table
{
    std::mutex mutex;
    std::unordered_map<std::string, Entry> entries;
};

Table& Calls()
{
    static Table* table = new Table(); // registered before start, read for the whole run
    return *table;
}
} // namespace

// A null name is ignored, and a second registration under the same name replaces the first.
void RegisterInternalCallRaw(const char* name, void* function, const std::type_info& signature)
{
    if (name == nullptr)
        return;
    Table& t = Calls();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.entries[name] = Entry{function, &signature};
}

namespace detail
{
bool RefuseInternalCall(const char* name, const char* type, const char* field)
{
    std::fprintf(stderr,
                 "Internal call %s: Cannot marshal field '%s' of type '%s': Reference type field marshaling is "
                 "not supported.\n",
                 name != nullptr ? name : "(null)", field, type);
    return false;
}
} // namespace detail

void* ResolveInternalCallRaw(const char* name, const std::type_info* signature)
{
    if (name == nullptr)
        return nullptr;
    Table& t = Calls();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.entries.find(name);
    if (it == t.entries.end())
    {
        // Callers may append the argument types: "Class::Member(Type,Type)".
        const char* paren = std::strchr(name, '(');
        if (paren == nullptr)
            return nullptr;
        // "A::B(Int32)" is tried whole first, then as "A::B", so an entry registered with its
        // argument types wins over the bare name.
        it = t.entries.find(std::string(name, static_cast<size_t>(paren - name)));
        if (it == t.entries.end())
            return nullptr;
    }
    // A null signature skips the type check; the caller then answers for the cast.
    if (signature != nullptr && *signature != *it->second.signature)
    {
        std::fprintf(stderr, "Internal call %s was registered with another function type\n", name);
        return nullptr;
    }
    return it->second.function;
}
} // namespace srt
