#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Internal.h"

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

// Decodes UTF-8 into UTF-16; invalid input gives U+FFFD and resynchronises
// on the next byte. `out` holds at least n units. Returns the units written.
size_t DecodeUtf8(const unsigned char* p, size_t n, char16_t* out)
{
    size_t i = 0;
    size_t w = 0;
    while (i < n)
    {
        // ASCII runs, eight bytes at a time.
        while (i + 8 <= n)
        {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080ull) != 0)
                break;
            for (int k = 0; k < 8; ++k)
                out[w + k] = p[i + k];
            i += 8;
            w += 8;
        }
        if (i >= n)
            break;
        unsigned char c = p[i];
        if (c < 0x80)
        {
            out[w++] = c;
            ++i;
            continue;
        }
        size_t need;
        uint32_t cp;
        uint32_t min;
        if ((c & 0xE0) == 0xC0)
            need = 1, cp = c & 0x1F, min = 0x80;
        else if ((c & 0xF0) == 0xE0)
            need = 2, cp = c & 0x0F, min = 0x800;
        else if ((c & 0xF8) == 0xF0)
            need = 3, cp = c & 0x07, min = 0x10000;
        else
            need = 0, cp = 0, min = 1;
        bool valid = need != 0 && need <= n - i - 1;
        for (size_t k = 1; valid && k <= need; ++k)
        {
            if ((p[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (!valid || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        {
            out[w++] = 0xFFFD;
            ++i;
            continue;
        }
        i += need + 1;
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            out[w++] = static_cast<char16_t>(0xD800 + (cp >> 10));
            out[w++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
        else
            out[w++] = static_cast<char16_t>(cp);
    }
    return w;
}
} // namespace

String* StringNewUTF16(const char* utf8, size_t byteCount)
{
    if (utf8 == nullptr)
        return nullptr;
    auto* p = reinterpret_cast<const unsigned char*>(utf8);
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
    size_t units = DecodeUtf8(p, byteCount, buffer);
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

size_t Utf16ToUtf8(const char16_t* chars, size_t length, char* out)
{
    auto* o = reinterpret_cast<unsigned char*>(out);
    size_t w = 0;
    for (size_t i = 0; i < length; ++i)
    {
        uint32_t c = chars[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && chars[i + 1] >= 0xDC00 && chars[i + 1] <= 0xDFFF)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80)
            o[w++] = static_cast<unsigned char>(c);
        else if (c < 0x800)
        {
            o[w++] = static_cast<unsigned char>(0xC0 | (c >> 6));
            o[w++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000) // lone surrogates too: three bytes
        {
            o[w++] = static_cast<unsigned char>(0xE0 | (c >> 12));
            o[w++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            o[w++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
        else
        {
            o[w++] = static_cast<unsigned char>(0xF0 | (c >> 18));
            o[w++] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            o[w++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            o[w++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
    }
    return w;
}

std::string StringToUTF8(const String* string)
{
    if (string == nullptr || string->length <= 0)
        return std::string();
    std::string out(static_cast<size_t>(string->length) * 3, '\0');
    out.resize(Utf16ToUtf8(string->chars(), static_cast<size_t>(string->length), out.data()));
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
