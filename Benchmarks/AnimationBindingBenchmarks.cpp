// The Animator's binding tables beside hand-written loops doing the same
// work: building the clip set of 40 clips of 300 bindings, writing 1,000
// bound transforms, and looking fields up in a table of 200 entries.
#include "Benchmarks/RuntimeStaticsBenchmarkMain.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorPropertyBindings.h"
#include "Runtime/Animation/Kinetra/Memory/ChainedAllocator.h"
#include "Runtime/Animation/Kinetra/Tests/Support/KinetraBuilders.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace
{

constexpr int kBenchClipCount = 40;
// Must not exceed the pool of 600 in BenchClips: the shuffled pool is cut to this length, and a
// larger number would pad it with default bindings instead.
constexpr int kBenchBindingsPerClip = 300;
constexpr int kBenchTransformCount = 1000;

// Both scene builders call this before they produce an object. The static runs the registration
// once, and later calls fall straight through.
void StartBindingBenchClasses()
{
    static bool started = []
    {
        const ClassCallbackFunction none = nullptr;
        RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, none, none, none);
        RegisterClassCallbacks(GameObject::kClassID, &GameObject::RegisterClass, &GameObject::InitializeClass, none,
                               &GameObject::CleanupClass);
        RegisterClassCallbacks(Component::kClassID, &Component::RegisterClass, none, none, none);
        RegisterClassCallbacks(Transform::kClassID, &Transform::RegisterClass, none, none, none);
        RegisterClassCallbacks(NamedObject::kClassID, &NamedObject::RegisterClass, none, none, none);
        RegisterClassCallbacks(Motion::kClassID, &Motion::RegisterClass, none, none, none);
        RegisterClassCallbacks(AnimationClip::kClassID, &AnimationClip::RegisterClass, &AnimationClip::InitializeClass,
                               none, none);
        // Classes have to be registered above this point. The handler is set up next, then the
        // classes are initialised, and the messages are resolved last.
        Object::RegisterAllClasses();
        MessageHandler::Initialize();
        Object::InitializeAllClasses();
        MessageHandler::ResolveCallbacks();
        return true;
    }();
    (void)started;
}

// 40 clips over a pool of 600 bindings (transform curves of 100 paths and
// float curves), each clip taking 300 of them; a third of the transform
// curves constant.
std::vector<AnimationClip*>& BenchClips()
{
    static std::vector<AnimationClip*> clips = []
    {
        StartBindingBenchClasses();
        // A fixed seed, so every run with the same library shuffles the same clips.
        std::mt19937 random(7);
        std::vector<GenericBinding> pool;
        for (uint32_t path = 1; path <= 100; ++path)
            for (uint32_t attribute : {1u, 2u, 3u})
            {
                GenericBinding b;
                // Multiplying by an odd number is one to one in 32 bits, so the 100 paths stay
                // distinct while their bits are spread. With three attributes each they make 300
                // different transform bindings.
                b.path = path * 2654435761u;
                b.attribute = attribute;
                b.classID = 4;
                pool.push_back(b);
            }
        for (uint32_t i = 0; i < 300; ++i)
        {
            GenericBinding b;
            b.path = (i % 50) * 40503u;
            // The odd factor keeps the 300 attributes distinct although the paths repeat after 50,
            // so no two entries of the pool are the same binding.
            b.attribute = i * 2246822519u;
            b.classID = static_cast<uint16_t>(i % 3 == 0 ? 114 : 23);
            pool.push_back(b);
        }
        std::vector<AnimationClip*> built;
        for (int c = 0; c < kBenchClipCount; ++c)
        {
            std::vector<GenericBinding> chosen = pool;
            std::shuffle(chosen.begin(), chosen.end(), random);
            chosen.resize(kBenchBindingsPerClip);
            // Animated curves first, then the constant transform curves.
            std::stable_partition(chosen.begin(), chosen.end(),
                                  [](const GenericBinding& b) { return b.classID != 4 || b.path % 3 != 0; });
            uint32_t animated = 0;
            uint32_t constant = 0;
            // Both sums count float components and not bindings, because the sample arrays below
            // need one float for each component.
            for (const GenericBinding& b : chosen)
                (b.classID == 4 && b.path % 3 == 0 ? constant : animated) += BindingComponentCount(b);
            AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::kClassID));
            kinetra_test::ClipSpec spec;
            spec.denseFrameCount = 1;
            spec.denseCurveCount = animated;
            spec.denseSampleRate = 30;
            spec.denseSamples.assign(animated, 0.0f);
            // All constants are 1 in all clips, so a constant curve shared by several clips agrees
            // everywhere and stays constant in the set.
            spec.constants.assign(constant, 1.0f);
            // Built in the clip's own allocator, so the data stays with the clip that uses it.
            clip->m_MuscleClip = kinetra_test::BuildClipConstant(spec, clip->GetClipAllocator());
            clip->m_MuscleClipSize = 1;
            for (const GenericBinding& b : chosen)
                clip->m_ClipBindingConstant.genericBindings.push_back(b);
            built.push_back(clip);
        }
        return built;
    }();
    return clips;
}

