#include "Runtime/Cloud/JsonDocument.h"

#include "Runtime/Cloud/JsonDocumentImpl.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstring>

namespace KavelEngine::CloudWebService
{
namespace
{
JsonValue* JsonValueOf(void* value)
{
    return static_cast<JsonValue*>(value);
}

// Byte-wise, length first, as the adders' duplicate rule asks.
bool JsonHasMemberNamed(const JsonValue& object, const char* name)
{
    const size_t length = std::strlen(name);
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
    {
        const JsonValue& key = it->name;
        if (key.GetStringLength() == length && std::memcmp(key.GetString(), name, length) == 0)
            return true;
    }
    return false;
}

const JsonValue* JsonFindMember(const JsonValue& object, const char* name)
{
    if (!object.IsObject())
        return nullptr;
    const size_t length = std::strlen(name);
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
    {
        const JsonValue& key = it->name;
        if (key.GetStringLength() == length && std::memcmp(key.GetString(), name, length) == 0)
            return &it->value;
    }
    return nullptr;
}

// The two's-complement bits of a number as 64 bits; false for a double
// outside the 64-bit range (converting it would be undefined).
bool JsonNumberBits(const JsonValue& value, uint64_t& bits)
{
    if (value.IsUint64())
        bits = value.GetUint64();
    else if (value.IsInt64())
        bits = static_cast<uint64_t>(value.GetInt64());
    else if (value.IsDouble())
    {
        const double d = value.GetDouble();
        if (!(d > -9223372036854775808.0 && d < 18446744073709551616.0))
            return false;
        bits = d < 0 ? static_cast<uint64_t>(static_cast<int64_t>(d)) : static_cast<uint64_t>(d);
    }
    else
        return false;
    return true;
}

void JsonWriteCompact(const JsonValue& value, std::string& out)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    out.assign(buffer.GetString(), buffer.GetSize());
}
} // namespace

JsonDocument::JsonDocument()
{
    static_assert(sizeof(Impl) <= sizeof(m_Storage) && alignof(Impl) <= 16, "JsonDocument storage is too small");
    new (m_Storage) Impl();
}

JsonDocument::~JsonDocument()
{
    GetImpl().~Impl();
}

void JsonDocument::SetObject()
{
    GetImpl().dom.SetObject();
}

bool JsonDocument::Parse(const char* text, size_t length)
{
    // Iterative parsing: a deeply nested text cannot exhaust the stack.
    GetImpl().dom.Parse<rapidjson::kParseIterativeFlag>(text, length);
    if (GetImpl().dom.HasParseError())
    {
        GetImpl().dom.SetNull();
        return false;
    }
    return true;
}

JsonValueRef JsonDocument::Root()
{
    return JsonValueRef(this, static_cast<JsonValue*>(&GetImpl().dom));
}

JsonValueRef JsonDocument::NewObject()
{
    void* memory = GetImpl().pool.Malloc(sizeof(JsonValue));
    return JsonValueRef(this, new (memory) JsonValue(rapidjson::kObjectType));
}

JsonValueRef JsonDocument::NewArray()
{
    void* memory = GetImpl().pool.Malloc(sizeof(JsonValue));
    return JsonValueRef(this, new (memory) JsonValue(rapidjson::kArrayType));
}

void JsonDocument::ToString(std::string& out)
{
    JsonWriteCompact(GetImpl().dom, out);
}

bool JsonValueRef::IsNull() const
{
    return m_Value == nullptr || JsonValueOf(m_Value)->IsNull();
}
bool JsonValueRef::IsObject() const
{
    return m_Value != nullptr && JsonValueOf(m_Value)->IsObject();
}
bool JsonValueRef::IsArray() const
{
    return m_Value != nullptr && JsonValueOf(m_Value)->IsArray();
}
size_t JsonValueRef::Size() const
{
    if (IsArray())
        return JsonValueOf(m_Value)->Size();
    if (IsObject())
        return JsonValueOf(m_Value)->MemberCount();
    return 0;
}

namespace
{
template <class Make> bool JsonAddMember(JsonDocument* document, void* target, const char* name, Make make)
{
    if (document == nullptr || target == nullptr || name == nullptr)
        return false;
    JsonValue& object = *JsonValueOf(target);
    if (!object.IsObject() || JsonHasMemberNamed(object, name))
        return false;
    JsonPool& pool = document->GetImpl().pool;
    JsonValue key(name, static_cast<rapidjson::SizeType>(std::strlen(name)), pool);
    JsonValue value;
    make(pool, value);
    object.AddMember(key, value, pool);
    return true;
}
} // namespace

