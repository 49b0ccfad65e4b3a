/*
 * Folds Box2D's contact callbacks into one record per collider pair and turns the records into
 * enter, stay and exit messages. BeginContact, PreSolve and EndContact update the state in
 * m_ContactTable; DispatchMessages then copies what is due into m_PendingMessages, advances or
 * erases the entries, and sends the copies. Both containers hold raw pointers, so a collider or
 * rigid body must be removed here before it is destroyed.
 */
#include "Runtime/Physics/CollisionListener2D.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics/Collider2D.h"
#include "Runtime/Physics/Physics2DSettings.h"
#include "Runtime/Physics/Rigidbody2D.h"

namespace
{
Collider2D* ColliderOfFixture2D(const b2Fixture* fixture)
{
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}

// An empty pair means that a fixture has no collider. Callers test for it before they use the
// table.
ColliderPair2D PairOfContact2D(const b2Contact& contact)
{
    Collider2D* a = ColliderOfFixture2D(contact.GetFixtureA());
    Collider2D* b = ColliderOfFixture2D(contact.GetFixtureB());
    if (a == nullptr || b == nullptr)
        return ColliderPair2D();
    return MakeColliderPair2D(a, b);
}

bool ColliderLive2D(const Collider2D* collider)
{
    const GameObject* gameObject = collider != nullptr ? collider->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr && gameObject->IsActiveInHierarchy() && collider->GetEnabled();
}

// The velocity of the body at the world point.
b2Vec2 PointVelocity2D(const b2Body& body, const b2Vec2& point)
{
    // Linear velocity plus spin times the arm from the centre of mass: at 2 rad/s, a point 1 to
    // the right gains (0, 2).
    return body.GetLinearVelocity() + b2Cross(body.GetAngularVelocity(), point - body.GetWorldCenter());
}

bool AwakeRigidbody2D(const Rigidbody2D* body)
{
    return body != nullptr && !body->IsSleeping();
}

// Erases the entries the test names and drops the pending records it names.
template <class EntryTest, class PendingTest>
void ErasePairs2D(ContactTable2D& table, dynamic_array<Contact2DRecord>& pending, EntryTest namesEntry,
                  PendingTest namesPending)
{
    // An erased slot is only marked with the deleted key, so the iterator can still step on.
    for (auto it = table.begin(); it != table.end(); ++it)
        if (namesEntry(it->first, it->second))
            table.erase(it);
    // Pending records are marked, not removed, because this can run from a callback while
    // DispatchMessages walks the array.
    for (Contact2DRecord& record : pending)
        if (namesPending(record))
            record.state = kContactNone;
}

const MessageIdentifier& MessageFor2D(const Contact2DRecord& record)
{
    // States other than enter and exit give the stay message. An enter-exit entry is queued as two
    // separate records, so it needs no case here.
    if (record.isTrigger)
        return record.state == kContactEnter  ? kOnTriggerEnter2D
               : record.state == kContactExit ? kOnTriggerExit2D
                                              : kOnTriggerStay2D;
    return record.state == kContactEnter  ? kOnCollisionEnter2D
           : record.state == kContactExit ? kOnCollisionExit2D
                                          : kOnCollisionStay2D;
}
} // namespace

ColliderPair2D MakeColliderPair2D(Collider2D* a, Collider2D* b)
{
    // Ordering by instance ID gives both fixture orders the same key: IDs 7 and 3 become {3, 7}.
    // Neither pointer may be null.
    if (b->GetInstanceID() < a->GetInstanceID())
        return ColliderPair2D{b, a};
    return ColliderPair2D{a, b};
}

// Mixes the two IDs with unsigned arithmetic, where wrapping is harmless. The result depends on
// their order, so the pair has to come from MakeColliderPair2D.
uint32_t HashColliderPairIDs2D(int32_t first, int32_t second)
{
    const uint32_t a = static_cast<uint32_t>(first);
    uint32_t h = (a + 0x7ED55D16u) + (a << 12);
    h = (h ^ 0xC761C23Cu) ^ (h >> 19) ^ static_cast<uint32_t>(second);
    h = (h + 0x165667B1u) + (h << 5);
    return (h + 0xD3A2646Cu) ^ (h << 9);
}

// The hash reads the colliders themselves, so a key must not outlive either of them in the table.
size_t ColliderPair2DHash::operator()(const ColliderPair2D& pair) const
{
    return HashColliderPairIDs2D(pair.first->GetInstanceID(), pair.second->GetInstanceID());
}

void InitializeContactTable2D(ContactTable2D& table)
{
    // The table needs both special keys before its first insert and erase. They are a null pair
    // and a pair of all-ones addresses, which no real collider can have.
    table.set_empty_key(ColliderPair2D());
    Collider2D* const deleted = reinterpret_cast<Collider2D*>(~uintptr_t(0));
    table.set_deleted_key(ColliderPair2D{deleted, deleted});
}

