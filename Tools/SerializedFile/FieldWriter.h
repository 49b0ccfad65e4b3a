#pragma once

#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeNode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <optional>
#include <utility>
#include <vector>

namespace tools
{

// One object as a serialized file stores it: its class, its layout and its data.
struct BuiltObject
{
    int32_t classID = 0;
    TypeNode tree;
    std::vector<uint8_t> data;
    // A behaviour's script (file index in the externals, 0 for this file;
    // local id): stored as the object's script type, so a reader knows the
    // script before it reads the object.
    std::optional<std::pair<int32_t, int64_t>> script = std::nullopt;
};

class SerializedFileBuilder;
// Adds an object to a serialized file; objects of one class (and script) and
// layout share one type.
void AddBuiltObject(SerializedFileBuilder& file, int64_t localID, const BuiltObject& object);

// Writes an object's fields once and gets both the type tree and the data
// from that one description, so the two cannot drift apart. Alignment steps
// pad the data and mark the node written last, as stored trees mark them.
class FieldWriter
{
public:
    FieldWriter(int32_t classID, std::string_view className, int16_t version, bool bigEndian = false);

    FieldWriter& Int(std::string_view name, int32_t v, uint32_t flags = 0);
    FieldWriter& UInt(std::string_view name, uint32_t v, uint32_t flags = 0);
    FieldWriter& Float(std::string_view name, float v, uint32_t flags = 0);
    FieldWriter& Bool(std::string_view name, bool v, uint32_t flags = 0);
    FieldWriter& UInt8(std::string_view name, uint8_t v, uint32_t flags = 0);
    FieldWriter& UInt16(std::string_view name, uint16_t v, uint32_t flags = 0);
    FieldWriter& Int8(std::string_view name, int8_t v, uint32_t flags = 0);
    FieldWriter& Int16(std::string_view name, int16_t v, uint32_t flags = 0);
    // A counted string; flags go on the "string" node, arrayFlags on its "Array".
    FieldWriter& String(std::string_view name, std::string_view text, uint32_t flags = 0, uint32_t arrayFlags = 0);
    FieldWriter& PPtr(std::string_view name, std::string_view className, int32_t fileID, int64_t pathID,
                      uint32_t flags = 0);
    // Pads the data to 4 bytes and marks the field written last.
    FieldWriter& Align();

    // A composite field; its children follow until End.
    FieldWriter& Begin(std::string_view type, std::string_view name, uint32_t flags = 0, int16_t version = 1);
    FieldWriter& End();

    // A container: (name, containerType) > Array > {"size", element "data"...}.
    // element(writer, item) writes one field named "data". The tree takes the
    // first element's shape; an empty container describes a default item.
    template <class T, class F>
    FieldWriter& Vector(std::string_view name, const std::vector<T>& items, F element,
                        std::string_view containerType = "vector", uint32_t flags = 0)
    {
        BeginArray(name, containerType, flags, items.size());
        if (items.empty())
        {
            ++m_Silent;
            element(*this, T{});
            --m_Silent;
        }
        for (size_t i = 0; i < items.size(); ++i)
        {
            if (i == 1)
                ++m_Unrecorded;
            element(*this, items[i]);
        }
        if (items.size() > 1)
            --m_Unrecorded;
        return EndArray();
    }

    // A byte container, as Vector with UInt8 "data" elements would write it,
    // the bytes copied in one go (fonts and textures are megabytes).
    FieldWriter& Bytes(std::string_view name, const std::vector<uint8_t>& bytes,
                       std::string_view containerType = "vector", uint32_t flags = 0);
    // A vector of strings, each aligned after its bytes.
    FieldWriter& StringVector(std::string_view name, const std::vector<std::string>& items, uint32_t flags = 0);
    // A vector of references.
    FieldWriter& PPtrVector(std::string_view name, std::string_view className,
                            const std::vector<std::pair<int32_t, int64_t>>& items, uint32_t flags = 0,
                            std::string_view containerType = "vector");

    // The finished tree (indices and composite sizes filled in) and the data.
    BuiltObject Finish();

private:
    TypeNode* Add(TypeNode node);
    // Describes a basic value and writes it with the given writer call.
    template <class V>
    FieldWriter& Scalar(std::string_view type, std::string_view name, int32_t size, uint32_t flags, V v,
                        ByteWriter& (ByteWriter::*write)(V));
    FieldWriter& BeginArray(std::string_view name, std::string_view containerType, uint32_t flags, size_t count);
    FieldWriter& EndArray();
    bool Writes() const { return m_Silent == 0; }
    bool Records() const { return m_Unrecorded == 0; }

    int32_t m_ClassID;
    TypeNode m_Root;
    std::vector<TypeNode*> m_Open; // null for a composite written without description
    TypeNode* m_Last = nullptr;
    ByteWriter m_Data;
    int m_Silent = 0;     // describing without data (an empty container's element)
    int m_Unrecorded = 0; // data without description (container elements after the first)
};

} // namespace tools
