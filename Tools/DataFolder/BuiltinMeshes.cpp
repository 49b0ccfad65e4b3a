// The built-in meshes: the light and probe volumes of the deferred paths,
// written in the engine's stored mesh layout.
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <utility>

namespace tools
{

namespace
{
constexpr int32_t kMeshClassID = 43;
constexpr int16_t kMeshVersion = 8;
constexpr int32_t kVertexChannelCount = 8;
// Bit 0 stands for channel 0, the one channel given a dimension below.
constexpr uint32_t kPositionChannelMask = 1;
constexpr uint8_t kChannelFormatFloat32 = 0;
constexpr uint32_t kVectorFieldFlags = 0x200000;

using Vec3 = std::array<float, 3>;

Vec3 Sub(const Vec3& a, const Vec3& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
// The order of the operands matters: swapping them flips the result, and AddTriangle reads the
// facing from its sign.
Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float Dot(const Vec3& a, const Vec3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec3 Scaled(const Vec3& v, float s)
{
    return {v[0] * s, v[1] * s, v[2] * s};
}
// Needs a vector of nonzero length; a zero vector would give NaN components.
Vec3 Normalized(const Vec3& v)
{
    return Scaled(v, 1.0f / std::sqrt(Dot(v, v)));
}

// Front faces wind clockwise seen from outside: (b - a) x (c - a) points
// outwards. Every shape here is convex around `inside`.
void AddTriangle(MeshSource& m, uint16_t a, uint16_t b, uint16_t c, const Vec3& inside)
{
    const Vec3& pa = m.positions[a];
    const Vec3 normal = Cross(Sub(m.positions[b], pa), Sub(m.positions[c], pa));
    // A negative product means the normal points towards the inside, and swapping two corners
    // turns it round. For (0, 0, 1), (1, 0, 1), (0, 1, 1) around the origin the normal is (0, 0,
    // 1) and the product 1, so the order stays. The inside point must not lie on the face's plane,
    // where the product is 0 and decides nothing.
    if (Dot(normal, Sub(pa, inside)) < 0.0f)
        std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

// Scales a convex mesh around the origin so that its nearest face plane lies
// at distance 1: the mesh then just encloses the unit sphere.
void EncloseUnitSphere(MeshSource& m)
{
    // A plane's distance from the origin is its unit normal times one of its corners. It is
    // positive because AddTriangle turned the normals outwards and the origin lies inside. The
    // mesh needs at least one triangle, or the scale is worked out from the starting maximum.
    float nearest = std::numeric_limits<float>::max();
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
    {
        const Vec3& a = m.positions[m.indices[i]];
        const Vec3 normal =
            Normalized(Cross(Sub(m.positions[m.indices[i + 1]], a), Sub(m.positions[m.indices[i + 2]], a)));
        // For an icosahedron with corners at distance 1 this ends near 0.795, so the corners move
        // out to about 1.258.
        nearest = std::min(nearest, Dot(normal, a));
    }
    // A hair over, so rounding never leaves a face inside the sphere.
    const float scale = 1.0001f / nearest;
    for (Vec3& p : m.positions)
        p = Scaled(p, scale);
}

MeshSource Icosahedron(const char* name)
{
    MeshSource m;
    m.name = name;
    // The golden ratio, about 1.618, which makes the edges between the corners below equally long.
    // Normalizing the corners then puts them on the unit sphere, where Subdivide also places its
    // new ones.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    const Vec3 corners[12] = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                              {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    for (const Vec3& c : corners)
        m.positions.push_back(Normalized(c));
    const uint16_t faces[20][3] = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                                   {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                                   {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    // The faces need not be listed with a consistent winding, as AddTriangle settles it for each.
    for (const auto& f : faces)
        AddTriangle(m, f[0], f[1], f[2], {0, 0, 0});
    return m;
}

// Splits every triangle in four, with the new corners pushed out onto the sphere.
void Subdivide(MeshSource& m)
{
    // Remembers the middle of each edge, so the two triangles sharing an edge also share the new
    // vertex. An icosahedron's 12 vertices and 30 edges give 42 vertices; without the map it would
    // be 72.
    std::map<std::pair<uint16_t, uint16_t>, uint16_t> middles;
    const auto middle = [&](uint16_t a, uint16_t b)
    {
        // Neighbouring triangles run along their common edge in opposite directions, so (5, 2) and
        // (2, 5) have to give the same key.
        const std::pair<uint16_t, uint16_t> key = std::minmax(a, b);
        const auto found = middles.find(key);
        if (found != middles.end())
            return found->second;
        const Vec3& pa = m.positions[a];
        const Vec3& pb = m.positions[b];
        // The argument is computed before the vector grows. Growing may move the positions, so pa
        // and pb must not be used after this line.
        m.positions.push_back(Normalized({pa[0] + pb[0], pa[1] + pb[1], pa[2] + pb[2]}));
        // Indices are 16 bits wide, which limits a mesh to 65536 vertices.
        const uint16_t index = static_cast<uint16_t>(m.positions.size() - 1);
        middles.emplace(key, index);
        return index;
    };
    // The old list is moved out because the new one is built in the same vector; the clear gives
    // that vector a known empty state after the move.
    const std::vector<uint16_t> triangles = std::move(m.indices);
    m.indices.clear();
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
    {
        const uint16_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        const uint16_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
        // Three corner triangles and the middle one, each listed in its parent's direction, so the
        // winding carries over without AddTriangle.
        m.indices.insert(m.indices.end(), {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca});
    }
}

MeshSource Pyramid()
{
    MeshSource m;
    m.name = "pyramid.fbx";
    m.positions = {{0, 0, 0}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    // The origin won't do here: it is the tip, and the four side planes pass through it, which
    // would make the winding test 0.
    const Vec3 inside = {0, 0, 0.75f};
    // The remainder closes the ring of base corners: the sides use 1-2, 2-3, 3-4 and 4-1.
    for (uint16_t i = 1; i <= 4; ++i)
        AddTriangle(m, 0, i, static_cast<uint16_t>(i % 4 + 1), inside);
    AddTriangle(m, 1, 2, 3, inside);
    AddTriangle(m, 1, 3, 4, inside);
    return m;
}

MeshSource Cube()
{
    MeshSource m;
    m.name = "Cube.fbx";
    // The bits of i choose the signs of x, y and z: corner 5, binary 101, is (0.5, -0.5, 0.5).
    for (int i = 0; i < 8; ++i)
        m.positions.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    // Each face's corners in order around it.
    const uint16_t faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    // Each face is cut along the diagonal from its first to its third corner, so {0, 1, 3, 2}
    // gives 0, 1, 3 and 0, 3, 2. This works because the corners go round the face.
    for (const auto& f : faces)
    {
        AddTriangle(m, f[0], f[1], f[2], {0, 0, 0});
        AddTriangle(m, f[0], f[2], f[3], {0, 0, 0});
    }
    return m;
}

FieldWriter& Vector3(FieldWriter& w, const char* name, const Vec3& v)
{
    return w.Begin("Vector3f", name, kVectorFieldFlags).Float("x", v[0]).Float("y", v[1]).Float("z", v[2]).End();
}

// Stores the box as its centre and half its size: -1 to 3 on an axis becomes centre 1 and extent
// 2.
FieldWriter& Bounds(FieldWriter& w, const char* name, const Vec3& min, const Vec3& max)
{
    w.Begin("AABB", name);
    Vector3(w, "m_Center", Scaled({min[0] + max[0], min[1] + max[1], min[2] + max[2]}, 0.5f));
    Vector3(w, "m_Extent", Scaled(Sub(max, min), 0.5f));
    return w.End();
}

// Copies the value as it lies in memory, so the buffers come out little-endian on a little-endian
// host. T has to be trivially copyable.
template <class T> void AppendBytes(std::vector<uint8_t>& out, const T& value)
{
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}
} // namespace

BuiltObject MeshObject(const MeshSource& m)
{
    // An empty mesh keeps a box of zeros. Otherwise the box starts at the first vertex, since
    // starting at zero would stretch it to the origin for a mesh that lies away from it.
    Vec3 min = {0, 0, 0}, max = {0, 0, 0};
    if (!m.positions.empty())
        min = max = m.positions[0];
    for (const Vec3& p : m.positions)
        for (int k = 0; k < 3; ++k)
        {
            min[k] = std::min(min[k], p[k]);
            max[k] = std::max(max[k], p[k]);
        }
    const uint32_t vertexCount = static_cast<uint32_t>(m.positions.size());
    const uint32_t indexCount = static_cast<uint32_t>(m.indices.size());
    // Little-endian, as the writer stores everything.
    std::vector<uint8_t> indexBytes, vertexBytes;
    for (uint16_t i : m.indices)
        AppendBytes(indexBytes, i);
    for (const Vec3& p : m.positions)
        for (float f : p)
            AppendBytes(vertexBytes, f);

    FieldWriter w(kMeshClassID, "Mesh", kMeshVersion);
    w.String("m_Name", m.name);
    // The one-element vector is there to write a single submesh spanning all indices and vertices,
    // which is why it shares its bounds with the whole mesh.
    w.Vector("m_SubMeshes", std::vector<int>{0},
             [&](FieldWriter& f, int)
             {
                 f.Begin("SubMesh", "data", 0, 2)
                     .UInt("firstByte", 0)
                     .UInt("indexCount", indexCount)
                     .Int("topology", 0)
                     .UInt("firstVertex", 0)
                     .UInt("vertexCount", vertexCount);
                 Bounds(f, "localAABB", min, max);
                 f.End();
             });
    w.UInt8("m_MeshCompression", 0);
    w.Bool("m_IsReadable", true);
    w.Bool("m_KeepVertices", true);
    w.Bool("m_KeepIndices", true);
    w.Align();
    w.Bytes("m_IndexBuffer", indexBytes);
    w.Align();
    w.Begin("VertexData", "m_VertexData");
    w.UInt("m_CurrentChannels", kPositionChannelMask);
    w.UInt("m_VertexCount", vertexCount);
    std::vector<int> channels(kVertexChannelCount);
    for (int i = 0; i < kVertexChannelCount; ++i)
        channels[i] = i;
    // Eight entries are written, but the seven after the position have dimension 0 and no data. A
    // vertex is thus three floats, 12 bytes: the pyramid's 5 vertices take 60 bytes.
    w.Vector("m_Channels", channels,
             [](FieldWriter& f, int channel)
             {
                 const bool position = channel == 0;
                 f.Begin("ChannelInfo", "data")
                     .UInt8("stream", 0)
                     .UInt8("offset", 0)
                     .UInt8("format", position ? kChannelFormatFloat32 : 0)
                     .UInt8("dimension", position ? 3 : 0)
                     .End();
             });
    w.Bytes("m_DataSize", vertexBytes, "TypelessData");
    w.End();
    w.Align();
    Bounds(w, "m_LocalAABB", min, max);
    w.Int("m_MeshUsageFlags", 0);
    BuiltObject object = w.Finish();
    // Works on the finished object's tree, so it comes after Finish, and its name has to match the
    // field written above.
    FoldTypelessData(object.tree, "m_DataSize");
    return object;
}

std::vector<BuiltinMesh> BuiltinMeshes()
{
    MeshSource icosahedron = Icosahedron("icosahedron.fbx");
    EncloseUnitSphere(icosahedron);
    MeshSource icosphere = Icosahedron("icosphere.fbx");
    Subdivide(icosphere);
    Subdivide(icosphere);
    // Scaling comes after both splits. Subdivide puts new corners at distance 1 and leaves the old
    // ones alone, so scaling first would leave the old corners sticking out. The result has 162
    // vertices and 320 triangles.
    EncloseUnitSphere(icosphere);
    return {{10202, Cube()}, {10211, std::move(icosphere)}, {10212, std::move(icosahedron)}, {10213, Pyramid()}};
}

} // namespace tools
