/*
 * Deforms vertices on the CPU in two stages: blend shape deltas are added to a copy of the source
 * vertices, and the result is then skinned with a weighted sum of bone matrices. RunSkinJob is the
 * entry for the job system and hands over to DeformMesh, which picks the stages from the data
 * present in the job and falls back to a plain copy. Skinning goes to a specialised kernel when
 * the vertices are tightly packed and to a general loop otherwise. Matrices and weights may still
 * be written while the dependency fence is pending, because DeformMesh waits for it before reading
 * them.
 */
#include "Runtime/Meshes/SkinJob.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/VertexKernels.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/Meshes/BlendShape.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// Weights at or below this add nothing. It is tested against a channel's weight and again against
// the share a frame gets, so a blend that lands exactly on one frame does not walk the vertices of
// its neighbour.
constexpr float kMinBlendShapeWeight = 0.0001f;

// Goes through memcpy because the address is built from strides and offsets and need not be
// aligned for a float.
Vector3f LoadVector3(const uint8_t* at)
{
    Vector3f v;
    std::memcpy(&v.x, at, 4);
    std::memcpy(&v.y, at + 4, 4);
    std::memcpy(&v.z, at + 8, 4);
    return v;
}

void StoreVector3(uint8_t* at, const Vector3f& v)
{
    std::memcpy(at, &v.x, 4);
    std::memcpy(at + 4, &v.y, 4);
    std::memcpy(at + 8, &v.z, 4);
}

void AddScaled(uint8_t* at, float weight, const Vector3f& delta)
{
    StoreVector3(at, LoadVector3(at) + delta * weight);
}

// Vertex by vertex when the strides differ; the bytes beyond the shorter
// stride are left as they are.
void CopyVertices(const void* source, int32_t sourceStride, void* destination, int32_t destinationStride,
                  int32_t count)
{
    if (sourceStride == destinationStride)
    {
        std::memcpy(destination, source, size_t(count) * size_t(sourceStride));
        return;
    }
    // With strides of 40 and 24, the first 24 bytes of a vertex are carried over.
    const size_t bytes = size_t(std::min(sourceStride, destinationStride));
    for (int32_t v = 0; v < count; ++v)
        std::memcpy(static_cast<uint8_t*>(destination) + size_t(v) * size_t(destinationStride),
                    static_cast<const uint8_t*>(source) + size_t(v) * size_t(sourceStride), bytes);
}

template <int Bones> void ReadInfluences(const void* influences, int32_t v, float* weights, int32_t* indices)
{
    if constexpr (Bones == 1)
    {
        // A single influence is stored as a bare index without a weight, so the weight of 1 is
        // supplied here.
        std::memcpy(indices, static_cast<const int32_t*>(influences) + v, 4);
        weights[0] = 1.0f;
    }
    else if constexpr (Bones == 2)
    {
        const BoneInfluence2& in = static_cast<const BoneInfluence2*>(influences)[v];
        std::copy(in.weight, in.weight + 2, weights);
        std::copy(in.boneIndex, in.boneIndex + 2, indices);
    }
    else
    {
        const BoneInfluence4& in = static_cast<const BoneInfluence4*>(influences)[v];
        std::copy(in.weight, in.weight + 4, weights);
        std::copy(in.boneIndex, in.boneIndex + 4, indices);
    }
}

