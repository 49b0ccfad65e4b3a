/*
 * Collects vertices one at a time into mapped storage and draws them in batches of at most 768,
 * then builds a cube and a dodecahedron on a device's immediate calls. Begin picks bindings and
 * maps storage, the attribute setters change a current vertex, Vertex copies that whole record
 * out, and End draws what has gathered. The write pointer doubles as the open flag: while it is
 * null, Vertex and End do nothing. Draw always leaves it null, so a batch that fills up must map
 * storage again before it can go on.
 */
#include "Runtime/GfxDevice/ImmediateMode.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t kVertexSize = sizeof(ImmediateVertexRecord);
// 768 vertices of 88 bytes, 67584 in all; Vertex flushes on reaching that count, so writes never
// pass the end.
constexpr uint32_t kBufferSize = ImmediateModeContext::kMaxVertices * kVertexSize;

// Primitives drawn by n immediate vertices; quads count one each.
int32_t GetImmediatePrimitiveCount(GfxPrimitiveType type, uint32_t n)
{
    const int32_t count = static_cast<int32_t>(n);
    switch (type)
    {
    case kPrimitiveTriangles:
        return count / 3;
    case kPrimitiveTriangleStrip:
        return count - 2;
    case kPrimitiveQuads:
        return count / 4;
    case kPrimitiveLines:
        return count / 2;
    case kPrimitiveLineStrip:
        return count - 1;
    case kPrimitivePoints:
        return count;
    }
    return 0;
}

// The immediate layout restricted to the channels the bindings use.
VertexChannelsDesc GetImmediateChannels(uint32_t channelMask)
{
    static const uint8_t kOffsets[] = {0, 12, 24, 40, 52, 64, 76};
    static const uint8_t kDimensions[] = {3, 3, 4, 3, 3, 3, 3};
    VertexChannelsDesc desc;
    for (int channel = 0; channel < 7; ++channel)
        if ((channelMask >> channel) & 1u)
            desc.channels[channel] = {0, kOffsets[channel], 0, kDimensions[channel]};
    return desc;
}

// Everything is zero except the colour, which is opaque white, so a caller that never sets a
// colour draws unmodulated.
ImmediateVertexRecord MakeVertexAtBegin()
{
    ImmediateVertexRecord vertex;
    std::memset(&vertex, 0, sizeof(vertex));
    std::fill(std::begin(vertex.color), std::end(vertex.color), 1.0f);
    return vertex;
}
} // namespace

// Quad 1, for instance, writes 5, 6, 4, 6, 7, 4. Both triangles keep the quad's winding, and 192
// quads reach index 767, well inside 16 bits. The caller provides room for six indices per quad.
void FillImmediateQuadIndices(uint16_t* indices, uint32_t quadCount)
{
    for (uint32_t quad = 0; quad < quadCount; ++quad)
    {
        const uint16_t a = static_cast<uint16_t>(quad * 4);
        const uint16_t pattern[6] = {static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2), a,
                                     static_cast<uint16_t>(a + 2), static_cast<uint16_t>(a + 3), a};
        std::memcpy(indices + quad * 6, pattern, sizeof(pattern));
    }
}

ImmediateModeContext::ImmediateModeContext(GfxDevice& device)
    : m_Device(device), m_Current(MakeVertexAtBegin()), m_Saved(MakeVertexAtBegin())
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    m_UseDynamicVBO = caps.immediateModeFlag;
    const int32_t first = caps.altVertexSlots ? 12 : 0;
    // With the alternative slots the channels feed inputs 12 to 18 in order. Otherwise they feed
    // 0, 2, 1, 4, 5, 6, 7: normal and colour swap places and input 3 is left out.
    const int32_t inputs[7] = {first + 0,
                               first + (caps.altVertexSlots ? 1 : 2),
                               first + (caps.altVertexSlots ? 2 : 1),
                               first + (caps.altVertexSlots ? 3 : 4),
                               first + (caps.altVertexSlots ? 4 : 5),
                               first + (caps.altVertexSlots ? 5 : 6),
                               first + (caps.altVertexSlots ? 6 : 7)};
    for (int32_t channel = 0; channel < 7; ++channel)
        m_DefaultChannels.Bind(channel, inputs[channel]);
    m_Channels = m_DefaultChannels;
}

void ImmediateModeContext::ResetCurrentVertex()
{
    m_Current = MakeVertexAtBegin();
}

