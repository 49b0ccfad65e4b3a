// The two-bone limb solve of the humanoid inverse kinematics beside plain
// scalar code doing the same steps over plain arrays of an arm chain's
// transforms and joint frame: the muscle reset of the middle bone (its
// rotation read as muscles through the arctangents, the second dropped and
// the third eased, and rebuilt through the tangents), the bend with the fast
// arccosines, the aim and the two blends, the second with (1 - w)^4.
#include "Benchmarks/RuntimeStaticsBenchmarkMain.h"
#include "Runtime/Animation/Kinetra/HumanIK.h"
#include "Runtime/Animation/Kinetra/Tests/Support/SkeletonBuilders.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>

namespace
{
using namespace kinetra;
using namespace kinetra_test;

constexpr uint32_t kGoals = 256;
// The fixed offsets in PlainSolve (gt[3], gt[6], gt[9]) rest on these four nodes, each the child
// of the one before it.
constexpr uint32_t kChainNodes = 4;

template <class T> T* CHeapArray(size_t count)
{
    // aligned_alloc wants a size that is a multiple of the alignment, so the bytes are rounded up:
    // 12 floats take 48 bytes and get 64. The memory is uninitialised and is released with
    // std::free.
    return static_cast<T*>(std::aligned_alloc(64, (sizeof(T) * count + 63) / 64 * 64));
}

struct ArmGoal
{
    // The goal's position in x, y, z; w is the solve's weight, not a fourth coordinate.
    float x, y, z, w;
};

// A root, an upper arm, a lower arm bent at the elbow and a hand; the elbow has a joint frame.
SkeletonAxes ElbowAxes()
{
    SkeletonAxes axes;
    // The sine and cosine of 0.1, so a turn of 0.2 radians about y. With equal pre and post
    // rotations, an identity local rotation reads as zero muscles.
    axes.m_PreQ = float4{0, 0.0998334f, 0, 0.99500417f};
    axes.m_PostQ = float4{0, 0.0998334f, 0, 0.99500417f};
    // Limits in radians, the lower ones negative and the upper ones positive; the muscle code
    // divides by each side's own size.
    axes.m_LimitMin = float4{-1.2f, -1.0f, -2.4f, 0};
    axes.m_LimitMax = float4{1.2f, 1.0f, 0.2f, 0};
    return axes;
}

std::vector<xform> RestArm()
{
    std::vector<xform> x(kChainNodes);
    x[2].t = float3{0.3f, 0, 0, 0};
    // A unit rotation that leaves the elbow bent. A straight arm would give the bend step no axis,
    // because the cross product of its bones is zero.
    x[2].q = float4{0.05f, -0.1f, 0.3f, 0.94736477f};
    x[3].t = float3{0.28f, 0, 0, 0};
    return x;
}

std::vector<ArmGoal> RandomGoals()
{
    std::mt19937 random(127);
    // The bones measure 0.3 and 0.28, so they reach 0.58 at most, while a goal can lie up to about
    // 0.87 away. Goals out of reach are therefore part of the set.
    std::uniform_real_distribution<float> position(-0.5f, 0.5f), weight(0.2f, 1.0f);
    std::vector<ArmGoal> goals(kGoals);
    for (ArmGoal& g : goals)
        g = ArmGoal{position(random), position(random), position(random), weight(random)};
    return goals;
}

struct ArmFixture
{
    memory::ChainedAllocator blocks;
    const Skeleton* skeleton;
    SkeletonPose* rest;
    SkeletonPose* local;
    SkeletonPose* global;
    std::vector<ArmGoal> goals = RandomGoals();
    ArmFixture()
    {
        SkeletonSpec spec = ChainSkeletonSpec(kChainNodes);
        spec.axes = {ElbowAxes()};
        spec.axesIndex = {-1, -1, 0, -1};
        skeleton = BuildSkeleton(spec, blocks);
        rest = BuildSkeletonPose(RestArm(), blocks);
        local = BuildSkeletonPose(RestArm(), blocks);
        global = BuildSkeletonPose(RestArm(), blocks);
    }
    // The hand's position after one solve toward goal i.
    void Solve(uint32_t i)
    {
        // The solve changes the local pose, so each one starts again from the rest pose, with
        // globals computed to match it.
        CopySkeletonPose(*rest, *local);
        ComputeGlobalPose(*skeleton, *local, *global);
        xform goal;
        goal.t = float3{goals[i].x, goals[i].y, goals[i].z, 0};
        const float w = goals[i].w;
        SolveTwoBoneIK(*skeleton, 1, 2, 3, goal, *local, *global, float4{w, w, w, w});
    }
    float3 Hand()
    {
        // Globals are rebuilt from the solved local rotations before the hand is read. The timed
        // loop calls only Solve, so this cost stays out of the measurement.
        ComputeGlobalPose(*skeleton, *local, *global);
        return global->m_X[3].t;
    }
};

// Plain quaternion helpers, (x, y, z, w).
struct Q
{
    float x, y, z, w;
};
// The product turns by b first and then by a, which is why globals are built as parent times
// local.
inline Q Mul(const Q& a, const Q& b)
{
    return Q{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
             a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// This is the inverse only for a unit quaternion, one reason results are normalised throughout.
inline Q Conj(const Q& q)
{
    return Q{-q.x, -q.y, -q.z, q.w};
}
inline Q Norm(const Q& q)
{
    const float n = 1.0f / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return Q{q.x * n, q.y * n, q.z * n, q.w * n};
}
// Computes v + 2w(q × v) + 2q × (q × v) for a unit q. A quarter turn about z takes (1, 0, 0) to
// (0, 1, 0).
inline void Rot(const Q& q, const float* v, float* out)
{
    const float tx = 2.0f * (q.y * v[2] - q.z * v[1]);
    const float ty = 2.0f * (q.z * v[0] - q.x * v[2]);
    const float tz = 2.0f * (q.x * v[1] - q.y * v[0]);
    out[0] = v[0] + q.w * tx + (q.y * tz - q.z * ty);
    out[1] = v[1] + q.w * ty + (q.z * tx - q.x * tz);
    out[2] = v[2] + q.w * tz + (q.x * ty - q.y * tx);
}
inline Q Blend(const Q& a, Q b, float w)
{
    // A quaternion and its negative are the same rotation. Flipping b when the dot product is
    // negative blends the short way round and keeps the sum away from zero, which Norm cannot
    // divide by.
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f)
        b = Q{-b.x, -b.y, -b.z, -b.w};
    return Norm(Q{a.x + (b.x - a.x) * w, a.y + (b.y - a.y) * w, a.z + (b.z - a.z) * w, a.w + (b.w - a.w) * w});
}
inline Q Arc(const float* v, const float* f)
{
    const float lv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const float lf = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    // The cross product with the dot product plus both lengths is the half-angle rotation from v
    // to f before scaling. From (1, 0, 0) to (0, 1, 0) it gives (0, 0, 1, 1), a quarter turn about
    // z. Zero or exactly opposite vectors give all zeros, and the identity is returned instead.
    const Q r{v[1] * f[2] - v[2] * f[1], v[2] * f[0] - v[0] * f[2], v[0] * f[1] - v[1] * f[0],
              v[0] * f[0] + v[1] * f[1] + v[2] * f[2] + lv * lf};
    return r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w > 0.0f ? Norm(r) : Q{0, 0, 0, 1};
}
// The fast arccosine: π/2 minus the polynomial arcsine.
inline float FastArcCos(float c)
{
    // An unreachable goal puts the cosine outside [-1, 1]; without the clamp the square root below
    // would yield NaN.
    c = c < -1.0f ? -1.0f : c > 1.0f ? 1.0f : c;
    const float a = std::fabs(c);
    const float s = 1.5704600f - std::sqrt(1.0f - a) * (1.5704600f - 0.2027550f * a + 0.0472596f * a * a);
    return 1.5707964f - (c < 0.0f ? -s : s);
}

// Views over four arrays that the benchmarks allocate with CHeapArray and free themselves; the
// struct has no destructor.
struct PlainArm
{
    float* t;  // 3 per node
    Q* q;      // local rotations
    float* gt; // global positions
    Q* gq;     // global rotations
};

// Recomputes nodes from `from` onwards, taking node i - 1 as the parent, so the globals before
// `from` must already be current.
void PlainGlobals(PlainArm& arm, uint32_t from)
{
    for (uint32_t i = from; i < kChainNodes; ++i)
    {
        if (i == 0)
        {
            arm.gq[0] = arm.q[0];
            for (int k = 0; k < 3; ++k)
                arm.gt[k] = arm.t[k];
            continue;
        }
        float r[3];
        Rot(arm.gq[i - 1], &arm.t[3 * i], r);
        for (int k = 0; k < 3; ++k)
            arm.gt[3 * i + k] = arm.gt[3 * (i - 1) + k] + r[k];
        arm.gq[i] = Norm(Mul(arm.gq[i - 1], arm.q[i]));
    }
}

// Needs the rest rotations in q and globals computed for all nodes. The upper arm's local rotation
// is written last, so the caller must run PlainGlobals again before reading the hand.
void PlainSolve(PlainArm& arm, const SkeletonAxes& axes, const ArmGoal& goal)
{
    // Kept before the muscle reset overwrites the elbow, since both blends work against the
    // original rest rotations.
    const Q restA = arm.q[1], restB = arm.q[2];
    // Muscle reset of the elbow: read, drop the second, ease the third, rebuild.
    const Q pre{axes.m_PreQ.x, axes.m_PreQ.y, axes.m_PreQ.z, axes.m_PreQ.w};
    const Q post{axes.m_PostQ.x, axes.m_PostQ.y, axes.m_PostQ.z, axes.m_PostQ.w};
    const Q r = Mul(Mul(Conj(pre), arm.q[2]), post);
    // Keeps the ratios finite when the joint is turned by half a circle and w is close to zero.
    const float rw = std::fabs(r.w) < 1e-6f ? 1e-6f : r.w;
    const float lo[3] = {axes.m_LimitMin.x, axes.m_LimitMin.y, axes.m_LimitMin.z};
    const float hi[3] = {axes.m_LimitMax.x, axes.m_LimitMax.y, axes.m_LimitMax.z};
    const float c[3] = {r.x / rw, r.y / rw, r.z / rw};
    float m[3];
    for (int k = 0; k < 3; ++k)
    {
        const float a = 2.0f * std::atan(c[k]);
        // Nothing clamps a muscle to 1. The rest elbow's third angle is about 0.62 radians over a
        // limit of 0.2, so it reads about 3.1; easing makes it 2.8, which rebuilds to about 0.56
        // radians.
        m[k] = a >= 0.0f ? a / hi[k] : a / -lo[k];
    }
    m[1] = 0.0f;
    m[2] *= 0.9f;
    float e[3];
    for (int k = 0; k < 3; ++k)
    {
        const float a = m[k] >= 0.0f ? m[k] * hi[k] : -m[k] * lo[k];
        e[k] = std::tan(0.5f * a);
    }
    arm.q[2] = Norm(Mul(Mul(pre, Norm(Q{e[0], e[1], e[2], 1.0f})), Conj(post)));
    PlainGlobals(arm, 2);

    // Bend at the elbow to the goal's distance.
    const float* A = &arm.gt[3];
    const float* B = &arm.gt[6];
    const float* C = &arm.gt[9];
    const float G[3] = {goal.x, goal.y, goal.z};
    float ab[3], bc[3], ac[3], ag[3];
    for (int k = 0; k < 3; ++k)
    {
        ab[k] = B[k] - A[k];
        bc[k] = C[k] - B[k];
        ac[k] = C[k] - A[k];
        ag[k] = G[k] - A[k];
    }
    auto len = [](const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
    const float la = len(ab), lb = len(bc), lc = len(ac), lg = len(ag);
    // The law of cosines gives the inner angle at the elbow. For a goal 0.4 away the ratio is
    // (0.09 + 0.0784 - 0.16) / 0.168 = 0.05, about 1.52 radians; beyond 0.58 it drops below -1 and
    // the arm goes nearly straight.
    const float current = FastArcCos((la * la + lb * lb - lc * lc) / (2.0f * la * lb));
    const float wanted = FastArcCos((la * la + lb * lb - lg * lg) / (2.0f * la * lb));
    float n[3] = {ab[1] * bc[2] - ab[2] * bc[1], ab[2] * bc[0] - ab[0] * bc[2], ab[0] * bc[1] - ab[1] * bc[0]};
    const float ln = len(n);
    for (float& v : n)
        v /= ln;
    // A positive turn about ab × bc closes the elbow, so the angle is current minus wanted: from
    // 2.0 to 1.52 it closes by 0.48. A quaternion takes half of it.
    const float half = 0.5f * (current - wanted), s = std::sin(half);
    // The axis is in global space, so the turn multiplies from the left; the next line brings the
    // result back under the upper arm.
    arm.gq[2] = Norm(Mul(Q{n[0] * s, n[1] * s, n[2] * s, std::cos(half)}, arm.gq[2]));
    arm.q[2] = Norm(Mul(Conj(arm.gq[1]), arm.gq[2]));
    arm.q[2] = Blend(restB, arm.q[2], goal.w);
    // The aim must start from where the weighted bend really puts the hand, so its position is
    // refreshed first.
    PlainGlobals(arm, 2);

    // Aim the upper arm, then blend it back by (1 - w)^4.
    const float reach[3] = {arm.gt[9] - A[0], arm.gt[10] - A[1], arm.gt[11] - A[2]};
    arm.gq[1] = Norm(Mul(Arc(reach, ag), arm.gq[1]));
    const Q aimed = Norm(Mul(Conj(arm.gq[0]), arm.gq[1]));
    // The rest rotation fades quickly as the weight grows: w = 0.2 keeps 0.41 of it, 0.5 keeps
    // 0.0625 and 1 keeps none.
    const float f = (1.0f - goal.w) * (1.0f - goal.w) * (1.0f - goal.w) * (1.0f - goal.w);
    arm.q[1] = Blend(aimed, restA, f);
}

bool Near(const float3& a, const float* b)
{
    // A NaN on either side fails these comparisons, so it counts as a difference.
    return std::fabs(a.x - b[0]) < 2e-3f && std::fabs(a.y - b[1]) < 2e-3f && std::fabs(a.z - b[2]) < 2e-3f;
}

void BM_SolveTwoBoneIK(benchmark::State& state)
{
    ArmFixture f;
    uint32_t i = 0;
    for (auto _ : state)
    {
        f.Solve(i);
        benchmark::DoNotOptimize(f.local->m_X[1].q.w);
        i = (i + 1) % kGoals;
    }
    // Reached goals land on the hand, as the plain steps compute.
    PlainArm arm{CHeapArray<float>(3 * kChainNodes), CHeapArray<Q>(kChainNodes), CHeapArray<float>(3 * kChainNodes),
                 CHeapArray<Q>(kChainNodes)};
    const std::vector<xform> rest = RestArm();
    bool same = true;
    for (uint32_t g = 0; g < kGoals; ++g)
    {
        f.Solve(g);
        for (uint32_t k = 0; k < kChainNodes; ++k)
        {
            arm.t[3 * k] = rest[k].t.x, arm.t[3 * k + 1] = rest[k].t.y, arm.t[3 * k + 2] = rest[k].t.z;
            arm.q[k] = Q{rest[k].q.x, rest[k].q.y, rest[k].q.z, rest[k].q.w};
        }
        PlainGlobals(arm, 0);
        PlainSolve(arm, ElbowAxes(), f.goals[g]);
        // Starts from the root because PlainSolve leaves the upper arm's globals behind its last
        // blend.
        PlainGlobals(arm, 0);
        same = same && Near(f.Hand(), &arm.gt[9]);
    }
    std::free(arm.t), std::free(arm.q), std::free(arm.gt), std::free(arm.gq);
    if (!same)
        state.SkipWithError("the solved arm differs from the reference");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SolveTwoBoneIK);

void BM_SolveTwoBoneIKReference(benchmark::State& state)
{
    const std::vector<ArmGoal> goals = RandomGoals();
    const std::vector<xform> rest = RestArm();
    const SkeletonAxes axes = ElbowAxes();
    PlainArm arm{CHeapArray<float>(3 * kChainNodes), CHeapArray<Q>(kChainNodes), CHeapArray<float>(3 * kChainNodes),
                 CHeapArray<Q>(kChainNodes)};
    uint32_t i = 0;
    for (auto _ : state)
    {
        // PlainSolve overwrites the rotations, so the rest pose is reloaded for each goal. It is
        // timed here, as the pose copy is in ArmFixture::Solve.
        for (uint32_t k = 0; k < kChainNodes; ++k)
        {
            arm.t[3 * k] = rest[k].t.x, arm.t[3 * k + 1] = rest[k].t.y, arm.t[3 * k + 2] = rest[k].t.z;
            arm.q[k] = Q{rest[k].q.x, rest[k].q.y, rest[k].q.z, rest[k].q.w};
        }
        PlainGlobals(arm, 0);
        PlainSolve(arm, axes, goals[i]);
        benchmark::DoNotOptimize(arm.q[1].w);
        i = (i + 1) % kGoals;
    }
    std::free(arm.t), std::free(arm.q), std::free(arm.gt), std::free(arm.gq);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SolveTwoBoneIKReference);
// bench-target: BM_SolveTwoBoneIK <= 1.2x BM_SolveTwoBoneIKReference
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRuntimeStatics(argc, argv);
}
