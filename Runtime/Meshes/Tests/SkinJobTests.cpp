/*
 * Checks the job that deforms mesh vertices on the CPU. A job points into the test's own source,
 * destination, influence and shape data, which must therefore outlive it. The deformation applies
 * blend shapes first and then bones; without bones it applies a lone matrix or just copies the
 * vertices. Most cases call the deform function directly and free the job themselves, while the
 * last one goes through the job function, which frees it. Results are read back from the raw bytes
 * at the layout's offsets and compared with hand-worked values.
 */
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/VertexKernels.h"
#include "Runtime/Core/Tests/VectorExpect.h"
#include "Runtime/Meshes/BlendShape.h"
#include "Runtime/Meshes/SkinJob.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Vertex layouts the skin job meets: byte offsets of normal and tangent (-1
// when absent) within a vertex of the given stride.
struct SkinLayout
{
    const char* name;
    int32_t stride;
    int32_t normalOffset;
    int32_t tangentOffset;
};
constexpr SkinLayout kP = {"P", 12, -1, -1};
constexpr SkinLayout kPN = {"PN", 24, 12, -1};
// A tangent has four floats, the last being its sign, so the stride is 12 + 12 + 16 = 40.
constexpr SkinLayout kPNT = {"PNT", 40, 12, 24};
constexpr SkinLayout kPNWithExtra = {"PN+extra", 32, 12, -1}; // a float pair after the normal
// The tangent follows the position directly, which gives 12 + 16 = 28 bytes.
constexpr SkinLayout kPTNoNormal = {"PT", 28, -1, 12};

// Copies bytes, so the offset needs no alignment. Nothing checks the room: the caller must leave
// four bytes for each value after the offset.
void PutFloats(std::vector<uint8_t>& bytes, size_t at, std::initializer_list<float> values)
{
    std::memcpy(bytes.data() + at, values.begin(), values.size() * sizeof(float));
}

Vector3f GetVector3(const std::vector<uint8_t>& bytes, size_t at)
{
    float f[3];
    std::memcpy(f, bytes.data() + at, sizeof(f));
    return Vector3f(f[0], f[1], f[2]);
}

float GetFloat(const std::vector<uint8_t>& bytes, size_t at)
{
    float f;
    std::memcpy(&f, bytes.data() + at, sizeof(f));
    return f;
}

// count vertices at (1, 1, 1) with normal (0, 1, 0), tangent (1, 0, 0, -1),
// and 7, 8 in any further bytes.
std::vector<uint8_t> MakeVertices(const SkinLayout& layout, int32_t count)
{
    std::vector<uint8_t> bytes(size_t(layout.stride) * size_t(count));
    for (int32_t v = 0; v < count; ++v)
    {
        const size_t base = size_t(v) * size_t(layout.stride);
        PutFloats(bytes, base, {1.0f, 1.0f, 1.0f});
        if (layout.normalOffset >= 0)
            PutFloats(bytes, base + size_t(layout.normalOffset), {0.0f, 1.0f, 0.0f});
        if (layout.tangentOffset >= 0)
            PutFloats(bytes, base + size_t(layout.tangentOffset), {1.0f, 0.0f, 0.0f, -1.0f});
        // The layout is recognized by its stride of 32, which no other layout here has. A new one
        // of the same stride would get these two floats as well.
        if (layout.stride == kPNWithExtra.stride)
            PutFloats(bytes, base + 24, {7.0f, 8.0f});
    }
    return bytes;
}

// A job over source with the layout; bones matrices room and weights room.
SkinJobData* MakeJob(const SkinLayout& layout, const std::vector<uint8_t>& source, std::vector<uint8_t>& destination,
                     int32_t bones, int32_t weights, int32_t matrices = 0)
{
    // The room for matrices and weights is fixed by this call, so a test must ask here for what it
    // fills in later.
    SkinJobData* job = AllocateSkinJob(bones, weights, matrices);
    job->destination = destination.data();
    job->sourceVertices = source.data();
    job->sourceStride = layout.stride;
    job->destinationStride = layout.stride;
    // The flags tell whether a channel exists. An absent channel's offset of -1 becomes 0 below,
    // so the offset alone cannot show that it is missing.
    job->hasNormals = layout.normalOffset >= 0;
    job->hasTangents = layout.tangentOffset >= 0;
    job->normalOffset = std::max(layout.normalOffset, 0);
    job->tangentOffset = std::max(layout.tangentOffset, 0);
    // The source must hold whole vertices: 80 bytes at a stride of 40 make 2.
    job->vertexCount = int32_t(source.size() / size_t(layout.stride));
    return job;
}

