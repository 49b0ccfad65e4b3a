#pragma once

// Vertex-by-vertex drawing in the style of begin, vertex, end, built once on
// top of a device's own buffer and draw operations so that every device has
// it. Vertices go straight into mapped storage: the device's dynamic VBO or
// the context's own vertex buffer.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

// The fixed layout of an immediate vertex: one stream, 88 bytes.
struct ImmediateVertexRecord
{
    float position[3];
    float normal[3];
    float color[4];
    float texCoords[4][3];
};
static_assert(sizeof(ImmediateVertexRecord) == 88);

class ImmediateModeContext
{
public:
    static constexpr uint32_t kMaxVertices = 768;
    static constexpr uint32_t kQuadIndexCount = 1152; // 192 quads as triangles
    static constexpr uint32_t kChannelMask = 0x7F;    // position, normal, colour, texture coordinates 0-3

    // Reads from the capability record whether to use the dynamic VBO and
    // which shader inputs the default bindings feed.
    explicit ImmediateModeContext(GfxDevice& device);
    ImmediateModeContext(const ImmediateModeContext&) = delete;
    ImmediateModeContext& operator=(const ImmediateModeContext&) = delete;

    void Begin(GfxPrimitiveType type, const ShaderChannelBindings* channels);
    void Vertex(float x, float y, float z);
    void Normal(float x, float y, float z);
    void Color(float r, float g, float b, float a);
    void TexCoordAll(float x, float y, float z);
    // Units outside 0 to 3 are ignored.
    void TexCoord(int32_t unit, float x, float y, float z);
    void End();
    // The current vertex back to its values at begin.
    void ResetCurrentVertex();
    // Deletes both buffers through the device.
    void ReleaseBuffers();

    bool IsOpen() const { return m_Write != nullptr; }
    const ShaderChannelBindings& GetDefaultChannels() const { return m_DefaultChannels; }
    VertexBuffer* GetVertexBuffer() const { return m_VertexBuffer; }
    IndexBuffer* GetQuadIndexBuffer() const { return m_QuadIndexBuffer; }

private:
    bool MapStorage();
    void Draw();
    IndexBuffer* GetOrCreateQuadIndexBuffer();

    GfxDevice& m_Device;
    ShaderChannelBindings m_Channels;
    ShaderChannelBindings m_DefaultChannels;
    VertexBuffer* m_VertexBuffer = nullptr;
    IndexBuffer* m_QuadIndexBuffer = nullptr;
    uint8_t* m_Write = nullptr; // null while closed
    DynamicVBOChunkHandle m_Chunk;
    ImmediateVertexRecord m_Current;
    ImmediateVertexRecord m_Saved; // carries a strip over a flush
    GfxPrimitiveType m_Type = kPrimitiveTriangles;
    uint32_t m_Count = 0;
    bool m_UseDynamicVBO;
};

// The quad index pattern: quad k (a = 4k) as (a+1, a+2, a) and (a+2, a+3, a).
void FillImmediateQuadIndices(uint16_t* indices, uint32_t quadCount);

// Built-in shapes drawn through a device's immediate calls.
enum ImmediateShapeKind : int32_t
{
    kImmediateShapeCube = 0,
    kImmediateShapeDodecahedron = 1,
};
// Ratio of a regular dodecahedron's circumradius to its inscribed radius.
constexpr float kDodecahedronCircumToInradius = 1.258408f;