// Returns false with the context closed when no storage can be had, and later vertices are then
// dropped until a Begin succeeds. The dynamic VBO is asked for a full batch up front, as the final
// count is not known yet.
bool ImmediateModeContext::MapStorage()
{
    m_Write = nullptr;
    if (m_UseDynamicVBO)
    {
        m_Chunk = DynamicVBOChunkHandle();
        if (m_Device.GetDynamicVBO().GetChunk(kVertexSize, kMaxVertices, 0, m_Type, &m_Chunk))
            m_Write = static_cast<uint8_t*>(m_Chunk.vbPtr);
    }
    else if (m_VertexBuffer != nullptr)
        m_Write = static_cast<uint8_t*>(m_Device.BeginBufferWrite(m_VertexBuffer, 0, 0));
    return m_Write != nullptr;
}

// A Begin while already open is ignored, leaving the running batch with its own type and bindings.
// The vertex buffer is created on first use, and again after ReleaseBuffers.
void ImmediateModeContext::Begin(GfxPrimitiveType type, const ShaderChannelBindings* channels)
{
    if (IsOpen())
        return;
    if (!m_UseDynamicVBO && m_VertexBuffer == nullptr)
    {
        m_VertexBuffer = m_Device.CreateVertexBuffer();
        if (m_VertexBuffer != nullptr)
            m_Device.UpdateBuffer(m_VertexBuffer, 1, 1, kBufferSize, nullptr, 0);
    }
    m_Channels = channels != nullptr ? *channels : m_DefaultChannels;
    // Set before mapping, because the dynamic VBO chunk is requested for this type.
    m_Type = type;
    m_Count = 0;
    MapStorage();
    // Attributes set before Begin are lost here; they have to be set between Begin and the
    // vertices they apply to.
    ResetCurrentVertex();
}

void ImmediateModeContext::Vertex(float x, float y, float z)
{
    if (!IsOpen())
        return;
    m_Current.position[0] = x, m_Current.position[1] = y, m_Current.position[2] = z;
    // The whole record goes out, so normal, colour and texture coordinates carry over from vertex
    // to vertex until changed.
    std::memcpy(m_Write, &m_Current, kVertexSize);
    m_Write += kVertexSize;
    const uint32_t n = ++m_Count;
    if (n < kMaxVertices - 1)
        return;
    if (n == kMaxVertices - 1)
    {
        // Vertex 767 is kept now because the next call overwrites the current vertex, and a strip
        // needs both 767 and 768 to continue.
        if (m_Type == kPrimitiveTriangleStrip)
            m_Saved = m_Current;
        return;
    }
    // A full batch: draw it and go on in fresh storage. A strip continues from
    // its last two vertices, so it has no gap.
    Draw();
    // Triangles, quads and lines need nothing carried over, since 768 divides by 3, 4 and 2. For a
    // triangle strip the full batch holds 766 triangles, an even number, so restarting from two
    // vertices keeps the alternating winding in step.
    if (!MapStorage() || m_Type != kPrimitiveTriangleStrip)
        return;
    std::memcpy(m_Write, &m_Saved, kVertexSize);
    std::memcpy(m_Write + kVertexSize, &m_Current, kVertexSize);
    m_Write += 2 * kVertexSize;
    m_Count = 2;
}

void ImmediateModeContext::Normal(float x, float y, float z)
{
    m_Current.normal[0] = x, m_Current.normal[1] = y, m_Current.normal[2] = z;
}

void ImmediateModeContext::Color(float r, float g, float b, float a)
{
    m_Current.color[0] = r, m_Current.color[1] = g, m_Current.color[2] = b, m_Current.color[3] = a;
}

void ImmediateModeContext::TexCoordAll(float x, float y, float z)
{
    for (float* texCoord : m_Current.texCoords)
        texCoord[0] = x, texCoord[1] = y, texCoord[2] = z;
}

void ImmediateModeContext::TexCoord(int32_t unit, float x, float y, float z)
{
    // Scripts pass the unit through unchecked; one outside the record must not be written.
    if (unit < 0 || unit > 3)
        return;
    float* texCoord = m_Current.texCoords[unit];
    texCoord[0] = x, texCoord[1] = y, texCoord[2] = z;
}

void ImmediateModeContext::End()
{
    if (!IsOpen())
        return;
    Draw();
}

