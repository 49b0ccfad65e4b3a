#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/Tests/MeshesTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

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
    SharedMeshData* held = mesh.AcquireSharedMeshData();

    std::atomic<bool> editing{true};
    std::atomic<int> wrong{0};
    std::atomic<int> reads{0};
    std::thread job(
        [&]
        {
            do
            {
                if (held->GetVertexCount() != 4 || FirstX(*held) != 0.0f)
                    wrong.fetch_add(1);
                reads.fetch_add(1);
            } while (editing.load() || reads.load() < 100);
            held->ReleaseWithLabel(kMemVertexData);
        });
    for (int i = 1; i <= 200; ++i)
    {
        SharedMeshData& data = mesh.GetWritableMeshData();
        const float x = static_cast<float>(i);
        std::memcpy(data.m_VertexData.GetChannelPointer(kVertexChannelPosition, 0).data, &x, sizeof(x));
        mesh.ResizeVertices(4 + uint32_t(i % 3), meshes_test::kV, 0, meshes_test::Formats().f, streams);
        SharedMeshData* mine = mesh.AcquireSharedMeshData();
        mine->ReleaseWithLabel(kMemVertexData);
    }
    editing.store(false);
    job.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(FirstX(mesh.GetSharedMeshData()), 200.0f);
}
} // namespace mesh_thread_tests
