// The geometry job on plain memory: what each vertex and index becomes.
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/UI/Tests/CanvasDrawingTestSupport.h"
#include "Runtime/UI/Tests/UITestSupport.h"
#include "Runtime/UI/UIVertex.h"

#include <cmath>
#include <vector>

using namespace ui_test;
using namespace UI;

namespace
{
class CanvasGeometryTest : public UITest
{
protected:
    void RegisterMoreClasses() override
    {
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
    }

    // A record over all of the mesh's first sub-mesh (it holds one reference).
    static CanvasDrawRecord RecordOf(Mesh* mesh, const Matrix4x4f& matrix, ColorRGBA color,
                                     uint32_t subBatchFirstVertex = 0)
    {
        CanvasDrawRecord record;
        record.meshData = mesh->AcquireSharedMeshData();
        const SubMesh& sub = record.meshData->m_SubMeshes[0];
        record.firstVertex = sub.firstVertex;
        record.vertexCount = sub.vertexCount;
        record.firstIndexByte = sub.firstByte;
        record.indexCount = sub.indexCount;
        record.matrix = matrix;
        record.color = color;
        record.subBatchFirstVertex = subBatchFirstVertex;
        record.valid = true;
        return record;
    }

    // Runs the job over the records into buffers of the given sizes.
    void Write(std::vector<CanvasDrawRecord> records, uint32_t vertexCount, uint32_t indexCount, bool linear = false)
    {
        vertices.assign(vertexCount, UIVertex());
        indices.assign(indexCount, 0xffff);
        auto* job = new CanvasGeometryJobData();
        job->draws = std::move(records);
        job->linearVertexColors = linear;
        job->output.vertexData = vertices.data();
        job->output.vertexSize = vertexCount * kUIVertexStride;
        job->output.indexData = indices.data();
        job->output.indexSize = indexCount * 2;
        WriteGeometry(job);
    }

    static Matrix4x4f Scale(float s, Vector3f move = Vector3f(0, 0, 0))
    {
        Matrix4x4f m;
        m.SetIdentity();
        m.m_Data[0] = m.m_Data[5] = m.m_Data[10] = s;
        m.m_Data[12] = move.x;
        m.m_Data[13] = move.y;
        m.m_Data[14] = move.z;
        return m;
    }

    std::vector<UIVertex> vertices;
    std::vector<uint16_t> indices;
};

TEST_F(CanvasGeometryTest, MissingChannelsTakeTheirDefaultsAndNormalsStayUnitUnderScale)
{
    Mesh* bare = MakeQuadMesh(Rectf(0, 0, 10, 10), false, false);
    Write({RecordOf(bare, Scale(2, Vector3f(5, 6, 0)), ColorRGBA(0.5f, 1, 0, 0.25f))}, 4, 6);
    // Positions by the whole matrix; no colours: the record's colour alone.
    EXPECT_EQ(vertices[2].position, Vector3f(25, 26, 0));
    EXPECT_EQ(vertices[0].color.r, 128);
    EXPECT_EQ(vertices[0].color.g, 255);
    EXPECT_EQ(vertices[0].color.b, 0);
    EXPECT_EQ(vertices[0].color.a, 64);
    // No normals: (0, 0, -1) through the scaled part, divided by the scale.
    EXPECT_EQ(vertices[0].normal, Vector3f(0, 0, -1));
    EXPECT_EQ(vertices[0].tangent, Vector4f(1, 0, 0, -1));
    EXPECT_EQ(vertices[2].uv0, Vector2f(1, 1));
    EXPECT_EQ(vertices[2].uv1, Vector2f(0, 0));

    Mesh* withNormals = MakeQuadMesh(Rectf(0, 0, 10, 10), true, true);
    Write({RecordOf(withNormals, Scale(2), ColorRGBA(1, 1, 1, 1))}, 4, 6);
    EXPECT_FLOAT_EQ(Magnitude(vertices[1].normal), 1.0f);
    EXPECT_EQ(vertices[1].color.a, 255);
}

TEST_F(CanvasGeometryTest, IndicesAreRebasedOnTheirSubBatchAndRecordsFollowEachOther)
{
    Mesh* a = MakeQuadMesh(Rectf(0, 0, 10, 10));
    Mesh* b = MakeQuadMesh(Rectf(20, 0, 10, 10));
    Mesh* c = MakeQuadMesh(Rectf(40, 0, 10, 10));
    Matrix4x4f identity;
    identity.SetIdentity();
    // a and b in the first sub-batch, c starting the second at vertex 8; an
    // invalid record between them writes nothing and takes no room.
    CanvasDrawRecord invalid;
    Write({RecordOf(a, identity, ColorRGBA(1, 1, 1, 1)), RecordOf(b, identity, ColorRGBA(1, 1, 1, 1)), invalid,
           RecordOf(c, identity, ColorRGBA(1, 1, 1, 1), 8)},
          12, 18);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(vertices[4].position, Vector3f(20, 0, 0));
    EXPECT_EQ(vertices[8].position, Vector3f(40, 0, 0));
}

TEST_F(CanvasGeometryTest, VertexColoursAreLinearisedOnlyWhenAsked)
{
    Mesh* mesh = MakeQuadMesh(Rectf(0, 0, 10, 10), false);
    const ColorRGBA32 grey[4] = {ColorRGBA32(128, 128, 128, 128), ColorRGBA32(128, 128, 128, 128),
                                 ColorRGBA32(128, 128, 128, 128), ColorRGBA32(128, 128, 128, 128)};
    mesh->SetColors32(grey, 4);
    Matrix4x4f identity;
    identity.SetIdentity();
    Write({RecordOf(mesh, identity, ColorRGBA(1, 1, 1, 1))}, 4, 6, false);
    EXPECT_EQ(vertices[0].color.r, 128);
    Write({RecordOf(mesh, identity, ColorRGBA(1, 1, 1, 1))}, 4, 6, true);
    EXPECT_EQ(vertices[0].color.r, 55); // (128 / 255) through the sRGB curve
    EXPECT_EQ(vertices[0].color.a, 128); // alpha stays as stored
}

TEST_F(CanvasGeometryTest, ARecordPastItsMeshOrTheBuffersWritesNothingOutside)
{
    Mesh* mesh = MakeQuadMesh(Rectf(0, 0, 10, 10));
    Matrix4x4f identity;
    identity.SetIdentity();
    // A range past the mesh's vertices (a script edited the mesh): the record
    // collapses onto its first vertex instead of reading outside.
    CanvasDrawRecord past = RecordOf(mesh, identity, ColorRGBA(1, 1, 1, 1));
    past.vertexCount = 40;
    Write({past}, 40, 6);
    EXPECT_EQ(indices, (std::vector<uint16_t>(6, 0)));
    EXPECT_EQ(vertices[3].position, Vector3f(0, 0, 0));
    // Buffers smaller than the records: the records that do not fit are left out.
    Write({RecordOf(mesh, identity, ColorRGBA(1, 1, 1, 1)), RecordOf(mesh, identity, ColorRGBA(1, 1, 1, 1))}, 6, 12);
    EXPECT_EQ(indices[5], 0);
    EXPECT_EQ(indices[6], 0xffff);
}
} // namespace
