#pragma once

// The cloud services' access to JSON documents. The parser, the tree and the
// writer stay inside the Json*.cpp files; callers see a document and
// references to its values.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace KavelEngine::CloudWebService
{
class JsonDocument;

// One value of a document. Copies refer to the same value.
class JsonValueRef
{
public:
    JsonValueRef() = default;
    JsonValueRef(JsonDocument* document, void* value) : m_Document(document), m_Value(value) {}

    bool IsValid() const { return m_Value != nullptr; }
    bool IsNull() const;
    bool IsObject() const;
    bool IsArray() const;
    size_t Size() const; // array elements or object members

    // Adders of an object value: false, and no change, when the name is
    // already there (the first value given for a name wins).
    bool AddString(const char* name, const std::string& text);
    bool AddUInt(const char* name, uint32_t value);
    bool AddUInt64(const char* name, uint64_t value);
    bool AddInt(const char* name, int32_t value);
    bool AddBool(const char* name, bool value);
    // Moves the value in; the source is null afterwards.
    bool AddValue(const char* name, JsonValueRef value);
    // Appends a copy of the text to an array value; false for other values.
    bool PushBackString(const std::string& text);

    // Typed member readers of an object value: the member's value, or the
    // default when it is absent or of another type; true when it was used.
    bool GetBool(const char* name, bool& out, bool defaultValue = false) const;
    bool GetString(const char* name, std::string& out, const std::string& defaultValue = std::string()) const;
    bool GetInt(const char* name, int32_t& out, int32_t defaultValue = 0) const;
    bool GetUInt(const char* name, uint32_t& out, uint32_t defaultValue = 0) const;
    bool GetUInt64(const char* name, uint64_t& out, uint64_t defaultValue = 0) const;
    // An array element that is a number.
    bool GetArrayInt(size_t index, int32_t& out, int32_t defaultValue = 0) const;
    // The member's value; absent names give one shared null value.
    JsonValueRef GetMember(const char* name) const;

    // Compact JSON text of the value.
    void ToString(std::string& out) const;

    JsonDocument* GetDocument() const { return m_Document; }
    void* GetRawValue() const { return m_Value; }

private:
    JsonDocument* m_Document = nullptr;
    void* m_Value = nullptr;
};

// A document whose values come from a pool allocator of 1024-byte chunks over
// the temporary label; values made by the document live as long as it.
class JsonDocument
{
public:
    JsonDocument();
    ~JsonDocument();
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    // Makes the root an empty object.
    void SetObject();
    // Replaces the root with the parsed text; false (root null) when it does not parse.
    bool Parse(const char* text, size_t length);

    JsonValueRef Root();
    // A new empty object or array in the document's allocator, outside the root.
    JsonValueRef NewObject();
    JsonValueRef NewArray();

    // Compact JSON text of the root.
    void ToString(std::string& out);

    struct Impl;
    Impl& GetImpl() { return *reinterpret_cast<Impl*>(m_Storage); }

private:
    // The parser's document lives in place: an event builds one per message.
    alignas(16) unsigned char m_Storage[160];
};
} // namespace KavelEngine::CloudWebService
