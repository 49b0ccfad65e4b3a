/*
 * Follows loaded objects from the loading side to the main thread: the queue between the two, the
 * rule that picks a queue for an object, a whole load run through the preload manager, and the
 * preload data object with its stored form. The queue tests need just the runtime, while the
 * others build on the shared asset fixtures. Extra classes are registered before the base SetUp,
 * because that is where RegisterAllClasses runs. The routing tests steer the code through static
 * state that is read by two installed hooks.
 */
#include "Runtime/Assets/LoadOperations.h"
#include "Runtime/Assets/LoadedObjectQueue.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/PreloadData.h"
#include "Runtime/Assets/Tests/AssetsTestSupport.h"
#include "Runtime/Serialization/PointerRemapTransfer.h"

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace
{
using LoadOpsMeshClass = TestClass<43, NamedObject, "Mesh">;
using LoadOpsClipClass = TestClass<74, NamedObject, "AnimationClip">;

// Empties the queue from the front and returns the ids in the order they were pushed. The elements
// must be InstanceIDs, so it suits the id queue and not the upload queue.
std::vector<InstanceID> LoadOpsDrainIDs(BlockQueue& queue)
{
    std::vector<InstanceID> ids;
    while (const void* element = queue.Peek())
    {
        // The id is copied out before Pop, because Pop may free the block that the pointer refers
        // to.
        ids.push_back(*static_cast<const InstanceID*>(element));
        queue.Pop();
    }
    return ids;
}

TEST(LoadedObjectQueueTest, IdBlocksHold1024IdsAndUploadBlocksArePowersOfTwo)
{
    RuntimeForTest runtime;
    LoadedObjectQueue queue;
    // 1024 ids of 4 bytes each make 4096 bytes.
    EXPECT_EQ(queue.GetIDQueue().GetBlockSize(), 4096u);
    // 1024 entries of 24 bytes round up to 32 KiB.
    EXPECT_EQ(queue.GetUploadQueue().GetBlockSize(), 32768u);

    // Fills the first block to its last slot, so the next push has to add a second one.
    for (InstanceID id = 0; id < 1024; ++id)
        queue.PushID(id);
    EXPECT_EQ(queue.GetIDQueue().GetBlockCount(), 1u);
    queue.PushID(1024);
    EXPECT_EQ(queue.GetIDQueue().GetBlockCount(), 2u);

    const std::vector<InstanceID> drained = LoadOpsDrainIDs(queue.GetIDQueue());
    // Stops the test on a wrong count, so the loop below compares a complete list.
    ASSERT_EQ(drained.size(), 1025u);
    for (size_t i = 0; i < drained.size(); ++i)
        ASSERT_EQ(drained[i], static_cast<InstanceID>(i));
    // The fully read first block is freed; the tail block stays for the producer.
    EXPECT_EQ(queue.GetIDQueue().GetBlockCount(), 1u);
    // Empty means that no element is unread. The queue still holds its tail block, which Clear
    // then frees.
    EXPECT_TRUE(queue.IsEmpty());
    queue.Clear();
    EXPECT_EQ(queue.GetIDQueue().GetBlockCount(), 0u);
}

TEST(LoadedObjectQueueTest, ConsumerOnAnotherThreadSeesEveryIdInOrder)
{
    RuntimeForTest runtime;
    // At 1024 ids a block this passes through 977 blocks, so the two threads meet at block
    // boundaries many times.
    constexpr InstanceID kCount = 1000000;
    LoadedObjectQueue queue;
    std::thread producer([&] {
        for (InstanceID id = 0; id < kCount; ++id)
            queue.PushID(id);
    });
    InstanceID expected = 0;
    // The result is gathered in a flag and checked after the join. A fatal assertion inside the
    // loop would return with the producer still running, and destroying a joinable std::thread
    // ends the process.
    bool inOrder = true;
    while (expected < kCount)
    {
        const void* element = queue.GetIDQueue().Peek();
        // Null means that nothing is ready yet, not that the producer has finished. The consumer
        // knows the end by its count alone.
        if (element == nullptr)
        {
            std::this_thread::yield();
            continue;
        }
        inOrder = inOrder && *static_cast<const InstanceID*>(element) == expected;
        queue.GetIDQueue().Pop();
        ++expected;
    }
    // The checks below need the producer to be done, and the thread uses the queue by reference,
    // so it must end before the queue does.
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_LE(queue.GetIDQueue().GetBlockCount(), 1u);
}

// --- Routing of loaded objects ------------------------------------------------

struct LoadOpsUploadState
{
    // The hooks are plain function pointers and carry no context, so the values they report live
    // in statics. A test sets this before the call that consults it.
    static inline uint64_t handle = 0;
    static inline bool complete = true;
    // Fills both words of the handle and reports whether there is an upload to wait for. A handle
    // of 0 stands for none.
    static bool GetHandle(Object&, uint64_t out[2])
    {
        out[0] = handle;
        out[1] = 0;
        return handle != 0;
    }
    static bool IsComplete(const uint64_t*) { return complete; }
};

class LoadOpsRoutingTest : public AssetClassTest
{
protected:
    void SetUp() override
    {
        // These classes are not in the base fixture's table, so they are added here before its
        // SetUp.
        RegisterClassCallbacks(LoadOpsMeshClass::kClassID, &LoadOpsMeshClass::RegisterClass, nullptr, nullptr,
                               nullptr);
        RegisterClassCallbacks(LoadOpsClipClass::kClassID, &LoadOpsClipClass::RegisterClass, nullptr, nullptr,
                               nullptr);
        AssetClassTest::SetUp();
        LoadOperationHooks hooks;
        hooks.getTextureUploadHandle = &LoadOpsUploadState::GetHandle;
        hooks.isUploadComplete = &LoadOpsUploadState::IsComplete;
        SetLoadOperationHooks(&hooks);
    }
    void TearDown() override
    {
        SetLoadOperationHooks(nullptr);
        AssetClassTest::TearDown();
    }
};

TEST_F(LoadOpsRoutingTest, TexturesWithUploadsGoToTheUploadQueueEarlyAssetsToTheIdQueue)
{
    struct Case
    {
        int32_t classID;
        uint64_t uploadHandle;
        bool toIDs;
        bool toUploads;
    };
    // A texture with handle 77 goes to the upload queue alone, and with 0 to the id queue. A mesh
    // goes to the id queue even though the hook offers 77, so the class is checked as well as the
    // handle. Text assets and shaders enter neither queue.
    const Case cases[] = {
        {TestTexture2DClass::kClassID, 77, false, true},
        {TestTexture2DClass::kClassID, 0, true, false},
        {LoadOpsMeshClass::kClassID, 77, true, false},
        {LoadOpsClipClass::kClassID, 0, true, false},
        {TextAsset::kClassID, 77, false, false},
        {TestShaderClass::kClassID, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.classID);
        Object* object = Object::Produce(c.classID, 0, kMemBaseObject, kCreateObjectDefault);
        // Hands the object to the fixture, which destroys it in TearDown.
        m_Made.push_back(object);
        LoadOpsUploadState::handle = c.uploadHandle;
        // A new queue for each case, so an entry left by one case can't satisfy the next. The
        // upload entry is peeked at and not popped.
        LoadedObjectQueue queue;
        LoadOperation::QueueLoadedObject(object, &queue);
        EXPECT_EQ(LoadOpsDrainIDs(queue.GetIDQueue()),
                  c.toIDs ? std::vector<InstanceID>{object->GetInstanceID()} : std::vector<InstanceID>{});
        const void* upload = queue.GetUploadQueue().Peek();
        // Also guards the cast below, which needs an element to be there.
        ASSERT_EQ(upload != nullptr, c.toUploads);
        if (upload != nullptr)
        {
            const LoadedUploadEntry& entry = *static_cast<const LoadedUploadEntry*>(upload);
            EXPECT_EQ(entry.uploadHandle[0], 77u);
            // The entry carries the object's id beside the handle, so whoever sees the upload
            // complete can find the object again.
            EXPECT_EQ(entry.instanceID, object->GetInstanceID());
        }
    }
}

// --- Loading a list of objects ------------------------------------------------

class LoadOpsListTest : public AssetPersistentTest
{
protected:
    void TearDown() override
    {
        // The manager goes first, so no load is creating objects while the list below is gathered.
        DestroyPreloadManager();
        dynamic_array<Object*> alive(kMemTempAlloc);
        // The load creates objects that the fixture never recorded. They are found here through
        // the root class and added to m_Made, and the base TearDown destroys them. The search
        // skips objects already in the list, which would otherwise be destroyed twice.
        Object::FindObjectsOfType(Object::kClassID, alive);
        for (Object* object : alive)
            if (std::find(m_Made.begin(), m_Made.end(), object) == m_Made.end())
                m_Made.push_back(object);
        AssetPersistentTest::TearDown();
    }
};

TEST_F(LoadOpsListTest, LoadsTheListedObjectsAndIntegratesThemOnTheMainThread)
{
    const std::string path =
        WriteObjectsFile("assets", {{1, TestTexture2DClass::kClassID}, {2, TestShaderClass::kClassID}});
    const InstanceID ids[] = {IDOf(path, 1), IDOf(path, 2)};
    // The operation is read after the manager has finished with it, so the test keeps its
    // reference until the Release at the end.
    LoadOperation* operation = new LoadOperation(ids, std::size(ids));
    GetPreloadManager().AddToQueue(operation);
    // Loaded objects are integrated inside UpdatePreloading on the calling thread, so the
    // operation can't finish unless this loop keeps calling it. The one-millisecond sleep leaves
    // time for the loading itself.
    while (!operation->IsDone())
    {
        GetPreloadManager().UpdatePreloading();
        Thread::Sleep(0.001);
    }
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    for (InstanceID id : ids)
        EXPECT_NE(Object::FindInIDMap(id), nullptr);
    // What the load put in the queue has been taken out by the time the operation reports that it
    // is done.
    EXPECT_TRUE(operation->GetLoadedObjectQueue().IsEmpty());
    operation->Release();
}

// --- Preload data -------------------------------------------------------------

class PreloadDataTest : public AssetClassTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(PreloadData::kClassID, &PreloadData::RegisterClass, nullptr, nullptr, nullptr);
        AssetClassTest::SetUp();
    }

    PreloadData* MakeFilled()
    {
        PreloadData* data = Make<PreloadData>();
        data->SetName("pd");
        // The ids are out of numeric order, so a comparison with {12, 10} also notices if the list
        // gets sorted.
        data->m_Assets.push_back(PPtr<Object>(12));
        data->m_Assets.push_back(PPtr<Object>(10));
        // The entries are created by the resize, and Create then fills each one in place.
        data->m_Dependencies.resize(2);
        data->m_Dependencies[0].Create("bundle-a", kMemString);
        data->m_Dependencies[1].Create("b", kMemString);
        return data;
    }

    static std::vector<std::string> Dependencies(const PreloadData& data)
    {
        std::vector<std::string> names;
        for (const ConstantString& name : data.m_Dependencies)
            names.emplace_back(name.c_str());
        return names;
    }
    static std::vector<InstanceID> Assets(const PreloadData& data)
    {
        // Copies the ids into a std::vector, which can be compared with a literal list and printed
        // on failure.
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        data.GetAssetInstanceIDs(ids);
        return ToVector(ids);
    }
};

