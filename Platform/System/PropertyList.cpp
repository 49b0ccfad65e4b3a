/*
 * Converts between XML property list text and trees of PlistValue. For reading, pugixml builds a
 * document and ParseNode turns its elements into values recursively; ParsePropertyList accepts the
 * whole list or nothing, while ParsePropertyListEntries keeps the root dictionary's good entries
 * and reports the others. For writing, WriteNode builds the document from a value, and the file is
 * replaced by a rename once its new text is complete. Arrays and dictionaries sit behind shared
 * pointers and are copied when a sharer asks for mutable access.
 */
#include "Platform/System/PropertyList.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <nettle/base64.h>
#include <pugixml.hpp>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace sys
{
namespace
{
// The const accessors return references, so a value of another type needs an empty container that
// outlives the call.
const PlistValue::Array kEmptyArray;
const PlistValue::Dictionary kEmptyDictionary;

std::string EncodeBase64(const std::string& bytes)
{
    // Padding is included, four characters for each group of three bytes begun: 4 bytes give 8
    // characters.
    std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
    base64_encode_raw(out.data(), bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    return out;
}

// Whitespace between characters is allowed; a character outside the
// alphabet, padding anywhere but at the end, or a cut group is refused.
bool DecodeBase64(const char* text, std::string& out)
{
    const size_t length = std::strlen(text);
    // This is an upper bound that the decoder's own count then trims: "TQ==" reserves 3 bytes and
    // yields 1.
    std::string bytes(BASE64_DECODE_LENGTH(length), '\0');
    base64_decode_ctx context;
    base64_decode_init(&context);
    size_t written = bytes.size();
    if (!base64_decode_update(&context, &written, reinterpret_cast<uint8_t*>(bytes.data()), length, text) ||
        !base64_decode_final(&context))
        return false;
    bytes.resize(written);
    out = std::move(bytes);
    return true;
}

// Turns one element into a value, calling itself with depth + 1 for children. On failure `out` may
// already hold part of an array or dictionary, so callers pass a local value and discard it.
bool ParseNode(const pugi::xml_node& node, PlistValue& out, std::string& error, int depth)
{
    // Nesting this deep is no real list; refusing it keeps the recursion bounded.
    if (depth > 512)
    {
        error = "property list nested too deeply";
        return false;
    }
    const char* name = node.name();
    // An element without text gives an empty string here, so an empty <string> is a valid empty
    // value while an empty <integer> is refused below.
    const char* text = node.child_value();
    if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0)
    {
        out = PlistValue::Boolean(name[0] == 't');
        return true;
    }
    if (std::strcmp(name, "integer") == 0)
    {
        char* end = nullptr;
        // strtoll reports overflow only through errno and does not reset it on success, so a stale
        // error would reject a good number. 9223372036854775808, one past the 64-bit maximum, is
        // refused this way.
        errno = 0;
        const long long value = std::strtoll(text, &end, 10);
        if (end == text || errno != 0)
        {
            error = std::string("bad integer \"") + text + "\"";
            return false;
        }
        const char* code = node.attribute("code").value();
        // The test for 0 is needed because strchr also finds the terminating zero, so a missing
        // attribute would match. Code "i" is kept; a missing or unlisted one becomes 'q'.
        out = PlistValue::Integer(value, (code[0] != 0 && std::strchr("cCiIsSlLqQ", code[0])) ? code[0] : 'q');
        return true;
    }
    if (std::strcmp(name, "real") == 0)
    {
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        if (end == text)
        {
            error = std::string("bad real \"") + text + "\"";
            return false;
        }
        const char* code = node.attribute("code").value();
        out = PlistValue::Real(value, code[0] == 'f' ? 'f' : 'd');
        return true;
    }
    if (std::strcmp(name, "string") == 0)
    {
        out = PlistValue::String(text);
        return true;
    }
    if (std::strcmp(name, "date") == 0)
    {
        out = PlistValue::Date(text);
        return true;
    }
    if (std::strcmp(name, "data") == 0)
    {
        std::string bytes;
        if (!DecodeBase64(text, bytes))
        {
            error = "bad data";
            return false;
        }
        out = PlistValue::Data(std::move(bytes));
        return true;
    }
    if (std::strcmp(name, "array") == 0)
    {
        out = PlistValue::MakeArray();
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        {
            if (child.type() != pugi::node_element)
                continue;
            PlistValue item;
            // One bad item fails the whole array, and through the recursion every container around
            // it.
            if (!ParseNode(child, item, error, depth + 1))
                return false;
            out.ArrayItems().push_back(std::move(item));
        }
        return true;
    }
    if (std::strcmp(name, "dict") == 0)
    {
        out = PlistValue::MakeDictionary();
        pugi::xml_node child = node.first_child();
        // Each turn consumes a key and the next element as its value. For a key followed directly
        // by another key, the second is parsed as the value and refused as an unknown element.
        while (child)
        {
            if (child.type() != pugi::node_element)
            {
                child = child.next_sibling();
                continue;
            }
            if (std::strcmp(child.name(), "key") != 0)
            {
                error = "dictionary entry without key";
                return false;
            }
            const std::string key = child.child_value();
            pugi::xml_node valueNode = child.next_sibling();
            while (valueNode && valueNode.type() != pugi::node_element)
                valueNode = valueNode.next_sibling();
            if (!valueNode)
            {
                error = "key \"" + key + "\" without value";
                return false;
            }
            PlistValue value;
            if (!ParseNode(valueNode, value, error, depth + 1))
                return false;
            // When a key occurs twice, the later value replaces the earlier one.
            out.DictionaryItems()[key] = std::move(value);
            child = valueNode.next_sibling();
        }
        return true;
    }
    error = std::string("unknown element <") + name + ">";
    return false;
}

// Appends the value to the parent in the form ParseNode reads, recursing into arrays and
// dictionaries.
void WriteNode(pugi::xml_node parent, const PlistValue& value)
{
    switch (value.GetType())
    {
    case PlistValue::Type::Null:
        // Lists have no null; an empty string is the nearest harmless form.
        parent.append_child("string");
        break;
    case PlistValue::Type::Boolean:
        parent.append_child(value.BoolValue() ? "true" : "false");
        break;
    case PlistValue::Type::Number:
    {
        char buffer[64];
        pugi::xml_node node;
        if (value.IsRealNumber())
        {
            node = parent.append_child("real");
            // Seventeen significant digits are enough for a double to read back exactly: 0.1 is
            // written as 0.10000000000000001.
            std::snprintf(buffer, sizeof(buffer), "%.17g", value.RealValue());
        }
        else
        {
            node = parent.append_child("integer");
            std::snprintf(buffer, sizeof(buffer), "%lld", static_cast<long long>(value.IntegerValue()));
        }
        node.append_child(pugi::node_pcdata).set_value(buffer);
        // The type code travels as an attribute because the text alone cannot tell, say, a float
        // from a double; ParseNode restores it from there.
        const char code[2] = {value.TypeCode(), 0};
        node.append_attribute("code").set_value(code);
        break;
    }
    case PlistValue::Type::String:
        parent.append_child("string").append_child(pugi::node_pcdata).set_value(value.StringValue().c_str());
        break;
    case PlistValue::Type::Date:
        parent.append_child("date").append_child(pugi::node_pcdata).set_value(value.StringValue().c_str());
        break;
    case PlistValue::Type::Data:
        parent.append_child("data")
            .append_child(pugi::node_pcdata)
            .set_value(EncodeBase64(value.StringValue()).c_str());
        break;
    case PlistValue::Type::Array:
    {
        pugi::xml_node node = parent.append_child("array");
        for (const PlistValue& item : value.ArrayItems())
            WriteNode(node, item);
        break;
    }
    case PlistValue::Type::Dictionary:
    {
        pugi::xml_node node = parent.append_child("dict");
        for (const auto& [key, item] : value.DictionaryItems())
        {
            // Key and value become neighbouring siblings, and their order is the only thing that
            // pairs them on reading.
            node.append_child("key").append_child(pugi::node_pcdata).set_value(key.c_str());
            WriteNode(node, item);
        }
        break;
    }
    }
}
} // namespace

PlistValue PlistValue::Boolean(bool value)
{
    PlistValue v;
    v.m_Type = Type::Boolean;
    // Kept in the integer field, so IntegerValue and RealValue answer 1 or 0 for a boolean without
    // a case of their own.
    v.m_Integer = value ? 1 : 0;
    return v;
}

// The code is stored unchecked and later decides which field is read. It must not be 'f' or 'd',
// or the number would count as real and be read from m_Real, which is not set here.
PlistValue PlistValue::Integer(int64_t value, char typeCode)
{
    PlistValue v;
    v.m_Type = Type::Number;
    v.m_TypeCode = typeCode;
    v.m_Integer = value;
    return v;
}

PlistValue PlistValue::Real(double value, char typeCode)
{
    PlistValue v;
    v.m_Type = Type::Number;
    v.m_TypeCode = typeCode == 'f' ? 'f' : 'd';
    // A float is rounded to its own precision at once, so 0.1 with code 'f' is held as about
    // 0.10000000149 and compares as a float would.
    v.m_Real = typeCode == 'f' ? static_cast<double>(static_cast<float>(value)) : value;
    return v;
}

PlistValue PlistValue::String(std::string value)
{
    PlistValue v;
    v.m_Type = Type::String;
    v.m_String = std::move(value);
    return v;
}

PlistValue PlistValue::Date(std::string iso8601)
{
    // A date shares the string field and is only tagged differently; its text is neither parsed
    // nor checked here.
    PlistValue v = String(std::move(iso8601));
    v.m_Type = Type::Date;
    return v;
}

PlistValue PlistValue::Data(std::string bytes)
{
    PlistValue v = String(std::move(bytes));
    v.m_Type = Type::Data;
    return v;
}

PlistValue PlistValue::MakeArray(Array items)
{
    PlistValue v;
    v.m_Type = Type::Array;
    v.m_Array = std::make_shared<Array>(std::move(items));
    return v;
}

PlistValue PlistValue::MakeDictionary(Dictionary items)
{
    PlistValue v;
    v.m_Type = Type::Dictionary;
    v.m_Dictionary = std::make_shared<Dictionary>(std::move(items));
    return v;
}

bool PlistValue::IsIntegerNumber() const
{
    return m_Type == Type::Number && m_TypeCode != 'f' && m_TypeCode != 'd';
}

bool PlistValue::IsRealNumber() const
{
    return m_Type == Type::Number && (m_TypeCode == 'f' || m_TypeCode == 'd');
}

bool PlistValue::BoolValue() const
{
    switch (m_Type)
    {
    case Type::Boolean:
        return m_Integer != 0;
    case Type::Number:
        return IsRealNumber() ? m_Real != 0.0 : m_Integer != 0;
    case Type::String:
    {
        // The platform's reading of a string as a boolean: "YES"/"true" (any
        // case) or a non-zero number.
        const char* s = m_String.c_str();
        while (*s == ' ' || *s == '\t')
            ++s;
        // Only the first character after leading blanks is looked at, so "yes" and "True" are
        // true. Otherwise strtol decides: "12" is true, while "0", "no" and an empty string give 0
        // and are false.
        if (*s == 'Y' || *s == 'y' || *s == 'T' || *s == 't')
            return true;
        return std::strtol(s, nullptr, 10) != 0;
    }
    default:
        return false;
    }
}

int64_t PlistValue::IntegerValue() const
{
    if (m_Type == Type::Number && IsRealNumber())
    {
        // Truncated toward zero; a real beyond the 64-bit range (or not a
        // number) cannot be converted, so it saturates (or reads as 0).
        constexpr double kLimit = 9223372036854775808.0; // 2^63
        if (std::isnan(m_Real))
            return 0;
        // The comparison includes equality because 2^63 itself is one more than int64_t can hold,
        // and converting it would be undefined behaviour.
        if (m_Real >= kLimit)
            return std::numeric_limits<int64_t>::max();
        if (m_Real <= -kLimit)
            return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(m_Real);
    }
    if (m_Type == Type::Number || m_Type == Type::Boolean)
        return m_Integer;
    return 0;
}

double PlistValue::RealValue() const
{
    if (m_Type == Type::Number && IsRealNumber())
        return m_Real;
    if (m_Type == Type::Number || m_Type == Type::Boolean)
        return static_cast<double>(m_Integer);
    return 0.0;
}

const PlistValue::Array& PlistValue::ArrayItems() const
{
    return m_Type == Type::Array ? *m_Array : kEmptyArray;
}

// Mutable access guarantees an array: a value of any other type loses its content and becomes an
// empty one. Take the reference afresh after copying the value, since a copy shares the items
// again and a write through the old reference would show in both.
PlistValue::Array& PlistValue::ArrayItems()
{
    if (m_Type != Type::Array)
        *this = MakeArray();
    // Copies share the items until one of them changes them.
    else if (m_Array.use_count() > 1)
        m_Array = std::make_shared<Array>(*m_Array);
    return *m_Array;
}

const PlistValue::Dictionary& PlistValue::DictionaryItems() const
{
    return m_Type == Type::Dictionary ? *m_Dictionary : kEmptyDictionary;
}

// Works as the mutable ArrayItems does, replacing another type with an empty dictionary and
// separating shared items before they can be changed.
PlistValue::Dictionary& PlistValue::DictionaryItems()
{
    if (m_Type != Type::Dictionary)
        *this = MakeDictionary();
    else if (m_Dictionary.use_count() > 1)
        m_Dictionary = std::make_shared<Dictionary>(*m_Dictionary);
    return *m_Dictionary;
}

// The pointer leads into the dictionary's own storage, so it must not be used after that entry or
// the dictionary is gone. Null means either no such key or not a dictionary.
const PlistValue* PlistValue::Find(const std::string& key) const
{
    if (m_Type != Type::Dictionary)
        return nullptr;
    auto it = m_Dictionary->find(key);
    return it == m_Dictionary->end() ? nullptr : &it->second;
}

namespace
{
// The single value under <plist>, or a message saying why there is none.
bool FindRootValue(const pugi::xml_document& doc, const pugi::xml_parse_result& result, pugi::xml_node& value,
                   std::string& message)
{
    if (!result)
    {
        message = std::string("malformed XML: ") + result.description();
        return false;
    }
    pugi::xml_node root = doc.child("plist");
    if (!root)
    {
        message = "no <plist> element";
        return false;
    }
    int count = 0;
    // The count goes on after the first element is taken, so that both an empty <plist> and one
    // with two values are refused.
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && count++ == 0)
            value = child;
    if (count != 1)
    {
        message = "<plist> must hold exactly one value";
        return false;
    }
    return true;
}

pugi::xml_parse_result LoadDocument(pugi::xml_document& doc, const char* data, size_t size)
{
    // The whitespace option keeps blanks that are an element's only content, so a string of one
    // space does not come back empty. Indentation between elements is still discarded.
    return doc.load_buffer(data, size, pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
}

void SetError(std::string* error, const std::string& message)
{
    if (error != nullptr)
        *error = message;
}
} // namespace

bool ParsePropertyList(const char* data, size_t size, PlistValue& out, std::string* error)
{
    std::string message;
    pugi::xml_document doc;
    const pugi::xml_parse_result result = LoadDocument(doc, data, size);
    pugi::xml_node first;
    PlistValue value;
    // The order matters: ParseNode runs only when a root was found, and the message comes from
    // whichever step failed. `out` is assigned only after both succeed.
    if (!FindRootValue(doc, result, first, message) || !ParseNode(first, value, message, 0))
    {
        SetError(error, message);
        return false;
    }
    out = std::move(value);
    return true;
}

namespace
{
// The offset just past the element whose '<' is at `start`, found by counting
// tags; npos when the text ends before it closes. Only a guess: the caller
// parses the span again to be sure it is one whole element.
size_t ElementEnd(const char* data, size_t size, size_t start)
{
    const std::string_view text(data, size);
    int depth = 0;
    size_t at = start;
    // For "<a><b/></a>" the depth goes 1, 1, 0, and the offset after "</a>", 11, is returned. A
    // self-closing element at the start leaves the depth at 0 and ends the search at once.
    while (at < size)
    {
        at = text.find('<', at);
        if (at == std::string_view::npos)
            return std::string_view::npos;
        const std::string_view rest = text.substr(at);
        // Comments, CDATA sections and processing instructions are skipped to their own
        // terminators, so that tags written inside them are not counted.
        const char* close = ">";
        if (rest.starts_with("<!--"))
            close = "-->";
        else if (rest.starts_with("<![CDATA["))
            close = "]]>";
        else if (rest.starts_with("<?"))
            close = "?>";
        const size_t end = text.find(close, at + 1);
        if (end == std::string_view::npos)
            return std::string_view::npos;
        // The first character of the terminator rules out comments, CDATA and processing
        // instructions, and the '!' test rules out other declarations.
        const bool isTag = close[0] == '>' && rest.size() > 1 && rest[1] != '!';
        if (isTag && rest[1] == '/')
            --depth;
        else if (isTag && text[end - 1] != '/')
            ++depth;
        at = end + std::strlen(close);
        if (depth == 0)
            return at;
    }
    return std::string_view::npos;
}

// Reads the last value of a damaged list again from its own text: it counts
// only when that text holds the whole element, closed before the damage.
bool ParseWholeElement(const char* data, size_t size, const pugi::xml_node& node, PlistValue& out,
                       std::string& error)
{
    // The offset points at the element's name, so its '<' is one byte earlier: a name at 41 means
    // the element starts at 40. Anything else there means the position cannot be used.
    const ptrdiff_t name = node.offset_debug();
    if (name <= 0 || static_cast<size_t>(name) > size || data[name - 1] != '<')
    {
        error = "cut by the damage";
        return false;
    }
    const size_t start = static_cast<size_t>(name) - 1;
    const size_t end = ElementEnd(data, size, start);
    pugi::xml_document element;
    // Parsed alone, the span must load without error and hold exactly one top-level node;
    // otherwise it is not one whole element.
    if (end == std::string_view::npos || !LoadDocument(element, data + start, end - start) ||
        !element.first_child() || element.first_child() != element.last_child())
    {
        error = "cut by the damage";
        return false;
    }
    // Depth 1 matches the direct ParseNode call in ParsePropertyListEntries, the root dictionary
    // being level 0.
    return ParseNode(element.first_child(), out, error, 1);
}
} // namespace

// Fails only when no root dictionary can be found; bad entries are appended to `dropped`, which is
// not cleared first. If "a" holds the integer "x" and "b" holds true, the result has "b", and
// `dropped` gains the line for "a" with its bad integer.
bool ParsePropertyListEntries(const char* data, size_t size, PlistValue& out, std::vector<std::string>& dropped,
                              std::string* error, std::string* damage)
{
    std::string message;
    pugi::xml_document doc;
    const pugi::xml_parse_result result = LoadDocument(doc, data, size);
    pugi::xml_node dict;
    // A damaged text still leaves the tree read before the damage, and every
    // entry in it that closed before the damage is whole.
    const bool damaged = !result;
    if (damaged)
    {
        // pugixml answers an empty node for a missing child and for that node's children, so a
        // text without <plist> simply ends with `dict` empty.
        for (dict = doc.child("plist").first_child(); dict && dict.type() != pugi::node_element;)
            dict = dict.next_sibling();
        message = "malformed XML at byte " + std::to_string(result.offset) + ": " + result.description();
        if (!dict)
        {
            SetError(error, message);
            return false;
        }
    }
    else if (!FindRootValue(doc, result, dict, message))
    {
        SetError(error, message);
        return false;
    }
    if (std::strcmp(dict.name(), "dict") != 0)
    {
        SetError(error, std::string("the root value is <") + dict.name() + ">, not <dict>");
        return false;
    }
    PlistValue values = PlistValue::MakeDictionary();
    for (pugi::xml_node child = dict.first_child(); child; child = child.next_sibling())
    {
        if (child.type() != pugi::node_element)
            continue;
        if (std::strcmp(child.name(), "key") != 0)
        {
            dropped.push_back(std::string("<") + child.name() + "> without key");
            continue;
        }
        const std::string key = child.child_value();
        pugi::xml_node valueNode = child.next_sibling();
        while (valueNode && valueNode.type() != pugi::node_element)
            valueNode = valueNode.next_sibling();
        // A second key here means the first has no value. `child` stays on the first, so the loop
        // comes to the second as an entry of its own; ParseNode would instead refuse the whole
        // dictionary.
        if (!valueNode || std::strcmp(valueNode.name(), "key") == 0)
        {
            dropped.push_back("\"" + key + "\": " + (damaged && !valueNode ? "cut by the damage" : "no value"));
            continue;
        }
        // Only the last element can be open where the damage cut the text:
        // the parser starts a sibling only after the element before it closed.
        pugi::xml_node next = valueNode.next_sibling();
        while (next && next.type() != pugi::node_element)
            next = next.next_sibling();
        PlistValue value;
        std::string reason;
        const bool parsed = damaged && !next ? ParseWholeElement(data, size, valueNode, value, reason)
                                             : ParseNode(valueNode, value, reason, 1);
        // For a repeated key the last value that parses wins; a later one that is dropped leaves
        // the earlier in place.
        if (parsed)
            values.DictionaryItems()[key] = std::move(value);
        else
            dropped.push_back("\"" + key + "\": " + reason);
        // Moves onto the value so that the loop's step goes past it; otherwise it would be
        // reported as an element without key.
        child = valueNode;
    }
    out = std::move(values);
    // The damage is reported in its own string, emptied for a sound text, or as a last line in
    // `dropped` when the caller gave no such string.
    if (damage != nullptr)
        *damage = damaged ? message : std::string();
    else if (damaged)
        dropped.push_back(message);
    return true;
}

namespace
{
// Appends to `bytes` without clearing it, so callers start with an empty string.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* error)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        SetError(error, "cannot open \"" + path + "\": " + std::strerror(errno));
        return false;
    }
    char buffer[8192];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.append(buffer, n);
    // fread answers 0 both at the end and on an error, so the stream is asked which it was, before
    // closing it.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        SetError(error, "cannot read \"" + path + "\"");
    return !failed;
}
} // namespace