void BM_BuildClipSetBindings(benchmark::State& state)
{
    std::vector<AnimationClip*>& clips = BenchClips();
    kinetra_test::CountingAllocator allocator;
    uint32_t slots = 0;
    for (auto _ : state)
    {
        ClipSetBindings* set = BuildPlayableClipSetBindings(clips.data(), clips.size(), allocator);
        // Copied out while the set still exists, since the destroy call below ends it. Building
        // and destroying are both timed.
        slots = set->floatCount + set->transformCount;
        benchmark::DoNotOptimize(set->setConstant->m_Clips[kBenchClipCount - 1].m_CurveCount);
        DestroyClipSetBindings(set, allocator);
    }
    // The pool has 300 transform and 300 other bindings, so a set that merges equal ones across
    // the 40 clips has 600 slots. A live count of 0 shows that destroying returned every
    // allocation.
    if (slots != 600 || allocator.live != 0)
        state.SkipWithError("the set does not hold every binding once");
}
BENCHMARK(BM_BuildClipSetBindings)->Unit(benchmark::kMicrosecond);

// The same work by hand: an open-addressing set of the 16-byte keys with the
// same bucket function, equality, triangular probing and doubling, the same
// constancy states, std::sort with the same order, the same slots and the
// same per-clip maps, on malloc'ed memory.
struct ReferenceEntry
{
    GenericBinding key;
    // Holds 10 from insertion until the sorted pass sets it to 1, 6, 7 or 8.
    uint32_t kind;
    int32_t slot;
    // 0 means no curve seen yet, 2 constant with equal values so far, and 3 animated or with
    // differing values. It never leaves 3 once there.
    uint8_t state;
    // Zero marks an empty bucket, so memory from calloc is a valid empty table as it stands.
    uint8_t used;
    // The values of the first constant curve seen, at most the four of a rotation; later clips are
    // compared with them.
    float constants[4];
};

// Attributes 2 and 4 are two forms of one rotation property. The fold below maps 4 to 2, so a clip
// using one form and a clip using the other share a slot.
bool ReferenceRotation(uint32_t a)
{
    return a == 2 || a == 4;
}

uint32_t ReferenceFold(uint32_t a)
{
    return a == 4 ? 2 : a;
}

bool ReferenceEqual(const GenericBinding& a, const GenericBinding& b)
{
    // Custom types may differ when both sides are rotations; for all other bindings every field
    // has to agree.
    return a.path == b.path && a.script == b.script && a.classID == b.classID && a.isPPtrCurve == b.isPPtrCurve &&
           ReferenceFold(a.attribute) == ReferenceFold(b.attribute) &&
           (a.customType == b.customType || (ReferenceRotation(a.attribute) && ReferenceRotation(b.attribute)));
}

uint32_t ReferenceBucket(const GenericBinding& k)
{
    // Keys that compare equal must land in the same bucket. The rotation constant is 2 * 65537, so
    // attributes 2 and 4 both hash as 2 would; hashing the raw 4 would split them.
    return k.path ^ (ReferenceRotation(k.attribute) ? 0x20002u : k.attribute * 65537u);
}

