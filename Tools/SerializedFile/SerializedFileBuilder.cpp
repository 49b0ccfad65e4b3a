#include "Tools/SerializedFile/SerializedFileBuilder.h"

#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/CommonNames.h"

#include <cstring>

namespace tools
{

namespace
{
constexpr uint32_t kHeaderSize = 20;
constexpr size_t kObjectAlignment = 8;
constexpr size_t kDataOffsetAlignment = 16;
constexpr int32_t kScriptClassID = 114;

struct FlatNode
{
    const TypeNode* node;
    uint8_t depth;
};

void Flatten(const TypeNode& node, uint8_t depth, std::vector<FlatNode>& out)
{
    out.push_back({&node, depth});
    for (const TypeNode& child : node.children)
        Flatten(child, static_cast<uint8_t>(depth + 1), out);
}

uint32_t NameReference(const std::string& text, bool useCommonNames, std::string& buffer)
{
    if (useCommonNames)
    {
        const int32_t common = FindCommonNameOffset(text);
        if (common >= 0)
            return static_cast<uint32_t>(common) | 0x80000000u;
    }
    // Each distinct local name is stored once.
    size_t at = 0;
    while (at < buffer.size())
    {
        const size_t length = std::strlen(buffer.data() + at);
        if (text == std::string_view(buffer.data() + at, length))
            return static_cast<uint32_t>(at);
        at += length + 1;
    }
    const uint32_t offset = static_cast<uint32_t>(buffer.size());
    buffer.append(text);
    buffer.push_back('\0');
    return offset;
}

void WriteTreeBlob(ByteWriter& w, const TypeNode& root, bool useCommonNames)
{
    std::vector<FlatNode> nodes;
    Flatten(root, 0, nodes);
    std::string strings;
    std::vector<std::pair<uint32_t, uint32_t>> names;
    for (const FlatNode& f : nodes)
    {
        const uint32_t type = NameReference(f.node->type, useCommonNames, strings);
        const uint32_t name = NameReference(f.node->name, useCommonNames, strings);
        names.emplace_back(type, name);
    }
    w.U32(static_cast<uint32_t>(nodes.size())).U32(static_cast<uint32_t>(strings.size()));
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const TypeNode& n = *nodes[i].node;
        w.I16(n.version).U8(nodes[i].depth).U8(n.isArray ? 1 : 0);
        w.U32(names[i].first).U32(names[i].second);
        w.I32(n.byteSize).I32(n.index).U32(n.metaFlags);
    }
    w.Raw(strings.data(), strings.size());
}

void WriteTreeNodes(ByteWriter& w, const TypeNode& node, uint32_t version)
{
    w.CString(node.type).CString(node.name).I32(node.byteSize);
    if (version == 2)
        w.I32(0);
    if (version == 3)
    {
        w.I32(node.isArray ? 1 : 0).I32(node.version);
    }
    else
    {
        w.I32(node.index).I32(node.isArray ? 1 : 0).I32(node.version).U32(node.metaFlags);
    }
    w.I32(static_cast<int32_t>(node.children.size()));
    for (const TypeNode& child : node.children)
        WriteTreeNodes(w, child, version);
}

void WriteTree(ByteWriter& w, const TypeNode& root, uint32_t version, bool useCommonNames)
{
    if (UsesTreeBlob(version))
        WriteTreeBlob(w, root, useCommonNames);
    else
        WriteTreeNodes(w, root, version);
}

TypeNode DefaultRoot()
{
    return Leaf("Object", "Base", -1);
}

bool IsScriptType(uint32_t version, int32_t classID)
{
    return version >= 17 ? classID == kScriptClassID : classID < 0;
}
} // namespace

size_t SerializedFileBuilder::AddType(int32_t classID, std::optional<TypeNode> tree)
{
    Type t;
    t.classID = classID;
    t.tree = static_cast<std::optional<TypeNode>&&>(tree);
    types.push_back(static_cast<Type&&>(t));
    return types.size() - 1;
}