bool JsonValueRef::AddString(const char* name, const std::string& text)
{
    return JsonAddMember(m_Document, m_Value, name, [&](JsonPool& pool, JsonValue& out) {
        out.SetString(text.data(), static_cast<rapidjson::SizeType>(text.size()), pool);
    });
}
bool JsonValueRef::AddUInt(const char* name, uint32_t value)
{
    return JsonAddMember(m_Document, m_Value, name, [&](JsonPool&, JsonValue& out) { JsonValue made(value); out.Swap(made); });
}
bool JsonValueRef::AddUInt64(const char* name, uint64_t value)
{
    return JsonAddMember(m_Document, m_Value, name, [&](JsonPool&, JsonValue& out) { JsonValue made(value); out.Swap(made); });
}
bool JsonValueRef::AddInt(const char* name, int32_t value)
{
    return JsonAddMember(m_Document, m_Value, name, [&](JsonPool&, JsonValue& out) { JsonValue made(value); out.Swap(made); });
}
bool JsonValueRef::AddBool(const char* name, bool value)
{
    return JsonAddMember(m_Document, m_Value, name, [&](JsonPool&, JsonValue& out) { JsonValue made(value); out.Swap(made); });
}
bool JsonValueRef::AddValue(const char* name, JsonValueRef source)
{
    if (source.m_Value == nullptr)
        return false;
    return JsonAddMember(m_Document, m_Value, name, [&](JsonPool& pool, JsonValue& out) {
        JsonValue& from = *JsonValueOf(source.m_Value);
        // A value of another document is copied: its memory belongs to that pool.
        if (source.m_Document == m_Document)
            out.Swap(from);
        else
            out.CopyFrom(from, pool);
        from.SetNull();
    });
}
bool JsonValueRef::PushBackString(const std::string& text)
{
    if (m_Document == nullptr || !IsArray())
        return false;
    JsonPool& pool = m_Document->GetImpl().pool;
    JsonValue value(text.data(), static_cast<rapidjson::SizeType>(text.size()), pool);
    JsonValueOf(m_Value)->PushBack(value, pool);
    return true;
}

namespace
{
const JsonValue* JsonMemberOf(void* object, const char* name)
{
    return object == nullptr || name == nullptr ? nullptr : JsonFindMember(*JsonValueOf(object), name);
}

template <class T> bool JsonReadBits(const JsonValue* member, T& out, T defaultValue)
{
    uint64_t bits = 0;
    if (member == nullptr || !member->IsNumber() || !JsonNumberBits(*member, bits))
    {
        out = defaultValue;
        return false;
    }
    out = static_cast<T>(bits);
    return true;
}
} // namespace

bool JsonValueRef::GetBool(const char* name, bool& out, bool defaultValue) const
{
    const JsonValue* member = JsonMemberOf(m_Value, name);
    const bool used = member != nullptr && member->IsBool();
    out = used ? member->GetBool() : defaultValue;
    return used;
}
bool JsonValueRef::GetString(const char* name, std::string& out, const std::string& defaultValue) const
{
    const JsonValue* member = JsonMemberOf(m_Value, name);
    const bool used = member != nullptr && member->IsString();
    if (used)
        out.assign(member->GetString(), member->GetStringLength());
    else
        out = defaultValue;
    return used;
}
bool JsonValueRef::GetInt(const char* name, int32_t& out, int32_t defaultValue) const
{
    return JsonReadBits(JsonMemberOf(m_Value, name), out, defaultValue);
}
bool JsonValueRef::GetUInt(const char* name, uint32_t& out, uint32_t defaultValue) const
{
    return JsonReadBits(JsonMemberOf(m_Value, name), out, defaultValue);
}
bool JsonValueRef::GetUInt64(const char* name, uint64_t& out, uint64_t defaultValue) const
{
    return JsonReadBits(JsonMemberOf(m_Value, name), out, defaultValue);
}
bool JsonValueRef::GetArrayInt(size_t index, int32_t& out, int32_t defaultValue) const
{
    const JsonValue* element = nullptr;
    if (IsArray() && index < JsonValueOf(m_Value)->Size())
        element = &(*JsonValueOf(m_Value))[static_cast<rapidjson::SizeType>(index)];
    return JsonReadBits(element, out, defaultValue);
}

JsonValueRef JsonValueRef::GetMember(const char* name) const
{
    const JsonValue* member = JsonMemberOf(m_Value, name);
    if (member != nullptr)
        return JsonValueRef(m_Document, const_cast<JsonValue*>(member));
    static JsonValue* sharedNull = new JsonValue();
    sharedNull->SetNull();
    return JsonValueRef(m_Document, sharedNull);
}

void JsonValueRef::ToString(std::string& out) const
{
    if (m_Value == nullptr)
        out = "null";
    else
        JsonWriteCompact(*JsonValueOf(m_Value), out);
}
} // namespace KavelEngine::CloudWebService