// Returns the matching bucket, or the empty one where the key belongs. The size must be a power of
// two and a bucket must be free, or the loop would not end. The growing steps reach every bucket:
// from 5 in a table of 8 they go 5, 6, 0, 3, 7, 4, 2, 1.
ReferenceEntry* ReferenceProbe(ReferenceEntry* buckets, size_t size, const GenericBinding& key, bool& found)
{
    size_t index = ReferenceBucket(key) & (size - 1);
    for (size_t step = 1;; ++step)
    {
        if (!buckets[index].used)
        {
            found = false;
            return &buckets[index];
        }
        if (ReferenceEqual(buckets[index].key, key))
        {
            found = true;
            return &buckets[index];
        }
        index = (index + step) & (size - 1);
    }
}

bool ReferenceBefore(const ReferenceEntry* l, const ReferenceEntry* r)
{
    const GenericBinding& a = l->key;
    const GenericBinding& b = r->key;
    // The higher state comes first, which puts animated bindings ahead of constant ones. Slots are
    // given out in this order, so within each kind the animated ones have the lower numbers.
    if (l->state != r->state)
        return l->state > r->state;
    // Two transform bindings are ordered by folded attribute and then by path; the longer chain of
    // comparisons below is for the rest, and transforms go ahead of those.
    if (a.classID == 4 && b.classID == 4)
        return ReferenceFold(a.attribute) != ReferenceFold(b.attribute)
                   ? ReferenceFold(a.attribute) < ReferenceFold(b.attribute)
                   : a.path < b.path;
    if ((a.classID == 4) != (b.classID == 4))
        return a.classID == 4;
    if (a.classID != b.classID)
        return a.classID < b.classID;
    if (a.isPPtrCurve != b.isPPtrCurve)
        return a.isPPtrCurve < b.isPPtrCurve;
    if (a.customType != b.customType)
        return a.customType < b.customType;
    if (a.path != b.path)
        return a.path < b.path;
    if (a.script != b.script)
        return a.script < b.script;
    return ReferenceFold(a.attribute) < ReferenceFold(b.attribute);
}

