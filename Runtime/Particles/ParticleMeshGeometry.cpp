// Mesh particles: each particle a transformed copy of one of up to four
// meshes, written in batches of fewer than 65535 vertices.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Particles/ParticleGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// A channel of the mesh: pointer and stride, or a zero stride on a constant
// default when the mesh lacks it, so the vertex loop has no channel tests.
struct MeshChannelReader
{
    // Vertex v is read at data + v * stride, so with a zero stride every vertex gets the same
    // constant.
    const uint8_t* data;
    uint32_t stride;
};

// Four floats cover the widest read made through this fallback, a tangent of 16 bytes.
const float kZeroFloats[4] = {0.0f, 0.0f, 0.0f, 0.0f};
// White leaves the particle's colour as it is, since the writer computes c * (255 + 1) >> 8 = c.
const uint8_t kWhiteBytes[4] = {255, 255, 255, 255};

// Other formats are not converted: a channel that is absent, not 32-bit float or narrower than
// asked reads as zeros. Callers can thus copy the requested number of floats without further
// tests.
MeshChannelReader ReadFloatChannel(const SharedMeshData& mesh, int32_t channel, uint32_t dimension)
{
    const VertexData& vertices = mesh.m_VertexData;
    const ChannelInfo& info = vertices.GetChannel(channel);
    if (vertices.HasChannel(channel) && info.format == kChannelFormatFloat32 && info.dimension >= dimension)
    {
        const StridedPointer p = vertices.GetChannelPointer(channel);
        if (p.data != nullptr)
            return {p.data, p.stride};
    }
    return {reinterpret_cast<const uint8_t*>(kZeroFloats), 0};
}

// Accepts four 8-bit components only. Any other colour layout is treated as white, so the
// particle's own colour is what shows.
MeshChannelReader ReadColorChannel(const SharedMeshData& mesh)
{
    const VertexData& vertices = mesh.m_VertexData;
    const ChannelInfo& info = vertices.GetChannel(kVertexChannelColor);
    if (vertices.HasChannel(kVertexChannelColor) && info.format == kChannelFormatUNorm8 && info.dimension == 4)
    {
        const StridedPointer p = vertices.GetChannelPointer(kVertexChannelColor);
        if (p.data != nullptr)
            return {p.data, p.stride};
    }
    return {kWhiteBytes, 0};
}

// Where the writers put each channel of the output vertex.
struct MeshVertexLayout
{
    uint32_t stride;
    uint32_t normalOffset, colorOffset, tangentOffset;
    uint32_t uvOffset[4];
    uint32_t uvDimension[4];
    uint32_t uvSetCount;
};

// Offsets follow the order position, normal, colour, texture sets, tangent, and must add up to the
// plan's stride. With mask 130 and one set of two floats they are 12 for the normal, 24 for the
// colour, 28 for the set and 36 for the tangent, 52 bytes in all. Offsets of absent channels are
// computed or left zero but never used.
MeshVertexLayout MakeLayout(const ParticleMeshPlan& plan)
{
    MeshVertexLayout layout{};
    layout.stride = plan.vertexStride;
    uint32_t offset = 12;
    if (plan.normalTangentMask & 2)
    {
        layout.normalOffset = offset;
        offset += 12;
    }
    layout.colorOffset = offset;
    offset += 4;
    layout.uvSetCount = plan.uvSetCount;
    for (uint32_t set = 0; set < plan.uvSetCount; ++set)
    {
        layout.uvOffset[set] = offset;
        layout.uvDimension[set] = plan.uvLayoutDimensions[set];
        offset += 4 * layout.uvDimension[set];
    }
    layout.tangentOffset = offset;
    return layout;
}

// What one particle's vertices share.
struct MeshParticleFrame
{
    Matrix4x4f m;        // T x R x diag(size) (x diag(emitter scale))
    Matrix4x4f rotation; // T x R, for normals and tangents
    Vector3f offset;     // the pivot in mesh space
    ColorRGBA32 color;
    // Per texture set: the tile's scale and offset and the blend, when animated.
    bool animated[4];
    float tileU, tileV, offsetU, offsetV, blend;
};

