/*
 * Runs worker threads that read a mesh's payload and rendering record while the main thread edits,
 * resizes and uploads the same mesh. Readers take their references before the first edit, compare
 * what they hold with the starting values on every pass, and count mismatches in an atomic. The
 * main thread clears a flag after its last edit, joins the readers and only then checks the count.
 * New data therefore has to land in objects other than the ones the readers hold.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderingNodeData.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Meshes/Tests/MeshesTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace mesh_thread_tests
{
class MeshThreadTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        ObjectModelTest::SetUp();
    }
};

// Copies the first float of vertex 0's position out of the channel, so the payload needs at least
// one vertex with positions.
float FirstX(const SharedMeshData& data)
{
    float x;
    std::memcpy(&x, data.m_VertexData.GetChannelPointer(kVertexChannelPosition, 0).data, sizeof(x));
    return x;
}

// A job holds and reads one payload while the main thread edits and resizes
// the mesh: the held payload never changes under the reader.
TEST_F(MeshThreadTest, AnAcquiredPayloadIsNeverChangedWhileTheMeshIsEdited)
{
    Mesh& mesh = *Make<Mesh>();
    uint32_t streams[kVertexStreamCount];
    mesh.GetStreamsLayout(streams);
    mesh.ResizeVertices(4, meshes_test::kV, 0, meshes_test::Formats().f, streams);
    // Taken before the job starts, so the payload already has a second holder when the first edit
    // comes. The job gives this reference back itself.
    SharedMeshData* held = mesh.AcquireSharedMeshData();

    std::atomic<bool> editing{true};
    std::atomic<int> wrong{0};
    std::atomic<int> reads{0};
    std::thread job(
        [&]
        {
            do
            {
                // These are the values at the time of the acquire; nothing wrote x, so the test
                // counts on new vertices reading 0. Edits write 1 to 200 and sizes of 5, 6 and 4
                // in turn, so x gives a leak away even in rounds that come back to four vertices.
                if (held->GetVertexCount() != 4 || FirstX(*held) != 0.0f)
                    wrong.fetch_add(1);
                // The count keeps the job going for at least 100 reads, even if the main thread
                // finishes editing before the job gets to run.
                reads.fetch_add(1);
            } while (editing.load() || reads.load() < 100);
            held->ReleaseWithLabel(kMemVertexData);
        });
    for (int i = 1; i <= 200; ++i)
    {
        // Asked for anew each round: the held payload must stay as it is, so the mesh may have
        // moved to another object since the last call.
        SharedMeshData& data = mesh.GetWritableMeshData();
        const float x = static_cast<float>(i);
        std::memcpy(data.m_VertexData.GetChannelPointer(kVertexChannelPosition, 0).data, &x, sizeof(x));
        mesh.ResizeVertices(4 + uint32_t(i % 3), meshes_test::kV, 0, meshes_test::Formats().f, streams);
        // Takes and drops a reference within the round, so the next edit again finds no holder
        // from this thread.
        SharedMeshData* mine = mesh.AcquireSharedMeshData();
        mine->ReleaseWithLabel(kMemVertexData);
    }
    editing.store(false);
    job.join();
    EXPECT_EQ(wrong.load(), 0);
    // The last round resizes to 4 + 200 % 3 = 6 vertices after writing x, so this also shows that
    // the resize keeps vertex 0.
    EXPECT_EQ(FirstX(mesh.GetSharedMeshData()), 200.0f);
}
// Render nodes filled on workers keep the records they took while the main
// thread edits the mesh and uploads it again: the edits and uploads go to
// records of the mesh's own, and the nodes still draw what they took, the
// workers' draws sharing what the record keeps of earlier assemblies.
TEST_F(MeshThreadTest, NodesFilledOnWorkersKeepTheirRecordsWhileTheMeshIsUploadedAgain)
{
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    Mesh& mesh = *Make<Mesh>();
    uint32_t streams[kVertexStreamCount];
    mesh.GetStreamsLayout(streams);
    mesh.ResizeVertices(4, meshes_test::kV, 0, meshes_test::Formats().f, streams);
    const uint16_t triangle[] = {0, 1, 2};
    SharedMeshData& first = mesh.GetWritableMeshData();
    first.m_IndexBuffer.assign(reinterpret_cast<const uint8_t*>(triangle),
                               reinterpret_cast<const uint8_t*>(triangle) + sizeof(triangle));
    first.m_SubMeshes[0].indexCount = 3;
    mesh.SetChannelsDirty(meshes_test::kV, true);
    mesh.CreateMesh();
    // Kept only to compare addresses: the workers' stream 0 must go on pointing at this buffer
    // after later uploads.
    const GfxBuffer* const firstStream = mesh.GetSharedMeshRenderingData().GetVertexStream(0).buffer;
    // Assembled here first, so that the workers find the declarations made.
    const uint32_t masks[] = {meshes_test::kV, meshes_test::kV | meshes_test::kN, meshes_test::kV | meshes_test::kC};
    // One result per mask. The mesh holds only kV here, so the second and third masks also ask for
    // a channel it lacks.
    DrawStreams expected[3];
    for (int m = 0; m < 3; ++m)
        AssembleMeshStreams(mesh.GetSharedMeshData(), mesh.GetSharedMeshRenderingData(), nullptr, nullptr, masks[m],
                            false, expected[m]);
    // The stream counts are compared before the bytes, so the length passed to memcmp is valid for
    // both sides; entries past the count are ignored.
    const auto same = [](const DrawStreams& a, const DrawStreams& b)
    {
        return a.indexBuffer == b.indexBuffer && a.streamCount == b.streamCount && a.declaration == b.declaration &&
               std::memcmp(a.streams, b.streams, sizeof(VertexStreamBinding) * size_t(a.streamCount)) == 0;
    };

    constexpr int kWorkers = 4;
    MeshRenderingNodeData nodes[kWorkers];
    std::atomic<int> filled{0};
    std::atomic<bool> editing{true};
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    // The index is captured by value because the loop goes on changing it. Each worker touches
    // only its own node, so the array needs no lock.
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back(
            [&, w]
            {
                MeshRenderingNodeData& node = nodes[w];
                node.Fill(mesh, nullptr, w + 1);
                filled.fetch_add(1);
                int reads = 0;
                do
                {
                    const VertexStreamBinding& stream = node.renderingData->GetVertexStream(0);
                    // The payload and the rendering record must both be the first ones: one
                    // triangle, the first buffer, and the stride of 12 that stream 0 has before
                    // normals are added.
                    if (node.meshData->GetVertexCount() != 4 || FirstX(*node.meshData) != 0.0f ||
                        node.meshData->m_SubMeshes[0].indexCount != 3 || stream.buffer != firstStream ||
                        stream.stride != 12 || node.renderingData->GetVertexStream(1).buffer != nullptr)
                        wrong.fetch_add(1);
                    DrawStreams drawn;
                    // Cycling through the masks gives each one at least 33 draws in the first 100
                    // reads.
                    if (!GetDrawStreams(node, masks[reads % 3], drawn) || !same(drawn, expected[reads % 3]))
                        wrong.fetch_add(1);
                    ++reads;
                } while (editing.load() || reads < 100);
            });
    // No edit may start until every node is filled; a worker that came late would take an edited
    // record and count it as wrong.
    while (filled.load() < kWorkers)
        std::this_thread::yield();
    for (int i = 1; i <= 100; ++i)
    {
        SharedMeshData& data = mesh.GetWritableMeshData();
        const float x = static_cast<float>(i);
        std::memcpy(data.m_VertexData.GetChannelPointer(kVertexChannelPosition, 0).data, &x, sizeof(x));
        // The index data grows by one triangle a round, from 3 indices to 303 at the end, while
        // the nodes must still see 3.
        data.m_IndexBuffer.insert(data.m_IndexBuffer.end(), reinterpret_cast<const uint8_t*>(triangle),
                                  reinterpret_cast<const uint8_t*>(triangle) + sizeof(triangle));
        data.m_SubMeshes[0].indexCount += 3;
        // Every other round adds normals: a wider stream 0.
        const uint32_t channels = meshes_test::kV | (i % 2 != 0 ? meshes_test::kN : 0u);
        // Size and layout change together: round 1 gives 5 vertices with normals, round 2 gives 6
        // without, round 3 gives 4 with them again.
        mesh.ResizeVertices(4 + uint32_t(i % 3), channels, 0, meshes_test::Formats().f, streams);
        mesh.SetChannelsDirty(channels, true);
        mesh.CreateMesh();
    }
    editing.store(false);
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(wrong.load(), 0);

    // The workers have ended but the nodes still hold their records, so the first layout must
    // still be drawable after 100 uploads. Each node is released here, before the reference count
    // is checked.
    for (MeshRenderingNodeData& node : nodes)
    {
        DrawStreams held;
        EXPECT_TRUE(GetDrawStreams(node, meshes_test::kV, held));
        EXPECT_EQ(held.streamCount, 1);
        EXPECT_EQ(held.streams[0].stride, 12u);
        node.Release();
    }
    // Only the mesh's own reference to its current record is left.
    EXPECT_EQ(mesh.GetSharedMeshRenderingData().GetRefCount(), 1);
    DestroyLiveObjects(); // the mesh deletes its buffers on the device
    // Cleared last, since the device is a local of this test and the global pointer must not
    // outlive it.
    SetGfxDevice(nullptr);
}
} // namespace mesh_thread_tests