// Any strides and attribute offsets. The destination vertex starts as a copy
// of the source, so attributes that are not skinned pass through and the
// tangent keeps its w.
template <int Bones>
void SkinGeneral(const SkinJobData& job, const void* source, void* destination, bool normals, bool tangents)
{
    const size_t copyBytes = size_t(std::min(job.sourceStride, job.destinationStride));
    for (int32_t v = 0; v < job.vertexCount; ++v)
    {
        const uint8_t* in = static_cast<const uint8_t*>(source) + size_t(v) * size_t(job.sourceStride);
        uint8_t* out = static_cast<uint8_t*>(destination) + size_t(v) * size_t(job.destinationStride);
        // memmove allows source and destination to be the same buffer. Position and directions are
        // read from the input afterwards, each before its own bytes are overwritten, so with equal
        // strides an in-place run gives the same result.
        std::memmove(out, in, copyBytes);
        float weights[Bones];
        int32_t indices[Bones];
        ReadInfluences<Bones>(job.boneInfluences, v, weights, indices);

        const Vector3f p = LoadVector3(in);
        // The sum is not divided by the total weight, so the weights are expected to add up to 1.
        // With weights 0.5 and 0.3, a point that both bones leave in place ends up at 0.8 of its
        // coordinates.
        Vector3f position(0.0f, 0.0f, 0.0f);
        for (int k = 0; k < Bones; ++k)
            position += job.boneMatrices[indices[k]].MultiplyPoint3(p) * weights[k];
        StoreVector3(out, position);
        // Directions take the 3x3 parts only.
        const auto skinDirection = [&](int32_t offset)
        {
            const Vector3f d = LoadVector3(in + offset);
            // The result is not normalised: two bones at weight 0.5 that turn a unit normal 90
            // degrees apart leave a vector of length about 0.71.
            Vector3f sum(0.0f, 0.0f, 0.0f);
            for (int k = 0; k < Bones; ++k)
                sum += job.boneMatrices[indices[k]].MultiplyVector3(d) * weights[k];
            StoreVector3(out + offset, sum);
        };
        if (normals)
            skinDirection(job.normalOffset);
        if (tangents)
            skinDirection(job.tangentOffset);
    }
}

// 0 positions, 1 with normals, 2 with tangents when the vertices are packed
// the way the fast kernels read them; -1 otherwise.
int PackedLayout(const SkinJobData& job)
{
    // The kernels are handed one vertex range and no destination stride, so both strides have to
    // agree. Tangents without normals match no kernel and end at -1.
    if (job.sourceStride != job.destinationStride)
        return -1;
    if (!job.hasNormals && !job.hasTangents && job.sourceStride == 12)
        return 0;
    if (job.hasNormals && !job.hasTangents && job.normalOffset == 12 && job.sourceStride == 24)
        return 1;
    if (job.hasNormals && job.hasTangents && job.normalOffset == 12 && job.tangentOffset == 24 &&
        job.sourceStride == 40)
        return 2;
    return -1;
}

void Skin(const SkinJobData& job, const void* source, void* destination)
{
    // Row of the kernel table. Counts other than 1 and 2 are treated as 4, so the influences must
    // then be BoneInfluence4.
    const int bones = job.bonesPerVertex == 1 ? 0 : job.bonesPerVertex == 2 ? 1 : 2;
    const int layout = PackedLayout(job);
    if (layout >= 0)
    {
        static constexpr SkinVerticesFunc kKernels[3][3] = {
            {&SkinVertices1BoneP, &SkinVertices1BonePN, &SkinVertices1BonePNT},
            {&SkinVertices2BonesP, &SkinVertices2BonesPN, &SkinVertices2BonesPNT},
            {&SkinVertices4BonesP, &SkinVertices4BonesPN, &SkinVertices4BonesPNT},
        };
        const uint8_t* begin = static_cast<const uint8_t*>(source);
        kKernels[bones][layout](job.boneMatrices, begin, begin + size_t(job.vertexCount) * size_t(job.sourceStride),
                                job.boneInfluences, destination);
        return;
    }
    // Tangents are only skinned together with normals; without normals only
    // the positions are.
    const bool normals = job.hasNormals;
    const bool tangents = job.hasNormals && job.hasTangents;
    if (bones == 0)
        SkinGeneral<1>(job, source, destination, normals, tangents);
    else if (bones == 1)
        SkinGeneral<2>(job, source, destination, normals, tangents);
    else
        SkinGeneral<4>(job, source, destination, normals, tangents);
}
} // namespace