bool ReadPropertyListFile(const std::string& path, PlistValue& out, std::string* error)
{
    std::string bytes;
    // Parsing is skipped when reading failed, which leaves the read error as the message.
    return ReadWholeFile(path, bytes, error) && ParsePropertyList(bytes.data(), bytes.size(), out, error);
}

bool ReadPropertyListFileEntries(const std::string& path, PlistValue& out, std::vector<std::string>& dropped,
                                 std::string* error, std::string* damage)
{
    std::string bytes;
    return ReadWholeFile(path, bytes, error) &&
           ParsePropertyListEntries(bytes.data(), bytes.size(), out, dropped, error, damage);
}

// The text always carries the <plist> wrapper, so ParsePropertyList finds a single root value in
// it.
std::string WritePropertyList(const PlistValue& value)
{
    pugi::xml_document doc;
    pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("UTF-8");
    doc.append_child(pugi::node_doctype)
        .set_value("plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"");
    pugi::xml_node root = doc.append_child("plist");
    root.append_attribute("version").set_value("1.0");
    WriteNode(root, value);
    // The declaration node above is the document's only one.
    std::ostringstream stream;
    doc.save(stream, "\t", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    return stream.str();
}

bool WritePropertyListFileAtomically(const std::string& path, const PlistValue& value)
{
    return WriteFileAtomically(path, WritePropertyList(value));
}

bool WriteFileAtomically(const std::string& path, const std::string& text)
{
    // The temporary file sits in the target's folder because rename cannot cross file systems.
    // mkstemp replaces the X characters in place, so the string must be writable.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    size_t written = 0;
    while (written < text.size())
    {
        // write may accept only part of the text, so the loop resumes from the count so far. An
        // interrupted call is repeated; any other failure leaves the count short, which makes `ok`
        // false.
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0)
        {
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        written += static_cast<size_t>(n);
    }
    // The data is flushed before the rename, so that after a crash the target name does not lead
    // to an incomplete file. The mode is set explicitly because mkstemp creates files readable by
    // their owner only.
    const bool ok = written == text.size() && ::fsync(fd) == 0;
    ::fchmod(fd, 0644);
    // close comes first in the condition so that the descriptor is released on every path. Any
    // failure removes the temporary file and leaves the old target as it was.
    if (::close(fd) != 0 || !ok || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself lasts only once the folder's entry reaches the disk.
    const size_t slash = path.rfind('/');
    // "a/b.plist" gives "a", "/b.plist" gives "/", and a bare "b.plist" gives the current folder.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place here, so failing to open the folder does not change the
    // result.
    if (folderFd >= 0)
    {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}
} // namespace sys