SerializedFileBuilder::Object& SerializedFileBuilder::AddObject(int64_t localID, size_t type, std::vector<uint8_t> data)
{
    Object o;
    o.localID = localID;
    o.type = type;
    o.data = static_cast<std::vector<uint8_t>&&>(data);
    objects.push_back(static_cast<Object&&>(o));
    return objects.back();
}

std::vector<uint8_t> SerializedFileBuilder::BuildTreeBlob(const TypeNode& root, bool bigEndian, bool useCommonNames)
{
    ByteWriter w(bigEndian);
    WriteTreeBlob(w, root, useCommonNames);
    return w.Take();
}

std::vector<uint8_t> SerializedFileBuilder::BuildTreeNodes(const TypeNode& root, uint32_t version, bool bigEndian)
{
    ByteWriter w(bigEndian);
    WriteTreeNodes(w, root, version);
    return w.Take();
}

void SerializedFileBuilder::WriteMetadata(ByteWriter& w, size_t blockBase, const std::vector<uint32_t>& starts,
                                          Layout& layout) const
{
    const uint32_t v = version;
    if (v >= 7)
        w.CString(engineVersion);
    if (v >= 8)
        w.U32(targetPlatform);

    layout.typeTableStart = static_cast<uint32_t>(w.Size());
    if (v >= 13)
    {
        w.U8(typeTrees ? 1 : 0).I32(static_cast<int32_t>(types.size()));
        for (const Type& t : types)
        {
            w.I32(t.classID);
            if (v >= 17)
                w.U8(t.stripped ? 1 : 0).I16(t.scriptTypeIndex);
            if (IsScriptType(v, t.classID))
                w.Raw(t.scriptHash.data(), 16);
            w.Raw(t.typeHash.data(), 16);
            if (typeTrees)
            {
                layout.treeStarts.push_back(static_cast<uint32_t>(w.Size()));
                WriteTree(w, t.tree ? *t.tree : DefaultRoot(), v, useCommonNames);
            }
        }
    }
    else
    {
        // Old files store trees for every type or no types at all.
        w.I32(typeTrees ? static_cast<int32_t>(types.size()) : 0);
        if (typeTrees)
            for (const Type& t : types)
            {
                w.I32(t.classID);
                layout.treeStarts.push_back(static_cast<uint32_t>(w.Size()));
                WriteTree(w, t.tree ? *t.tree : DefaultRoot(), v, useCommonNames);
            }
    }
    if (v >= 7 && v <= 13)
        w.U32(skippedWord);

    layout.objectTableStart = static_cast<uint32_t>(w.Size());
    w.I32(static_cast<int32_t>(objects.size()));
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const Object& o = objects[i];
        const Type* type = o.type < types.size() ? &types[o.type] : nullptr;
        if (v >= 14)
        {
            w.Align4(blockBase);
            layout.objectEntryStarts.push_back(static_cast<uint32_t>(w.Size()));
            w.I64(o.localID);
        }
        else
        {
            layout.objectEntryStarts.push_back(static_cast<uint32_t>(w.Size()));
            w.I32(static_cast<int32_t>(o.localID));
        }
        w.U32(o.byteStart ? *o.byteStart : starts[i]);
        w.U32(o.byteSize ? *o.byteSize : static_cast<uint32_t>(o.data.size()));
        int32_t typeID = 0;
        if (o.typeID)
            typeID = *o.typeID;
        else if (v >= 17)
            typeID = static_cast<int32_t>(o.type);
        else if (type != nullptr)
            typeID = type->classID;
        w.I32(typeID);
        if (v < 17)
        {
            int16_t classID = 0;
            if (o.classID)
                classID = *o.classID;
            else if (type != nullptr)
                classID = static_cast<int16_t>(type->classID < 0 ? kScriptClassID : type->classID);
            w.I16(classID).I16(o.scriptTypeIndex);
        }
        if (v == 15 || v == 16)
            w.U8(o.stripped ? 1 : 0);
    }

    if (v >= 11)
    {
        w.I32(static_cast<int32_t>(scriptTypes.size()));
        for (const ScriptType& s : scriptTypes)
        {
            w.I32(s.fileIndex);
            if (v >= 14)
                w.Align4(blockBase).I64(s.localID);
            else
                w.I32(static_cast<int32_t>(s.localID));
        }
    }

    layout.externalsStart = static_cast<uint32_t>(w.Size());
    w.I32(static_cast<int32_t>(externals.size()));
    for (const External& e : externals)
    {
        if (v >= 6)
            w.CString(e.dropped);
        if (v >= 5)
        {
            for (uint32_t word : e.guid)
                w.U32(word);
            w.I32(e.type);
        }
        w.CString(e.path);
    }
    if (v >= 5)
        w.CString(finalString);
}

