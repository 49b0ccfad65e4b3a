/*
 * Allocates poses, converts them between local and global space, maps them between skeletons, and
 * turns joint rotations into muscle values and back. A global transform is built from the parent's
 * global one, so the whole-pose passes run in index order, while the chain functions follow parent
 * ids from a single node. Muscle calls have two layers: the outer one applies the limits, the
 * inner one converts between angles and a quaternion held in the joint frame. Nothing is
 * remembered between calls; results go into poses the caller owns, and node indices are used as
 * given, so they must be valid.
 */
#include "Runtime/Animation/Kinetra/Skeleton.h"

#include "Runtime/Animation/Kinetra/KinetraMath.h"

#include <cmath>
#include <new>

namespace kinetra
{

using namespace math;

namespace
{
// The record and its array are two separate allocations. A count of 0 leaves m_X null, which
// DeletePoseArray tests for.
template <class Pose, class Element> Pose* NewPoseArray(uint32_t count, memory::Allocator& allocator)
{
    Pose* pose = new (allocator.Allocate(sizeof(Pose), alignof(Pose))) Pose();
    pose->m_Count = count;
    if (count > 0)
    {
        Element* elements = static_cast<Element*>(allocator.Allocate(sizeof(Element) * count, alignof(Element)));
        for (uint32_t i = 0; i < count; ++i)
            new (&elements[i]) Element();
        pose->m_X.Set(elements);
    }
    return pose;
}

template <class Pose> void DeletePoseArray(Pose* pose, memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    // The array goes first, because its address is held in the record. No destructors run, so Pose
    // and Element must not own anything else.
    if (!pose->m_X.IsNull())
        allocator.Deallocate(pose->m_X.Get());
    allocator.Deallocate(pose);
}

AffineMatrix IdentityMatrix()
{
    AffineMatrix m;
    m.m_Col[0] = float4{1, 0, 0, 0};
    m.m_Col[1] = float4{0, 1, 0, 0};
    m.m_Col[2] = float4{0, 0, 1, 0};
    return m;
}

// The node must be a real index: callers test for -1 before going one step further up.
int32_t ParentOf(const Skeleton& skeleton, int32_t node)
{
    return skeleton.m_Node[static_cast<size_t>(node)].m_ParentId;
}

// The 3x3 part of m times v (w ignored).
vec4 RotateByMatrix(const AffineMatrix& m, vec4 v)
{
    // Each swizzle spreads one component of v over all lanes, so the sum is column x times v.x
    // plus column y times v.y plus column z times v.z.
    const vec4 x = Mul(Load(m.m_Col[0]), Swizzle<0, 0, 0, 0>(v));
    const vec4 y = Mul(Load(m.m_Col[1]), Swizzle<1, 1, 1, 1>(v));
    const vec4 z = Mul(Load(m.m_Col[2]), Swizzle<2, 2, 2, 2>(v));
    return Add(Add(x, y), z);
}

// A true matrix product, so it keeps the shear that ComposeScaled drops. With a parent scale of
// (2,1,1) and a child turned 90° about z, the child's x axis becomes (0,1,0) here, but (0,2,0)
// when the ComposeScaled result is converted to a matrix.
AffineMatrix ComposeMatrices(const AffineMatrix& parent, const AffineMatrix& local)
{
    AffineMatrix g;
    for (int k = 0; k < 3; ++k)
        Store(ZeroW(RotateByMatrix(parent, Load(local.m_Col[k]))), g.m_Col[k]);
    Store(ZeroW(Add(Load(parent.m_Col[3]), RotateByMatrix(parent, Load(local.m_Col[3])))), g.m_Col[3]);
    return g;
}

// The global chain from the stop node (or a root) down to node; rotationOnly
// composes and normalizes the rotations alone.
void GlobalChainFrom(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node,
                     int32_t stopNode, bool rotationOnly)
{
    // Recursion settles the parent's global before this node reads it. At the stop node it ends,
    // and the global already stored for that node's parent is used, so that one must be up to
    // date. A stop node that is not an ancestor lets the chain run to the root.
    const int32_t parent = ParentOf(skeleton, node);
    if (node != stopNode && parent != -1)
        GlobalChainFrom(skeleton, local, global, parent, stopNode, rotationOnly);
    const xform& l = local.m_X[static_cast<size_t>(node)];
    xform& g = global.m_X[static_cast<size_t>(node)];
    if (rotationOnly)
        Store(Normalize(parent == -1 ? Load(l.q) : QuatMul(Load(global.m_X[static_cast<size_t>(parent)].q), Load(l.q))),
              g.q);
    else
        g = parent == -1 ? l : ComposeScaled(global.m_X[static_cast<size_t>(parent)], l);
}

// Walks from node upwards. Each step reads the globals of a node and its parent and writes only
// that node's local, so a parent's global is still intact when its child needs it, even if both
// poses are the same object.
void LocalChainFrom(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node,
                    int32_t stopNode, bool rotationOnly)
{
    for (int32_t i = node; i != -1;)
    {
        const int32_t parent = ParentOf(skeleton, i);
        const xform& g = global.m_X[static_cast<size_t>(i)];
        xform& l = local.m_X[static_cast<size_t>(i)];
        if (rotationOnly)
            Store(Normalize(parent == -1 ? Load(g.q)
                                         : QuatMul(Conj(Load(global.m_X[static_cast<size_t>(parent)].q)), Load(g.q))),
                  l.q);
        else
            l = parent == -1 ? g : InverseComposeScaled(global.m_X[static_cast<size_t>(parent)], g);
        // Tested after the conversion, so the stop node itself is converted too.
        if (i == stopNode)
            break;
        i = parent;
    }
}

// Zero counts as positive, so a zero scale does not mirror or cancel a rotation.
float Sign(float v)
{
    return v < 0.0f ? -1.0f : 1.0f;
}

// |a| wrapped into [-π, π), then given the sign of a.
float WrapMuscleAngle(float a)
{
    // The absolute value keeps fmod's operand positive, since fmod takes the sign of its first
    // argument. For a = 4: 7.1416 mod 6.2832 is 0.8584, less 3.1416 gives -2.2832; a = -4 gives
    // 2.2832.
    const float wrapped = std::fmod(std::fabs(a) + 3.1415927f, 6.2831855f) - 3.1415927f;
    return a < 0.0f ? -wrapped : wrapped;
}

// The angle a muscle value reaches under its limits.
float MuscleToAngle(float m, float minimum, float maximum)
{
    // Each side scales by its own limit: with limits -0.5 and 1, muscle 0.5 gives 0.5 and muscle
    // -0.5 gives -0.25. A zero limit locks that side at 0, and a limit on the wrong side of zero
    // passes the value through as the angle. Muscles beyond ±1 are not clamped.
    if (m >= 0.0f)
        return maximum > 0.0f ? m * maximum : maximum < 0.0f ? m : 0.0f;
    return minimum < 0.0f ? -m * minimum : minimum > 0.0f ? m : 0.0f;
}

// Undoes MuscleToAngle side by side: with a minimum of -0.5, angle -0.25 gives -0.25 / 0.5 = -0.5.
// A zero limit returns 0, which also avoids a division by zero.
float AngleToMuscle(float a, float minimum, float maximum)
{
    if (a >= 0.0f)
        return maximum > 0.0f ? a / maximum : maximum < 0.0f ? a : 0.0f;
    return minimum < 0.0f ? a / -minimum : minimum > 0.0f ? a : 0.0f;
}

// Axis is 0, 1 or 2 for x, y or z; index 3 holds the cosine of the half angle.
vec4 AxisRotation(int axis, float angle)
{
    float v[4] = {0, 0, 0, std::cos(0.5f * angle)};
    v[axis] = std::sin(0.5f * angle);
    return Set(v[0], v[1], v[2], v[3]);
}

const SkeletonAxes* AxesOf(const Skeleton& skeleton, int32_t node)
{
    const int32_t axes = skeleton.m_Node[static_cast<size_t>(node)].m_AxesId;
    return axes == -1 ? nullptr : &skeleton.m_AxesArray[static_cast<size_t>(axes)];
}
} // namespace

SkeletonPose* NewSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator)
{
    return NewPoseArray<SkeletonPose, xform>(skeleton.m_NodeCount, allocator);
}