// Filled once for 192 quads, the most a batch can hold, and shared by every later quad draw. If
// creation fails, null is returned and the next call tries again.
IndexBuffer* ImmediateModeContext::GetOrCreateQuadIndexBuffer()
{
    if (m_QuadIndexBuffer != nullptr)
        return m_QuadIndexBuffer;
    m_QuadIndexBuffer = m_Device.CreateIndexBuffer();
    if (m_QuadIndexBuffer != nullptr)
    {
        uint16_t indices[kQuadIndexCount];
        FillImmediateQuadIndices(indices, kQuadIndexCount / 6);
        m_Device.UpdateBuffer(m_QuadIndexBuffer, 0, 1, sizeof(indices), indices, 0);
    }
    return m_QuadIndexBuffer;
}

// Storage is released or unmapped before drawing, and even when the vertices make no whole
// primitive, so that an empty Begin and End pair still gives its mapping back.
void ImmediateModeContext::Draw()
{
    const uint32_t n = m_Count;
    const int32_t primitives = GetImmediatePrimitiveCount(m_Type, n);
    VertexDeclaration* declaration = m_Device.GetVertexDeclaration(GetImmediateChannels(m_Channels.channelMask));
    if (m_UseDynamicVBO)
    {
        m_Device.GetDynamicVBO().ReleaseChunk(m_Chunk, n, 0);
        if (primitives > 0)
            m_Device.GetDynamicVBO().DrawChunk(m_Chunk, m_Channels, kChannelMask, declaration, nullptr, 0);
    }
    else
    {
        m_Device.EndBufferWrite(m_VertexBuffer, static_cast<size_t>(n) * kVertexSize);
        if (primitives > 0)
        {
            VertexStreamBinding stream;
            stream.buffer = m_VertexBuffer;
            stream.stride = kVertexSize;
            DrawRange range;
            range.topology = m_Type;
            range.vertexCount = static_cast<int32_t>(n);
            IndexBuffer* indices = nullptr;
            if (m_Type == kPrimitiveQuads && !GetGraphicsCaps().hasQuadPrimitives)
            {
                // Devices draw quads as triangles through the shared quad index pattern.
                indices = GetOrCreateQuadIndexBuffer();
                range.topology = kPrimitiveTriangles;
                // Dividing first drops an incomplete quad: 10 vertices give 2 quads and 12
                // indices.
                range.indexCount = static_cast<int32_t>(n / 4 * 6);
            }
            // The topology differs from the type only when quads were turned into triangles.
            // Without the index buffer those vertices would be joined into wrong triangles, so the
            // draw is skipped.
            const bool quadIndicesMissing = range.topology != m_Type && indices == nullptr;
            if (!quadIndicesMissing)
                m_Device.DrawBuffers(indices, &stream, 1, &range, 1, declaration, m_Channels);
        }
    }
    m_Write = nullptr;
    m_Count = 0;
}

// Also closes an open batch without drawing it; vertices sent afterwards are ignored until the
// next Begin.
void ImmediateModeContext::ReleaseBuffers()
{
    m_Device.DeleteBuffer(m_VertexBuffer);
    m_Device.DeleteBuffer(m_QuadIndexBuffer);
    m_VertexBuffer = nullptr;
    m_QuadIndexBuffer = nullptr;
    m_Write = nullptr;
    m_Count = 0;
}

