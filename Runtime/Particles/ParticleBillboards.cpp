// Billboard geometry: four world-space corners per particle for the facing,
// stretched, horizontal and vertical modes, and the render arrays they read.

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Files/ShaderWarmUpDevice.h"
#include "Runtime/Particles/ParticleGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
StaticVertexFormat g_ParticleVertexFormat(kParticleVertexChannels);

constexpr float kInverseSqrt2 = 0.70710677f;

Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// The 3x3 part of m with its rows scaled by (x, z, y) of the scale: world x
// by the scale's x, world y by its z and world z by its y.
Matrix3x3f ScaleRowsXZY(const Matrix3x3f& m, const Vector3f& scale)
{
    Matrix3x3f out = m;
    const float rows[3] = {scale.x, scale.z, scale.y};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out.Get(r, c) *= rows[r];
    return out;
}

Matrix3x3f Multiply3x3(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
    return out;
}

// B x the particle's rotation: the Euler angles (-x, -y, -z) about z, then
// x, then y with 3D rotation, else -angle about the basis' third axis.
Matrix3x3f RotatedBasis(const Matrix3x3f& basis, const ParticleStorage& storage, size_t i)
{
    Matrix3x3f rotation;
    if (storage.has3DRotation)
        EulerToMatrix(Vector3f(-storage.rotationX[i], -storage.rotationY[i], -storage.rotationZ[i]), rotation);
    else
    {
        const float angle = -storage.rotationZ[i];
        const float c = std::cos(angle), s = std::sin(angle);
        rotation.SetIdentity();
        rotation.Get(0, 0) = c;
        rotation.Get(0, 1) = -s;
        rotation.Get(1, 0) = s;
        rotation.Get(1, 1) = c;
    }
    return Multiply3x3(basis, rotation);
}

struct TileRect
{
    float uL, uR, vB, vT;
};

TileRect TileOf(uint32_t k, uint32_t columns, float tileWidth, float tileHeight)
{
    const uint32_t column = k % columns, row = k / columns;
    TileRect rect;
    rect.uL = tileWidth * float(column);
    rect.uR = rect.uL + tileWidth;
    rect.vB = 1.0f - tileHeight - tileHeight * float(row);
    rect.vT = rect.vB + tileHeight;
    return rect;
}

void WriteQuad(ParticleVertex* out, const Vector3f corners[4], const Vector3f normals[4], ColorRGBA32 color,
               const TileRect& tile, const TileRect& next, float blend, float rotation)
{
    const float us[4] = {tile.uL, tile.uR, tile.uR, tile.uL};
    const float vs[4] = {tile.vT, tile.vT, tile.vB, tile.vB};
    const float nextUs[4] = {next.uL, next.uR, next.uR, next.uL};
    const float nextVs[4] = {next.vT, next.vT, next.vB, next.vB};
    for (int c = 0; c < 4; ++c)
    {
        ParticleVertex& v = out[c];
        v.position = corners[c];
        v.normal = normals[c];
        v.color = color;
        v.u = us[c];
        v.v = vs[c];
        v.nextU = nextUs[c];
        v.nextV = nextVs[c];
        v.blend = blend;
        v.rotation = rotation;
    }
}
} // namespace

StaticVertexFormat& GetParticleVertexFormat()
{
    return g_ParticleVertexFormat;
}

bool ParticleRenderArrays::Allocate(size_t n, bool withFrames, bool with3DSizes)
{
    *this = ParticleRenderArrays();
    if (n == 0)
        return true;
    const size_t m = (n + 3) & ~size_t(3);
    const size_t floats = m * (1 + (with3DSizes ? 2 : 0) + (withFrames ? 1 : 0));
    auto* block = static_cast<uint8_t*>(MallocWithLabel(m * sizeof(ColorRGBA32) + floats * sizeof(float), 16,
                                                        kMemTempJobAlloc, kAllocateOptionReturnNullIfOutOfMemory,
                                                        __FILE__, __LINE__));
    if (block == nullptr)
        return false;
    colors = reinterpret_cast<ColorRGBA32*>(block);
    float* next = reinterpret_cast<float*>(block + m * sizeof(ColorRGBA32));
    sizeX = next;
    next += m;
    sizeY = sizeZ = sizeX;
    if (with3DSizes)
    {
        sizeY = next;
        sizeZ = next + m;
        next += 2 * m;
    }
    frames = withFrames ? next : nullptr;
    count = n;
    return true;
}

void ParticleRenderArrays::Free()
{
    FreeWithLabel(colors, kMemTempJobAlloc);
    *this = ParticleRenderArrays();
}