void DeleteSkeletonPose(SkeletonPose* pose, memory::Allocator& allocator)
{
    DeletePoseArray(pose, allocator);
}

SkeletonMatrixPose* NewSkeletonMatrixPose(const Skeleton& skeleton, memory::Allocator& allocator)
{
    SkeletonMatrixPose* pose = NewPoseArray<SkeletonMatrixPose, AffineMatrix>(skeleton.m_NodeCount, allocator);
    // The element constructor leaves the axes without identity values, so they are written in a
    // second pass.
    for (uint32_t i = 0; i < pose->m_Count; ++i)
        pose->m_X[i] = IdentityMatrix();
    return pose;
}

void DeleteSkeletonMatrixPose(SkeletonMatrixPose* pose, memory::Allocator& allocator)
{
    DeletePoseArray(pose, allocator);
}

void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination)
{
    const uint32_t count = source.m_Count < destination.m_Count ? source.m_Count : destination.m_Count;
    for (uint32_t i = 0; i < count; ++i)
        destination.m_X[i] = source.m_X[i];
}

void CopySkeletonPoseMapped(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* map)
{
    // Count is not compared with either pose: source must hold that many transforms and each
    // mapped index must exist in destination. Destination nodes that no entry names keep their
    // transform, and of two entries with the same target the later one wins.
    for (uint32_t i = 0; i < count; ++i)
        if (map[i] != -1)
            destination.m_X[static_cast<size_t>(map[i])] = source.m_X[i];
}

