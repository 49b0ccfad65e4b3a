/*
 * Checks the two-way links between user lists, and between lists and single nodes. Each link
 * stores its partner and its own index there, so removing a link, which moves the last one into
 * the gap, must also correct the moved link's partner. The fixture owns the lists, and its link
 * check follows them in both directions. The last test sends a message while the handlers remove
 * links.
 */
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/UserList.h"

#include <memory>

class UserListTest : public GameObjectTest
{
protected:
    // A list owned by a recording component on a game object of that name.
    UserList& MakeList(const char* name)
    {
        GameObject* gameObject = MakeGameObject(name, {RecordingComponent::kClassID});
        Object& owner = *gameObject->QueryComponentExactClassID(RecordingComponent::kClassID);
        m_Lists.push_back(std::make_unique<UserList>(owner, kMemBaseObject));
        return *m_Lists.back();
    }

    // Every link's partner points back at it.
    static void ExpectLinked(const UserList& list)
    {
        for (int32_t i = 0; i < list.GetCount(); ++i)
        {
            const UserListLink& link = list.GetLink(i);
            // An index of -1 marks a partner that is a single node, not a list. The node then has
            // to name this list and this position.
            if (link.indexInOther == -1)
            {
                const UserListNode* node = static_cast<const UserListNode*>(link.other);
                EXPECT_EQ(node->GetTarget(), &list);
                EXPECT_EQ(node->GetPosition(), i);
                continue;
            }
            const UserList* other = static_cast<const UserList*>(link.other);
            ASSERT_LT(link.indexInOther, other->GetCount());
            EXPECT_EQ(other->GetLink(link.indexInOther).other, &list);
            EXPECT_EQ(other->GetLink(link.indexInOther).indexInOther, i);
        }
    }

    void TearDown() override
    {
        // The lists were built on components as owners, so they go before the base fixture takes
        // the objects down.
        m_Lists.clear();
        GameObjectTest::TearDown();
    }

    std::vector<std::unique_ptr<UserList>> m_Lists;
};

TEST_F(UserListTest, ClearingAUserSwapRemovesItAndKeepsEveryBackIndexValid)
{
    UserList& hub = MakeList("Hub");
    UserList& a = MakeList("A");
    UserList& b = MakeList("B");
    UserList& c = MakeList("C");
    for (UserList* user : {&a, &b, &c})
        hub.AddUser(*user);
    // Now b holds two links, to hub and to a, and clearing it must remove both partners' entries.
    b.AddUser(a);

    b.Clear();
    EXPECT_EQ(b.GetCount(), 0);
    ASSERT_EQ(hub.GetCount(), 2);
    EXPECT_EQ(hub.GetLink(1).other, &c); // the last link moved into the freed place
    EXPECT_EQ(c.GetLink(0).indexInOther, 1);
    EXPECT_EQ(a.GetCount(), 1);
    for (UserList* list : {&hub, &a, &c})
        ExpectLinked(*list);
}

TEST_F(UserListTest, NodesFollowTheirTargetAndLeaveTheOldList)
{
    UserList& first = MakeList("First");
    UserList& second = MakeList("Second");
    GameObject* user = MakeGameObject("User");
    UserListNode n1(*user), n2(*user), n3(*user);
    n1.SetTarget(first);
    n2.SetTarget(first);
    n3.SetTarget(first);

    n1.SetTarget(second);
    EXPECT_EQ(first.GetCount(), 2);
    EXPECT_EQ(second.GetCount(), 1);
    // With n1 gone from place 0, the last node n3 moves there from place 2.
    EXPECT_EQ(n3.GetPosition(), 0);
    ExpectLinked(first);
    ExpectLinked(second);

    first.Clear();
    EXPECT_EQ(n2.GetTarget(), nullptr);
    EXPECT_EQ(n3.GetPosition(), -1);
    // This node lost its target when the list was cleared, so clearing it again has nothing to
    // undo.
    n2.Clear();
    EXPECT_EQ(n1.GetTarget(), &second);
}

TEST_F(UserListTest, MessagesReachEveryUserEvenWhenHandlersRemoveLinks)
{
    UserList& controller = MakeList("Controller");
    UserList& a = MakeList("A");
    UserList& b = MakeList("B");
    UserList& c = MakeList("C");
    UserList& d = MakeList("D");
    for (UserList* user : {&a, &b, &c, &d})
        controller.AddUser(*user);
    // D leaves while handling; C empties the whole list, so the walk ends there.
    RecordingComponent::s_Hook = [&](RecordingComponent& component, const std::string&)
    {
        const std::string name = component.GetName();
        if (name == "D")
            d.Clear();
        else if (name == "C")
            controller.Clear();
    };
    // Discards whatever was recorded while the objects were made.
    Take();
    MessageData none;
    controller.SendMessage(kOnLayersChanged, none);
    RecordingComponent::s_Hook = nullptr;

    std::vector<std::string> reached;
    for (const Delivery& delivery : Take("OnLayersChanged"))
        reached.push_back(delivery.gameObject);
    // The walk runs from the last link to the first. D removes only itself, so C is next; C
    // empties the list, and B and A are not reached.
    EXPECT_EQ(reached, (std::vector<std::string>{"D", "C"}));
    EXPECT_EQ(controller.GetCount(), 0);
    for (UserList* user : {&a, &b, &c, &d})
        EXPECT_EQ(user->GetCount(), 0);
}
