// The 2D queries and the contact pair table beside their references, in one
// run.
// (a) PhysicsQuery2D::Raycast (at most one hit copied out, queries starting
//     in colliders off) across a world of 1,000 box colliders, against
//     b2World::RayCast on the same world with a callback that records every
//     fixture it is given and answers 1, then sorts the records by fraction:
//     the same work as the engine's line query without its filter.
// (b) The pair table in its steady state: 10,000 live pairs built before the
//     timed loop; per iteration four lookups per pair, the dispatch walk with
//     state updates only, and 1,000 pairs ending and 1,000 others beginning;
//     against std::unordered_map with the same key, hash, records and
//     operations on memory from the C heap. Building the table from empty is
//     reported for both without a target.

#include "Benchmarks/Physics2DBoxWorld.h"
#include "Runtime/Physics/Collider2D.h"
#include "Runtime/Physics/CollisionListener2D.h"
#include "Runtime/Physics/Physics2DManager.h"
#include "Runtime/Physics/Physics2DSettings.h"
#include "Runtime/Physics/Physics2DWorld.h"
#include "Runtime/Physics/PhysicsQuery2D.h"
#include "Runtime/Physics/Rigidbody2D.h"

#include <cstdlib>
#include <limits>
#include <unordered_map>

namespace
{
constexpr int kRays = 100;
constexpr int kLivePairs = 10000;
constexpr int kChurn = 1000;
constexpr float kRayLength = 80.0f;

struct QueryEngine
{
    QueryEngine()
    {
        CreatePhysics2DManager();
        StartObjectModel(BoxWorldClasses());
        world = std::make_unique<Physics2DBoxWorld>();
        for (int i = 0; i < kLivePairs + kChurn + 1; ++i)
            pairColliders.push_back(static_cast<BoxCollider2D*>(Object::Produce(BoxCollider2D::kClassID)));
    }
    ~QueryEngine()
    {
        for (BoxCollider2D* collider : pairColliders)
            DestroySingleObject(collider);
        world.reset();
        StopObjectModel();
        DestroyPhysics2DManager();
    }

    // Pair k: colliders k and k + 1 (distinct pairs for distinct k).
    ColliderPair2D Pair(int k) const { return MakeColliderPair2D(pairColliders[k], pairColliders[k + 1]); }

    std::unique_ptr<Physics2DBoxWorld> world;
    std::vector<BoxCollider2D*> pairColliders;
};

LazyFixture<QueryEngine> g_QueryEngine;

void Raycast2DAcross1000Boxes(benchmark::State& state)
{
    g_QueryEngine.Get();
    const float inf = std::numeric_limits<float>::infinity();
    bool found = true;
    for (auto _ : state)
        for (int ray = 0; ray < kRays; ++ray)
        {
            RaycastHit2D hit;
            const int32_t count = PhysicsQuery2D::Raycast(BoxWorldCastStart(ray), Vector2f(1, 0), ~0u, nullptr, 0, &hit, 1,
                                                          kRayLength, -inf, inf);
            found = found && count == 1 && hit.point.x < -0.4f;
            benchmark::DoNotOptimize(hit);
        }
    if (!found)
        state.SkipWithError("a ray missed the first box of its row");
    state.SetItemsProcessed(state.iterations() * kRays);
}

struct RecordedFixture
{
    b2Fixture* fixture;
    b2Vec2 point;
    b2Vec2 normal;
    float fraction;
};

class RecordingRayCallback : public b2RayCastCallback
{
public:
    RecordingRayCallback()
        : m_Records(static_cast<RecordedFixture*>(std::aligned_alloc(64, sizeof(RecordedFixture) * kCapacity)))
    {
    }
    ~RecordingRayCallback() override { std::free(m_Records); }
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        if (count < kCapacity)
            m_Records[count++] = RecordedFixture{fixture, point, normal, fraction};
        return 1.0f;
    }
    void Sort()
    {
        std::sort(m_Records, m_Records + count,
                  [](const RecordedFixture& a, const RecordedFixture& b) { return a.fraction < b.fraction; });
    }
    const RecordedFixture& First() const { return m_Records[0]; }

    static constexpr int kCapacity = 1024;
    int count = 0;

private:
    RecordedFixture* m_Records;
};

void BareRayCastAndSortAcross1000Boxes(benchmark::State& state)
{
    g_QueryEngine.Get();
    const b2World& world = *GetPhysics2DWorld();
    RecordingRayCallback callback;
    bool found = true;
    for (auto _ : state)
        for (int ray = 0; ray < kRays; ++ray)
        {
            callback.count = 0;
            const Vector2f origin = BoxWorldCastStart(ray);
            world.RayCast(&callback, b2Vec2(origin.x, origin.y), b2Vec2(origin.x + kRayLength, origin.y));
            callback.Sort();
            found = found && callback.count > 1 && callback.First().point.x < -0.4f;
            benchmark::DoNotOptimize(callback.First());
        }
    if (!found)
        state.SkipWithError("a ray missed the first box of its row");
    state.SetItemsProcessed(state.iterations() * kRays);
}

// A standard allocator on the C heap, for the reference table.
template <class T> struct CHeapAllocator
{
    using value_type = T;
    CHeapAllocator() = default;
    template <class U> CHeapAllocator(const CHeapAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(std::malloc(n * sizeof(T))); }
    void deallocate(T* p, size_t) { std::free(p); }
    template <class U> bool operator==(const CHeapAllocator<U>&) const { return true; }
};
using ReferencePairTable =
    std::unordered_map<ColliderPair2D, Contact2DRecord, ColliderPair2DHash, std::equal_to<ColliderPair2D>,
                       CHeapAllocator<std::pair<const ColliderPair2D, Contact2DRecord>>>;