BlendShapeVertex ShapeVertex(uint32_t index, Vector3f vertex, Vector3f normal = Vector3f(0, 0, 0))
{
    BlendShapeVertex v;
    v.index = index;
    v.vertex = vertex;
    v.normal = normal;
    // The tangent delta is the same for each shape vertex, so the resulting tangent z is three
    // times the applied fraction of the frames that carry tangents.
    v.tangent = Vector3f(0.0f, 0.0f, 3.0f);
    return v;
}

// Frame 0 moves vertex 0 by (1, 0, 0) and its normal by (0, 0, 1); frame 1
// moves it by (0, 1, 0) and carries a normal delta it does not apply.
// Channel 0 covers both frames (or frame 0 alone) with the full weights given.
BlendShapeData MakeShapes(const std::vector<float>& fullWeights)
{
    BlendShapeData data;
    data.vertices.push_back(ShapeVertex(0, Vector3f(1, 0, 0), Vector3f(0, 0, 1)));
    // The normal delta of 5 is a trap: applied in spite of the frame's false flag, it would lift
    // the normal's y from 1 to 6.
    data.vertices.push_back(ShapeVertex(0, Vector3f(0, 1, 0), Vector3f(0, 5, 0)));
    data.shapes.push_back(MeshBlendShape{0, 1, true, true});
    data.shapes.push_back(MeshBlendShape{1, 1, false, false});
    MeshBlendShapeChannel channel;
    channel.frameIndex = 0;
    // One full weight per frame, so the length of the list decides whether the channel covers one
    // frame or two.
    channel.frameCount = int32_t(fullWeights.size());
    data.channels.push_back(channel);
    for (float w : fullWeights)
        data.fullWeights.push_back(w);
    // Frame 1 exists even when channel 0 leaves it out. The extra entry gives it a full weight,
    // which a second channel needs in order to use it.
    if (fullWeights.size() == 1)
        data.fullWeights.push_back(100.0f);
    return data;
}

