/*
 * Follows 2D contacts from the Box2D callbacks through the listener's contact table to the
 * messages game objects receive. BeginContact and EndContact change a pair's state,
 * DispatchMessages sends what that state calls for and then advances or erases the entry, and
 * recorders on both objects capture the result. Most tests step the whole simulation with a box
 * resting on the ground, while the state tests call the listener directly. A pair has one table
 * entry but two receivers, so messages usually come in twos.
 */
#include "Runtime/Physics/Physics2DBindings.h"
#include "Runtime/Physics/Tests/Physics2DTestSupport.h"

#include <algorithm>
#include <set>
#include <string>

using namespace physics_test;

namespace
{
class Contacts2DTest : public Physics2DTest
{
protected:
    static CollisionListener2D& Listener() { return *GetPhysics2DCollisionListener(); }

    // A 10 x 1 ground box at the origin and a 1 x 1 box resting on it on a
    // rigid body, both with recorders.
    void MakeRestingPair(bool trigger = false)
    {
        // The ground is made first so that it becomes side A, which later tests rely on. Its top
        // lies at y = 0.5, exactly where the underside of the unit box centred at y = 1 sits.
        m_Ground = &MakeStaticBox("Ground", Vector3f(0, 0, 0), Vector2f(10, 1));
        AddRecorder2D(&m_Ground->GetGameObject());
        m_Body = &MakeRigidbody("Body", Vector3f(0, 1, 0));
        AddRecorder2D(&m_Body->GetGameObject());
        m_Box = &AddBoxCollider(&m_Body->GetGameObject(), Vector2f(1, 1));
        m_Box->m_IsTrigger = trigger;
        // The trigger flag is written straight to the member, so the existing shape has to be
        // rebuilt to pick it up.
        if (trigger)
            m_Box->RecreateShapes(false);
    }
    // Drops the order and the detail text and merges duplicates, so it suits checks of who
    // received what but not of how often.
    static std::set<std::string> Names(const std::vector<Received>& received)
    {
        std::set<std::string> names;
        for (const Received& r : received)
            names.insert(r.message + "@" + r.receiver);
        return names;
    }

    BoxCollider2D* m_Ground = nullptr;
    Rigidbody2D* m_Body = nullptr;
    BoxCollider2D* m_Box = nullptr;
};
} // namespace

TEST_F(Contacts2DTest, ThePairHashAndTheTablesBucketRules)
{
    EXPECT_EQ(HashColliderPairIDs2D(5, 9), 0xF7F70191u);
    // The low byte is 0x91, whose low five bits are 10001, so the pair lands in bucket 17 of 32.
    EXPECT_EQ(HashColliderPairIDs2D(5, 9) & 31u, 17u);

    std::vector<BoxCollider2D*> colliders;
    for (int i = 0; i < 80; ++i)
        colliders.push_back(static_cast<BoxCollider2D*>(Object::Produce(BoxCollider2D::kClassID)));
    ContactTable2D table;
    InitializeContactTable2D(table);
    EXPECT_EQ(table.bucket_count(), 32u);
    const auto insert = [&](int i)
    { table.insert(std::make_pair(MakeColliderPair2D(colliders[i], colliders[i + 1]), Contact2DRecord())); };
    // The table doubles once it would be more than half full: 16 entries fit 32 buckets and the
    // 17th brings 64. In the same way 64 entries fit 128 buckets and the 65th brings 256.
    for (int i = 0; i < 16; ++i)
        insert(i);
    EXPECT_EQ(table.bucket_count(), 32u);
    insert(16);
    EXPECT_EQ(table.bucket_count(), 64u);
    for (int i = 17; i < 64; ++i)
        insert(i);
    EXPECT_EQ(table.bucket_count(), 128u);
    insert(64);
    EXPECT_EQ(table.bucket_count(), 256u);
    // Erasing to below a fifth shrinks at the next insertion, never below 32.
    for (int i = 0; i < 64; ++i)
        table.erase(MakeColliderPair2D(colliders[i], colliders[i + 1]));
    EXPECT_EQ(table.bucket_count(), 256u);
    // One of the 65 entries is left, far below a fifth of 256, so this insertion first shrinks the
    // table to its minimum.
    insert(0);
    EXPECT_EQ(table.bucket_count(), 32u);
    EXPECT_EQ(table.size(), 2u);
    // The pair is ordered by instance id whichever way it is given.
    EXPECT_EQ(MakeColliderPair2D(colliders[3], colliders[2]), MakeColliderPair2D(colliders[2], colliders[3]));
    // The keys are built from the colliders, so the table is emptied before they are destroyed.
    table.clear();
    for (BoxCollider2D* collider : colliders)
        DestroySingleObject(collider);
}