// The flags are template parameters so that tests for normals, tangents and tiles are settled at
// compile time and not for each vertex. The caller must provide vertexCount * stride bytes at out,
// and vertexCount must not exceed the mesh's own vertices.
template <bool kNormals, bool kTangents, bool kSheet>
void WriteMeshVerticesT(const MeshParticleFrame& frame, const ParticleMeshSource& source, const MeshVertexLayout& layout,
                        uint32_t vertexCount, uint8_t* out)
{
    const SharedMeshData& mesh = *source.data;
    const MeshChannelReader positions = ReadFloatChannel(mesh, kVertexChannelPosition, 3);
    const MeshChannelReader normals = ReadFloatChannel(mesh, kVertexChannelNormal, 3);
    const MeshChannelReader tangents = ReadFloatChannel(mesh, kVertexChannelTangent, 4);
    const MeshChannelReader colors = ReadColorChannel(mesh);
    MeshChannelReader uvs[4];
    for (uint32_t set = 0; set < layout.uvSetCount; ++set)
        uvs[set] = source.uvDimensions[set] != 0 ? ReadFloatChannel(mesh, kVertexChannelTexCoord0 + int32_t(set), 1)
                                                 : MeshChannelReader{reinterpret_cast<const uint8_t*>(kZeroFloats), 0};
    const ColorRGBA32 pc = frame.color;
    for (uint32_t v = 0; v < vertexCount; ++v, out += layout.stride)
    {
        Vector3f p;
        // Copied with memcpy because neither the mesh data nor the output is guaranteed to be
        // aligned for these types.
        std::memcpy(&p, positions.data + v * positions.stride, sizeof(p));
        // The pivot is added before the transform, so it turns and scales with the particle.
        const Vector3f placed = frame.m.MultiplyPoint3(p + frame.offset);
        std::memcpy(out, &placed, sizeof(placed));
        if constexpr (kNormals)
        {
            Vector3f nrm;
            std::memcpy(&nrm, normals.data + v * normals.stride, sizeof(nrm));
            // Uses the matrix without scale, so the particle's size does not change the length of
            // the normal.
            const Vector3f turned = frame.rotation.MultiplyVector3(nrm);
            std::memcpy(out + layout.normalOffset, &turned, sizeof(turned));
        }
        const uint8_t* mc = colors.data + v * colors.stride;
        // Multiplies two bytes without a division: 200 with a mesh value of 127 gives 200 * 128 >>
        // 8 = 100. The + 1 makes 255 neutral, and a mesh value of 0 always gives 0.
        const uint8_t color[4] = {uint8_t((pc.r * (mc[0] + 1u)) >> 8), uint8_t((pc.g * (mc[1] + 1u)) >> 8),
                                  uint8_t((pc.b * (mc[2] + 1u)) >> 8), uint8_t((pc.a * (mc[3] + 1u)) >> 8)};
        std::memcpy(out + layout.colorOffset, color, 4);
        for (uint32_t set = 0; set < layout.uvSetCount; ++set)
        {
            float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            // Copies only the components that both the mesh and the output have, and the rest stay
            // zero. A set the mesh lacks copies nothing.
            const uint32_t own = std::min<uint32_t>(source.uvDimensions[set], layout.uvDimension[set]);
            std::memcpy(values, uvs[set].data + v * uvs[set].stride, own * sizeof(float));
            if constexpr (kSheet)
                if (frame.animated[set])
                {
                    // Shrinks the mesh's 0 to 1 range to the size of one tile and moves it to the
                    // current one.
                    values[0] = frame.tileU * values[0] + frame.offsetU;
                    values[1] = frame.tileV * values[1] + frame.offsetV;
                    if (source.uvDimensions[set] >= 3)
                        values[2] = frame.blend;
                }
            std::memcpy(out + layout.uvOffset[set], values, layout.uvDimension[set] * sizeof(float));
        }
        if constexpr (kTangents)
        {
            float t[4];
            std::memcpy(t, tangents.data + v * tangents.stride, sizeof(t));
            const Vector3f turned = frame.rotation.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
            // Only the direction is turned. The fourth component, the handedness of the tangent
            // space, passes through unchanged.
            const float tangent[4] = {turned.x, turned.y, turned.z, t[3]};
            std::memcpy(out + layout.tangentOffset, tangent, sizeof(tangent));
        }
    }
}

using MeshVertexWriter = void (*)(const MeshParticleFrame&, const ParticleMeshSource&, const MeshVertexLayout&,
                                  uint32_t, uint8_t*);

// The six writers: normals, tangents, texture-sheet tiles.
constexpr MeshVertexWriter WriteMeshVerticesNT = &WriteMeshVerticesT<true, true, false>;
constexpr MeshVertexWriter WriteMeshVerticesN = &WriteMeshVerticesT<true, false, false>;
constexpr MeshVertexWriter WriteMeshVertices = &WriteMeshVerticesT<false, false, false>;
constexpr MeshVertexWriter WriteMeshVerticesNTSheet = &WriteMeshVerticesT<true, true, true>;
constexpr MeshVertexWriter WriteMeshVerticesNSheet = &WriteMeshVerticesT<true, false, true>;
constexpr MeshVertexWriter WriteMeshVerticesSheet = &WriteMeshVerticesT<false, false, true>;
} // namespace