TEST_F(PreloadDataTest, IsClass150WithNameAssetsAndDependencies)
{
    PreloadData* data = MakeFilled();
    EXPECT_STREQ(Object::ClassIDToString(150), "PreloadData");
    EXPECT_TRUE(data->SkipInDependencyScan());
    const auto tree = BuildObjectTree(*data);
    std::vector<std::string> fields;
    for (TypeTreeIterator child = TypeTreeIterator(tree.get(), 0).Children(); child; child = child.Next())
        fields.push_back(std::string(child.Type()) + " " + child.Name());
    EXPECT_EQ(fields, (std::vector<std::string>{"string m_Name", "vector m_Assets", "vector m_Dependencies"}));

    // The expected bytes are put together by hand in field order: the name, a count with two
    // pointers, then a count with two strings. A mistake shared by the engine's writer and reader
    // would pass a round trip but not this.
    tools::ByteWriter w(false);
    w.String("pd").I32(2).PPtr(12, 0).PPtr(10, 0);
    w.I32(2).String("bundle-a").String("b");
    EXPECT_EQ(StoreObject(*data).Bytes(), w.Take());
}

TEST_F(PreloadDataTest, RoundTripsThroughThePlainSwappedAndConvertingReads)
{
    PreloadData* source = MakeFilled();
    const auto tree = BuildObjectTree(*source);
    // Form 0 reads the native layout, form 1 stores and reads with swapped byte order, and form 2
    // reads through the stored type tree.
    for (int form = 0; form < 3; ++form)
    {
        SCOPED_TRACE(form);
        // A new object each time, so values left by an earlier form can't hide a failed read.
        PreloadData* copy = Make<PreloadData>();
        if (form == 0)
            ReadObject(*copy, StoreObject(*source));
        else if (form == 1)
            ReadObject(*copy, StoreObject(*source, kTransferSwapEndianness), kTransferSwapEndianness);
        else
            ReadObjectConverting(*copy, *tree, StoreObject(*source));
        EXPECT_STREQ(copy->GetName(), "pd");
        EXPECT_EQ(Assets(*copy), (std::vector<InstanceID>{12, 10}));
        EXPECT_EQ(Dependencies(*copy), (std::vector<std::string>{"bundle-a", "b"}));
    }
}