void BM_ReferenceClipSet(benchmark::State& state)
{
    std::vector<AnimationClip*>& clips = BenchClips();
    uint32_t slots = 0;
    for (auto _ : state)
    {
        size_t size = 32;
        size_t count = 0;
        ReferenceEntry* buckets = static_cast<ReferenceEntry*>(std::calloc(size, sizeof(ReferenceEntry)));
        for (AnimationClip* clip : clips)
        {
            const kinetra::Clip& curves = *clip->GetMuscleClip()->m_Clip.Get();
            const uint32_t animated = curves.m_StreamedClip.curveCount + curves.m_DenseClip.m_CurveCount;
            // Counts components, not bindings: a position moves it by 3, a rotation by 4, a float
            // by 1.
            uint32_t index = 0;
            for (const GenericBinding& key : clip->m_ClipBindingConstant.genericBindings)
            {
                bool found = false;
                ReferenceEntry* entry = ReferenceProbe(buckets, size, key, found);
                if (!found)
                {
                    // The table is kept at most half full. With 32 buckets the 17th key makes 34
                    // and doubles it; 600 keys end in a table of 2048.
                    if ((count + 1) * 2 > size)
                    {
                        ReferenceEntry* larger =
                            static_cast<ReferenceEntry*>(std::calloc(size * 2, sizeof(ReferenceEntry)));
                        // Each entry is probed anew, as its bucket depends on the table size. The
                        // entry found before points into the old table, so it has to be looked up
                        // again after the swap.
                        for (size_t i = 0; i < size; ++i)
                            if (buckets[i].used)
                                *ReferenceProbe(larger, size * 2, buckets[i].key, found) = buckets[i];
                        std::free(buckets);
                        buckets = larger;
                        size *= 2;
                        entry = ReferenceProbe(buckets, size, key, found);
                    }
                    *entry = ReferenceEntry{key, 10, -1, 0, 1, {}};
                    ++count;
                }
                const uint32_t components = key.classID != 4 ? 1 : key.attribute == 2 ? 4 : 3;
                if (key.classID == 4 && index >= animated)
                {
                    // Constants are numbered on from the animated curves: with 500 animated, index
                    // 503 reads element 3.
                    const float* values = curves.m_ConstantClip.data.data() + (index - animated);
                    // The first constant curve records its values, and later ones must match them
                    // bit for bit. A binding that was animated in an earlier clip has state 3
                    // already and stays there, even if this clip holds it constant.
                    if (entry->state == 0)
                    {
                        std::memcpy(entry->constants, values, sizeof(float) * components);
                        entry->state = 2;
                    }
                    else if (entry->state != 2 ||
                             std::memcmp(entry->constants, values, sizeof(float) * components) != 0)
                        entry->state = 3;
                }
                else
                    entry->state = 3;
                index += components;
            }
        }
        // The pointers lead into the table, which is complete by now and does not move again, so
        // writing kind and slot through them updates what the later probes find.
        std::vector<ReferenceEntry*> sorted;
        sorted.reserve(count);
        for (size_t i = 0; i < size; ++i)
            if (buckets[i].used)
                sorted.push_back(&buckets[i]);
        std::sort(sorted.begin(), sorted.end(), ReferenceBefore);
        uint32_t kinds[11] = {};
        for (ReferenceEntry* e : sorted)
        {
            e->kind = e->key.classID == 4 ? (e->key.attribute == 1 ? 6 : e->key.attribute == 3 ? 8 : 7) : 1;
            // Slots count from 0 within each kind, in sorted order, and the counter ends as the
            // number of slots of that kind.
            e->slot = static_cast<int32_t>(kinds[e->kind]++);
        }
        int16_t* maps[kBenchClipCount * 5];
        // Kind 7 has two maps of equal size. The loop below writes the first of them, and the
        // second keeps its fill.
        uint32_t mapCounts[5] = {kinds[6], kinds[7], kinds[7], kinds[8], kinds[1]};
        for (int c = 0; c < kBenchClipCount; ++c)
        {
            for (int m = 0; m < 5; ++m)
            {
                maps[c * 5 + m] = static_cast<int16_t*>(std::malloc(sizeof(int16_t) * mapCounts[m]));
                // Filling the bytes with 0xFF makes each int16_t -1, the mark for a slot that this
                // clip has no curve for.
                std::memset(maps[c * 5 + m], 0xFF, sizeof(int16_t) * mapCounts[m]);
            }
            uint32_t index = 0;
            // Walks the bindings in the same order and with the same component steps as the first
            // pass, so the index stored in the map is where the curve's first value lies. Each
            // probe succeeds, since the first pass inserted every key.
            for (const GenericBinding& key : clips[static_cast<size_t>(c)]->m_ClipBindingConstant.genericBindings)
            {
                bool found = false;
                const ReferenceEntry* e = ReferenceProbe(buckets, size, key, found);
                const int m = e->kind == 6 ? 0 : e->kind == 7 ? 1 : e->kind == 8 ? 3 : 4;
                maps[c * 5 + m][e->slot] = static_cast<int16_t>(index);
                index += key.classID != 4 ? 1 : key.attribute == 2 ? 4 : 3;
            }
        }
        slots = kinds[1] + kinds[6] + kinds[7] + kinds[8];
        benchmark::DoNotOptimize(maps[0][0]);
        for (int16_t* map : maps)
            std::free(map);
        std::free(buckets);
    }
    if (slots != 600)
        state.SkipWithError("the reference does not hold every binding once");
}
BENCHMARK(BM_ReferenceClipSet)->Unit(benchmark::kMicrosecond);
// bench-target: BM_BuildClipSetBindings <= 1.5x BM_ReferenceClipSet

// 1,000 children of one root, each with a position, rotation and scale curve.
struct TransformBench
{
    GameObject* root = nullptr;
    std::vector<Transform*> transforms;
    ClipSetBindings* set = nullptr;
    AnimatorPropertyBindings* bindings = nullptr;
    kinetra_test::CountingAllocator allocator;
    std::vector<uint32_t> order;
};

