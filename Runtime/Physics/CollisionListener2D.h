#pragma once

// The contact listener of the 2D world. During a Box2D step it records, per
// pair of colliders, when the pair starts and stops touching and how; after
// the fixed step DispatchMessages turns the records into the collision and
// trigger messages. Nothing is sent while the world steps. Main thread only.

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Memory/STLLabelAllocator.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <limits>
#include <new>
#include <sparsehash/dense_hash_map>

class Collider2D;
class Rigidbody2D;

enum ContactState2D : int32_t
{
    kContactNone = 0,
    kContactEnter = 1,
    kContactExit = 2,
    kContactEnterExit = 3,
    kContactStay = 4,
    kContactRebuilding = 5,
};

// The two colliders of a contact, the smaller instance id first.
struct ColliderPair2D
{
    Collider2D* first = nullptr;
    Collider2D* second = nullptr;

    bool operator==(const ColliderPair2D& other) const { return first == other.first && second == other.second; }
    bool Names(const Collider2D* collider) const { return first == collider || second == collider; }
};

// The pair in key order (equal ids keep the order given).
ColliderPair2D MakeColliderPair2D(Collider2D* a, Collider2D* b);

// The first four steps of the 32-bit integer hash over the first id, with
// the second mixed in.
uint32_t HashColliderPairIDs2D(int32_t first, int32_t second);

struct ColliderPair2DHash
{
    size_t operator()(const ColliderPair2D& pair) const;
};

struct Contact2DRecord
{
    Rigidbody2D* rigidbodyA = nullptr;
    Rigidbody2D* rigidbodyB = nullptr;
    Collider2D* colliderA = nullptr;
    Collider2D* colliderB = nullptr;
    int32_t pointCount = 0;
    int32_t touchCount = 0;
    Vector2f normal = Vector2f(0.0f, 0.0f);
    Vector2f points[2] = {Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f)};
    float separations[2] = {0.0f, 0.0f};
    Vector2f relativeVelocity = Vector2f(0.0f, 0.0f);
    int32_t state = kContactNone;
    bool reversed = false;
    bool isTrigger = false;
    bool enterReported = false;
    bool enabled = false;
};

using ContactTable2D =
    google::dense_hash_map<ColliderPair2D, Contact2DRecord, ColliderPair2DHash, std::equal_to<ColliderPair2D>,
                           STLLabelAllocator<std::pair<const ColliderPair2D, Contact2DRecord>>>;

// An empty table with the empty key (null, null) and the deleted key (all ones).
void InitializeContactTable2D(ContactTable2D& table);

class CollisionListener2D : public b2ContactListener
{
public:
    CollisionListener2D();
    ~CollisionListener2D() override;
    CollisionListener2D(const CollisionListener2D&) = delete;
    CollisionListener2D& operator=(const CollisionListener2D&) = delete;

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    // Every live contact of the collider takes the state (rebuilding keeps
    // them for a rebuild, none drops them).
    void SetContactStates(const Collider2D& collider, ContactState2D state);
    void RemoveCollider(const Collider2D& collider);
    void RemoveRigidbody(const Rigidbody2D& rigidbody);
    // Sends the messages of the recorded pairs and forgets ended ones.
    void DispatchMessages();

    ContactTable2D& GetContactTable() { return m_ContactTable; }
    const dynamic_array<Contact2DRecord>& GetPendingMessages() const { return m_PendingMessages; }

private:
    // The entry of the contact's pair, or null (a fixture without collider).
    Contact2DRecord* Find(b2Contact& contact);
    void Send(Contact2DRecord& record);

    ContactTable2D m_ContactTable;
    dynamic_array<Contact2DRecord> m_PendingMessages{kMemDynamicArray};
};
