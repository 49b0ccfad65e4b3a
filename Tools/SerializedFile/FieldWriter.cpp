#include "Tools/SerializedFile/FieldWriter.h"

#include "Tools/SerializedFile/SerializedFileBuilder.h"

#include <utility>

namespace tools
{

FieldWriter::FieldWriter(int32_t classID, std::string_view className, int16_t version, bool bigEndian)
    : m_ClassID(classID), m_Data(bigEndian)
{
    m_Root = Leaf(className, "Base", -1);
    m_Root.version = version;
    m_Open.push_back(&m_Root);
}

TypeNode* FieldWriter::Add(TypeNode node)
{
    if (!Records())
        return nullptr;
    TypeNode* parent = m_Open.back();
    m_Last = &parent->Add(std::move(node));
    return m_Last;
}

template <class V>
FieldWriter& FieldWriter::Scalar(std::string_view type, std::string_view name, int32_t size, uint32_t flags, V v,
                                 ByteWriter& (ByteWriter::*write)(V))
{
    // Container elements after the first are only data: their nodes would be
    // dropped, and a vector of thousands would build them all.
    if (Records())
        Add(Leaf(type, name, size, flags));
    if (Writes())
        (m_Data.*write)(v);
    return *this;
}

FieldWriter& FieldWriter::Int(std::string_view name, int32_t v, uint32_t flags)
{
    return Scalar("int", name, 4, flags, v, &ByteWriter::I32);
}

FieldWriter& FieldWriter::UInt(std::string_view name, uint32_t v, uint32_t flags)
{
    return Scalar("unsigned int", name, 4, flags, v, &ByteWriter::U32);
}

FieldWriter& FieldWriter::Float(std::string_view name, float v, uint32_t flags)
{
    return Scalar("float", name, 4, flags, v, &ByteWriter::F32);
}

FieldWriter& FieldWriter::Bool(std::string_view name, bool v, uint32_t flags)
{
    return Scalar("bool", name, 1, flags, static_cast<uint8_t>(v ? 1 : 0), &ByteWriter::U8);
}

FieldWriter& FieldWriter::UInt8(std::string_view name, uint8_t v, uint32_t flags)
{
    return Scalar("UInt8", name, 1, flags, v, &ByteWriter::U8);
}

FieldWriter& FieldWriter::UInt16(std::string_view name, uint16_t v, uint32_t flags)
{
    return Scalar("UInt16", name, 2, flags, v, &ByteWriter::U16);
}

FieldWriter& FieldWriter::Int8(std::string_view name, int8_t v, uint32_t flags)
{
    return Scalar("SInt8", name, 1, flags, v, &ByteWriter::I8);
}

FieldWriter& FieldWriter::Int16(std::string_view name, int16_t v, uint32_t flags)
{
    return Scalar("SInt16", name, 2, flags, v, &ByteWriter::I16);
}

FieldWriter& FieldWriter::String(std::string_view name, std::string_view text, uint32_t flags, uint32_t arrayFlags)
{
    if (Records())
    {
        TypeNode field = StringField(name);
        field.metaFlags |= flags;
        field.children[0].metaFlags |= arrayFlags;
        Add(std::move(field));
    }
    if (Writes())
        m_Data.String(text);
    return *this;
}

FieldWriter& FieldWriter::PPtr(std::string_view name, std::string_view className, int32_t fileID, int64_t pathID,
                               uint32_t flags)
{
    if (Records())
    {
        TypeNode field = PPtrField(name, className);
        field.metaFlags |= flags;
        Add(std::move(field));
    }
    if (Writes())
        m_Data.PPtr(fileID, pathID);
    return *this;
}

FieldWriter& FieldWriter::Align()
{
    if (Records() && m_Last != nullptr)
        m_Last->metaFlags |= kNodeAlignAfter;
    if (Writes())
        m_Data.Align4();
    return *this;
}

FieldWriter& FieldWriter::Begin(std::string_view type, std::string_view name, uint32_t flags, int16_t version)
{
    if (!Records())
    {
        m_Open.push_back(nullptr);
        return *this;
    }
    TypeNode node = Leaf(type, name, -1, flags);
    node.version = version;
    m_Open.push_back(Add(std::move(node)));
    return *this;
}

FieldWriter& FieldWriter::End()
{
    TypeNode* closed = m_Open.back();
    m_Open.pop_back();
    if (closed != nullptr)
        m_Last = closed;
    return *this;
}

FieldWriter& FieldWriter::BeginArray(std::string_view name, std::string_view containerType, uint32_t flags,
                                     size_t count)
{
    Begin(containerType, name, flags);
    if (Records())
    {
        TypeNode array = Leaf("Array", "Array", -1);
        array.isArray = true;
        m_Open.push_back(Add(std::move(array)));
        Add(Leaf("int", "size", 4));
    }
    else
        m_Open.push_back(nullptr);
    if (Writes())
        m_Data.I32(static_cast<int32_t>(count));
    return *this;
}

FieldWriter& FieldWriter::EndArray()
{
    End();
    return End();
}

FieldWriter& FieldWriter::StringVector(std::string_view name, const std::vector<std::string>& items, uint32_t flags)
{
    return Vector(
        name, items, [](FieldWriter& w, const std::string& s) { w.String("data", s); }, "vector", flags);
}

FieldWriter& FieldWriter::Bytes(std::string_view name, const std::vector<uint8_t>& bytes,
                                std::string_view containerType, uint32_t flags)
{
    BeginArray(name, containerType, flags, bytes.size());
    ++m_Silent;
    UInt8("data", 0);
    --m_Silent;
    if (Writes())
        m_Data.Raw(bytes.data(), bytes.size());
    return EndArray();
}

FieldWriter& FieldWriter::PPtrVector(std::string_view name, std::string_view className,
                                     const std::vector<std::pair<int32_t, int64_t>>& items, uint32_t flags,
                                     std::string_view containerType)
{
    return Vector(
        name, items,
        [className](FieldWriter& w, const std::pair<int32_t, int64_t>& r)
        { w.PPtr("data", className, r.first, r.second); },
        containerType, flags);
}

namespace
{
bool SameLayout(const TypeNode& a, const TypeNode& b)
{
    if (a.type != b.type || a.name != b.name || a.byteSize != b.byteSize || a.metaFlags != b.metaFlags ||
        a.version != b.version || a.isArray != b.isArray || a.children.size() != b.children.size())
        return false;
    for (size_t i = 0; i < a.children.size(); ++i)
        if (!SameLayout(a.children[i], b.children[i]))
            return false;
    return true;
}
} // namespace

void AddBuiltObject(SerializedFileBuilder& file, int64_t localID, const BuiltObject& object)
{
    int16_t script = -1;
    if (object.script)
    {
        size_t index = 0;
        while (index < file.scriptTypes.size() && (file.scriptTypes[index].fileIndex != object.script->first ||
                                                   file.scriptTypes[index].localID != object.script->second))
            ++index;
        if (index == file.scriptTypes.size())
            file.scriptTypes.push_back({object.script->first, object.script->second});
        script = static_cast<int16_t>(index);
    }
    // Behaviours of different scripts are one class of different layouts.
    size_t type = file.types.size();
    for (size_t i = 0; i < file.types.size(); ++i)
        if (file.types[i].classID == object.classID && file.types[i].scriptTypeIndex == script &&
            (!file.types[i].tree || SameLayout(*file.types[i].tree, object.tree)))
            type = i;
    if (type == file.types.size())
    {
        file.AddType(object.classID, object.tree);
        file.types.back().scriptTypeIndex = script;
    }
    file.AddObject(localID, type, object.data).scriptTypeIndex = script;
}

BuiltObject FieldWriter::Finish()
{
    BuiltObject object;
    object.classID = m_ClassID;
    FinishTree(m_Root);
    object.tree = std::move(m_Root);
    object.data = m_Data.Take();
    return object;
}

} // namespace tools
