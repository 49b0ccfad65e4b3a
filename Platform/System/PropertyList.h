#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sys
{
// One property-list value. Numbers keep the type code of the value that was
// stored ('c', 'i', 'q', 'f', 'd', ...) so readers can tell integers from
// single- and double-precision numbers.
class PlistValue
{
public:
    enum class Type
    {
        Null,
        Boolean,
        Number,
        String,
        Date,
        Data,
        Array,
        Dictionary
    };
    using Array = std::vector<PlistValue>;
    using Dictionary = std::map<std::string, PlistValue>;

    PlistValue() = default;
    static PlistValue Boolean(bool value);
    static PlistValue Integer(int64_t value, char typeCode = 'q');
    static PlistValue Real(double value, char typeCode = 'd');
    static PlistValue String(std::string value);
    static PlistValue Date(std::string iso8601);
    static PlistValue Data(std::string bytes);
    static PlistValue MakeArray(Array items = {});
    static PlistValue MakeDictionary(Dictionary items = {});

    Type GetType() const { return m_Type; }
    bool IsNull() const { return m_Type == Type::Null; }
    bool IsNumber() const { return m_Type == Type::Number; }
    bool IsIntegerNumber() const;
    bool IsRealNumber() const;
    // The number's type code; 0 for anything that is no number.
    char TypeCode() const { return m_Type == Type::Number ? m_TypeCode : 0; }

    bool BoolValue() const; // numbers: non-zero; strings "YES"/"true"/digits
    int64_t IntegerValue() const;
    double RealValue() const;
    // The text of strings and dates, the bytes of data; empty otherwise.
    const std::string& StringValue() const { return m_String; }

    const Array& ArrayItems() const;
    Array& ArrayItems();
    const Dictionary& DictionaryItems() const;
    Dictionary& DictionaryItems();
    // Null when this is no dictionary or the key is missing.
    const PlistValue* Find(const std::string& key) const;

private:
    Type m_Type = Type::Null;
    char m_TypeCode = 0;
    int64_t m_Integer = 0;
    double m_Real = 0.0;
    std::string m_String;
    std::shared_ptr<Array> m_Array;
    std::shared_ptr<Dictionary> m_Dictionary;
};

// Parses an XML property list. False (and a message) for anything that is not
// a well-formed list with exactly one root value.
bool ParsePropertyList(const char* data, size_t size, PlistValue& out, std::string* error = nullptr);
// Reads a dictionary list entry by entry, keeping every entry whose value
// parses; each entry left out is described in `dropped` ("key": reason).
// A text damaged after its dictionary began (cut short, malformed further on)
// keeps the entries that closed before the damage; `damage` then says where
// and why (without it the message joins `dropped`), and is empty for a text
// read whole. False (and a message) when the text gives no dictionary root.
bool ParsePropertyListEntries(const char* data, size_t size, PlistValue& out, std::vector<std::string>& dropped,
                              std::string* error = nullptr, std::string* damage = nullptr);
bool ReadPropertyListFile(const std::string& path, PlistValue& out, std::string* error = nullptr);
bool ReadPropertyListFileEntries(const std::string& path, PlistValue& out, std::vector<std::string>& dropped,
                                 std::string* error = nullptr, std::string* damage = nullptr);

// The XML form of the value, with the usual header and document type.
std::string WritePropertyList(const PlistValue& value);
// Writes to a temporary file beside the path and renames it over the path, so
// a crash never leaves a half-written list behind.
bool WritePropertyListFileAtomically(const std::string& path, const PlistValue& value);
bool WriteFileAtomically(const std::string& path, const std::string& text);
} // namespace sys