// Depends on nothing but the seed and the mesh count, so a particle keeps its mesh from frame to
// frame and after sorting, which moves it to another slot.
int32_t ChooseParticleMesh(uint32_t randomSeed, int32_t meshCount)
{
    if (meshCount <= 1)
        return 0;
    // Unsigned arithmetic wraps modulo 2^32 here, which the bit mixing relies on.
    const uint32_t x = randomSeed + uint32_t(-1135456673);
    const uint32_t w = x * 1790253981u + 1900727103u;
    const uint32_t t = x ^ (x << 11);
    const uint32_t value = (w ^ (w >> 19) ^ t ^ (t >> 8)) & 0x7FFFFFu;
    // The 23 bits kept above convert to float exactly, so r lies from 0 up to but not including 1.
    const float r = float(value) * (1.0f / 8388608.0f);
    // Both bounds are inclusive and the first match wins: with 4 meshes, r = 0.25 picks mesh 0 and
    // not mesh 1.
    for (int32_t k = 0; k < meshCount; ++k)
        if (float(k) / float(meshCount) <= r && r <= float(k + 1) / float(meshCount))
            return k;
    return 0;
}

// Goes through the particles in storage order, picks each one's mesh, builds its transform and
// appends its vertices and indices. The draw uses the plan's batches, so the mesh choice, the
// order and the split into batches here have to agree with the plan.
void GenerateMeshParticles(const ParticleGeometrySettings& settings, const ParticleRendererSettings& renderer,
                           const ParticleMeshPlan& plan, const ParticleStorage& storage,
                           const ParticleRenderArrays& arrays, uint8_t* vertices, uint32_t vertexBytes,
                           uint16_t* indices, uint32_t indexCount)
{
    static const MeshVertexWriter kWriters[2][3] = {
        {WriteMeshVertices, WriteMeshVerticesN, WriteMeshVerticesNT},
        {WriteMeshVerticesSheet, WriteMeshVerticesNSheet, WriteMeshVerticesNTSheet},
    };
    if (plan.meshCount == 0 || vertices == nullptr || plan.vertexStride == 0)
        return;
    const MeshVertexLayout layout = MakeLayout(plan);
    // The arrays were sized when the job was made, so the smaller count keeps both sources in
    // range.
    const size_t n = std::min(storage.GetParticleCount(), arrays.count);
    const uint32_t vertexCapacity = vertexBytes / plan.vertexStride;
    const uint32_t sheet = settings.sheetLayout;
    // At least one column, because the frame number is divided by it below.
    const uint32_t columns = std::max<uint32_t>(sheet & 0x3FFF, 1);
    const bool anyAnimated = (sheet >> 28) != 0 && arrays.frames != nullptr;
    // Picks the column of the writer table: 0 for plain vertices, 1 with normals, 2 with normals
    // and tangents. Any other mask gives -1, which logs an error for each particle in place of
    // writing its vertices.
    const int32_t writerKind = plan.normalTangentMask == 0 ? 0 : plan.normalTangentMask == 2 ? 1
                               : plan.normalTangentMask == 130                             ? 2
                                                                                           : -1;
    const Vector3f& pivot = renderer.m_Pivot;

    uint32_t written = 0;      // vertices of the whole job
    uint32_t batchStart = 0;   // the first vertex of the current batch
    // Advances by each mesh's full index count, including a leftover that forms no triangle.
    uint32_t indicesDone = 0;
    int32_t batch = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const float sx = arrays.sizeX[i];
        const float sy = storage.has3DSize ? arrays.sizeY[i] : sx;
        const float sz = storage.has3DSize ? arrays.sizeZ[i] : sx;
        const int32_t meshIndex = ChooseParticleMesh(storage.randomSeed[i], plan.meshCount);
        const ParticleMeshSource& source = plan.meshes[meshIndex];
        const uint32_t meshVertices = source.data->GetVertexCount();
        // Keeps indices relative to the batch within 16 bits. With a mesh of 1000 vertices, 65
        // copies fit and the 66th, which would make 66000, opens a new batch. Particles beyond the
        // last allowed batch are not written.
        if (meshVertices + (written - batchStart) > 65534)
        {
            if (++batch == kMaxParticleMeshBatches)
                break;
            batchStart = written;
        }
        // 100 indices give 99, or 33 triangles. The one left over is filled in after the triangle
        // loop.
        const uint32_t wholeIndices = uint32_t(source.indexCount) / 3 * 3;
        // Never past what was mapped for the job.
        if (written + meshVertices > vertexCapacity || indicesDone + uint32_t(source.indexCount) > indexCount)
            break;

        Quaternionf q;
        if (storage.has3DRotation)
            q = EulerToQuaternion(Vector3f(storage.rotationX[i], storage.rotationY[i], storage.rotationZ[i]));
        else
        {
            Vector3f axis(0.0f, 1.0f, 0.0f);
            if (storage.hasAxisOfRotation)
            {
                const Vector3f a(storage.axisOfRotationX[i], storage.axisOfRotationY[i], storage.axisOfRotationZ[i]);
                const float length = Magnitude(a);
                // A particle with a near-zero axis keeps the default y axis, which avoids dividing
                // by almost nothing.
                if (length > 1e-5f)
                    axis = a / length;
            }
            // Builds a quaternion from axis and angle, which takes half the angle in radians: a
            // rotation of pi gives a sine of 1 and a cosine of about 0.
            const float half = 0.5f * storage.rotationZ[i];
            const float s = std::sin(half);
            q = Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
        }
        MeshParticleFrame frame;
        frame.rotation.SetTR(Vector3f(storage.positionX[i], storage.positionY[i], storage.positionZ[i]), q);
        // Copied before the scale is applied, so frame.rotation stays free of it for normals and
        // tangents.
        frame.m = frame.rotation;
        Vector3f scale(sx, sy, sz);
        // The emitter's scale is applied here only when the particles are not simulated in the
        // emitter's own space.
        if (!settings.localSimulation)
            scale = Vector3f(sx * settings.emitterScale.x, sy * settings.emitterScale.y, sz * settings.emitterScale.z);
        frame.m.Scale(scale);
        // The pivot's y and z change places and z is negated: at size 1 a pivot of (0, 1, 0)
        // shifts the mesh by 1 along its z axis.
        frame.offset = Vector3f(pivot.x * sx, -pivot.z * sy, pivot.y * sz);
        frame.color = arrays.colors[i];
        const bool sheetWriter = anyAnimated;
        // Without animated sets the tile fields stay unset, which is fine because only the sheet
        // writers read them.
        if (sheetWriter)
        {
            // With 16 frames in 4 columns and 4 rows, 0.4 gives f = 6.4: frame 6 is column 2, row
            // 1, so both offsets are 0.5 and the blend is 0.4. Rows count down from the top, hence
            // the subtraction from 1. The value must not be negative, as it is converted to
            // unsigned.
            const float f = arrays.frames[i] * settings.frameCount;
            const auto k = static_cast<uint32_t>(f);
            const uint32_t column = k % columns, row = k / columns;
            frame.tileU = settings.tileWidth;
            frame.tileV = settings.tileHeight;
            frame.offsetU = settings.tileWidth * float(column);
            frame.offsetV = 1.0f - settings.tileHeight - settings.tileHeight * float(row);
            frame.blend = f - float(k);
            // Bits 28 to 31 hold one flag for each of the four texture sets.
            for (int set = 0; set < 4; ++set)
                frame.animated[set] = ((sheet >> (28 + set)) & 1) != 0;
        }

        if (writerKind < 0)
            LogMessage("Invalid normalTangentMask", 0, __FILE__, __LINE__, kLogModeError);
        else
            kWriters[sheetWriter ? 1 : 0][writerKind](frame, source, layout, meshVertices,
                                                      vertices + size_t(written) * plan.vertexStride);

        // Indices rebased to the batch; one outside the mesh's vertices
        // would reach another particle's, so its triangle is left empty.
        if (indices != nullptr && source.indices != nullptr)
        {
            // The batch limit keeps this offset, and the sums made with it below, within 16 bits.
            const uint16_t base = uint16_t(written - batchStart);
            uint16_t* out = indices + indicesDone;
            for (uint32_t k = 0; k < wholeIndices; k += 3)
            {
                const uint16_t a = source.indices[k], b = source.indices[k + 1], c = source.indices[k + 2];
                if (a < meshVertices && b < meshVertices && c < meshVertices)
                {
                    out[k] = uint16_t(a + base);
                    out[k + 1] = uint16_t(b + base);
                    out[k + 2] = uint16_t(c + base);
                }
                else
                    out[k] = out[k + 1] = out[k + 2] = base;
            }
            // Leftover indices all point to one vertex, so they draw nothing but still fill the
            // range counted for this mesh.
            for (uint32_t k = wholeIndices; k < uint32_t(source.indexCount); ++k)
                out[k] = base;
        }
        // Both totals advance even if no indices or vertices were written, which keeps later
        // particles at their planned places.
        indicesDone += uint32_t(source.indexCount);
        written += meshVertices;
    }
}