TEST_F(Contacts2DTest, TouchingProducesEnterStayAndExitOncePerSide)
{
    MakeRestingPair();
    Step();
    // The body's collider shares its game object with the rigid body: one
    // message there, one to the ground's collider (side A, made first). The
    // detail names the other side and the receiving side.
    EXPECT_EQ(Take(), (std::vector<Received>{{"OnCollisionEnter2D", "Ground", "Body A"},
                                             {"OnCollisionEnter2D", "Body", "Ground B"}}));
    Step();
    EXPECT_EQ(Names(Take()), (std::set<std::string>{"OnCollisionStay2D@Body", "OnCollisionStay2D@Ground"}));

    // A sleeping body on a static box sends no stay until it wakes.
    m_Body->GetBody()->SetAwake(false);
    Step();
    EXPECT_TRUE(Take().empty());
    m_Body->SetSleeping(false);
    Step();
    EXPECT_EQ(Take().size(), 2u);

    // Lifting the body away ends the contact.
    m_Body->GetGameObject().QueryTransform()->SetPosition(Vector3f(0, 5, 0));
    // The underside of the box is now at 4.5, well clear of the ground.
    Step();
    EXPECT_EQ(Names(Take()), (std::set<std::string>{"OnCollisionExit2D@Body", "OnCollisionExit2D@Ground"}));
    // The entry survives until the exit has been dispatched and is then erased.
    EXPECT_EQ(Listener().GetContactTable().size(), 0u);
}

TEST_F(Contacts2DTest, TheRecordDescribesBothSidesFromA)
{
    MakeRestingPair();
    // The downward part keeps the box pressed to the ground, while the sideways part gives the
    // relative velocity a known sign.
    m_Body->GetBody()->SetLinearVelocity(b2Vec2(2, -1));
    Step();
    Take();
    ASSERT_EQ(MessageRecorder2D::Records().size(), 2u);
    // Record 0 went to the ground and record 1 to the body, in the order the messages were sent.
    const Contact2DRecord& record = MessageRecorder2D::Records()[0];
    // Fixture order decides A and B; the ground was made first.
    ASSERT_EQ(record.colliderA, m_Ground);
    EXPECT_EQ(record.colliderB, m_Box);
    EXPECT_EQ(record.rigidbodyA, nullptr);
    EXPECT_EQ(record.rigidbodyB, m_Body);
    EXPECT_EQ(record.pointCount, 2);
    EXPECT_FALSE(record.isTrigger);
    EXPECT_TRUE(record.enabled);
    // From A (below) to B (above).
    EXPECT_NEAR(record.normal.y, 1.0f, 1e-5f);
    // Both receivers get the same A-to-B data. This flag marks the copy for side A, whose view has
    // to be turned round.
    EXPECT_TRUE(record.reversed);
    EXPECT_FALSE(MessageRecorder2D::Records()[1].reversed);
    // B's velocity at the point minus A's (the ground does not move).
    const b2Vec2 v = m_Body->GetBody()->GetLinearVelocityFromWorldPoint(b2Vec2(record.points[0].x, record.points[0].y));
    // The body's velocity is read after the step has finished, while the record was filled during
    // it, hence the wide tolerance. The sign check then shows that A is subtracted from B.
    EXPECT_NEAR(record.relativeVelocity.x, v.x, 0.5f);
    EXPECT_GT(record.relativeVelocity.x, 0.0f);

    // What each side's Collision2D holds: A (the ground) sees B's collider
    // and rigid body, normals towards itself and its velocity minus B's.
    const Collision2DContents seenByA = DescribeCollision2D(record);
    EXPECT_EQ(seenByA.collider, m_Box);
    EXPECT_EQ(seenByA.rigidbody, m_Body);
    EXPECT_EQ(seenByA.receiverCollider, m_Ground);
    EXPECT_NEAR(seenByA.normal.y, -1.0f, 1e-5f);
    // A reversed record is negated on the way out: a normal y of 1 becomes -1, and the velocity
    // changes sign with it.
    EXPECT_EQ(seenByA.relativeVelocity, record.relativeVelocity * -1.0f);
    EXPECT_EQ(seenByA.pointCount, 2);
    const Collision2DContents seenByB = DescribeCollision2D(MessageRecorder2D::Records()[1]);
    EXPECT_EQ(seenByB.collider, m_Ground);
    EXPECT_EQ(seenByB.rigidbody, nullptr);
    EXPECT_NEAR(seenByB.normal.y, 1.0f, 1e-5f);
    EXPECT_EQ(seenByB.relativeVelocity, record.relativeVelocity);
}