void SkeletonPoseToMatrices(const SkeletonPose& pose, SkeletonMatrixPose& matrices)
{
    const uint32_t count = pose.m_Count < matrices.m_Count ? pose.m_Count : matrices.m_Count;
    for (uint32_t i = 0; i < count; ++i)
    {
        const xform& x = pose.m_X[i];
        AffineMatrix& m = matrices.m_X[i];
        const vec4 q = Load(x.q);
        // Each column is a rotated unit axis times its own scale component, so the matrix scales
        // first and then rotates.
        Store(Mul(Rotate(q, Set(1, 0, 0, 0)), x.s.x), m.m_Col[0]);
        Store(Mul(Rotate(q, Set(0, 1, 0, 0)), x.s.y), m.m_Col[1]);
        Store(Mul(Rotate(q, Set(0, 0, 1, 0)), x.s.z), m.m_Col[2]);
        Store(ZeroW(Load(x.t)), m.m_Col[3]);
    }
}

xform ComposeScaled(const xform& parent, const xform& local)
{
    // Scales multiply per component without being turned into the child's axes, so the result
    // stays a plain transform with no shear. With parent t (1,0,0), no rotation and scale 2, a
    // local t of (3,0,0) lands at (7,0,0). The rotation is not renormalized.
    const vec4 pq = Load(parent.q), ps = Load(parent.s);
    xform g;
    Store(ZeroW(Add(Load(parent.t), Rotate(pq, Mul(ps, Load(local.t))))), g.t);
    Store(QuatMul(pq, Load(local.q)), g.q);
    Store(Mul(ps, Load(local.s)), g.s);
    return g;
}

xform InverseComposeScaled(const xform& parent, const xform& global)
{
    // Components too small to invert count as 1.
    const vec4 ps = Load(parent.s);
    // Clearing the sign bit gives the magnitude, and the mask then picks 1 for tiny lanes. A
    // parent scale of (2,0,1) yields reciprocals (0.5,1,1), so a flattened axis does not produce
    // infinities.
    const vec4 tiny = _mm_cmplt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), ps), _mm_set1_ps(1e-9f));
    const vec4 safe = _mm_or_ps(_mm_and_ps(tiny, _mm_set1_ps(1.0f)), _mm_andnot_ps(tiny, ps));
    const vec4 r = _mm_div_ps(_mm_set1_ps(1.0f), safe);
    // The conjugate is the inverse only for a unit quaternion, so the parent's rotation must be
    // normalized.
    const vec4 inverse = Conj(Load(parent.q));
    xform l;
    // Undoes ComposeScaled in reverse order: subtract, unrotate, then unscale. In the example
    // there, 7 - 1 = 6 and 6 · 0.5 = 3.
    Store(ZeroW(Mul(Rotate(inverse, Sub(Load(global.t), Load(parent.t))), r)), l.t);
    Store(QuatMul(inverse, Load(global.q)), l.q);
    Store(Mul(Load(global.s), r), l.s);
    return l;
}

void ComputeGlobalPose(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    const uint32_t n = skeleton.m_NodeCount;
    if (n == 0)
        return;
    const SkeletonNode* nodes = skeleton.m_Node.Get();
    const xform* l = local.m_X.Get();
    xform* g = global.m_X.Get();
    // The root's parent id is not read. Each later node needs a parent with a smaller index, or it
    // would compose with a global not yet computed. Both poses must hold m_NodeCount transforms.
    g[0] = l[0];
    for (uint32_t i = 1; i < n; ++i)
        g[i] = ComposeScaled(g[nodes[i].m_ParentId], l[i]);
}

