#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Internal.h"
#include "Platform/Unicode/Utf.h"

#include <cstring>
#include <memory>
#include <new>

namespace srt
{
using namespace internal;

Object* ObjectNew(const Class* klass)
{
    if (klass == nullptr)
        return nullptr;
    switch (klass->kind)
    {
    case ClassKind::Interface:
    case ClassKind::GenericDefinition:
    case ClassKind::Array:
        return nullptr;
    default:
        break;
    }
    if (klass->typeCode == kTypeString || klass->typeCode == kTypeVoid)
        return nullptr;
    auto* o = static_cast<Object*>(GcAllocate(klass->instanceSize, klass->hasReferences));
    if (o == nullptr)
        return nullptr;
    o->klass = klass;
    if (klass->finalizer != nullptr)
        GcRegisterFinalizer(o);
    return o;
}

Object* ValueBox(const Class* valueClass, const void* data)
{
    if (valueClass == nullptr || !valueClass->IsValueType() || valueClass->typeCode == kTypeVoid)
        return nullptr;
    auto* o = static_cast<Object*>(GcAllocate(valueClass->instanceSize, valueClass->hasReferences));
    if (o == nullptr)
        return nullptr;
    o->klass = valueClass;
    if (data != nullptr)
        std::memcpy(reinterpret_cast<char*>(o) + 16, data, valueClass->valueSize);
    return o;
}

void* ObjectUnbox(Object* boxed)
{
    return boxed != nullptr ? reinterpret_cast<char*>(boxed) + 16 : nullptr;
}

// ---- Strings -----------------------------------------------------------------------

namespace
{
// The caller writes every code unit.
String* AllocateString(size_t length)
{
    if (length > 0x3FFFFFF0u)
        return nullptr;
    size_t bytes = 20 + 2 * (length + 1);
    auto* s = static_cast<String*>(GcAllocateUncleared(bytes));
    if (s == nullptr)
        return nullptr;
    s->klass = ClassOf<String>();
    s->sync = 0;
    s->length = static_cast<int32_t>(length);
    s->chars()[length] = 0;
    return s;
}
} // namespace

String* StringNewUTF16(const char* utf8, size_t byteCount)
{
    if (utf8 == nullptr)
        return nullptr;
    // UTF-16 never needs more units than UTF-8 has bytes.
    constexpr size_t kStackUnits = 2048;
    char16_t stackBuffer[kStackUnits];
    std::unique_ptr<char16_t[]> heapBuffer;
    char16_t* buffer = stackBuffer;
    if (byteCount > kStackUnits)
    {
        heapBuffer.reset(new (std::nothrow) char16_t[byteCount]);
        if (!heapBuffer)
            return nullptr;
        buffer = heapBuffer.get();
    }
    size_t units = unicode::Utf8ToUtf16(utf8, byteCount, buffer);
    String* s = AllocateString(units);
    if (s != nullptr && units != 0)
        std::memcpy(s->chars(), buffer, units * sizeof(char16_t));
    return s;
}

String* StringNew(const char* utf8)
{
    if (utf8 == nullptr)
        return nullptr;
    return StringNewUTF16(utf8, std::strlen(utf8));
}

String* StringFromUTF16(const char16_t* chars, size_t length)
{
    String* s = AllocateString(length);
    if (s != nullptr && length != 0)
        std::memcpy(s->chars(), chars, length * 2);
    return s;
}

std::string StringToUTF8(const String* string)
{
    if (string == nullptr || string->length <= 0)
        return std::string();
    std::string out(static_cast<size_t>(string->length) * 3, '\0');
    out.resize(unicode::Utf16ToUtf8(string->chars(), static_cast<size_t>(string->length), out.data()));
    return out;
}

bool StringEquals(const String* a, const String* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->length != b->length)
        return false;
    return std::memcmp(a->chars(), b->chars(), static_cast<size_t>(a->length) * 2) == 0;
}

// ---- Arrays ---------------------------------------------------------------------------

ArrayBase* ArrayNew(const Class* elementClass, intptr_t length)
{
    if (elementClass == nullptr || elementClass->typeCode == kTypeVoid)
        return nullptr;
    // A negative length is the script's error; it sees what `new T[-1]` would raise.
    if (length < 0)
        RaiseOverflow("Arithmetic operation resulted in an overflow.");
    const Class* arrayClass = ArrayClassGet(elementClass, 1);
    if (arrayClass == nullptr)
        return nullptr;
    size_t bytes;
    if (__builtin_mul_overflow(static_cast<size_t>(length), static_cast<size_t>(elementClass->elementSize), &bytes) ||
        __builtin_add_overflow(bytes, size_t{32}, &bytes))
        return nullptr;
    bool refs = !elementClass->IsValueType() || elementClass->hasReferences;
    auto* a = static_cast<ArrayBase*>(GcAllocate(bytes, refs));
    if (a == nullptr)
        return nullptr;
    a->klass = arrayClass;
    a->length = static_cast<uintptr_t>(length);
    return a;
}

uintptr_t ArrayLength(const ArrayBase* array)
{
    return array != nullptr ? array->length : 0;
}
} // namespace srt