std::vector<uint8_t> SerializedFileBuilder::Build(Layout* layoutOut) const
{
    Layout layout;
    const bool oldLayout = version < 9;

    // Object data positions relative to the start of the data area.
    const size_t dataBase =
        oldLayout ? kObjectAlignment * ((kHeaderSize + kObjectAlignment - 1) / kObjectAlignment) : 0;
    std::vector<uint32_t> relative;
    size_t end = 0;
    for (const Object& o : objects)
    {
        end = (end + kObjectAlignment - 1) / kObjectAlignment * kObjectAlignment;
        relative.push_back(static_cast<uint32_t>(end));
        end += o.data.size();
    }
    const size_t dataSize = end;

    // Before version 9 positions count from the file start and the data
    // follows the header; later they count from the data offset.
    std::vector<uint32_t> starts = relative;
    if (oldLayout)
        for (uint32_t& s : starts)
            s += static_cast<uint32_t>(dataBase);

    ByteWriter metadata(bigEndian);
    if (oldLayout)
        metadata.U8(bigEndian ? 1 : 0);
    WriteMetadata(metadata, 0, starts, layout);

    const uint32_t metadataSize = static_cast<uint32_t>(metadata.Size());
    ByteWriter file(true);
    size_t metadataStart = 0;
    uint32_t dataOffset = 0;
    if (oldLayout)
    {
        metadataStart = dataBase + dataSize;
        const uint32_t fileSize = static_cast<uint32_t>(metadataStart + metadataSize);
        file.U32(metadataSize).U32(fileSize).U32(version).U32(0).U8(0).Zeros(3);
        file.Zeros(dataBase - kHeaderSize);
        for (size_t i = 0; i < objects.size(); ++i)
        {
            file.Zeros(starts[i] - file.Size());
            file.Raw(objects[i].data.data(), objects[i].data.size());
        }
        file.Zeros(metadataStart - file.Size());
        file.Raw(metadata.Bytes().data(), metadataSize);
    }
    else
    {
        metadataStart = kHeaderSize;
        dataOffset = static_cast<uint32_t>((kHeaderSize + metadataSize + kDataOffsetAlignment - 1) /
                                           kDataOffsetAlignment * kDataOffsetAlignment);
        const uint32_t fileSize = static_cast<uint32_t>(dataOffset + dataSize);
        file.U32(metadataSize).U32(fileSize).U32(version).U32(dataOffset).U8(bigEndian ? 1 : 0).Zeros(3);
        file.Raw(metadata.Bytes().data(), metadataSize);
        file.Zeros(dataOffset - file.Size());
        for (size_t i = 0; i < objects.size(); ++i)
        {
            file.Zeros(dataOffset + starts[i] - file.Size());
            file.Raw(objects[i].data.data(), objects[i].data.size());
        }
    }

    if (layoutOut != nullptr)
    {
        const uint32_t base = static_cast<uint32_t>(metadataStart);
        layout.metadataStart = base;
        layout.metadataSize = metadataSize;
        layout.dataOffset = dataOffset;
        layout.typeTableStart += base;
        layout.objectTableStart += base;
        layout.externalsStart += base;
        for (uint32_t& s : layout.treeStarts)
            s += base;
        for (uint32_t& s : layout.objectEntryStarts)
            s += base;
        for (uint32_t s : starts)
            layout.objectStarts.push_back(dataOffset + s);
        *layoutOut = static_cast<Layout&&>(layout);
    }
    return file.Take();
}

} // namespace tools