void EvaluateParticleRenderModules(const ParticleRenderParts& parts, const ParticleStorage& storage,
                                   ParticleRenderArrays& arrays)
{
    const size_t n = std::min(storage.GetParticleCount(), arrays.count);
    if (n == 0)
        return;
    // The storage keeps room for whole groups of four; the arrays are
    // rounded up to four as well.
    std::memcpy(arrays.colors, storage.color.data(), n * sizeof(ColorRGBA32));
    std::memcpy(arrays.sizeX, storage.sizeX.data(), n * sizeof(float));
    if (storage.has3DSize && arrays.sizeY != arrays.sizeX)
    {
        std::memcpy(arrays.sizeY, storage.sizeY.data(), n * sizeof(float));
        std::memcpy(arrays.sizeZ, storage.sizeZ.data(), n * sizeof(float));
    }
    // The modules walk every particle of the storage: arrays short of that
    // (never made so) keep the plain copies.
    if (arrays.count < storage.GetParticleCount())
        return;
    const bool separateYZ = storage.has3DSize && arrays.sizeY != arrays.sizeX;
    if (parts.colorModule != nullptr && parts.colorModule->enabled)
        parts.colorModule->Update(storage, arrays.colors);
    if (parts.colorBySpeedModule != nullptr && parts.colorBySpeedModule->enabled)
        parts.colorBySpeedModule->Update(storage, arrays.colors);
    if (parts.sizeModule != nullptr && parts.sizeModule->enabled)
        parts.sizeModule->Apply(storage, arrays.sizeX, separateYZ ? arrays.sizeY : nullptr,
                                separateYZ ? arrays.sizeZ : nullptr);
    if (parts.sizeBySpeedModule != nullptr && parts.sizeBySpeedModule->enabled)
        parts.sizeBySpeedModule->Apply(storage, arrays.sizeX, separateYZ ? arrays.sizeY : nullptr,
                                       separateYZ ? arrays.sizeZ : nullptr);
    if (arrays.frames != nullptr && parts.uvModule != nullptr && parts.uvModule->enabled)
    {
        // Animation types the module leaves alone show the first tile.
        std::fill(arrays.frames, arrays.frames + n, 0.0f);
        parts.uvModule->Apply(storage, arrays.frames);
    }
}