CollisionListener2D::CollisionListener2D()
{
    InitializeContactTable2D(m_ContactTable);
}

CollisionListener2D::~CollisionListener2D() = default;

Contact2DRecord* CollisionListener2D::Find(b2Contact& contact)
{
    const ColliderPair2D pair = PairOfContact2D(contact);
    if (pair.first == nullptr)
        return nullptr;
    const auto found = m_ContactTable.find(pair);
    return found != m_ContactTable.end() ? &found->second : nullptr;
}

void CollisionListener2D::BeginContact(b2Contact* contact)
{
    const ColliderPair2D pair = PairOfContact2D(*contact);
    if (pair.first == nullptr)
        return;
    auto found = m_ContactTable.find(pair);
    bool revived = false;
    if (found != m_ContactTable.end())
    {
        Contact2DRecord& existing = found->second;
        existing.enabled = contact->IsEnabled();
        // touchCount counts touching fixture pairs, so colliders that meet with two pairs reach 2,
        // and both must end before the contact does.
        if (existing.state == kContactEnter || existing.state == kContactStay)
        {
            // Another fixture pair of the same colliders already touches.
            ++existing.touchCount;
            return;
        }
        // A pair held through a rebuild goes on as a stay and keeps enterReported, so scripts see
        // neither an exit nor a second enter.
        revived = existing.state == kContactRebuilding;
    }
    else
        found = m_ContactTable.insert(std::make_pair(pair, Contact2DRecord())).first;

    Contact2DRecord& record = found->second;
    // Rewritten on each start because rebuilt fixtures may appear in the other order. Sides A and
    // B follow the contact, not the sorted key.
    record.colliderA = ColliderOfFixture2D(contact->GetFixtureA());
    record.colliderB = ColliderOfFixture2D(contact->GetFixtureB());
    record.rigidbodyA = record.colliderA->GetAttachedRigidbody(false);
    record.rigidbodyB = record.colliderB->GetAttachedRigidbody(false);
    record.touchCount = 1;
    record.enabled = contact->IsEnabled();
    record.reversed = false;
    // One sensor is enough to make the pair a trigger pair.
    record.isTrigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    // PreSolve fills in the contact data. Box2D does not call it for sensors, so trigger records
    // keep these zeros.
    record.pointCount = 0;
    record.relativeVelocity = Vector2f(0.0f, 0.0f);
    if (revived)
        record.state = kContactStay;
    else
    {
        // enterReported stays false until a dispatch has queued the enter, which EndContact relies
        // on.
        record.state = kContactEnter;
        record.enterReported = false;
    }
}

void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold*)
{
    Contact2DRecord* record = Find(*contact);
    if (record == nullptr)
        return;
    record->enabled = contact->IsEnabled();
    // A record that has already ended keeps its last contact data.
    if (record->state != kContactEnter && record->state != kContactStay && record->state != kContactRebuilding)
        return;
    const b2Manifold& manifold = *contact->GetManifold();
    // Tells how many of the two point slots below are meaningful.
    record->pointCount = manifold.pointCount;
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    record->normal = Vector2f(world.normal.x, world.normal.y);
    for (int i = 0; i < 2; ++i)
    {
        record->points[i] = Vector2f(world.points[i].x, world.points[i].y);
        record->separations[i] = world.separations[i];
    }
    const b2Body& bodyA = *contact->GetFixtureA()->GetBody();
    const b2Body& bodyB = *contact->GetFixtureB()->GetBody();
    // The velocity of B as seen from A at the first point: with A moving at (3, 0) and B at rest,
    // it is (-3, 0).
    const b2Vec2 velocity = PointVelocity2D(bodyB, world.points[0]) - PointVelocity2D(bodyA, world.points[0]);
    record->relativeVelocity = Vector2f(velocity.x, velocity.y);
}

void CollisionListener2D::EndContact(b2Contact* contact)
{
    Contact2DRecord* record = Find(*contact);
    if (record == nullptr)
        return;
    // Other fixture pairs of the same colliders still touch.
    if (--record->touchCount > 0)
        return;
    // If either collider is inactive or disabled, the contact ends without a message. Otherwise a
    // contact whose enter was never queued becomes enter-exit, so a touch that starts and ends
    // between two dispatches still reports both. A record marked for rebuilding is left to wait.
    const bool live = ColliderLive2D(record->colliderA) && ColliderLive2D(record->colliderB);
    if (!live)
        record->state = kContactNone;
    else if (record->state != kContactNone && record->state != kContactRebuilding)
        record->state = record->enterReported ? kContactExit : kContactEnterExit;
}

// Entries already at none are skipped, so a dead contact is not brought back. Pending copies are
// set to none whatever the new state is.
void CollisionListener2D::SetContactStates(const Collider2D& collider, ContactState2D state)
{
    for (auto& entry : m_ContactTable)
        if (entry.second.state != kContactNone && entry.first.Names(&collider))
            entry.second.state = state;
    for (Contact2DRecord& pending : m_PendingMessages)
        if (pending.colliderA == &collider || pending.colliderB == &collider)
            pending.state = kContactNone;
}