TransformBench& Transforms()
{
    // Makes the hierarchy, one clip over it, the set and the bindings once. Both transform rows
    // use this scene and its values, so they write the same numbers to the same objects.
    static TransformBench bench = []
    {
        StartBindingBenchClasses();
        TransformBench b;
        auto make = [](const std::string& name)
        {
            GameObject* go = static_cast<GameObject*>(Object::Produce(GameObject::kClassID));
            go->SetName(name.c_str());
            go->AwakeAfterLoad(4);
            go->Activate();
            Component* t = static_cast<Component*>(Object::Produce(Transform::kClassID));
            t->ResetToDefaults();
            go->AddComponentInternal(t);
            return go;
        };
        b.root = make("Root");
        std::vector<GenericBinding> curves;
        for (int i = 0; i < kBenchTransformCount; ++i)
        {
            const std::string name = "Bone" + std::to_string(i);
            GameObject* child = make(name);
            child->QueryTransform()->SetParent(b.root->QueryTransform(), KeepLocalPose);
            b.transforms.push_back(child->QueryTransform());
            for (uint32_t attribute : {1u, 2u, 3u})
            {
                GenericBinding g;
                // The path of a direct child of the root is its name alone, so the checksum of the
                // name is what ties the curve to that transform.
                g.path = CrcFinish(CrcUpdate(CrcBegin(), name.data(), name.size()));
                g.attribute = attribute;
                g.classID = 4;
                curves.push_back(g);
            }
        }
        AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::kClassID));
        kinetra_test::ClipSpec spec;
        spec.denseFrameCount = 1;
        // Ten floats for each transform: 3 for position, 4 for rotation and 3 for scale.
        spec.denseCurveCount = 10 * kBenchTransformCount;
        spec.denseSampleRate = 30;
        spec.denseSamples.assign(spec.denseCurveCount, 0.0f);
        clip->m_MuscleClip = kinetra_test::BuildClipConstant(spec, clip->GetClipAllocator());
        clip->m_MuscleClipSize = 1;
        for (const GenericBinding& g : curves)
            clip->m_ClipBindingConstant.genericBindings.push_back(g);
        b.set = BuildPlayableClipSetBindings(&clip, 1, b.allocator);
        b.bindings = BindAnimatorProperties(*b.set, *b.root->QueryTransform(), nullptr, nullptr, false, b.allocator);
        kinetra::ValueArray& values = *b.bindings->valueSet->defaultValues;
        // One count serves all three arrays, because each transform has exactly one curve of each
        // sort.
        for (uint32_t i = 0; i < values.m_PositionValues.m_Count; ++i)
        {
            values.m_PositionValues[i] = kinetra::float3{float(i), 1, 2, 0};
            // A unit quaternion, as 0.36 + 0.64 is 1, and not the identity, so real rotations are
            // written.
            values.m_QuaternionValues[i] = kinetra::float4{0, 0.6f, 0, 0.8f};
            // The 2 in y is the value that both rows look for afterwards; it differs from a
            // default scale of 1.
            values.m_ScaleValues[i] = kinetra::float3{1, 2, 1, 0};
        }
        return b;
    }();
    return bench;
}

void BM_WriteTransformProperties(benchmark::State& state)
{
    TransformBench& b = Transforms();
    const kinetra::ValueArray& values = *b.bindings->valueSet->defaultValues;
    for (auto _ : state)
        WriteTransformProperties(*b.bindings, values, b.root->QueryTransform());
    // The records run positions, rotations, scales, so the last of the 3000 is a scale and shows
    // that the write got to the end.
    const Transform& last =
        *static_cast<Transform*>(b.bindings->transformBindings[b.bindings->transformCount - 1].targetObject);
    if (b.bindings->transformCount != 3 * kBenchTransformCount || last.GetLocalScale().y != 2.0f)
        state.SkipWithError("the transforms were not written");
}
BENCHMARK(BM_WriteTransformProperties)->Unit(benchmark::kMicrosecond);

// The same values through the setters directly, on the same transforms in
// the records' order.
void BM_ReferenceTransformSetters(benchmark::State& state)
{
    TransformBench& b = Transforms();
    const kinetra::ValueArray& values = *b.bindings->valueSet->defaultValues;
    const AnimatorPropertyBindings& bindings = *b.bindings;
    const uint32_t n = values.m_PositionValues.m_Count;
    std::vector<Transform*> positions(n), rotations(n), scales(n);
    for (uint32_t i = 0; i < n; ++i)
    {
        // With n at 1000, record i is a position, 1000 + i a rotation and 2000 + i a scale. The
        // targets are looked up here so that the timed loops hold nothing but the setters.
        positions[i] = static_cast<Transform*>(bindings.transformBindings[i].targetObject);
        rotations[i] = static_cast<Transform*>(bindings.transformBindings[n + i].targetObject);
        scales[i] = static_cast<Transform*>(bindings.transformBindings[2 * n + i].targetObject);
    }
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            const kinetra::float3& p = values.m_PositionValues[i];
            positions[i]->SetLocalPositionWithoutNotification(Vector3f(p.x, p.y, p.z));
        }
        for (uint32_t i = 0; i < n; ++i)
        {
            const kinetra::float4& q = values.m_QuaternionValues[i];
            rotations[i]->SetLocalRotationWithoutNotification(Quaternionf(q.x, q.y, q.z, q.w));
        }
        for (uint32_t i = 0; i < n; ++i)
        {
            const kinetra::float3& s = values.m_ScaleValues[i];
            scales[i]->SetLocalScaleWithoutNotification(Vector3f(s.x, s.y, s.z));
        }
    }
    if (scales[n - 1]->GetLocalScale().y != 2.0f)
        state.SkipWithError("the transforms were not written");
}
BENCHMARK(BM_ReferenceTransformSetters)->Unit(benchmark::kMicrosecond);
// bench-target: BM_WriteTransformProperties <= 1.2x BM_ReferenceTransformSetters

