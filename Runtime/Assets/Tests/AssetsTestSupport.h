#pragma once

// The object model with the real asset classes registered, and readers over
// hand-made stored bytes. Test code only.

#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/TextAsset.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Tools/SerializedFile/ByteWriter.h"

#include <cstdint>
#include <string>
#include <vector>

// Stored bytes made by hand rather than by the engine's writer.
inline StoredBytes StoreRawBytes(const std::vector<uint8_t>& bytes)
{
    return StoredBytes([&](BinaryStreamWriter& writer) { writer.GetCursor().Write(bytes.data(), bytes.size()); });
}

// One line per node: depth, type, name, byte size, flags (hex, without the
// core's child-aligns mark) and version.
inline std::vector<std::string> DescribeAssetTree(const TypeTree& tree)
{
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeNode& n = tree.GetNode(i);
        TypeTreeIterator it(&tree, i);
        lines.push_back(FormatString("%d %s %s %d %x v%d", n.m_Depth, it.Type(), it.Name(), n.m_ByteSize,
                                     n.m_MetaFlag & ~static_cast<uint32_t>(kMetaChildAligns), n.m_Version));
    }
    return lines;
}

class AssetClassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::pair<int32_t, ClassCallbackFunction> classes[] = {
            {EditorExtension::kClassID, &EditorExtension::RegisterClass},
            {NamedObject::kClassID, &NamedObject::RegisterClass},
            {TextAsset::kClassID, &TextAsset::RegisterClass},
            {AssetBundle::kClassID, &AssetBundle::RegisterClass},
        };
        for (const auto& c : classes)
            RegisterClassCallbacks(c.first, c.second, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();
    }
    void TearDown() override
    {
        for (Object* object : m_Made)
            DestroySingleObject(object);
        Object::CleanupAllClasses();
    }

    template <class T> T* Make()
    {
        T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(object);
        return object;
    }

    RuntimeForTest m_Runtime;
    LogCapture m_Log;
    std::vector<Object*> m_Made;
};