TEST_F(PreloadDataTest, RemapVisitsOnlyTheAssets)
{
    PreloadData* data = MakeFilled();
    AssetRemapRecorder recorder;
    PointerRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&recorder);
    // Each pointer's id goes through the recorder and is replaced by what it returns, so 12
    // becomes 1012. The dependencies are plain names rather than references and stay as they are.
    data->TransferRemapPointers(remap);
    EXPECT_EQ(recorder.visited, (std::vector<InstanceID>{12, 10}));
    EXPECT_EQ(Assets(*data), (std::vector<InstanceID>{1012, 1010}));
    EXPECT_EQ(Dependencies(*data), (std::vector<std::string>{"bundle-a", "b"}));
}

TEST_F(PreloadDataTest, ImpossibleAssetCountIsRefusedBeforeAllocation)
{
    PreloadData* data = Make<PreloadData>();
    // One count is negative and the other is the largest a signed 32-bit value can hold. At four
    // bytes an id, the second would ask for about 8 GiB.
    for (int32_t count : {-1, 0x7FFFFFFF})
    {
        SCOPED_TRACE(count);
        tools::ByteWriter w(false);
        // A single pointer follows the count, far less than the larger count claims. The list must
        // end up empty, without even that one pointer.
        w.String("x").I32(count).PPtr(4, 0);
        ReadObject(*data, StoreRawBytes(w.Take()));
        EXPECT_TRUE(data->m_Assets.empty());
    }
}
} // namespace