TEST_F(Contacts2DTest, TriggersCarryNoPointsAndOnlyTheOtherCollider)
{
    MakeRestingPair(true);
    m_Body->GetGameObject().QueryTransform()->SetPosition(Vector3f(0, 0.5f, 0));
    // The box now spans y 0 to 1 and overlaps the upper half of the ground, instead of merely
    // touching it.
    Step();
    // Trigger details name the other object alone, without the side letter that collision details
    // carry.
    EXPECT_EQ(Take(), (std::vector<Received>{{"OnTriggerEnter2D", "Ground", "Body"},
                                             {"OnTriggerEnter2D", "Body", "Ground"}}));
    ASSERT_EQ(Listener().GetContactTable().size(), 1u);
    const Contact2DRecord& entry = Listener().GetContactTable().begin()->second;
    EXPECT_TRUE(entry.isTrigger);
    EXPECT_EQ(entry.pointCount, 0);
    Step();
    EXPECT_EQ(Names(Take()), (std::set<std::string>{"OnTriggerStay2D@Body", "OnTriggerStay2D@Ground"}));
}

TEST_F(Contacts2DTest, RebuildsKeepTheContactAndDisablingDropsIt)
{
    MakeRestingPair();
    Step();
    Take();
    // An offset change while touching keeps the contact: a stay, no enter.
    m_Box->SetOffset(Vector2f(0.1f, 0));
    // A shift of 0.1 leaves the box on the ground, so the rebuilt shape finds the same pair again.
    Step();
    EXPECT_EQ(Names(Take()), (std::set<std::string>{"OnCollisionStay2D@Body", "OnCollisionStay2D@Ground"}));
    // A rebuild that no longer touches ends with an exit.
    m_Box->SetOffset(Vector2f(0.1f, 3));
    Step();
    EXPECT_EQ(Names(Take()), (std::set<std::string>{"OnCollisionExit2D@Body", "OnCollisionExit2D@Ground"}));
    // Brings the contact back for the disabling check; its enter messages are discarded.
    m_Box->SetOffset(Vector2f(0, 0));
    Step();
    Take();
    // Disabling a touching collider sends no exit.
    m_Box->SetEnabled(false);
    Step();
    EXPECT_TRUE(Take().empty());
    // Disabling removes the entry outright, so nothing is left from which an exit could be sent.
    EXPECT_EQ(Listener().GetContactTable().size(), 0u);
}