void ComputeGlobalMatrices(const Skeleton& skeleton, const SkeletonMatrixPose& local, SkeletonMatrixPose& global)
{
    const uint32_t n = skeleton.m_NodeCount;
    if (n == 0)
        return;
    global.m_X[0] = local.m_X[0];
    for (uint32_t i = 1; i < n; ++i)
        global.m_X[i] = ComposeMatrices(global.m_X[static_cast<size_t>(skeleton.m_Node[i].m_ParentId)], local.m_X[i]);
}

void ComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node,
                        int32_t stopNode)
{
    GlobalChainFrom(skeleton, local, global, node, stopNode, false);
}

void ComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node,
                       int32_t stopNode)
{
    LocalChainFrom(skeleton, global, local, node, stopNode, false);
}

void ComputeGlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node,
                                int32_t stopNode)
{
    GlobalChainFrom(skeleton, local, global, node, stopNode, true);
}

void ComputeLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node,
                               int32_t stopNode)
{
    LocalChainFrom(skeleton, global, local, node, stopNode, true);
}

float4 GetGlobalRotation(const Skeleton& skeleton, const SkeletonPose& local, int32_t node)
{
    vec4 q = Load(local.m_X[static_cast<size_t>(node)].q);
    // Builds the product from the node upwards, putting each ancestor's rotation in front. Unlike
    // the rotation chain functions, it takes mirroring into account.
    for (int32_t a = ParentOf(skeleton, node); a != -1; a = ParentOf(skeleton, a))
    {
        const xform& x = local.m_X[static_cast<size_t>(a)];
        const float sx = Sign(x.s.x), sy = Sign(x.s.y), sz = Sign(x.s.z);
        // Mirroring one axis keeps turns about that axis and reverses turns about the other two:
        // signs (-1,1,1) give factors (1,-1,-1). Three negative signs give (1,1,1), as a full
        // point reflection leaves rotations alone.
        q = QuatMul(Load(x.q), Mul(q, Set(sy * sz, sx * sz, sx * sy, 1.0f)));
    }
    float4 r;
    Store(q, r);
    return r;
}

int32_t FindSkeletonNode(const Skeleton& skeleton, uint32_t id)
{
    const uint32_t* ids = skeleton.m_ID.Get();
    for (uint32_t i = 0; i < skeleton.m_NodeCount; ++i)
        if (ids[i] == id)
            return static_cast<int32_t>(i);
    return -1;
}

void BuildSkeletonIndexMap(int32_t* map, const Skeleton& a, const Skeleton& b)
{
    // Each entry is a linear search through b, so the cost grows with the product of the node
    // counts. It suits setup better than per-frame use.
    for (uint32_t i = 0; i < a.m_NodeCount; ++i)
        map[i] = FindSkeletonNode(b, a.m_ID[i]);
}

void BuildReverseIndexMap(int32_t* reverse, const int32_t* map, const Skeleton& a, const Skeleton& b)
{
    // The fill comes first because nodes of b that the map misses are not touched afterwards. With
    // three nodes on each side, map {2,-1,2} gives reverse {-1,-1,2}.
    for (uint32_t j = 0; j < b.m_NodeCount; ++j)
        reverse[j] = -1;
    for (uint32_t i = 0; i < a.m_NodeCount; ++i)
        if (map[i] != -1)
            reverse[map[i]] = static_cast<int32_t>(i);
}

namespace
{
// The muscle limits of the axes per component.
struct MuscleLimits
{
    float minimum[3];
    float maximum[3];
    explicit MuscleLimits(const SkeletonAxes& axes)
        : minimum{axes.m_LimitMin.x, axes.m_LimitMin.y, axes.m_LimitMin.z}, maximum{axes.m_LimitMax.x,
                                                                                    axes.m_LimitMax.y,
                                                                                    axes.m_LimitMax.z}
    {
    }
};
} // namespace

const SkeletonAxes* GetNodeAxes(const Skeleton& skeleton, int32_t node)
{
    return AxesOf(skeleton, node);
}

