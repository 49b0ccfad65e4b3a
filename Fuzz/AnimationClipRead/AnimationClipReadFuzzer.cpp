// The converting read of a whole animation clip over the stored layouts of
// every version it converts, twice into one clip; what was read is then used
// as the runtime uses it: range, speeds, bindings and event ranges.
#include "Fuzz/AnimationClipRead/ClipLayouts.h"
#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/AnimatorPropertyBindings.h"
#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/Animation/Kinetra/ClipConstant.h"
#include "Runtime/Animation/Kinetra/Memory/Allocator.h"
#include "Runtime/Animation/Kinetra/Tests/Support/SkeletonBuilders.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Tests/StoredTreeSupport.h"
#include "Runtime/Objects/Transform.h"

#include <memory>

namespace
{
// The function-local static runs the setup once per process, on the first call. That call must
// come before any Object::Produce here, since it registers the classes being produced. A tree's
// position in the vector is the layout number an input selects.
const std::vector<std::unique_ptr<TypeTree>>& ClipTrees()
{
    static const std::vector<std::unique_ptr<TypeTree>> trees = []
    {
        // Keep this sequence: runtime start, the individual class callbacks, RegisterAllClasses,
        // the message handler, class initialization, then callback resolution. The layouts are
        // converted only once all of it is done.
        InitializeQuietFuzzRuntime();
        RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(GameObject::kClassID, &GameObject::RegisterClass, &GameObject::InitializeClass, nullptr,
                               &GameObject::CleanupClass);
        RegisterClassCallbacks(Component::kClassID, &Component::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Transform::kClassID, &Transform::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Motion::kClassID, &Motion::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(AnimationClip::kClassID, &AnimationClip::RegisterClass, &AnimationClip::InitializeClass,
                               nullptr, nullptr);
        Object::RegisterAllClasses();
        MessageHandler::Initialize();
        Object::InitializeAllClasses();
        MessageHandler::ResolveCallbacks();
        std::vector<std::unique_ptr<TypeTree>> out;
        // Only each layout's tree is kept and its sample data is dropped. The little-endian
        // variant therefore serves both byte orders; the swap is chosen per input through the
        // reader's flags.
        for (const tools::BuiltObject& layout : clip_fuzz::StoredClipLayouts(false))
        {
            out.push_back(std::make_unique<TypeTree>());
            ToTypeTree(layout.tree, *out.back());
        }
        return out;
    }();
    return trees;
}

// Results are written here because a volatile store can't be optimized away, which keeps the calls
// that compute them.
volatile float g_ClipSink;

// The Transform is produced and attached by hand, because callers go straight on to
// QueryTransform() on the returned object.
GameObject* MakeClipFuzzObject(const char* name)
{
    auto* gameObject = static_cast<GameObject*>(Object::Produce(GameObject::kClassID));
    gameObject->SetName(name);
    gameObject->AwakeAfterLoad(4);
    gameObject->Activate();
    auto* transform = static_cast<Component*>(Object::Produce(Transform::kClassID));
    transform->ResetToDefaults();
    gameObject->AddComponentInternal(transform);
    return gameObject;
}

// A root with two children that the clips' bindings bind against.
Transform& ClipFuzzHierarchy()
{
    // Built on first use and then shared by every later input, so nothing here is destroyed per
    // input. ClipTrees() must have run first, as GameObject and Transform are produced by class
    // ID.
    static Transform* root = []
    {
        GameObject* top = MakeClipFuzzObject("Root");
        for (const char* name : {"Hips", "Child"})
            MakeClipFuzzObject(name)->QueryTransform()->SetParent(top->QueryTransform(), KeepLocalPose);
        return top->QueryTransform();
    }();
    return *root;
}

// An avatar over the hierarchy: the root, "Hips" and a node no transform has.
const kinetra::AvatarConstant& ClipFuzzAvatar()
{
    // Static like the avatar itself: the skeleton and pose are allocated from it and have to last
    // as long as the avatar does.
    static kinetra::memory::ChainedAllocator allocator(kMemAnimation);
    static const kinetra::AvatarConstant* avatar = []
    {
        kinetra_test::SkeletonSpec spec;
        // Each entry is the parent's index: node 0 has none, node 1 hangs under 0, node 2 under 1.
        // The ids and the pose below need one entry per node, in the same order.
        spec.parents = {-1, 0, 1};
        const char* hips = "Hips";
        const char* leg = "Hips/Leg";
        // Ids are checksums of the node paths. The lengths 4 and 8 count the characters without
        // the terminator, so they must change along with the strings.
        spec.ids = {0, CrcFinish(CrcUpdate(CrcBegin(), hips, 4)), CrcFinish(CrcUpdate(CrcBegin(), leg, 8))};
        kinetra::Skeleton* skeleton = kinetra_test::BuildSkeleton(spec, allocator);
        kinetra::SkeletonPose* pose =
            kinetra_test::BuildSkeletonPose({kinetra::xform(), kinetra::xform(), kinetra::xform()}, allocator);
        return kinetra::NewAvatarConstant(skeleton, pose, pose, nullptr, nullptr, -1, kinetra::xform(), allocator);
    }();
    return *avatar;
}

void CountEvent(AnimationEvent& event, void*)
{
    g_ClipSink = g_ClipSink + event.time;
}

// Everything allocated here comes from one local allocator and is released before returning, so
// the second pass starts with new bindings.
void UseClip(AnimationClip& clip)
{
    const std::pair<float, float> range = clip.GetRange();
    // This plain assignment restarts the sink; the later ones add to it.
    g_ClipSink = range.first + range.second + clip.GetLength() + clip.GetApparentSpeed() + clip.GetDuration();
    g_ClipSink = g_ClipSink + (clip.IsHumanMotion() ? 1.0f : 0.0f);
    if (const kinetra::ClipMuscleConstant* constant = clip.GetMuscleClip())
        if (!constant->m_Clip.IsNull())
            g_ClipSink = g_ClipSink + static_cast<float>(kinetra::ClipCurveCount(*constant->m_Clip));
    for (const GenericBinding& b : clip.m_ClipBindingConstant.genericBindings)
        g_ClipSink = g_ClipSink + static_cast<float>(b.classID);
    // Only a few laps: a tiny length over a long range is many laps by design.
    ForEachEventInRange(clip, false, 0.0f, 3.0f * std::max(clip.GetLength(), 1.0f), &CountEvent, nullptr);
    // Start lies after end here, so the backward case is walked too.
    ForEachEventInRange(clip, false, 1.0f, 0.0f, &CountEvent, nullptr);
    // The stored bindings (any custom type, class, path or Euler order) merged
    // into a clip set twice over, with a null clip between.
    AnimationClip* clips[] = {&clip, nullptr, &clip};
    kinetra::memory::KinetraAllocator allocator(kMemAnimation);
    // The count of 3 includes the null entry.
    ClipSetBindings* set = BuildPlayableClipSetBindings(clips, 3, allocator);
    for (uint32_t i = 0; i < set->setConstant->m_ClipCount; ++i)
        g_ClipSink = g_ClipSink + static_cast<float>(set->setConstant->m_Clips[i].m_CurveCount);
    // Then bound to a hierarchy, its defaults captured and written back.
    Transform& root = ClipFuzzHierarchy();
    AnimatorPropertyBindings* bindings = BindAnimatorProperties(*set, root, nullptr, nullptr, true, allocator);
    // A reference into the bindings' own value set, valid only until they are destroyed below.
    const kinetra::ValueArray& defaults = *bindings->valueSet->defaultValues;
    WriteFloatProperties(*bindings, defaults);
    WriteObjectReferenceProperties(*bindings, defaults);
    WriteTransformProperties(*bindings, defaults, nullptr);
    WriteRootTransformProperties(*bindings, defaults, root, false);
    DestroyAnimatorPropertyBindings(bindings, allocator);
    // And without transform hierarchy, over the avatar's skeleton.
    SkeletonTransformBindings* children = BindOptimizedChildren(root, ClipFuzzAvatar(), allocator);
    // The children array is passed in from the skeleton bindings, so those are released only after
    // these bindings are. The set, used by both binding rounds, goes last.
    bindings = BindAnimatorPropertiesOptimized(*set, root, &ClipFuzzAvatar(), nullptr, children->children,
                                               children->childCount, true, allocator);
    WriteFloatProperties(*bindings, *bindings->valueSet->defaultValues);
    DestroyAnimatorPropertyBindings(bindings, allocator);
    DestroySkeletonTransformBindings(children, allocator);
    DestroyClipSetBindings(set, allocator);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto& trees = ClipTrees();
    // Guards both the read of data[0] and size - 1, which would wrap around at zero. The trees are
    // already built by then, even for an empty input.
    if (size < 1)
        return 0;
    // Bit 7 is masked off before the modulo. With four layouts, 0x86 gives 6 % 4 = 2, the version
    // 5 layout, read big-endian.
    const TypeTree& tree = *trees[(data[0] & 0x7F) % trees.size()];
    const uint32_t flags =
        (data[0] & clip_fuzz::kClipBigEndianBit) != 0 ? static_cast<uint32_t>(kTransferSwapEndianness) : 0u;
    FuzzBlocks blocks(data + 1, size - 1);
    auto* clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::kClassID));
    // The second pass reads the same bytes from offset 0 with a new reader, but into a clip that
    // already holds data and has been used.
    for (int pass = 0; pass < 2; ++pass)
    {
        ConvertingBinaryReader reader;
        CacheCursorReader& cursor = reader.SetupRead(tree.Root(), 0, size - 1, flags, kMemAnimation);
        cursor.Begin(blocks.Reader(), 0, size - 1);
        clip->TransferReadConverting(reader);
        cursor.End();
        // Awake runs after the read has ended and before the clip is used, in both passes.
        clip->AwakeAfterLoad(0);
        UseClip(*clip);
    }
    // The clip is produced per input, so it is destroyed per input; the trees, hierarchy and
    // avatar stay.
    DestroySingleObject(clip);
    return 0;
}
