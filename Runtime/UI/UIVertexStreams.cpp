/*
 * Converts between interleaved UI vertices and six parallel arrays. CreateUIVertexStream does no
 * checking, so UIVertexStreamIndicesInRange has to pass first.
 */
#include "Runtime/UI/UIVertexStreams.h"

void SplitUIVertexStreams(const UIVertex* vertices, size_t count, const UIVertexStreams& out)
{
    for (size_t i = 0; i < count; ++i)
    {
        out.positions[i] = vertices[i].position;
        out.colors[i] = vertices[i].color;
        out.uv0s[i] = vertices[i].uv0;
        out.uv1s[i] = vertices[i].uv1;
        out.normals[i] = vertices[i].normal;
        out.tangents[i] = vertices[i].tangent;
    }
}

bool UIVertexStreamIndicesInRange(const int32_t* indices, size_t indexCount, size_t streamSize)
{
    // The sign is tested before the cast, which would turn -1 into a huge unsigned value.
    for (size_t i = 0; i < indexCount; ++i)
        if (indices[i] < 0 || static_cast<size_t>(indices[i]) >= streamSize)
            return false;
    return true;
}

void CreateUIVertexStream(const UIVertexStreams& in, const int32_t* indices, size_t indexCount, UIVertex* out)
{
    for (size_t i = 0; i < indexCount; ++i)
    {
        // An index may repeat: 0, 1, 2, 2, 3, 0 builds six vertices from four stream elements.
        const size_t v = static_cast<size_t>(indices[i]);
        out[i].position = in.positions[v];
        out[i].normal = in.normals[v];
        out[i].color = in.colors[v];
        out[i].uv0 = in.uv0s[v];
        out[i].uv1 = in.uv1s[v];
        out[i].tangent = in.tangents[v];
    }
}
