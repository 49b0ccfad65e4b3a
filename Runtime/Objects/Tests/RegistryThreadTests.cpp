#include "Runtime/Core/Strings/ConstantString.h"
#include "Runtime/Objects/Tests/SerializationTestSupport.h"

#include <atomic>
#include <thread>

namespace
{
using RegistryThreads = SerializationTest;

// The loading thread reads the converter and rename registries and the
// common-string table while the main thread does the same; both are built
// at start-up and only read afterwards.
TEST_F(RegistryThreads, ReadOnlyLookupsRunConcurrently)
{
    std::atomic<int> failures{0};
    auto lookups = [&failures]
    {
        for (int i = 0; i < 2000; ++i)
        {
            if (FindConverter("SInt8", "int") == nullptr || FindConverter("SInt64", "int") != nullptr)
                ++failures;
            const FieldRenameRegistry::OldNames* names = FindOldFieldNames(nullptr, "MeshFilter", "m_Mesh");
            if (names == nullptr || names->count("m_LodMesh") != 1)
                ++failures;
            if (FindCommonString("SInt64") != CommonStringBlock + 814 || FindCommonString("m_Speed") != nullptr)
                ++failures;
        }
    };
    std::thread loading(lookups);
    lookups();
    loading.join();
    EXPECT_EQ(failures.load(), 0);
}

// Generating trees and reading objects on two threads at once share only
// those registries.
TEST_F(RegistryThreads, TwoThreadsConvertObjectsAtOnce)
{
    TestSerialized* source = static_cast<TestSerialized*>(Object::Produce(TestSerialized::kClassID));
    source->Fill(-30, -32);
    TypeTree tree;
    GenerateTypeTree(*source, tree);
    const Bytes bytes = WriteObject(*source, kTransferSwapEndianness);
    std::atomic<int> failures{0};
    auto read = [&]
    {
        for (int i = 0; i < 50; ++i)
        {
            TestSerialized copy(kMemBaseObject, kCreateObjectFromNonMainThread);
            ReadObjectConverting(copy, tree, bytes, kTransferSwapEndianness);
            if (copy.m_Points != source->m_Points || copy.m_Name != source->m_Name)
                ++failures;
        }
    };
    std::thread loading(read);
    read();
    loading.join();
    EXPECT_EQ(failures.load(), 0);
}
} // namespace