SkinJobData* AllocateSkinJob(int32_t boneCount, int32_t blendShapeWeightCount, int32_t matrixCount)
{
    const size_t matrices = size_t(std::max({boneCount, matrixCount, 0}));
    const size_t weights = size_t(std::max(blendShapeWeightCount, 0));
    // Rounded up to a multiple of 64 so that the matrices behind the header are aligned like the
    // block itself; a header of 136 bytes would take 192.
    const size_t headBytes = (sizeof(SkinJobData) + 63) & ~size_t(63);
    void* memory = KAVEL_MALLOC_ALIGNED(kMemTempJobAlloc, headBytes + matrices * sizeof(Matrix4x4f) +
                                                              weights * sizeof(float), 64);
    if (memory == nullptr)
        return nullptr;
    auto* job = new (memory) SkinJobData();
    uint8_t* tail = static_cast<uint8_t*>(memory) + headBytes;
    // Keeps the number of bones, not of matrices. With boneCount 0 and matrixCount 1 the job holds
    // a matrix but no bones, which, without blend shapes, leads DeformMesh to its lone-matrix
    // path.
    job->boneCount = std::max(boneCount, 0);
    job->blendShapeWeightCount = int32_t(weights);
    job->boneMatrices = matrices > 0 ? reinterpret_cast<Matrix4x4f*>(tail) : nullptr;
    job->blendShapeWeights = weights > 0 ? reinterpret_cast<float*>(tail + matrices * sizeof(Matrix4x4f)) : nullptr;
    job->deleteWhenDone = true;
    return job;
}

// With deleteWhenDone set, as AllocateSkinJob leaves it, the data is gone when this returns, so
// whoever scheduled the job must not touch it afterwards.
void RunSkinJob(void* jobData)
{
    SkinJobData& job = *static_cast<SkinJobData*>(jobData);
    if (job.optionalDestination != nullptr)
        job.destination = job.optionalDestination;
    DeformMesh(job);
    if (job.deleteWhenDone)
        FreeSkinJob(&job);
}

void FreeSkinJob(SkinJobData* job)
{
    if (job == nullptr)
        return;
    // A job can be freed without having run, so the wait is needed here too: the work behind the
    // fence may still be using this block.
    if (!job->dependencyFence.IsClear())
        SyncFence(job->dependencyFence);
    if (job->sharedData != nullptr)
        job->sharedData->ReleaseWithLabel(kMemVertexData);
    // The object was built with placement new, so its destructor is called by hand before the
    // block goes back under the label it was allocated with.
    job->~SkinJobData();
    KAVEL_FREE(kMemTempJobAlloc, job);
}

void DeformMesh(SkinJobData& job)
{
    if (!job.dependencyFence.IsClear())
        SyncFence(job.dependencyFence);
    if (job.destination == nullptr || job.sourceVertices == nullptr || job.vertexCount <= 0)
        return;

    const bool bones = job.boneCount > 0 && job.boneInfluences != nullptr && job.boneMatrices != nullptr;
    const bool blendShapes =
        job.blendShapes != nullptr && job.blendShapeWeightCount > 0 && job.blendShapeWeights != nullptr;
    if (!bones && !blendShapes)
    {
        CopyVertices(job.sourceVertices, job.sourceStride, job.destination, job.destinationStride, job.vertexCount);
        // A lone matrix turns the positions; its translation is not applied.
        if (job.boneMatrices != nullptr)
        {
            for (int32_t v = 0; v < job.vertexCount; ++v)
            {
                uint8_t* at = static_cast<uint8_t*>(job.destination) + size_t(v) * size_t(job.destinationStride);
                StoreVector3(at, job.boneMatrices[0].MultiplyVector3(LoadVector3(at)));
            }
        }
        return;
    }

    const void* source = job.sourceVertices;
    void* shaped = nullptr;
    if (blendShapes)
    {
        // The shapes are applied in a temporary copy with the source stride, since the source is
        // read-only and the destination can have another stride. If the copy cannot be allocated,
        // the destination is left untouched.
        shaped = KAVEL_MALLOC(kMemTempAlloc, size_t(job.vertexCount) * size_t(job.sourceStride));
        if (shaped == nullptr)
            return;
        ApplyBlendShapes(job, shaped);
        if (!bones)
        {
            CopyVertices(shaped, job.sourceStride, job.destination, job.destinationStride, job.vertexCount);
            KAVEL_FREE(kMemTempAlloc, shaped);
            return;
        }
        source = shaped;
    }
    Skin(job, source, job.destination);
    if (shaped != nullptr)
        KAVEL_FREE(kMemTempAlloc, shaped);
}