TEST(SkinJobTest, ChannelWeightsPickAndBlendTheFrames)
{
    struct Case
    {
        const char* name;
        std::vector<float> fullWeights;
        float weight;
        float frame0; // applied fraction
        float frame1;
    };
    // Below the first full weight, frame 0 is scaled: 25 / 50 = 0.5. Between two, the frames are
    // blended: (75 - 50) / (100 - 50) = 0.5 goes to frame 1 and the rest to frame 0. Weights past
    // the last full weight count as that weight, and negative or tiny ones apply nothing.
    const Case cases[] = {
        {"half of one frame", {100.0f}, 50.0f, 0.5f, 0.0f},
        {"beyond one frame counts as full", {100.0f}, 250.0f, 1.0f, 0.0f},
        {"below the first of two", {50.0f, 100.0f}, 25.0f, 0.5f, 0.0f},
        {"between two", {50.0f, 100.0f}, 75.0f, 0.5f, 0.5f},
        {"at the last", {50.0f, 100.0f}, 100.0f, 0.0f, 1.0f},
        {"beyond the last applies it fully", {50.0f, 100.0f}, 150.0f, 0.0f, 1.0f},
        {"too small to count", {100.0f}, 0.00005f, 0.0f, 0.0f},
        {"negative", {50.0f, 100.0f}, -20.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        const BlendShapeData data = MakeShapes(c.fullWeights);
        const std::vector<uint8_t> source = MakeVertices(kPNT, 2);
        // The fill differs from the expected results, so bytes the job fails to write would show.
        std::vector<uint8_t> destination(source.size(), 0xCD);
        SkinJobData* job = MakeJob(kPNT, source, destination, 0, 1);
        job->blendShapes = &data;
        job->blendShapeWeights[0] = c.weight;
        DeformMesh(*job);
        FreeSkinJob(job);

        SCOPED_TRACE(c.name);
        // Frame 0 moves only x and frame 1 only y, so each axis shows the fraction of one frame.
        ExpectVector3Near(GetVector3(destination, 0), Vector3f(1 + c.frame0, 1 + c.frame1, 1), 1e-6f);
        // Only the frame that has normals moves them; tangents follow.
        ExpectVector3Near(GetVector3(destination, 12), Vector3f(0, 1, c.frame0), 1e-6f);
        ExpectVector3Near(GetVector3(destination, 24), Vector3f(1, 0, 3 * c.frame0), 1e-6f);
        // The tangent's fourth float carries its sign and takes no delta.
        EXPECT_EQ(GetFloat(destination, 36), -1.0f);
        // The second vertex starts at byte 40. No delta names it, but it still has to be copied to
        // the destination.
        EXPECT_EQ(std::memcmp(destination.data() + 40, source.data() + 40, 40), 0) << "second vertex untouched";
    }
}

TEST(SkinJobTest, DamagedBlendShapeDataIsSkippedWhereItPointsOutside)
{
    // Channel 0 is sound (one frame, full at 100); each case damages a
    // second channel, or adds a stray vertex to the sound frame. The sound
    // channel still applies; nothing is written outside the vertices.
    struct Case
    {
        const char* name;
        void (*damage)(BlendShapeData&);
    };
    // Each case goes just past one limit: a vertex index of 2 in a mesh of 2, a frame of 40
    // vertices, 5 frames starting at frame 1, a full weight list too short for frame 1, and a
    // start below 0.
    const Case cases[] = {
        {"vertex index beyond the mesh",
         [](BlendShapeData& d)
         {
             // The swap puts the stray vertex second, inside frame 0's enlarged range. Frame 1,
             // which starts at the second entry, then holds the stray one too, so channel 1 moves
             // nothing in this case either.
             d.vertices.push_back(ShapeVertex(2, Vector3f(9, 9, 9)));
             d.shapes[0].vertexCount = 2;
             std::swap(d.vertices[1], d.vertices[2]);
         }},
        {"frame past the shape vertices", [](BlendShapeData& d) { d.shapes[1] = MeshBlendShape{1, 40, true, true}; }},
        {"channel frames past the frames", [](BlendShapeData& d) { d.channels[1].frameCount = 5; }},
        {"channel frames past the full weights", [](BlendShapeData& d) { d.fullWeights.resize_uninitialized(1); }},
        {"negative frame index", [](BlendShapeData& d) { d.channels[1].frameIndex = -1; }},
    };
    for (const Case& c : cases)
    {
        BlendShapeData data = MakeShapes({100.0f});
        MeshBlendShapeChannel second;
        // Sound, this channel would apply frame 1 in full and raise y of vertex 0 to 2. The
        // expected y of 1 therefore shows that it was skipped.
        second.frameIndex = 1;
        second.frameCount = 1;
        data.channels.push_back(second);
        c.damage(data);

        const std::vector<uint8_t> source = MakeVertices(kPN, 2);
        std::vector<uint8_t> destination(source.size());
        SkinJobData* job = MakeJob(kPN, source, destination, 0, 2);
        job->blendShapes = &data;
        job->blendShapeWeights[0] = 100.0f;
        job->blendShapeWeights[1] = 100.0f;
        // Both weights are full, so a skipped channel is due to its data and not to its weight.
        DeformMesh(*job);
        FreeSkinJob(job);

        SCOPED_TRACE(c.name);
        ExpectVector3Near(GetVector3(destination, 0), Vector3f(2, 1, 1), 1e-6f);
        // The second vertex, at byte 24, must come through unmoved.
        ExpectVector3Near(GetVector3(destination, 24), Vector3f(1, 1, 1), 1e-6f);
    }
}

TEST(SkinJobTest, SkinningSumsTheWeightedBoneTransformsInEveryLayout)
{
    // Bone 0 moves by (4, 0, 0), bone 1 scales by 2. A vertex at (1, 1, 1)
    // with normal (0, 1, 0) and tangent (1, 0, 0, -1).
    struct Bones
    {
        int32_t perVertex;
        Vector3f position, normal, tangent;
    };
    // Bone 0 takes the vertex to (5, 1, 1) and bone 1 to (2, 2, 2). With 0.25 and 0.75, x is 1.25
    // + 1.5 = 2.75 and y is 0.25 + 1.5 = 1.75. Normals and tangents ignore the translation, so the
    // normal's y is also 1.75.
    const Bones bones[] = {
        {1, Vector3f(2, 2, 2), Vector3f(0, 2, 0), Vector3f(2, 0, 0)},                  // bone 1 only
        {2, Vector3f(2.75f, 1.75f, 1.75f), Vector3f(0, 1.75f, 0), Vector3f(1.75f, 0, 0)}, // 0.25 / 0.75
        {4, Vector3f(3.5f, 1.5f, 1.5f), Vector3f(0, 1.5f, 0), Vector3f(1.5f, 0, 0)},      // 0.25 each on 0, 1, 0, 1
    };
    const SkinLayout layouts[] = {kP, kPN, kPNT, kPNWithExtra, kPTNoNormal};
    constexpr int32_t kVertices = 3;
    for (const Bones& b : bones)
    {
        for (const SkinLayout& layout : layouts)
        {
            const std::vector<uint8_t> source = MakeVertices(layout, kVertices);
            std::vector<uint8_t> destination(source.size(), 0xCD);
            SkinJobData* job = MakeJob(layout, source, destination, 2, 0);
            job->boneMatrices[0].SetTranslate(Vector3f(4, 0, 0));
            job->boneMatrices[1].SetScale(Vector3f(2, 2, 2));
            // This number decides how the untyped influence pointer is read: plain indices for 1,
            // weight and index pairs for 2 or 4. The array assigned below must match it.
            job->bonesPerVertex = b.perVertex;
            // Declared at loop scope because the job only keeps a pointer; the arrays must live
            // until the deformation is done.
            std::vector<int32_t> one(kVertices, 1);
            std::vector<BoneInfluence2> two(kVertices, BoneInfluence2{{0.25f, 0.75f}, {0, 1}});
            std::vector<BoneInfluence4> four(kVertices, BoneInfluence4{{0.25f, 0.25f, 0.25f, 0.25f}, {0, 1, 0, 1}});
            job->boneInfluences = b.perVertex == 1   ? static_cast<const void*>(one.data())
                                  : b.perVertex == 2 ? static_cast<const void*>(two.data())
                                                     : static_cast<const void*>(four.data());
            DeformMesh(*job);
            FreeSkinJob(job);

            SCOPED_TRACE(std::string(layout.name) + " with bones " + std::to_string(b.perVertex));
            for (int32_t v = 0; v < kVertices; ++v)
            {
                const size_t base = size_t(v) * size_t(layout.stride);
                ExpectVector3Near(GetVector3(destination, base), b.position, 1e-5f);
                if (layout.normalOffset >= 0) // not renormalized
                    ExpectVector3Near(GetVector3(destination, base + 12), b.normal, 1e-5f);
                if (layout.tangentOffset >= 0)
                {
                    // Without normals the tangent is not skinned.
                    const Vector3f tangent = layout.normalOffset >= 0 ? b.tangent : Vector3f(1, 0, 0);
                    ExpectVector3Near(GetVector3(destination, base + size_t(layout.tangentOffset)), tangent, 1e-5f);
                    // The sign is carried over unchanged, whether the tangent is skinned or merely
                    // copied.
                    EXPECT_EQ(GetFloat(destination, base + size_t(layout.tangentOffset) + 12), -1.0f);
                }
                // Bytes that belong to no known channel must be copied too, or the fill value
                // would remain here.
                if (layout.stride == kPNWithExtra.stride)
                {
                    EXPECT_EQ(GetFloat(destination, base + 24), 7.0f);
                    EXPECT_EQ(GetFloat(destination, base + 28), 8.0f);
                }
            }
        }
    }
}

TEST(SkinJobTest, DeformPathsWithoutBonesOrWithBlendShapesFirst)
{
    const BlendShapeData data = MakeShapes({100.0f});
    Matrix4x4f turnAndMove;
    turnAndMove.SetIdentity();
    turnAndMove.Get(0, 0) = 3.0f;       // x scaled by 3
    turnAndMove.Get(0, 3) = 50.0f;      // a translation that must not apply
    struct Case
    {
        const char* name;
        bool shapes;
        int32_t bones;    // one bone scaling by 2, or none
        int32_t matrices; // a lone matrix without bones
        Vector3f position;
    };
    // The lone matrix gives x = 3, where its translation would make 53. In the last case the shape
    // comes first, (1 + 1) * 2 = 4; bones first would give 1 * 2 + 1 = 3.
    const Case cases[] = {
        {"copy", false, 0, 0, Vector3f(1, 1, 1)},
        {"lone matrix turns without moving", false, 0, 1, Vector3f(3, 1, 1)},
        {"blend shapes alone", true, 0, 0, Vector3f(2, 1, 1)},
        {"blend shapes then bones", true, 1, 0, Vector3f(4, 2, 2)},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> source = MakeVertices(kPN, 2);
        std::vector<uint8_t> destination(source.size());
        std::vector<uint8_t> optional(source.size());
        // Room for a blend weight or a lone matrix is requested only in the cases that write one.
        SkinJobData* job = MakeJob(kPN, source, destination, c.bones, c.shapes ? 1 : 0, c.matrices);
        // Both vertices follow bone 0. The vector stands outside the condition below because the
        // job reads it later, when it runs.
        const std::vector<int32_t> influences(2, 0);
        if (c.bones > 0)
        {
            job->boneMatrices[0].SetScale(Vector3f(2, 2, 2));
            job->boneInfluences = influences.data();
            job->bonesPerVertex = 1;
        }
        // Without bones, the lone matrix takes the first place in the bone matrix array.
        if (c.matrices > 0)
            job->boneMatrices[0] = turnAndMove;
        if (c.shapes)
        {
            job->blendShapes = &data;
            job->blendShapeWeights[0] = 100.0f;
        }
        // The job function writes the optional destination and frees the job.
        job->optionalDestination = optional.data();
        // The job pointer is dead after this call, so freeing it here as the other tests do would
        // free it twice.
        RunSkinJob(job);

        SCOPED_TRACE(c.name);
        ExpectVector3Near(GetVector3(optional, 0), c.position, 1e-6f);
        // The optional destination replaces the normal one, which must keep its initial zeros.
        EXPECT_EQ(GetVector3(destination, 0), Vector3f(0, 0, 0));
    }
}
} // namespace
