/*
 * Checks what a component does through its game object: reading and setting the name, re-entering
 * the object's component list and passing on messages. Each test also takes a component produced
 * without a game object, which answers with its class name and drops renames and messages.
 */
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

namespace
{
class Components : public GameObjectTest
{
};

TEST_F(Components, NamesComeFromTheGameObject)
{
    GameObject* gameObject = MakeGameObject("Owner", {PlainComponent::kClassID});
    Component& component = gameObject->GetComponentAtIndex(1);
    EXPECT_STREQ(component.GetName(), "Owner");
    component.SetName("Renamed");
    EXPECT_STREQ(gameObject->GetName(), "Renamed");

    PlainComponent* detached = Produce<PlainComponent>();
    EXPECT_STREQ(detached->GetName(), "PlainComponent");
    detached->SetName("Ignored");
    EXPECT_STREQ(detached->GetName(), "PlainComponent");
}

TEST_F(Components, ConsistencyReentersAComponentItsGameObjectLost)
{
    GameObject* gameObject = MakeGameObject("Owner");
    RecordingComponent* component = Produce<RecordingComponent>();
    // Only the component's own pointer is set; the game object's list still lacks it, which is the
    // state CheckConsistency repairs.
    component->SetGameObjectInternal(gameObject);
    LogCapture log;
    component->CheckConsistency();
    EXPECT_EQ(gameObject->GetComponentIndex(component), 1);
    EXPECT_TRUE(log.Contains("CheckConsistency: GameObject does not reference component RecordingComponent. Fixing.",
                             kConsoleError));
    EXPECT_EQ(Take("Awake"), (std::vector<Delivery>{{"Awake", "Owner", 8}}));

    log.clear();
    component->CheckConsistency();
    Produce<PlainComponent>()->CheckConsistency();
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Components, SendingGoesToTheGameObject)
{
    GameObject* gameObject = MakeGameObject("Owner", {RecordingComponent::kClassID, PlainComponent::kClassID});
    MessageData data;
    // Sent from the plain component at index 2, yet the recording one at index 1 receives it.
    gameObject->GetComponentAtIndex(2).SendMessage(kOnTransformChildrenChanged, data);
    EXPECT_EQ(Take("OnTransformChildrenChanged").size(), 1u);
    Produce<PlainComponent>()->SendMessage(kOnTransformChildrenChanged, data);
    EXPECT_TRUE(Take().empty());
}
} // namespace