void SetNodeMuscles(const Skeleton& skeleton, SkeletonPose& local, const float4& muscles, int32_t node)
{
    const SkeletonAxes* axes = AxesOf(skeleton, node);
    // Without axes, or with Euler axes, the three values go on as they are and no limits apply.
    if (axes == nullptr || axes->m_Type == kAxesEuler)
    {
        SetNodeMuscleAngles(skeleton, local, muscles, node);
        return;
    }
    const MuscleLimits limits(*axes);
    const float m[3] = {muscles.x, muscles.y, muscles.z};
    float a[3];
    for (int k = 0; k < 3; ++k)
        a[k] = MuscleToAngle(m[k], limits.minimum[k], limits.maximum[k]);
    SetNodeMuscleAngles(skeleton, local, float4{a[0], a[1], a[2], 0.0f}, node);
}

void SetNodeMuscleAngles(const Skeleton& skeleton, SkeletonPose& local, const float4& angles, int32_t node)
{
    // Only the rotation is written; the node's translation and scale stay.
    float4& rotation = local.m_X[static_cast<size_t>(node)].q;
    const SkeletonAxes* axes = AxesOf(skeleton, node);
    if (axes == nullptr)
    {
        // Without a joint frame the values are half-angle tangents rather than radians: (1,0,0)
        // gives 90° about x.
        Store(Normalize(Set(angles.x, angles.y, angles.z, 1.0f)), rotation);
        return;
    }
    vec4 e;
    // The x turn is applied first, then y, then z. The muscle signs are not used for this type.
    if (axes->m_Type == kAxesEuler)
        e = QuatMul(QuatMul(AxisRotation(2, angles.z), AxisRotation(1, angles.y)), AxisRotation(0, angles.x));
    else
    {
        const float a[3] = {angles.x, angles.y, angles.z};
        const float sign[3] = {axes->m_Sgn.x, axes->m_Sgn.y, axes->m_Sgn.z};
        float c[3];
        for (int k = 0; k < 3; ++k)
        {
            float half = 0.5f * WrapMuscleAngle(a[k]);
            // Stops just short of π/2, where the tangent is about a million. The float nearest π/2
            // lies slightly past it, where the tangent has already changed sign.
            half = half < -1.5707954f ? -1.5707954f : half > 1.5707954f ? 1.5707954f : half;
            c[k] = std::tan(half);
            if (sign[k] < 0.0f)
                c[k] = -c[k];
        }
        // The mixed types are products of a twist (c0,0,0,1) and a swing (0,c1,c2,1), written out.
        // ZY is swing ⊗ twist, so the twist acts first; YZ is the reverse product. For c =
        // (1,1,0), ZY gives (1,1,-1), YZ gives (1,1,1) and the plain type (1,1,0).
        if (axes->m_Type == kAxesMixedZY)
            e = Set(c[0], c[1] + c[0] * c[2], c[2] - c[0] * c[1], 1.0f);
        else if (axes->m_Type == kAxesMixedYZ)
            e = Set(c[0], c[1] - c[0] * c[2], c[2] + c[0] * c[1], 1.0f);
        else
            e = Set(c[0], c[1], c[2], 1.0f);
        e = Normalize(e);
    }
    // Takes the joint-frame rotation back to the node's local space. GetNodeMuscleAngles undoes
    // this with the conjugates on the opposite sides, which requires unit frames.
    Store(Normalize(QuatMul(QuatMul(Load(axes->m_PreQ), e), Conj(Load(axes->m_PostQ)))), rotation);
}

float4 GetNodeMuscles(const Skeleton& skeleton, const SkeletonPose& local, int32_t node)
{
    const SkeletonAxes* axes = AxesOf(skeleton, node);
    const float4 angle = GetNodeMuscleAngles(skeleton, local, node);
    if (axes == nullptr)
        return angle;
    const MuscleLimits limits(*axes);
    return float4{AngleToMuscle(angle.x, limits.minimum[0], limits.maximum[0]),
                  AngleToMuscle(angle.y, limits.minimum[1], limits.maximum[1]),
                  AngleToMuscle(angle.z, limits.minimum[2], limits.maximum[2]), 0.0f};
}