void ApplyBlendShapes(const SkinJobData& job, void* destination)
{
    std::memcpy(destination, job.sourceVertices, size_t(job.vertexCount) * size_t(job.sourceStride));
    if (job.blendShapes == nullptr || job.blendShapeWeights == nullptr)
        return;
    const BlendShapeData& data = *job.blendShapes;
    // Channels without a weight and weights without a channel are ignored.
    const size_t channels = std::min(size_t(std::max(job.blendShapeWeightCount, 0)), data.channels.size());
    for (size_t c = 0; c < channels; ++c)
    {
        const float w = job.blendShapeWeights[c];
        // The negated comparison also skips a NaN weight.
        if (!(w > kMinBlendShapeWeight))
            continue;
        const int32_t first = data.channels[c].frameIndex;
        const int32_t frames = data.channels[c].frameCount;
        // Asset data: a channel whose frames are not all there is skipped.
        if (first < 0 || frames <= 0 || size_t(first) + size_t(frames) > data.shapes.size() ||
            size_t(first) + size_t(frames) > data.fullWeights.size())
            continue;
        const float* full = data.fullWeights.data() + first;
        // Below the first frame the shape fades in from the undeformed mesh: with a first full
        // weight of 50, a channel weight of 25 applies that frame at 0.5. A single frame takes
        // this path at higher weights as well, where ApplyBlendShapeFrame caps the ratio at 1.
        if (w < full[0] || frames == 1)
        {
            ApplyBlendShapeFrame(first, data, job, destination, w / full[0]);
            continue;
        }
        // Finds the pair of frames around w, relying on ascending full weights. With full weights
        // 50 and 100 and w at 75, j stays 0 and t becomes 0.5, so both frames are added at half
        // strength; with w at 120, j reaches 1, the last frame.
        int32_t j = 0;
        while (j < frames - 1 && full[j + 1] < w)
            ++j;
        // At or beyond the last frame's full weight there is no frame to
        // blend towards: the last one applies fully.
        if (j == frames - 1)
        {
            ApplyBlendShapeFrame(first + j, data, job, destination, 1.0f);
            continue;
        }
        const float a = full[j];
        const float b = full[j + 1];
        // Two frames with equal full weights would divide by zero; the later one is then applied
        // fully.
        const float t = b > a ? (w - a) / (b - a) : 1.0f;
        ApplyBlendShapeFrame(first + j, data, job, destination, 1.0f - t);
        ApplyBlendShapeFrame(first + j + 1, data, job, destination, t);
    }
}

void ApplyBlendShapeFrame(int32_t frame, const BlendShapeData& data, const SkinJobData& job, void* destination,
                          float weight)
{
    if (!(weight > kMinBlendShapeWeight))
        return;
    weight = std::min(weight, 1.0f);
    if (frame < 0 || size_t(frame) >= data.shapes.size())
        return;
    // The sum below is widened to 64 bits first, so large values cannot wrap round into a range
    // that looks valid.
    const MeshBlendShape& shape = data.shapes[size_t(frame)];
    // Asset data: a frame whose vertices are not all there is skipped.
    if (uint64_t(shape.firstVertex) + shape.vertexCount > data.vertices.size())
        return;
    // Tangent deltas also require normals, matching Skin, which leaves tangents alone on vertices
    // without normals.
    const bool normals = job.hasNormals && shape.hasNormals;
    const bool tangents = normals && job.hasTangents && shape.hasTangents;
    const uint32_t vertexCount = uint32_t(std::max(job.vertexCount, 0));
    for (uint32_t i = 0; i < shape.vertexCount; ++i)
    {
        const BlendShapeVertex& v = data.vertices[size_t(shape.firstVertex) + i];
        // Deltas are sparse and name the vertex they move; an index beyond the mesh would write
        // past the end of the destination.
        if (v.index >= vertexCount)
            continue;
        uint8_t* at = static_cast<uint8_t*>(destination) + size_t(v.index) * size_t(job.sourceStride);
        AddScaled(at, weight, v.vertex);
        if (normals)
            AddScaled(at + job.normalOffset, weight, v.normal);
        if (tangents)
            AddScaled(at + job.tangentOffset, weight, v.tangent);
    }
}