namespace
{
struct Point
{
    float x, y, z;
};

Point Sub(const Point& a, const Point& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float Dot(const Point& a, const Point& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Point Cross(const Point& a, const Point& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The 108 corners of a dodecahedron with inscribed radius 1 around the
// origin, as 36 triangles: each pentagon a fan of three, clockwise seen from
// outside like every front face.
const std::vector<Point>& UnitDodecahedronTriangles()
{
    static const std::vector<Point> triangles = []
    {
        const float phi = (1.0f + std::sqrt(5.0f)) * 0.5f, inv = 1.0f / phi;
        std::vector<Point> corners;
        // Four rounds of five give the 20 corners: eight of a cube and twelve on three golden
        // rectangles, all at distance sqrt(3) from the origin.
        for (float a : {-1.0f, 1.0f})
            for (float b : {-1.0f, 1.0f})
            {
                for (float c : {-1.0f, 1.0f})
                    corners.push_back({a, b, c});
                corners.push_back({0.0f, a * inv, b * phi});
                corners.push_back({a * inv, b * phi, 0.0f});
                corners.push_back({a * phi, 0.0f, b * inv});
            }
        // The face normals point at an icosahedron's corners.
        std::vector<Point> normals;
        for (float a : {-1.0f, 1.0f})
            for (float b : {-1.0f, 1.0f})
            {
                normals.push_back({0.0f, a * phi, b});
                normals.push_back({a, 0.0f, b * phi});
                normals.push_back({a * phi, b, 0.0f});
            }
        std::vector<Point> result;
        float inradius = 0.0f;
        for (const Point& normal : normals)
        {
            // A face is the set of corners lying farthest along its normal. For (0, phi, 1) five
            // corners score about 2.618 and the next best 0.618, so the small tolerance absorbs
            // rounding without letting in a sixth.
            float best = -1e9f;
            for (const Point& corner : corners)
                best = std::max(best, Dot(corner, normal));
            std::vector<Point> face;
            for (const Point& corner : corners)
                if (Dot(corner, normal) > best - 1e-3f)
                    face.push_back(corner);
            Point centre{0.0f, 0.0f, 0.0f};
            for (const Point& corner : face)
                centre.x += corner.x / 5.0f, centre.y += corner.y / 5.0f, centre.z += corner.z / 5.0f;
            // Each face gives the same distance, about 1.376, so keeping the last one is enough
            // for the scaling at the end.
            inradius = std::sqrt(Dot(centre, centre));
            // Copied out before the sort, which moves face[0] while the comparison still relies on
            // this axis.
            const Point u = Sub(face[0], centre);
            const Point w = Cross(normal, u);
            // Sorts by falling angle around the centre. The normal is not of unit length, so w is
            // longer than u and the angles are distorted, but their order is unaffected. Any
            // corner may come first, as a fan works from each of them.
            std::sort(face.begin(), face.end(),
                      [&](const Point& p, const Point& q)
                      {
                          const Point dp = Sub(p, centre), dq = Sub(q, centre);
                          return std::atan2(Dot(dp, w), Dot(dp, u)) > std::atan2(Dot(dq, w), Dot(dq, u));
                      });
            for (int i = 1; i <= 3; ++i)
                result.insert(result.end(), {face[0], face[i], face[i + 1]});
        }
        for (Point& p : result)
            p.x /= inradius, p.y /= inradius, p.z /= inradius;
        return result;
    }();
    return triangles;
}
} // namespace

// Parameters are the centre's x, y and z, then a size: half the edge for the cube, the inscribed
// radius for the dodecahedron. With size 2 the cube is 4 wide and the dodecahedron's corners lie
// about 2.517 from the centre.
void GfxDevice::ImmediateShape(int32_t shape, const float* parameters)
{
    if (shape != kImmediateShapeCube && shape != kImmediateShapeDodecahedron)
    {
        LogMessage("Unknown ImmediateShape", 0, "", __LINE__, kLogModeError);
        return;
    }
    if (parameters == nullptr)
        return;
    const Point centre{parameters[0], parameters[1], parameters[2]};
    const float size = parameters[3];
    if (shape == kImmediateShapeCube)
    {
        ImmediateBegin(kPrimitiveQuads, nullptr);
        ImmediateNormal(0.0f, 0.0f, 0.0f);
        for (int axis = 0; axis < 3; ++axis)
            for (float side : {1.0f, -1.0f})
            {
                // Corners around the face, clockwise seen from outside.
                const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
                for (int k = 0; k < 4; ++k)
                {
                    // Opposite faces are seen from opposite directions, so the negative side walks
                    // the corners backwards to stay clockwise.
                    const float* corner = corners[side > 0 ? k : 3 - k];
                    float p[3];
                    p[axis] = side;
                    // Taking the other two axes in cyclic order gives all three axes the same
                    // orientation, which lets one corner table serve six faces.
                    p[(axis + 1) % 3] = corner[0];
                    p[(axis + 2) % 3] = corner[1];
                    ImmediateVertex(centre.x + p[0] * size, centre.y + p[1] * size, centre.z + p[2] * size);
                }
            }
        ImmediateEnd();
        return;
    }
    ImmediateBegin(kPrimitiveTriangles, nullptr);
    ImmediateNormal(0.0f, 0.0f, 0.0f);
    // 108 vertices, a whole number of triangles.
    for (const Point& p : UnitDodecahedronTriangles())
        ImmediateVertex(centre.x + p.x * size, centre.y + p.y * size, centre.z + p.z * size);
    ImmediateEnd();
}
