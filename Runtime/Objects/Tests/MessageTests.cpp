/*
 * Checks how messages get their ids, how handlers are registered per class and how a sent message
 * finds its handler. The required order is MessageHandler::Initialize, which numbers the messages,
 * then registration, then ResolveCallbacks, which spreads handlers to derived classes; sending
 * works only after that. The test handlers append to one static list, from which the tests read
 * who was called, by which handler and with what data.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
class Messages : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // The list is static and would otherwise still hold the deliveries of the previous test.
        s_Received.clear();
    }
    void TearDown() override
    {
        // The handler tables refer to class ids, so they are dropped before the base class takes
        // the object model down.
        MessageHandler::Cleanup();
        ObjectModelTest::TearDown();
    }

    // Dereferences the pointer unchecked; the tests call it only after Initialize.
    static MessageHandler& Handler() { return *GetMessageHandlerPtr(); }

    // One recorded handler call. The text in how tells which handler ran, and data is the raw
    // value, so an int set as 0x4B can be compared as 0x4B.
    struct Delivery
    {
        Object* receiver;
        std::string how;
        int32_t messageID;
        uint64_t data;
    };
    // Handlers are plain static functions without access to the fixture object, so their record
    // has to be static too.
    static inline std::vector<Delivery> s_Received;

    static void Native(Object* receiver, int32_t messageID, MessageData& data)
    {
        s_Received.push_back({receiver, "native", messageID, data.data});
    }
    // Differs from Native only in its tag, which shows whether a class's own handler or an
    // inherited one was chosen.
    static void OtherNative(Object* receiver, int32_t messageID, MessageData& data)
    {
        s_Received.push_back({receiver, "other", messageID, data.data});
    }
    static void Fallback(Object* receiver, int32_t messageID, MessageData& data)
    {
        s_Received.push_back({receiver, "fallback", messageID, data.data});
    }
    // The query that goes with Fallback. It reads the id at call time, because ids are not
    // assigned until Initialize has run.
    static bool CanHandleOnlyQuit(Object*, int32_t messageID, MessageData&)
    {
        return messageID == kOnApplicationQuit.messageID;
    }
};

TEST_F(Messages, IdsFollowTheByteOrderOfTheNames)
{
    MessageHandler::Initialize();
    EXPECT_EQ(Handler().GetMessageCount(), 71);
    struct Case
    {
        const MessageIdentifier& message;
        int32_t id;
    };
    // OnAnimatorIK gets 1 and OnAnimatorMove 2 because 'I' sorts before 'M'. OnDestroyedComponent
    // takes no part in the numbering and keeps -1.
    const Case cases[] = {
        {kForceRecreateCollider, 0}, {kOnAnimatorIK, 1},      {kOnAnimatorMove, 2},      {kOnTransformChanged, 61},
        {kOnWillRenderObject, 70},   {kOnTriggerEnter, 64},   {kOnCollisionEnter2D, 18}, {kOnSetPolygon2D, 59},
        {kOnDestroyedComponent, -1}, {kOnLevelWasLoaded, 46}, {kOnApplicationQuit, 6},   {kOnLayersChanged, 45},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.message.messageID, c.id) << c.message.messageName;

    // Name and id must convert both ways. The strict comparison with the previous name proves that
    // the list is sorted and also free of duplicates.
    for (int32_t id = 0; id < Handler().GetMessageCount(); ++id)
    {
        EXPECT_EQ(Handler().MessageIDForName(Handler().GetMessageName(id)), id);
        if (id > 0)
        {
            EXPECT_LT(std::strcmp(Handler().GetMessageName(id - 1), Handler().GetMessageName(id)), 0) << id;
        }
    }
    EXPECT_EQ(Handler().MessageIDForName("OnDestroyedComponent"), -1);
    EXPECT_EQ(Handler().GetMessageParameterType(kOnTransformChanged.messageID), kMessageParamInt);
    const MessageIdentifier copy = Handler().GetMessage(kOnServerInitialized.messageID);
    EXPECT_STREQ(copy.scriptParameterName, "NetworkPlayer");
    EXPECT_EQ(copy.options, MessageIdentifier::kSendToScripts);
    // Ids run from 0 to 70, so 71 is the first one outside and yields an empty string.
    EXPECT_STREQ(Handler().GetMessageName(71), "");
}

TEST_F(Messages, ConflictingDefinitionsAreLoggedAndTheFirstIsKept)
{
    // Initialize writes ids into the registered records themselves, so these are static and stay
    // valid after the test. The first three contradict an existing definition in parameter type,
    // script type name or options; the fourth agrees with it.
    static MessageIdentifier otherParameter("OnLayersChanged", kMessageParamInt, nullptr, 0);
    static MessageIdentifier otherScriptType("OnMovieEvent", kMessageParamInt, "MovieEvent",
                                             MessageIdentifier::kSendToScripts);
    static MessageIdentifier otherOptions("OnPreCull", kMessageParamNone, nullptr, MessageIdentifier::kSendToScripts);
    static MessageIdentifier same("OnBecameVisible", kMessageParamNone, nullptr, MessageIdentifier::kSendToScripts);
    for (MessageIdentifier* message : {&otherParameter, &otherScriptType, &otherOptions, &same})
        RegisterMessageIdentifier(*message);
    // Capture starts after registration, so the lines counted below come from Initialize, where
    // definitions are compared.
    LogCapture log;
    MessageHandler::Initialize();

    const std::string definitions = "There are conflicting definitions of the message: ";
    const std::string definitionsTail =
        ". The parameter of one message has to be the same across all definitions of that message.";
    EXPECT_EQ(log.Count(definitions + "OnLayersChanged" + definitionsTail), 1);
    EXPECT_EQ(log.Count(definitions + "OnMovieEvent" + definitionsTail), 1);
    EXPECT_EQ(log.Count("There are conflicting options of the message: OnPreCull"), 1);
    // Four extra records give three lines: a repeated definition that agrees is accepted silently.
    EXPECT_EQ(log.lines().size(), 3u);
    EXPECT_TRUE(log.Contains("OnPreCull", kConsoleError));

    // Records sharing a name share one id, so the extra ones do not raise the count.
    EXPECT_EQ(Handler().GetMessageCount(), 71);
    EXPECT_EQ(Handler().GetMessageParameterType(kOnLayersChanged.messageID), kMessageParamNone);
    // Every record of a name carries its id.
    EXPECT_EQ(otherParameter.messageID, kOnLayersChanged.messageID);
    EXPECT_EQ(same.messageID, kOnBecameVisible.messageID);
}

TEST_F(Messages, NativeHandlersAreInheritedAndTheFallbackTakesScriptMessages)
{
    MessageHandler::Initialize();
    MessageHandler::RegisterMessageHandler(TestTransform::kClassID, kOnTransformParentChanged, &Native,
                                           kMessageParamNone);
    // The derived class is registered before its base for this message, so the later base
    // registration must not replace the more specific handler.
    MessageHandler::RegisterMessageHandler(TestRectTransform::kClassID, kOnTransformChanged, &OtherNative,
                                           kMessageParamInt);
    // A parameter type of 0 is accepted although the message carries an int; the type comparison
    // does not reject it.
    MessageHandler::RegisterMessageHandler(TestTransform::kClassID, kOnTransformChanged, &Native, 0);
    MessageHandler::RegisterAllMessagesHandler(TestMonoBehaviour::kClassID, &Fallback, &CanHandleOnlyQuit);
    // Registered after the fallback of the same class. The delivery below shows that the specific
    // handler is the one used.
    MessageHandler::RegisterMessageHandler(TestMonoBehaviour::kClassID, kOnLayersChanged, &Native, kMessageParamNone);
    MessageHandler::ResolveCallbacks();
    ASSERT_TRUE(Handler().IsResolved());
    // Classes are indexed by id from 0, and the highest here is 300. Class 400 in the cases below
    // is therefore outside the table.
    EXPECT_EQ(Handler().GetClassCount(), 301); // highest registered id + 1

    struct Case
    {
        int32_t classID;
        const MessageIdentifier& message;
        bool handles;
    };
    // Options 1 and 5 share the lowest bit, and both reach the fallback; option 0 does not.
    // Handlers are inherited downwards only, so TestComponent gets nothing from TestTransform.
    const Case cases[] = {
        {TestTransform::kClassID, kOnTransformParentChanged, true},
        {TestRectTransform::kClassID, kOnTransformParentChanged, true}, // inherited
        {TestComponent::kClassID, kOnTransformParentChanged, false},
        {TestRectTransform::kClassID, kOnTransformChanged, true},
        {TestMonoBehaviour::kClassID, kOnApplicationQuit, true},  // option 1: fallback
        {TestMonoBehaviour::kClassID, kOnWillRenderObject, true}, // option 5
        {TestMonoBehaviour::kClassID, kOnDidModifyMesh, false},   // option 0
        {TestMonoBehaviour::kClassID, kOnLayersChanged, true},    // native
        {TestBehaviour::kClassID, kOnApplicationQuit, false},
        {TestGameObject::kClassID, kOnApplicationQuit, false},
        {TestTransform::kClassID, kOnDestroyedComponent, false}, // no id
        {400, kOnApplicationQuit, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Handler().HasMessageCallback(c.classID, c.message.messageID), c.handles)
            << c.classID << " " << c.message.messageName;

    Object* rect = Make<TestRectTransform>();
    Object* behaviour = Make<TestMonoBehaviour>();
    Object* component = Make<TestComponent>();
    MessageData none;
    MessageData bits;
    bits.SetInt(0x4B);
    // Seven messages are sent and four arrive. The component has no handler, OnDidModifyMesh is
    // not for the fallback, and OnDestroyedComponent has no id; these three are dropped without a
    // call.
    SendMessageDirect(*rect, kOnTransformParentChanged, none);
    SendMessageDirect(*rect, kOnTransformChanged, bits); // its own handler wins over the inherited one
    SendMessageDirect(*component, kOnTransformParentChanged, none);
    SendMessageDirect(*behaviour, kOnApplicationQuit, none);
    SendMessageDirect(*behaviour, kOnDidModifyMesh, none);
    SendMessageDirect(*behaviour, kOnLayersChanged, none);
    SendMessageDirect(*behaviour, kOnDestroyedComponent, none);
    // Stops the test on a wrong count, since the lines below index the list.
    ASSERT_EQ(s_Received.size(), 4u);
    EXPECT_EQ(s_Received[0].receiver, rect);
    EXPECT_EQ(s_Received[0].how, "native");
    EXPECT_EQ(s_Received[1].how, "other");
    EXPECT_EQ(s_Received[1].messageID, kOnTransformChanged.messageID);
    EXPECT_EQ(s_Received[1].data, 0x4Bu);
    EXPECT_EQ(s_Received[2].receiver, behaviour);
    EXPECT_EQ(s_Received[2].how, "fallback");
    EXPECT_EQ(s_Received[2].messageID, kOnApplicationQuit.messageID);
    EXPECT_EQ(s_Received[3].how, "native");

    // Native handlers always count; the fallback only when the query accepts.
    EXPECT_TRUE(Handler().WillHandleMessage(rect, TestRectTransform::kClassID, kOnTransformParentChanged.messageID));
    EXPECT_TRUE(Handler().WillHandleMessage(behaviour, TestMonoBehaviour::kClassID, kOnApplicationQuit.messageID));
    // The fallback covers OnBecameVisible, but the query accepts only OnApplicationQuit. The next
    // message is refused earlier, having no callback for this class at all.
    EXPECT_FALSE(Handler().WillHandleMessage(behaviour, TestMonoBehaviour::kClassID, kOnBecameVisible.messageID));
    EXPECT_FALSE(Handler().WillHandleMessage(behaviour, TestMonoBehaviour::kClassID, kOnDidModifyMesh.messageID));

    // One class's bit switched off and on again; its neighbours in the matrix keep theirs.
    Handler().SetMessageCallbackBit(TestRectTransform::kClassID, kOnTransformChanged.messageID, false);
    // Inheritance was settled by ResolveCallbacks, so each class now has its own bit. Clearing it
    // for TestRectTransform does not bring back the handler of TestTransform, nor does it change
    // the base.
    EXPECT_FALSE(Handler().HasMessageCallback(TestRectTransform::kClassID, kOnTransformChanged.messageID));
    EXPECT_TRUE(Handler().HasMessageCallback(TestTransform::kClassID, kOnTransformChanged.messageID));
    EXPECT_TRUE(Handler().HasMessageCallback(TestRectTransform::kClassID, kOnTransformParentChanged.messageID));
    Handler().SetMessageCallbackBit(TestRectTransform::kClassID, kOnTransformChanged.messageID, true);
    EXPECT_TRUE(Handler().HasMessageCallback(TestRectTransform::kClassID, kOnTransformChanged.messageID));
    Handler().SetMessageCallbackBit(400, kOnTransformChanged.messageID, true); // outside: ignored
    EXPECT_FALSE(Handler().HasMessageCallback(400, kOnTransformChanged.messageID));
}

TEST_F(Messages, FallbackIsInheritedButTheQueryIsNot)
{
    using DerivedBehaviour = TestClass<115, TestMonoBehaviour, "DerivedBehaviour">;
    // Starts the class set over, so that DerivedBehaviour is registered together with its base.
    // This has to happen before ResolveCallbacks, which follows the class tree to pass handlers
    // on.
    Object::CleanupAllClasses();
    RegisterTestClassCallbacks();
    RegisterClassCallbacks(DerivedBehaviour::kClassID, &DerivedBehaviour::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();

    MessageHandler::Initialize();
    MessageHandler::RegisterAllMessagesHandler(TestMonoBehaviour::kClassID, &Fallback, &CanHandleOnlyQuit);
    MessageHandler::ResolveCallbacks();
    Object* derived = Make<DerivedBehaviour>();
    EXPECT_TRUE(Handler().HasMessageCallback(DerivedBehaviour::kClassID, kOnApplicationQuit.messageID));
    // The query would accept this message, but it belongs to TestMonoBehaviour alone. A class that
    // has the fallback and no query of its own answers no.
    EXPECT_FALSE(Handler().WillHandleMessage(derived, DerivedBehaviour::kClassID, kOnApplicationQuit.messageID));
    MessageData none;
    // Sending does not ask the query, so the inherited fallback still runs despite the answer
    // above.
    SendMessageDirect(*derived, kOnApplicationQuit, none);
    ASSERT_EQ(s_Received.size(), 1u);
    EXPECT_EQ(s_Received[0].how, "fallback");
}

TEST_F(Messages, HandlerWithAnotherParameterTypeIsRefused)
{
    MessageHandler::Initialize();
    // OnLevelWasLoaded carries an int, so the bool handler conflicts and the int handler of the
    // second class fits.
    MessageHandler::RegisterMessageHandler(TestTransform::kClassID, kOnLevelWasLoaded, &Native, kMessageParamBool);
    MessageHandler::RegisterMessageHandler(TestGameObject::kClassID, kOnLevelWasLoaded, &Native, kMessageParamInt);
    // Created after the registrations, so the two lines counted below are written by
    // ResolveCallbacks.
    LogCapture log;
    MessageHandler::ResolveCallbacks();
    const std::string text = "The message: OnLevelWasLoaded in the class with classID: %d uses a parameter type that "
                             "is different from the message's parameter type: 100001 != 100000.";
    char expected[512];
    // TestRectTransform registered nothing itself. It inherits the mismatched handler and is
    // reported under its own class id, which makes two lines for one bad registration.
    for (int32_t classID : {TestTransform::kClassID, TestRectTransform::kClassID})
    {
        std::snprintf(expected, sizeof(expected), text.c_str(), classID);
        EXPECT_EQ(log.Count(expected), 1) << classID;
        EXPECT_FALSE(Handler().HasMessageCallback(classID, kOnLevelWasLoaded.messageID));
    }
    EXPECT_EQ(log.lines().size(), 2u);
    // The refusal is per class: a matching handler for the same message elsewhere stays in force.
    EXPECT_TRUE(Handler().HasMessageCallback(TestGameObject::kClassID, kOnLevelWasLoaded.messageID));
}

TEST_F(Messages, MisuseOfTheStartUpOrderIsReported)
{
    LogCapture log;
    Object* transform = Make<TestTransform>();
    MessageData none;
    // Neither call is allowed before Initialize. Each is reported and has no further effect.
    SendMessageDirect(*transform, kOnTransformParentChanged, none);
    MessageHandler::RegisterMessageHandler(TestTransform::kClassID, kOnTransformParentChanged, &Native, 0);
    EXPECT_TRUE(log.Contains("Messages cannot be sent before MessageHandler::ResolveCallbacks", kConsoleAssert));
    EXPECT_TRUE(log.Contains("can only be registered between MessageHandler::Initialize", kConsoleError));

    MessageHandler::Initialize();
    MessageHandler::RegisterMessageHandler(TestTransform::kClassID, kOnTransformParentChanged, &Native, 0);
    // Registration is open by now, but sending still is not: Initialize alone is not enough. The
    // count of 2 includes the first early send.
    SendMessageDirect(*transform, kOnTransformParentChanged, none);
    EXPECT_EQ(log.Count("Messages cannot be sent before"), 2);
    MessageHandler::ResolveCallbacks();
    // Emptied so that the count below covers only the late registration.
    log.clear();
    // Registration rows are gone after resolving.
    MessageHandler::RegisterMessageHandler(TestGameObject::kClassID, kOnTransformParentChanged, &Native, 0);
    EXPECT_EQ(log.Count("can only be registered between"), 1);
    // The late registration is not just reported, it also leaves the callback table unchanged.
    EXPECT_FALSE(Handler().HasMessageCallback(TestGameObject::kClassID, kOnTransformParentChanged.messageID));
    SendMessageDirect(*transform, kOnTransformParentChanged, none);
    // Three sends led to one delivery, so the early messages were dropped and not kept for later.
    EXPECT_TRUE(s_Received.size() == 1 && s_Received[0].receiver == transform);
}

TEST(MessageData, CarriesOneValueOfItsType)
{
    // One object is reused throughout: each setter replaces both the value and its type, with no
    // reset in between.
    MessageData data;
    EXPECT_EQ(data.type, kMessageParamNone);
    data.SetFloat(-2.5f);
    EXPECT_EQ(data.type, kMessageParamFloat);
    EXPECT_EQ(data.GetFloat(), -2.5f);
    // A negative number checks that the sign survives storage.
    data.SetInt(-7);
    EXPECT_EQ(data.GetInt(), -7);
    data.SetBool(true);
    EXPECT_TRUE(data.GetBool());
    int target = 0;
    // For pointers the caller supplies the type number, and it is stored as given. The object
    // keeps only the address, so target must outlive its use.
    data.SetPointer(&target, 56);
    EXPECT_EQ(data.type, 56);
    EXPECT_EQ(data.GetPointer<int>(), &target);
}
} // namespace