TEST_F(Contacts2DTest, TheStateMachineRowByRow)
{
    MakeRestingPair();
    // Steps the Box2D world directly to obtain a real contact object, which the rows then feed to
    // the listener by hand.
    World().Step(0.02f, 8, 3);
    b2Contact* contact = World().GetContactList();
    ASSERT_NE(contact, nullptr);
    const ColliderPair2D pair = MakeColliderPair2D(m_Ground, m_Box);
    // Letters are calls, replayed from left to right, and sent is the total over the whole row. In
    // BED the pair begins and ends before a dispatch, so enter and exit both go to two receivers:
    // 4 messages, and the entry is erased. In BDEB the new begin replaces the pending exit,
    // leaving only the 2 enters. A rebuild mark turns into a stay if the pair begins again (BRB)
    // and into an exit if it is dispatched first (BRD).
    const struct
    {
        const char* events;
        int32_t state; // -1: erased
        size_t sent;
    } rows[] = {
        {"B", kContactEnter, 0},       {"BD", kContactStay, 2},       {"BE", kContactEnterExit, 0},
        {"BDE", kContactExit, 2},      {"BED", -1, 4},                {"BDED", -1, 4},
        {"BDEB", kContactEnter, 2},    {"BEB", kContactEnter, 0},     {"BR", kContactRebuilding, 0},
        {"BDR", kContactRebuilding, 2}, {"BQ", kContactNone, 0},      {"BRE", kContactRebuilding, 0},
        {"BRB", kContactStay, 0},      {"BRD", -1, 2},                {"BQD", -1, 0},
        {"BX", -1, 0},                 {"BDY", -1, 2},                {"BBE", kContactEnter, 0},
    };
    for (const auto& row : rows)
    {
        // Every row starts without an entry and without messages left over from the row before.
        Listener().GetContactTable().clear();
        Take();
        size_t sent = 0;
        for (const char* e = row.events; *e != '\0'; ++e)
            switch (*e)
            {
            case 'B': Listener().BeginContact(contact); break;
            case 'E': Listener().EndContact(contact); break;
            case 'D':
                Listener().DispatchMessages();
                sent += Take().size();
                break;
            case 'R': Listener().SetContactStates(*m_Box, kContactRebuilding); break;
            case 'Q': Listener().SetContactStates(*m_Box, kContactNone); break;
            case 'X': Listener().RemoveCollider(*m_Box); break;
            case 'Y': Listener().RemoveRigidbody(*m_Body); break;
            default: break;
            }
        const auto found = Listener().GetContactTable().find(pair);
        // A missing entry is reported as -1, which no row uses for a live state.
        const int32_t state = found == Listener().GetContactTable().end() ? -1 : found->second.state;
        EXPECT_EQ(state, row.state) << row.events;
        EXPECT_EQ(sent, row.sent) << row.events;
    }
    Listener().GetContactTable().clear();
}

TEST_F(Contacts2DTest, ARemovalInACallbackStopsTheRemainingTargetsOnlyWhenAsked)
{
    MakeRestingPair();
    World().Step(0.02f, 8, 3);
    b2Contact* contact = World().GetContactList();
    ASSERT_NE(contact, nullptr);
    // The first target (side A, the ground's collider) removes the box.
    static Collider2D* s_Removed = nullptr;
    // The callback captures nothing, so the collider reaches it through a static variable.
    s_Removed = m_Box;
    MessageRecorder2D::afterMessage = [] { GetPhysics2DCollisionListener()->RemoveCollider(*s_Removed); };
    for (bool stops : {false, true})
    {
        Settings().m_ChangeStopsCallbacks = stops;
        Listener().GetContactTable().clear();
        Listener().BeginContact(contact);
        Take();
        Listener().DispatchMessages();
        // The removal happens during the first message. With the setting off, the second target
        // still gets its enter although the entry is gone; with it on, dispatch ends after one.
        EXPECT_EQ(Take().size(), stops ? 1u : 2u) << stops;
    }
    // The hook is static and would otherwise keep running in later tests.
    MessageRecorder2D::afterMessage = nullptr;
}

TEST_F(Contacts2DTest, TheDispatchRefusesImmediateDestructionAndRestoresTheSwitch)
{
    MakeRestingPair();
    static std::vector<bool> s_Refused;
    s_Refused.clear();
    // Samples the switch while a message is being delivered, when it has to be on whatever its
    // value was before the step.
    MessageRecorder2D::afterMessage = [] { s_Refused.push_back(GetDisableImmediateDestruction()); };
    for (bool before : {false, true})
    {
        SetDisableImmediateDestruction(before);
        Step();
        EXPECT_EQ(GetDisableImmediateDestruction(), before);
    }
    SetDisableImmediateDestruction(false);
    MessageRecorder2D::afterMessage = nullptr;
    // Two steps with two receivers make four samples: the enters first, then the stays.
    ASSERT_EQ(s_Refused.size(), 4u);
    EXPECT_EQ(std::count(s_Refused.begin(), s_Refused.end(), true), 4);
}
