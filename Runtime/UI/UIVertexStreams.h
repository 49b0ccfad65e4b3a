#pragma once

#include "Runtime/UI/UIVertex.h"

#include <cstddef>
#include <cstdint>

// The six separate vertex streams of a UIVertex list, each of `count` entries.
struct UIVertexStreams
{
    Vector3f* positions;
    ColorRGBA32* colors;
    Vector2f* uv0s;
    Vector2f* uv1s;
    Vector3f* normals;
    Vector4f* tangents;
};

// Writes every vertex's fields into the streams.
void SplitUIVertexStreams(const UIVertex* vertices, size_t count, const UIVertexStreams& out);
// Whether every index lies in [0, streamSize): indices come from script code.
bool UIVertexStreamIndicesInRange(const int32_t* indices, size_t indexCount, size_t streamSize);
// One vertex per index, built from that element of every stream; the indices
// must be in range.
void CreateUIVertexStream(const UIVertexStreams& in, const int32_t* indices, size_t indexCount, UIVertex* out);
