#pragma once

// Test classes and helpers of the serialization tests: small engine classes
// with every kind of field, and one-call write, read and tree helpers over
// memory blocks.

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/IDCollectorFunctor.h"
#include "Runtime/Objects/ObjectTypeTree.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/WrittenBytes.h"
#include "Runtime/Serialization/Cache/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TransferMacros.h"
#include "Runtime/Serialization/TypeTree.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

struct TestPoint
{
    KAVEL_DECLARE_TRANSFER_STRUCT(TestPoint)

    int32_t x = 0;
    std::string label;
    PPtr<Object> ref;

    bool operator==(const TestPoint& o) const { return x == o.x && label == o.label && ref == o.ref; }
};

// A 16-byte structure whose memory is its stream layout.
struct TestQuad
{
    KAVEL_DECLARE_TRANSFER_STRUCT(TestQuad)
    static constexpr bool kAllowTransferOptimization = true;
    static constexpr bool kMightContainReferences = false;

    int32_t a = 0;
    int32_t b = 0;
    float c = 0;
    float d = 0;

    bool operator==(const TestQuad& o) const { return a == o.a && b == o.b && c == o.c && d == o.d; }
};

// Every kind of field the transfer core knows.
class TestSerialized : public EditorExtension
{
    KAVEL_DECLARE_OBJECT_CLASS(TestSerialized, EditorExtension, 200)
    KAVEL_DECLARE_SERIALIZE(TestSerialized)

public:
    TestSerialized(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    void ResetToDefaults() override;
    void Fill(InstanceID ref, InstanceID weakRef);

    int32_t m_Int = 0;
    bool m_Bool = false;
    uint8_t m_Byte = 0;
    int16_t m_Short = 0;
    int64_t m_Long = 0;
    float m_Float = 0;
    double m_Double = 0;
    std::string m_Name;
    std::vector<int32_t> m_Ints;
    std::vector<std::vector<int32_t>> m_Nested;
    std::vector<std::string> m_Strings;
    std::vector<TestPoint> m_Points;
    std::vector<TestQuad> m_Quads;
    std::map<std::string, int32_t> m_Map;
    Vector3f m_Position{0, 0, 0};
    // Followed by the collector; the weak one only reported.
    PPtr<Object> m_Strong;
    PPtr<Object> m_Weak;
    std::vector<PPtr<Object>> m_StrongList;
};

// The big payload of the read benchmarks: an int array and an array of
// 16-byte structures.
class TestBulk : public EditorExtension
{
    KAVEL_DECLARE_OBJECT_CLASS(TestBulk, EditorExtension, 201)
    KAVEL_DECLARE_SERIALIZE(TestBulk)

public:
    TestBulk(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    std::vector<int32_t> m_Ints;
    std::vector<TestQuad> m_Quads;
};

// A script behaviour whose serialized field lives in its managed instance
// (a plain buffer standing in for the script object).
class TestScriptBehaviour : public EditorExtension
{
    KAVEL_DECLARE_OBJECT_CLASS(TestScriptBehaviour, EditorExtension, 114)
    KAVEL_DECLARE_SERIALIZE(TestScriptBehaviour)

public:
    TestScriptBehaviour(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    int32_t m_Enabled = 1;
    // The managed instance's memory; its own buffer until a test gives another.
    uint8_t m_OwnInstance[32] = {};
    uint8_t* m_Instance = m_OwnInstance;
};

void RegisterSerializationTestClasses();

// The runtime and the test classes for one test.
class SerializationTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterSerializationTestClasses(); }
    void TearDown() override
    {
        DestroyLiveObjects();
        Object::CleanupAllClasses();
    }

    RuntimeForTest m_Runtime;
};

// Memory blocks over a byte vector, for the readers.
class BytesReader
{
public:
    explicit BytesReader(const Bytes& bytes, size_t blockSize = 256);
    CacheReaderBase& Reader() { return m_Reader; }

private:
    std::vector<Bytes> m_Storage;
    std::vector<uint8_t*> m_Blocks;
    MemoryCacherReadBlocks m_Reader;
};

// Reads an object through the plain (or, under 0x200, swapped) reader; the
// bytes consumed.
size_t ReadObject(Object& object, const Bytes& bytes, uint32_t flags = 0);

// Reads an object through the converting reader against a stored tree; the
// bytes consumed.
size_t ReadObjectConverting(Object& object, const TypeTree& stored, const Bytes& bytes, uint32_t flags = 0);

// A value read as the root "Base" through the converting reader.
template <class T> size_t ReadValueConverting(T& value, const TypeTree& stored, const Bytes& bytes, uint32_t flags = 0)
{
    BytesReader memory(bytes);
    ConvertingBinaryReader reader;
    CacheCursorReader& cursor = reader.SetupRead(stored.Root(), 0, bytes.size(), flags, kMemDefault);
    cursor.Begin(memory.Reader(), 0, bytes.size());
    ConversionFunction converter = nullptr;
    if (reader.BeginTransfer("Base", SerializeTraits<T>::GetTypeString(), &converter, true) != 0)
    {
        SerializeTraits<T>::Transfer(value, reader);
        reader.EndTransfer();
    }
    return cursor.End();
}

// One line per node: depth, type, name, size, index, flags (hex), version and
// the array mark, for comparing trees in failure messages.
std::string DescribeTree(const TypeTree& tree);

// Little-endian bytes of values, for hand-made stored data.
class ByteBuilder
{
public:
    template <class T> ByteBuilder& Put(T value, bool bigEndian = false)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes.push_back(raw[bigEndian ? sizeof(T) - 1 - i : i]);
        return *this;
    }
    ByteBuilder& Pad4()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    ByteBuilder& String(const std::string& text)
    {
        Put(static_cast<int32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return Pad4();
    }

    Bytes bytes;
};

// A hand-made stored tree: nodes added depth-first by depth.
class TreeBuilder
{
public:
    TreeBuilder();
    // Adds a node under the last node of depth - 1.
    TreeBuilder& Node(int depth, const char* type, const char* name, int32_t byteSize, uint32_t metaFlags = 0,
                      bool isArray = false);

    TypeTree tree;

private:
    bool m_HasRoot = false;
};