struct FieldLookupBench
{
    FieldTable* table = nullptr;
    std::vector<FieldTableEntry> entries;
    std::vector<uint32_t> lookups;
};

FieldLookupBench& FieldLookups()
{
    static FieldLookupBench bench = []
    {
        FieldLookupBench b;
        // The seed fixes both the hashes of the entries and the lookups drawn later, so the two
        // lookup rows search for the same keys.
        std::mt19937 random(11);
        for (int i = 0; i < 200; ++i)
            b.entries.push_back(FieldTableEntry{static_cast<uint32_t>(random()), i * 4, 5, -1});
        // Sorted by hash, as std::lower_bound in the reference row needs.
        std::sort(b.entries.begin(), b.entries.end(),
                  [](const FieldTableEntry& x, const FieldTableEntry& y) { return x.hash < y.hash; });
        void* block = std::aligned_alloc(64, sizeof(FieldTable) + 64 + sizeof(FieldTableEntry) * 200);
        b.table = new (block) FieldTable();
        b.table->count = 200;
        // Header and entries share one block, with the entries 64 bytes in. FieldTable therefore
        // has to fit in 64 bytes, or the copy below would overwrite it.
        b.table->entries = reinterpret_cast<FieldTableEntry*>(static_cast<char*>(block) + 64);
        std::memcpy(static_cast<void*>(b.table->entries), b.entries.data(), sizeof(FieldTableEntry) * 200);
        // Three lookups in four take the hash of an existing entry, which makes 750 of 1000; the
        // fourth is a random number that will rarely be one.
        for (int i = 0; i < 1000; ++i)
            b.lookups.push_back(i % 4 == 3 ? static_cast<uint32_t>(random()) : b.entries[random() % 200].hash);
        return b;
    }();
    return bench;
}

void BM_FieldTableLookup(benchmark::State& state)
{
    FieldLookupBench& b = FieldLookups();
    int64_t found = 0;
    for (auto _ : state)
    {
        found = 0;
        for (uint32_t hash : b.lookups)
            found += FindFieldTableEntry(*b.table, hash) != nullptr ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    // At least 750, not exactly: a random lookup may happen to hit an entry as well.
    if (found < 750)
        state.SkipWithError("lookups missed present fields");
}
BENCHMARK(BM_FieldTableLookup)->Unit(benchmark::kMicrosecond);

void BM_ReferenceLowerBound(benchmark::State& state)
{
    FieldLookupBench& b = FieldLookups();
    const FieldTableEntry* first = b.table->entries;
    const FieldTableEntry* last = first + b.table->count;
    int64_t found = 0;
    for (auto _ : state)
    {
        found = 0;
        for (uint32_t hash : b.lookups)
        {
            // The search gives the first entry not below the hash, which may be the end or a
            // larger one. The end test has to come before the comparison that reads the entry.
            const FieldTableEntry* it =
                std::lower_bound(first, last, hash, [](const FieldTableEntry& e, uint32_t h) { return e.hash < h; });
            found += it != last && it->hash == hash ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    if (found < 750)
        state.SkipWithError("lookups missed present fields");
}
BENCHMARK(BM_ReferenceLowerBound)->Unit(benchmark::kMicrosecond);
// bench-target: BM_FieldTableLookup <= 1.2x BM_ReferenceLowerBound

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRuntimeStatics(argc, argv);
}