float4 GetNodeMuscleAngles(const Skeleton& skeleton, const SkeletonPose& local, int32_t node)
{
    const SkeletonAxes* axes = AxesOf(skeleton, node);
    const float4& localRotation = local.m_X[static_cast<size_t>(node)].q;
    if (axes == nullptr)
    {
        // The inverse of normalize(m, 1).
        const float w = std::fabs(localRotation.w) < 1e-6f ? 1e-6f : localRotation.w;
        // Dividing by the signed w makes q and -q, which are the same rotation, give the same
        // values.
        return float4{localRotation.x / w, localRotation.y / w, localRotation.z / w, 0.0f};
    }
    float4 r;
    Store(QuatMul(QuatMul(Conj(Load(axes->m_PreQ)), Load(localRotation)), Load(axes->m_PostQ)), r);
    float angle[3];
    if (axes->m_Type == kAxesEuler)
    {
        Store(Normalize(Load(r)), r);
        const float x = r.x, y = r.y, z = r.z, w = r.w;
        const float s = 2.0f * (w * y - x * z);
        // s is the sine of the y angle. Within about 0.12° of ±90° the x and z turns share one
        // axis and cannot be told apart, so z is set to 0 and x takes the combined turn: x 50°, y
        // 90°, z 30° reads back as x 20°, y 90°, z 0°.
        if (s * s < 0.9999959f)
        {
            angle[0] = ArcTan2(2.0f * (y * z + w * x), w * w - x * x - y * y + z * z);
            angle[1] = ArcSin(s);
            angle[2] = ArcTan2(2.0f * (x * y + w * z), w * w + x * x - y * y - z * z);
        }
        else
        {
            angle[0] = ArcTan2(2.0f * w * x, w * w - x * x);
            // Rounding can push s slightly past ±1, outside the arcsine's domain.
            angle[1] = ArcSin(s < -1.0f ? -1.0f : s > 1.0f ? 1.0f : s);
            angle[2] = 0.0f;
        }
    }
    else
    {
        // Near a half turn w vanishes; the floor keeps the ratios finite.
        const float rw = std::fabs(r.w) < 1e-6f ? 1e-6f : r.w;
        const float ux = r.x / rw, uy = r.y / rw, uz = r.z / rw;
        // Solves the two mixed products for the swing. The divisor is at least 1, so it cannot
        // vanish. For ZY, u = (1,1,-1) gives cy = (1 + 1) / 2 = 1 and cz = (-1 + 1) / 2 = 0, the
        // values that produced it.
        const float cx = ux, d = 1.0f + cx * cx;
        float cy = uy, cz = uz;
        if (axes->m_Type == kAxesMixedZY)
        {
            cy = (uy - cx * uz) / d;
            cz = (uz + cx * uy) / d;
        }
        else if (axes->m_Type == kAxesMixedYZ)
        {
            cy = (uy + cx * uz) / d;
            cz = (uz - cx * uy) / d;
        }
        const float c[3] = {cx, cy, cz};
        const float sign[3] = {axes->m_Sgn.x, axes->m_Sgn.y, axes->m_Sgn.z};
        for (int k = 0; k < 3; ++k)
        {
            // The result stays within ±π, so an angle set outside that range comes back wrapped: 4
            // reads as about -2.2832.
            angle[k] = 2.0f * std::atan(c[k]);
            if (sign[k] < 0.0f)
                angle[k] = -angle[k];
        }
    }
    return float4{angle[0], angle[1], angle[2], 0.0f};
}

void AlignBoneAxis(const Skeleton& skeleton, const float4& reference, float4& rotation, int32_t node)
{
    const SkeletonAxes* axes = AxesOf(skeleton, node);
    if (axes == nullptr)
        return;
    const vec4 post = Load(axes->m_PostQ);
    const vec4 xAxis = Set(1, 0, 0, 0);
    // Multiplying by the post frame first makes x the bone axis, so a and b are the current and
    // the wanted bone direction in the parent's frame.
    const vec4 a = Rotate(NormalizeOrIdentity(QuatMul(Load(rotation), post)), xAxis);
    const vec4 b = Rotate(NormalizeOrIdentity(QuatMul(Load(reference), post)), xAxis);
    // The cross product with 1 + a·b, once normalized, is the shortest turn from a to b: x to y
    // gives (0,0,1,1), 90° about z. For opposite directions all four parts are zero and no turn
    // axis is defined, so a plain normalize would not do.
    const vec4 arc = NormalizeOrIdentity(Add(Cross(a, b), Set(0, 0, 0, 1.0f + Dot3(a, b))));
    // The arc is in the parent's frame, so it multiplies from the left.
    Store(NormalizeOrIdentity(QuatMul(arc, Load(rotation))), rotation);
}

} // namespace kinetra
