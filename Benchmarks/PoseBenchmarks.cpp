// Skeleton and human pose arithmetic of the animation runtime beside plain
// scalar code doing the same work: the global pose of a 64-node skeleton
// (t = P.t + rotate(P.q, P.s ⊙ L.t), q = P.q ⊗ L.q, s = P.s ⊙ L.s over an
// array of the same transforms), and a four-input weighted human pose mix
// (the sign test of each rotation against the running sum, the sums of the
// five transforms, 92 muscles and 7 translation DoF, then the identity
// padding and normalization).
#include "Benchmarks/RuntimeStaticsBenchmarkMain.h"
#include "Runtime/Animation/Kinetra/HumanPoseOperations.h"
#include "Runtime/Animation/Kinetra/Tests/Support/SkeletonBuilders.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace
{
using namespace kinetra;
using namespace kinetra_test;

constexpr uint32_t kNodes = 64;

// Gives raw 64-byte aligned storage in which no constructor runs, so elements must be written
// before they are read, and std::free releases it. aligned_alloc wants a size that is a multiple
// of the alignment, hence the rounding up: three int32_t are 12 bytes and become 64.
template <class T> T* CHeapArray(size_t count)
{
    return static_cast<T*>(std::aligned_alloc(64, (sizeof(T) * count + 63) / 64 * 64));
}

// Quaternions are stored x, y, z, w, so the scalar part is q[3]. The fourth floats of t and s are
// padding, held at 0 and 1.
struct PlainTransform
{
    float t[4], q[4], s[4];
};

// Depends on the index alone, so the fixture and both benchmarks can rebuild identical local
// transforms. Node 7, for example, gets t = (0.2, 0.5, -0.2) and a scale of 1.03 in x.
xform NodeTransform(uint32_t i)
{
    xform x;
    x.t = float3{0.1f * float(i % 5), 0.5f, -0.2f * float(i % 3), 0};
    // n is the length of (0.3, a, -0.2, 1). Dividing by it gives the unit quaternion that
    // RotatePlain requires.
    const float a = 0.05f * float(i), n = std::sqrt(0.09f + a * a + 0.04f + 1.0f);
    x.q = float4{0.3f / n, a / n, -0.2f / n, 1.0f / n};
    x.s = float3{1.0f + 0.01f * float(i % 4), 1, 0.99f, 1};
    return x;
}

struct PoseFixture
{
    // Must stay the first member: the initializers below allocate from it, and members initialize
    // in declaration order. The skeleton likewise has to precede the two poses built from it.
    memory::ChainedAllocator blocks;
    const Skeleton* skeleton = BuildSkeleton(TreeSkeletonSpec(kNodes), blocks);
    SkeletonPose* local = NewSkeletonPose(*skeleton, blocks);
    SkeletonPose* global = NewSkeletonPose(*skeleton, blocks);
    PoseFixture()
    {
        // Only the local pose is filled here; the global one holds no result until
        // ComputeGlobalPose writes it.
        for (uint32_t i = 0; i < kNodes; ++i)
            local->m_X[i] = NodeTransform(i);
    }
};

// v rotated by the unit quaternion q, as q ⊗ v ⊗ conj(q) expands.
inline void RotatePlain(const float* q, const float* v, float* out)
{
    // With u the vector part of q, this is t = 2(u × v), and the result is v + w·t + u × t, which
    // saves two full quaternion products. A quarter turn about z, q = (0, 0, 0.707, 0.707), takes
    // v = (1, 0, 0) to t = (0, 1.414, 0) and so to (0, 1, 0).
    const float tx = 2.0f * (q[1] * v[2] - q[2] * v[1]);
    const float ty = 2.0f * (q[2] * v[0] - q[0] * v[2]);
    const float tz = 2.0f * (q[0] * v[1] - q[1] * v[0]);
    out[0] = v[0] + q[3] * tx + (q[1] * tz - q[2] * ty);
    out[1] = v[1] + q[3] * ty + (q[2] * tx - q[0] * tz);
    out[2] = v[2] + q[3] * tz + (q[0] * ty - q[1] * tx);
}

// One forward pass suffices because each parent must have a lower index than its children;
// otherwise global[parents[i]] would be read before it is written.
void ReferenceGlobalPose(const int32_t* parents, const PlainTransform* local, PlainTransform* global, uint32_t n)
{
    // Node 0 is the root, so its entry in parents is never read and may hold any value. n must be
    // at least 1.
    global[0] = local[0];
    for (uint32_t i = 1; i < n; ++i)
    {
        const PlainTransform& p = global[parents[i]];
        const PlainTransform& l = local[i];
        PlainTransform& g = global[i];
        // The parent's scale applies to the child's offset before the parent's rotation does;
        // swapping the two gives another position when the scale is not uniform.
        const float scaled[3] = {p.s[0] * l.t[0], p.s[1] * l.t[1], p.s[2] * l.t[2]};
        float r[3];
        RotatePlain(p.q, scaled, r);
        g.t[0] = p.t[0] + r[0];
        g.t[1] = p.t[1] + r[1];
        g.t[2] = p.t[2] + r[2];
        g.t[3] = 0;
        const float *a = p.q, *b = l.q;
        // Hamilton product with the parent on the left. It does not commute, so exchanging a and b
        // would apply the rotations in the wrong order.
        g.q[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
        g.q[1] = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
        g.q[2] = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
        g.q[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
        for (int k = 0; k < 4; ++k)
            g.s[k] = p.s[k] * l.s[k];
    }
}

void BM_ComputeGlobalPose(benchmark::State& state)
{
    PoseFixture f;
    for (auto _ : state)
    {
        ComputeGlobalPose(*f.skeleton, *f.local, *f.global);
        benchmark::DoNotOptimize(f.global->m_X[kNodes - 1].t.x);
    }
    // The same work as the reference: compare the deepest node.
    int32_t parents[kNodes];
    // The check runs after the timed loop, so neither these allocations nor the reference pass
    // count towards the result.
    PlainTransform* local = CHeapArray<PlainTransform>(kNodes);
    PlainTransform* global = CHeapArray<PlainTransform>(kNodes);
    for (uint32_t i = 0; i < kNodes; ++i)
    {
        parents[i] = f.skeleton->m_Node[i].m_ParentId;
        const xform x = NodeTransform(i);
        local[i] = PlainTransform{{x.t.x, x.t.y, x.t.z, 0}, {x.q.x, x.q.y, x.q.z, x.q.w}, {x.s.x, x.s.y, x.s.z, 1}};
    }
    ReferenceGlobalPose(parents, local, global, kNodes);
    const xform& last = f.global->m_X[kNodes - 1];
    // The tolerance leaves room for rounding, since the two versions may order their float
    // operations differently. One translation and one rotation component of the last node stand
    // for the whole pose, and errors made in its ancestors carry down into them.
    if (std::fabs(last.t.x - global[kNodes - 1].t[0]) > 1e-4f || std::fabs(last.q.y - global[kNodes - 1].q[1]) > 1e-4f)
        state.SkipWithError("the global pose differs from the reference");
    std::free(local);
    std::free(global);
    // Counts nodes rather than passes, as the reference does, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_ComputeGlobalPose);

void BM_ComputeGlobalPoseReference(benchmark::State& state)
{
    PoseFixture f;
    int32_t* parents = CHeapArray<int32_t>(kNodes);
    PlainTransform* local = CHeapArray<PlainTransform>(kNodes);
    PlainTransform* global = CHeapArray<PlainTransform>(kNodes);
    for (uint32_t i = 0; i < kNodes; ++i)
    {
        // Parents and local transforms are copied out before timing starts, so the loop below
        // touches plain arrays only.
        parents[i] = f.skeleton->m_Node[i].m_ParentId;
        const xform x = NodeTransform(i);
        local[i] = PlainTransform{{x.t.x, x.t.y, x.t.z, 0}, {x.q.x, x.q.y, x.q.z, x.q.w}, {x.s.x, x.s.y, x.s.z, 1}};
    }
    for (auto _ : state)
    {
        ReferenceGlobalPose(parents, local, global, kNodes);
        benchmark::DoNotOptimize(global[kNodes - 1].t[0]);
    }
    if (global[kNodes - 1].q[3] == 0.0f)
        state.SkipWithError("no pose");
    std::free(parents);
    std::free(local);
    std::free(global);
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_ComputeGlobalPoseReference);
// bench-target: BM_ComputeGlobalPose <= 1.0x BM_ComputeGlobalPoseReference

// Four poses with distinct values; the second has its rotations negated so
// the sign test flips them.
constexpr int kInputs = 4;
// The weights add up to 0.85 on purpose: the missing 0.15 makes the blend exercise its identity
// padding.
constexpr float kWeights[kInputs] = {0.1f, 0.2f, 0.3f, 0.25f};

HumanPose InputPose(int k)
{
    HumanPose p;
    // Needed because the code below leaves some fields alone, such as the scale of each transform.
    InitHumanPose(p);
    // q and -q are the same rotation, so negating input 1 must not change the mix if the sign test
    // works.
    const float sign = k == 1 ? -1.0f : 1.0f;
    for (int i = 0; i < 5; ++i)
    {
        xform& x = i == 0 ? p.m_RootX : p.m_GoalArray[size_t(i - 1)].m_X;
        x.t = float3{float(k + i), 0.5f * float(k), -float(i), 0};
        const float a = 0.1f * float(k + i), n = std::sqrt(a * a + 0.04f + 1.0f);
        x.q = float4{sign * a / n, sign * 0.2f / n, 0, sign / n};
    }
    // Linear in both i and k, so the mixed value is known in advance: 0.85 · 0.01i plus the
    // weighted sum of k, which is 0.2 + 0.6 + 0.75 = 1.55.
    for (size_t i = 0; i < HumanPose::kDoFCount; ++i)
        p.m_DoFArray[i] = 0.01f * float(i) + float(k);
    for (size_t i = 0; i < HandPose::kDoFCount; ++i)
    {
        p.m_LeftHandPose.m_DoFArray[i] = 0.02f * float(i);
        p.m_RightHandPose.m_DoFArray[i] = -0.02f * float(i) * float(k);
    }
    for (size_t i = 0; i < HumanPose::kTDoFCount; ++i)
        p.m_TDoFArray[i] = float3{float(i), float(k), 0.5f, 0};
    return p;
}

void BM_HumanPoseMix(benchmark::State& state)
{
    HumanPose* inputs = CHeapArray<HumanPose>(kInputs);
    for (int k = 0; k < kInputs; ++k)
        inputs[k] = InputPose(k);
    HumanPose* mix = CHeapArray<HumanPose>(1);
    float total = 0;
    for (float w : kWeights)
        total += w;
    for (auto _ : state)
    {
        // Accumulation adds to what the mix already holds, so without this reset every iteration
        // would pile onto the last.
        ZeroHumanPose(*mix);
        for (int k = 0; k < kInputs; ++k)
            AccumulateHumanPose(*mix, inputs[k], kWeights[k]);
        FinishHumanPoseBlend(*mix, total);
        benchmark::DoNotOptimize(mix->m_DoFArray[51]);
    }
    // The root rotation of the mix against the same sums done by hand.
    float q[4] = {0, 0, 0, 0};
    // The sum starts at zero, so the first dot product is 0 and input 0 goes in unflipped. Input 1
    // then gives a negative dot product, and its weight of -0.2 cancels the negation made in
    // InputPose.
    for (int k = 0; k < kInputs; ++k)
    {
        const float4& r = inputs[k].m_RootX.q;
        const float d = q[0] * r.x + q[1] * r.y + q[2] * r.z + q[3] * r.w;
        const float s = d < 0 ? -kWeights[k] : kWeights[k];
        q[0] += s * r.x, q[1] += s * r.y, q[2] += s * r.z, q[3] += s * r.w;
    }
    // The leftover weight of 0.15 goes to the identity rotation (0, 0, 0, 1), which only adds to
    // w.
    q[3] += 1.0f - total;
    const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Muscle 10 of input k is 0.1 + k, so the mix must hold 0.085 + 1.55 = 1.635. Muscles are
    // neither padded nor divided by the total weight.
    if (std::fabs(mix->m_RootX.q.w - q[3] / n) > 1e-5f ||
        std::fabs(mix->m_DoFArray[10] - (0.85f * 0.1f + 1.55f)) > 1e-4f)
        state.SkipWithError("the mix differs from the reference");
    std::free(inputs);
    std::free(mix);
    state.SetItemsProcessed(state.iterations() * kInputs);
}
BENCHMARK(BM_HumanPoseMix);

// The mixed floats of one pose in one array: five transforms (t then q, four
// floats each), then 52 + 20 + 20 muscles, then 7 × 4 translation DoF.
constexpr size_t kTransformFloats = 5 * 8;
constexpr size_t kDoFFloats = 52 + 20 + 20 + 28;
struct PlainPose
{
    float transforms[kTransformFloats];
    // Body muscles take 0 to 51, the left hand 52 to 71, the right hand 72 to 91 and the
    // translations 92 to 119.
    float dof[kDoFFloats];
};

// Drops the scale of each transform, which the reference mix does not blend.
PlainPose ToPlain(const HumanPose& p)
{
    PlainPose out{};
    for (int i = 0; i < 5; ++i)
    {
        const xform& x = i == 0 ? p.m_RootX : p.m_GoalArray[size_t(i - 1)].m_X;
        const float v[8] = {x.t.x, x.t.y, x.t.z, x.t.w, x.q.x, x.q.y, x.q.z, x.q.w};
        for (int k = 0; k < 8; ++k)
            out.transforms[8 * i + k] = v[k];
    }
    // One cursor runs through all four groups, so their sizes must add up to kDoFFloats or the
    // writes leave the array.
    size_t at = 0;
    for (float v : p.m_DoFArray.m_Data)
        out.dof[at++] = v;
    for (float v : p.m_LeftHandPose.m_DoFArray.m_Data)
        out.dof[at++] = v;
    for (float v : p.m_RightHandPose.m_DoFArray.m_Data)
        out.dof[at++] = v;
    // The w lane is copied too, which makes 7 × 4 = 28 floats.
    for (const float3& v : p.m_TDoFArray.m_Data)
        for (float c : {v.x, v.y, v.z, v.w})
            out.dof[at++] = c;
    return out;
}

void BM_HumanPoseMixReference(benchmark::State& state)
{
    PlainPose* inputs = CHeapArray<PlainPose>(kInputs);
    for (int k = 0; k < kInputs; ++k)
        inputs[k] = ToPlain(InputPose(k));
    PlainPose* mix = CHeapArray<PlainPose>(1);
    float total = 0;
    for (float w : kWeights)
        total += w;
    for (auto _ : state)
    {
        for (float& v : mix->transforms)
            v = 0;
        for (float& v : mix->dof)
            v = 0;
        for (int k = 0; k < kInputs; ++k)
        {
            const float w = kWeights[k];
            const PlainPose& in = inputs[k];
            for (int i = 0; i < 5; ++i)
            {
                float* t = &mix->transforms[8 * i];
                const float* u = &in.transforms[8 * i];
                // Floats 4 to 7 of each block are the quaternion; a negative dot product means the
                // input lies on the opposite side from the running sum.
                const float d = t[4] * u[4] + t[5] * u[5] + t[6] * u[6] + t[7] * u[7];
                const float s = d < 0 ? -w : w;
                for (int c = 0; c < 4; ++c)
                {
                    // Translations keep the plain weight. Using s here would mirror a position
                    // whenever its rotation was flipped.
                    t[c] += w * u[c];
                    t[4 + c] += s * u[4 + c];
                }
            }
            for (size_t i = 0; i < kDoFFloats; ++i)
                mix->dof[i] += w * in.dof[i];
        }
        const float m = 1.0f - total;
        // Clamped to 0..1, so weights adding up to more than 1 get no padding instead of a
        // negative one; here it is 0.15.
        const float pad = m < 0 ? 0 : m > 1 ? 1 : m;
        for (int i = 0; i < 5; ++i)
        {
            float* q = &mix->transforms[8 * i + 4];
            q[3] += pad;
            const float r = 1.0f / std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            for (int c = 0; c < 4; ++c)
                q[c] *= r;
        }
        benchmark::DoNotOptimize(mix->dof[51]);
    }
    if (std::fabs(mix->dof[10] - (0.85f * 0.1f + 1.55f)) > 1e-4f)
        state.SkipWithError("no mix");
    std::free(inputs);
    std::free(mix);
    state.SetItemsProcessed(state.iterations() * kInputs);
}
BENCHMARK(BM_HumanPoseMixReference);
// bench-target: BM_HumanPoseMix <= 1.0x BM_HumanPoseMixReference
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRuntimeStatics(argc, argv);
}
