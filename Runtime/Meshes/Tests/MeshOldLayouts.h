#pragma once

// Meshes as older layouts stored them, for the converting reader's tests and
// fuzz seeds. Test code only.

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

// A sub-mesh as the first layout stored it: strips flagged after the bounds.
struct StoredVersion1SubMesh
{
    uint32_t indexCount = 0;
    int32_t topology = 0;
    uint32_t isTriStrip = 0;
    static const char* GetTypeString() { return "SubMesh"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        uint32_t firstByte = 0;
        uint32_t firstVertex = 0;
        uint32_t vertexCount = 3;
        AABB localAABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(topology, "topology");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
        transfer.Transfer(isTriStrip, "isTriStrip");
    }
};

// A mesh of an older layout: up to version 5 one array per channel stood
// where the vertex data is now; any layout may lack the compressed form.
struct StoredOldMesh
{
    int32_t version = 5;
    uint8_t compression = 0;
    bool channelArrays = true;
    std::vector<StoredVersion1SubMesh> subMeshes;
    std::vector<uint8_t> indices;
    std::vector<Vector3f> vertices;
    std::vector<Vector2f> uv;
    std::vector<Vector2f> uv1;
    std::vector<Vector4f> tangents;
    std::vector<Vector3f> normals;
    std::vector<ColorRGBA32> colors;

    static const char* GetTypeString() { return "Mesh"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        std::string name = "Old";
        transfer.Transfer(name, "m_Name");
        transfer.Align();
        transfer.Transfer(subMeshes, "m_SubMeshes");
        transfer.Transfer(compression, "m_MeshCompression");
        transfer.Align();
        transfer.Transfer(indices, "m_IndexBuffer");
        transfer.Align();
        if (channelArrays)
        {
            transfer.Transfer(vertices, "m_Vertices");
            transfer.Transfer(uv, "m_UV");
            transfer.Transfer(uv1, "m_UV1");
            transfer.Transfer(tangents, "m_Tangents");
            transfer.Transfer(normals, "m_Normals");
            transfer.Transfer(colors, "m_Colors");
        }
    }
};

// Fills tree with the layout stored describes, as a file's type tree holds it.
template <class Stored> void BuildStoredTree(Stored& stored, uint32_t flags, TypeTree& tree)
{
    TypeTreeBuilder builder(flags, tree, nullptr, 0);
    builder.Transfer(stored, "Base");
}