Contact2DRecord RecordInState(const ColliderPair2D& pair, int32_t state)
{
    Contact2DRecord record;
    record.colliderA = pair.first;
    record.colliderB = pair.second;
    record.touchCount = 1;
    record.state = state;
    return record;
}

// The dispatch walk without sends: enters become stays, stays are marked
// reported, ended pairs go.
template <class Table, class Erase> int64_t WalkPairs(Table& table, Erase erase)
{
    int64_t reported = 0;
    for (auto it = table.begin(); it != table.end();)
    {
        Contact2DRecord& entry = it->second;
        if (entry.state == kContactEnter || entry.state == kContactStay)
        {
            entry.enterReported = true;
            entry.state = kContactStay;
            ++reported;
            ++it;
        }
        else
            it = erase(table, it);
    }
    return reported;
}

// Pairs 0 .. kStaying-1 stay all along; churn set s holds pairs
// kStaying + s·kChurn .. + kChurn-1 and is live every other frame.
constexpr int kStaying = kLivePairs - kChurn;

// One frame: four lookups per live pair, the walk, then the pairs of churn
// set `from` end and those of set `to` begin.
template <class Table, class Erase>
bool PairTableFrame(const QueryEngine& engine, Table& table, Erase erase, int from, int to)
{
    int64_t hits = 0;
    for (int look = 0; look < 4; ++look)
    {
        for (int k = 0; k < kStaying; ++k)
            hits += table.find(engine.Pair(k)) != table.end() ? 1 : 0;
        for (int k = 0; k < kChurn; ++k)
            hits += table.find(engine.Pair(kStaying + from * kChurn + k)) != table.end() ? 1 : 0;
    }
    const int64_t reported = WalkPairs(table, erase);
    for (int k = 0; k < kChurn; ++k)
    {
        table.erase(engine.Pair(kStaying + from * kChurn + k));
        const ColliderPair2D begun = engine.Pair(kStaying + to * kChurn + k);
        table.insert(std::make_pair(begun, RecordInState(begun, kContactEnter)));
    }
    return hits == 4 * kLivePairs && reported == kLivePairs && table.size() == static_cast<size_t>(kLivePairs);
}

template <class Table> void FillPairs(const QueryEngine& engine, Table& table)
{
    for (int k = 0; k < kLivePairs; ++k)
        table.insert(std::make_pair(engine.Pair(k), RecordInState(engine.Pair(k), kContactStay)));
}

template <class Table, class Erase> void SteadyPairTable(benchmark::State& state, Table& table, Erase erase)
{
    const QueryEngine& engine = g_QueryEngine.Get();
    FillPairs(engine, table);
    bool ok = table.size() == static_cast<size_t>(kLivePairs);
    int from = 0;
    for (auto _ : state)
    {
        const int to = 1 - from;
        ok = PairTableFrame(engine, table, erase, from, to) && ok;
        from = to;
    }
    if (!ok)
        state.SkipWithError("the table lost or kept pairs it should not have");
    state.SetItemsProcessed(state.iterations() * kLivePairs);
}

void PairTableSteadyFrame(benchmark::State& state)
{
    ContactTable2D table;
    InitializeContactTable2D(table);
    SteadyPairTable(state, table, [](ContactTable2D& t, ContactTable2D::iterator it)
                    {
                        t.erase(it++);
                        return it;
                    });
}

void ReferencePairTableSteadyFrame(benchmark::State& state)
{
    ReferencePairTable table;
    SteadyPairTable(state, table, [](ReferencePairTable& t, ReferencePairTable::iterator it) { return t.erase(it); });
}

template <class Table> void BuildPairTable(benchmark::State& state, Table (*make)())
{
    const QueryEngine& engine = g_QueryEngine.Get();
    bool ok = true;
    for (auto _ : state)
    {
        Table table = make();
        FillPairs(engine, table);
        ok = ok && table.size() == static_cast<size_t>(kLivePairs);
    }
    if (!ok)
        state.SkipWithError("the table did not hold every pair");
}

void PairTableBuild(benchmark::State& state)
{
    BuildPairTable<ContactTable2D>(state,
                                   []
                                   {
                                       ContactTable2D table;
                                       InitializeContactTable2D(table);
                                       return table;
                                   });
}

void ReferencePairTableBuild(benchmark::State& state)
{
    BuildPairTable<ReferencePairTable>(state, [] { return ReferencePairTable(); });
}

BENCHMARK(Raycast2DAcross1000Boxes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareRayCastAndSortAcross1000Boxes)->Unit(benchmark::kMicrosecond);
// bench-target: Raycast2DAcross1000Boxes <= 1.5x BareRayCastAndSortAcross1000Boxes
BENCHMARK(PairTableSteadyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(ReferencePairTableSteadyFrame)->Unit(benchmark::kMillisecond);
// bench-target: PairTableSteadyFrame <= 1x ReferencePairTableSteadyFrame
BENCHMARK(PairTableBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(ReferencePairTableBuild)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    const bool ok = RunBenchmarks(argc, argv);
    g_QueryEngine.Reset();
    return ok ? 0 : 1;
}