void CollisionListener2D::RemoveCollider(const Collider2D& collider)
{
    ErasePairs2D(
        m_ContactTable, m_PendingMessages, [&](const ColliderPair2D& pair, const Contact2DRecord&)
        { return pair.Names(&collider); },
        [&](const Contact2DRecord& pending) { return pending.colliderA == &collider || pending.colliderB == &collider; });
}

void CollisionListener2D::RemoveRigidbody(const Rigidbody2D& rigidbody)
{
    // The table key names only colliders, so the rigid bodies are looked up in the record.
    const auto names = [&](const Contact2DRecord& record)
    { return record.rigidbodyA == &rigidbody || record.rigidbodyB == &rigidbody; };
    ErasePairs2D(
        m_ContactTable, m_PendingMessages, [&](const ColliderPair2D&, const Contact2DRecord& entry)
        { return names(entry); }, names);
}

void CollisionListener2D::DispatchMessages()
{
    // The first pass only queues copies and advances the table. No script runs until it is
    // finished, so callbacks cannot disturb this iteration.
    for (auto it = m_ContactTable.begin(); it != m_ContactTable.end(); ++it)
    {
        Contact2DRecord& entry = it->second;
        switch (entry.state)
        {
        // Ended without a message; the entry just goes.
        case kContactNone:
            m_ContactTable.erase(it);
            break;
        case kContactEnter:
            // The flag is set before the copy and the state moved on after it, so the queued
            // record still says enter.
            entry.enterReported = true;
            m_PendingMessages.push_back(entry);
            entry.state = kContactStay;
            break;
        case kContactExit:
            m_PendingMessages.push_back(entry);
            m_ContactTable.erase(it);
            break;
        case kContactEnterExit:
            // Two copies of one entry, in the order scripts expect: enter, then exit.
            entry.state = kContactEnter;
            m_PendingMessages.push_back(entry);
            entry.state = kContactExit;
            m_PendingMessages.push_back(entry);
            m_ContactTable.erase(it);
            break;
        case kContactStay:
            entry.enterReported = true;
            // A pair at rest, with no awake rigid body on either side, sends no stay messages.
            if (AwakeRigidbody2D(entry.rigidbodyA) || AwakeRigidbody2D(entry.rigidbodyB))
                m_PendingMessages.push_back(entry);
            break;
        case kContactRebuilding:
            // No BeginContact revived the pair since its fixtures were destroyed, so it is over
            // and reports an exit.
            entry.state = kContactExit;
            m_PendingMessages.push_back(entry);
            m_ContactTable.erase(it);
            break;
        default:
            break;
        }
    }
    // Callbacks may mark pending records but never add any, so the array
    // stays where it is while it is walked.
    for (size_t i = 0; i < m_PendingMessages.size(); ++i)
        Send(m_PendingMessages[i]);
    m_PendingMessages = dynamic_array<Contact2DRecord>(kMemDynamicArray);
}

void CollisionListener2D::Send(Contact2DRecord& record)
{
    const MessageIdentifier& message = MessageFor2D(record);
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    const bool changeStops = settings != nullptr && settings->m_ChangeStopsCallbacks;
    struct Target
    {
        Component* component;
        bool sideA;
    };
    const auto colliderTarget = [](Collider2D* collider, const Rigidbody2D* body) -> Component*
    {
        // A rigid body on the same game object is a target already, and a second send to that
        // object would deliver the message twice.
        if (body != nullptr && collider != nullptr && body->GetGameObjectPtr() == collider->GetGameObjectPtr())
            return nullptr;
        return collider;
    };
    const Target targets[4] = {{record.rigidbodyA, true},
                               {colliderTarget(record.colliderA, record.rigidbodyA), true},
                               {record.rigidbodyB, false},
                               {colliderTarget(record.colliderB, record.rigidbodyB), false}};
    for (const Target& target : targets)
    {
        // Tested at each turn, since an earlier callback may have changed what the target belongs
        // to.
        if (target.component == nullptr || target.component->GetGameObjectPtr() == nullptr)
            continue;
        MessageData data;
        // Triggers pass the other side's collider. Collisions pass the record itself, with
        // reversed set for receivers on side A, so it must be set anew before each send.
        if (record.isTrigger)
            data.SetPointer(target.sideA ? record.colliderB : record.colliderA, Collider2D::kClassID);
        else
        {
            record.reversed = target.sideA;
            data.SetPointer(&record, kMessageParamCollision2D);
        }
        target.component->SendMessage(message, data);
        // When the setting is on, a callback that removed or changed one of the colliders has
        // marked this record, and the remaining targets are skipped.
        if (changeStops && (record.state == kContactNone || record.state == kContactRebuilding))
            break;
    }
}