void GenerateBillboardVertices(const ParticleGeometrySettings& settings, const ParticleRendererSettings& renderer,
                               const ParticleStorage& storage, const ParticleRenderArrays& arrays,
                               ParticleVertex* output)
{
    const uint16_t mode = renderer.m_RenderMode;
    if (mode > kParticleVerticalBillboard || output == nullptr)
        return;
    const size_t n = std::min(storage.GetParticleCount(), arrays.count);
    if (n == 0)
        return;
    const Vector3f& pivot = renderer.m_Pivot;
    const bool fullPath = SqrMagnitude(pivot) > 1e-5f || storage.has3DSize;

    const Matrix3x3f cameraToWorld3(settings.cameraToWorld);
    Matrix3x3f basis;
    if (mode == kParticleFacingBillboard)
    {
        Matrix3x3f alignment;
        if (renderer.m_RenderAlignment == 1)
            alignment.SetIdentity();
        else if (renderer.m_RenderAlignment == 2)
            alignment = Matrix3x3f(settings.systemRotation);
        else
            alignment = cameraToWorld3;
        basis = ScaleRowsXZY(alignment, settings.emitterScale);
    }
    else
        basis = ScaleRowsXZY(cameraToWorld3, settings.emitterScale);
    Matrix3x3f rotated = basis;
    if (mode == kParticleFacingBillboard && settings.uniformRotation)
        rotated = RotatedBasis(basis, storage, 0);

    const uint32_t sheet = settings.sheetLayout;
    const uint32_t columns = std::max<uint32_t>(sheet & 0x3FFF, 1);
    const bool animated = (sheet >> 28) != 0;
    const bool currentTile = ((sheet >> 28) & 1) != 0;
    const bool nextTile = ((sheet >> 29) & 1) != 0;
    const TileRect whole{0.0f, 1.0f, 0.0f, 1.0f};
    const Matrix4x4f& S = settings.simulationToWorld;
    const Matrix4x4f& VS = settings.viewFromSimulation;

    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f position(storage.positionX[i], storage.positionY[i], storage.positionZ[i]);
        const Vector3f centre = S.MultiplyPoint3(position);
        const float d = settings.depthRow[0] * position.x + settings.depthRow[1] * position.y +
                        settings.depthRow[2] * position.z + settings.depthRow[3];
        const float sx = arrays.sizeX[i];
        const float sy = fullPath ? arrays.sizeY[i] : sx;
        const float m = std::max(sx, sy);
        const float a = settings.minSizeSlope * d + settings.minSizeOffset;
        float half = a >= 0.0f ? 0.5f * std::max(m, a) : 0.0f;
        const float b = settings.maxSizeSlope * d + settings.maxSizeOffset;
        if (b >= 0.0f && 0.5f * b < half)
            half = 0.5f * b;
        const float r = m > 0.0f ? half / m : 0.0f;
        const float px = fullPath ? pivot.x : 0.0f, py = fullPath ? pivot.y : 0.0f, pz = fullPath ? pivot.z : 0.0f;
        const float left = sx * (px - r), right = sx * (px + r);
        const float top = sy * (py + r), bottom = sy * (py - r);

        Vector3f corners[4];
        Vector3f directions[2];
        bool absolute = false;
        if (mode == kParticleFacingBillboard)
        {
            if (!settings.uniformRotation)
                rotated = RotatedBasis(basis, storage, i);
            const Vector3f bx = rotated.GetColumn(0), by = rotated.GetColumn(1);
            const Vector3f depth = rotated.GetColumn(2) * (sx * pz);
            corners[0] = bx * left + by * top + depth;
            corners[1] = bx * right + by * top + depth;
            corners[2] = bx * right + by * bottom + depth;
            corners[3] = bx * left + by * bottom + depth;
            directions[0] = NormalizedOrZero(corners[0]);
            directions[1] = NormalizedOrZero(corners[1]);
        }
        else if (mode == kParticleStretchedBillboard)
        {
            const Vector3f p = VS.MultiplyPoint3(position);
            const Vector3f worldVelocity(storage.velocityX[i] + storage.animatedVelocityX[i],
                                         storage.velocityY[i] + storage.animatedVelocityY[i],
                                         storage.velocityZ[i] + storage.animatedVelocityZ[i]);
            const Vector3f v =
                VS.MultiplyVector3(worldVelocity) - settings.cameraVelocity * renderer.m_CameraVelocityScale;
            const float speedSquared = SqrMagnitude(v);
            const bool moving = speedSquared > 1e-5f;
            const float speed = std::sqrt(speedSquared);
            const Vector3f dir = moving ? v / speed : Vector3f(0.0f, 0.0f, 0.0f);
            Vector3f head = p + dir * (py * sy);
            Vector3f tail =
                head - v * (renderer.m_VelocityScale + renderer.m_LengthScale * sy * (moving ? 1.0f / speed : 0.0f));
            Vector3f side(head.z * tail.y - head.y * tail.z, head.x * tail.z - head.z * tail.x, 0.0f);
            const float sideLength = std::sqrt(side.x * side.x + side.y * side.y);
            side = sideLength > 0.0f ? side / sideLength : Vector3f(0.0f, 0.0f, 0.0f);
            head = head + side * (px * sx);
            tail = tail + side * (px * sx);
            const Vector3f S3 = basis.MultiplyVector3(side * (sx * r));
            const Vector3f worldHead = settings.cameraToWorld.MultiplyPoint3(head);
            const Vector3f worldTail = settings.cameraToWorld.MultiplyPoint3(tail);
            corners[0] = worldHead + S3;
            corners[1] = worldTail + S3;
            corners[2] = worldTail - S3;
            corners[3] = worldHead - S3;
            directions[0] = directions[1] = NormalizedOrZero(S3);
            absolute = true;
        }
        else
        {
            const float rotation = storage.rotationZ[i];
            const Vector3f& R = settings.axisRight;
            const Vector3f& U = settings.axisUp;
            Vector3f view[4];
            if (!fullPath)
            {
                const float phi = rotation + kBillboardQuarterTurn;
                const float c = std::cos(phi), s = std::sin(phi);
                view[0] = R * (sy * r * c) + U * (sx * r * s);
                view[1] = U * (sy * r * c) - R * (sx * r * s);
                view[2] = view[0] * -1.0f;
                view[3] = view[1] * -1.0f;
            }
            else
            {
                const float c = std::cos(rotation), s = std::sin(rotation);
                const float cx[4] = {right, left, left, right};
                const float cy[4] = {top, top, bottom, bottom};
                for (int k = 0; k < 4; ++k)
                    view[k] = (R * (cx[k] * c - cy[k] * s) + U * (cx[k] * s + cy[k] * c)) * kInverseSqrt2 +
                              Vector3f(0.0f, 0.0f, sx * pz);
            }
            for (int k = 0; k < 4; ++k)
                corners[k] = basis.MultiplyVector3(view[k]);
            directions[0] = NormalizedOrZero(corners[0]);
            directions[1] = NormalizedOrZero(corners[1]);
        }
        if (!absolute)
            for (Vector3f& corner : corners)
                corner = centre + corner;

        Vector3f normals[4];
        normals[0] = settings.normalBase + directions[0] * settings.normalBend;
        normals[1] = settings.normalBase + directions[1] * settings.normalBend;
        normals[2] = settings.normalBase - directions[0] * settings.normalBend;
        normals[3] = settings.normalBase - directions[1] * settings.normalBend;

        TileRect tile = whole, next = whole;
        float blend = 0.0f;
        if (animated && arrays.frames != nullptr)
        {
            const float f = arrays.frames[i] * settings.frameCount;
            const auto k = static_cast<uint32_t>(f);
            blend = f - float(k);
            if (currentTile)
                tile = TileOf(k, columns, settings.tileWidth, settings.tileHeight);
            if (nextTile)
                next = TileOf(k + 1, columns, settings.tileWidth, settings.tileHeight);
        }
        WriteQuad(output + 4 * i, corners, normals, arrays.colors[i], tile, next, blend, storage.rotationZ[i]);
    }
}
