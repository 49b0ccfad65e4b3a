/*
 * Assigns ids to messages and routes each message to the handler of the receiver's class.
 * Initialize collects the registered messages and numbers them; classes then register handlers
 * into pending rows; ResolveCallbacks fills those rows with inherited handlers, moves them into
 * the record and builds the bit matrix. After that, SendMessageDirect tests one bit and calls
 * HandleMessage. The steps must run in this order, because registration needs the ids and sending
 * needs the matrix. The record, the pending rows and the name map are globals that Cleanup frees.
 */
#include "Runtime/Objects/MessageHandler.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/MessageIdentifierList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

// The handlers of one class, indexed by message id. Both vectors are resized together, and while
// registrations are pending they reach only as far as the highest id registered for the class.
struct MessageHandler::Row
{
    std::vector<MessageCallback> handlers;
    std::vector<int32_t> parameterTypes;
    MessageCallback fallback = nullptr;
    CanHandleMessageCallback canHandle = nullptr;

    // Ids past the end count as not handled, so rows that were never filled or are still short can
    // be queried.
    MessageCallback HandlerAt(size_t messageID) const
    {
        return messageID < handlers.size() ? handlers[messageID] : nullptr;
    }
};

namespace
{
// Start-up and shutdown on the main thread; read-only in between.
MessageHandler* g_MessageHandler = nullptr;
// The registrations between Initialize and ResolveCallbacks, indexed by class id.
std::vector<MessageHandler::Row>* g_PendingRows = nullptr;
// Outlives ResolveCallbacks, since MessageIDForName searches it until Cleanup. The map holds the
// name pointers and not the text, so the names must stay valid as long.
std::map<const char*, int32_t, CStringLess>* g_NameToMessageID = nullptr;
// The highest class id derived from Component, computed on first registration.
int32_t g_HighestComponentClassID = -2;

constexpr int32_t kComponentClassID = 2;

bool SameText(const char* a, const char* b)
{
    // Two nulls are equal and a null differs from any text; strcmp must not be given a null.
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

void LogConflictingDefinition(const char* name)
{
    const std::string text =
        std::string("There are conflicting definitions of the message: ") + name +
        ". The parameter of one message has to be the same across all definitions of that message.";
    LogMessage(text.c_str(), 0, "", __LINE__, kLogModeError);
}

struct TableBuild
{
    // The first definition seen for each name; its iteration order decides the message ids.
    std::map<const char*, MessageIdentifier*, CStringLess> byName;
};

// Visitor of the first pass in Initialize. When a name occurs twice, the first definition stays in
// the table and the later one is only compared with it, so a conflict is logged and start-up goes
// on.
void CollectMessage(MessageIdentifier& message, void* userData)
{
    if (message.options & MessageIdentifier::kDontSendToComponents)
        return;
    TableBuild& build = *static_cast<TableBuild*>(userData);
    auto inserted = build.byName.emplace(message.messageName, &message);
    if (inserted.second)
        return;
    const MessageIdentifier& first = *inserted.first->second;
    if (first.parameterType != message.parameterType)
        LogConflictingDefinition(message.messageName);
    if (!SameText(first.scriptParameterName, message.scriptParameterName))
        LogConflictingDefinition(message.messageName);
    if (first.options != message.options)
        LogMessage((std::string("There are conflicting options of the message: ") + message.messageName).c_str(), 0, "",
                   __LINE__, kLogModeError);
}

void WriteMessageID(MessageIdentifier& message, void*)
{
    // Must skip the same messages as CollectMessage, which gave them no entry in the name map.
    if (message.options & MessageIdentifier::kDontSendToComponents)
        return;
    // Looking up by name gives duplicate definitions of one message the same id, so either can be
    // used to register or send.
    auto it = g_NameToMessageID->find(message.messageName);
    if (it != g_NameToMessageID->end())
        message.messageID = it->second;
}

void LogRegistrationOutsideWindow(const char* what)
{
    // Pending rows exist only between Initialize and ResolveCallbacks, so a registration that
    // comes too early and one that comes too late both end here.
    LogMessage((std::string("Message handlers can only be registered between MessageHandler::Initialize and "
                            "MessageHandler::ResolveCallbacks (") +
                what + ").")
                   .c_str(),
               0, "", __LINE__, kLogModeError);
}

// Finds the pending row of a class and grows the table when needed. The pointer is good only until
// the next call, which may move the rows.
MessageHandler::Row* PendingRowFor(int32_t classID)
{
    if (classID < 0 || classID >= kClassIDBound)
    {
        LogMessage("Message handlers can only be registered for registered class ids.", 0, "", __LINE__, kLogModeError);
        return nullptr;
    }
    if (g_HighestComponentClassID == -2)
    {
        dynamic_array<int32_t> components(kMemTempAlloc);
        Object::FindAllDerivedClasses(kComponentClassID, components, false);
        // Takes the last id as the highest, which relies on the list being in ascending order. -1
        // records that there are no component classes, so the search is not repeated.
        g_HighestComponentClassID = components.empty() ? -1 : components.back();
    }
    // Sizing for the highest component class at once avoids growing step by step. With class 54
    // and a highest component id of 200, the table gets 201 rows.
    const size_t needed = static_cast<size_t>(std::max(classID, g_HighestComponentClassID)) + 1;
    if (g_PendingRows->size() < needed)
        g_PendingRows->resize(needed);
    return &(*g_PendingRows)[static_cast<size_t>(classID)];
}
} // namespace

MessageHandler::MessageHandler() = default;
MessageHandler::~MessageHandler() = default;

void MessageHandler::Initialize()
{
    // Drops the state of an earlier run, so calling Initialize again starts with an unresolved
    // record and no old registrations.
    Cleanup();
    g_MessageHandler = KavelNew<MessageHandler>(kMemNewDelete);
    g_PendingRows = KavelNew<std::vector<Row>>(kMemNewDelete);
    g_NameToMessageID = KavelNew<std::map<const char*, int32_t, CStringLess>>(kMemNewDelete);
    g_HighestComponentClassID = -2;

    TableBuild build;
    // Two passes are needed: the ids are known only once every name has been collected and sorted.
    ForEachRegisteredMessage(&CollectMessage, &build);
    int32_t nextID = 0;
    for (auto& entry : build.byName)
    {
        // The record keeps its own copy of the message. Its position equals its id, which lets the
        // getters index m_Messages directly.
        g_MessageHandler->m_Messages.push_back(*entry.second);
        g_MessageHandler->m_Messages.back().messageID = nextID;
        g_NameToMessageID->emplace(entry.first, nextID);
        ++nextID;
    }
    // Writes the ids back into the registered identifiers, which callers pass to
    // RegisterMessageHandler and SendMessageDirect.
    ForEachRegisteredMessage(&WriteMessageID, nullptr);
}

void MessageHandler::RegisterMessageHandler(int32_t classID, const MessageIdentifier& message, MessageCallback handler,
                                            int32_t parameterType)
{
    if (g_PendingRows == nullptr)
    {
        LogRegistrationOutsideWindow(message.messageName);
        return;
    }
    // A negative id would become a huge index in the cast below.
    if (message.messageID < 0)
    {
        LogMessage((std::string("The message ") + message.messageName + " has no id and cannot be handled.").c_str(), 0,
                   "", __LINE__, kLogModeError);
        return;
    }
    Row* row = PendingRowFor(classID);
    if (row == nullptr)
        return;
    const size_t id = static_cast<size_t>(message.messageID);
    // Grows to the id in use: id 7 in an empty row makes 8 entries, with null handlers and type 0
    // in the first seven.
    if (row->handlers.size() <= id)
    {
        row->handlers.resize(id + 1, nullptr);
        row->parameterTypes.resize(id + 1, 0);
    }
    // A second registration for the same class and message replaces the first.
    row->handlers[id] = handler;
    row->parameterTypes[id] = parameterType;
}

void MessageHandler::RegisterAllMessagesHandler(int32_t classID, MessageCallback fallback,
                                                CanHandleMessageCallback canHandle)
{
    if (g_PendingRows == nullptr)
    {
        LogRegistrationOutsideWindow("fallback handler");
        return;
    }
    Row* row = PendingRowFor(classID);
    if (row == nullptr)
        return;
    row->fallback = fallback;
    row->canHandle = canHandle;
}

void MessageHandler::ResolveCallbacks()
{
    if (g_MessageHandler == nullptr || g_PendingRows == nullptr)
    {
        LogMessage("MessageHandler::ResolveCallbacks needs MessageHandler::Initialize first.", 0, "", __LINE__,
                   kLogModeAssert);
        return;
    }
    dynamic_array<int32_t> classes(kMemTempAlloc);
    Object::FindAllDerivedClasses(0, classes, false);
    std::vector<Row>& rows = *g_PendingRows;
    // One row per id up to the last class listed, so a class id serves directly as the row index.
    // This too relies on ascending order.
    rows.resize(classes.empty() ? 0 : static_cast<size_t>(classes.back()) + 1);

    const size_t messageCount = g_MessageHandler->m_Messages.size();
    for (int32_t classID : classes)
    {
        Row& row = rows[static_cast<size_t>(classID)];
        row.handlers.resize(messageCount, nullptr);
        row.parameterTypes.resize(messageCount, 0);
        // Nearest ancestor first, stopping before Object.
        for (int32_t ancestor = Object::GetBaseClassID(classID); ancestor > 0;
             ancestor = Object::GetBaseClassID(ancestor))
        {
            // The ancestor's row may be completed already or still be short, depending on the
            // class ids. The result is the same, because a completed row holds the handlers its
            // nearest ancestors supply.
            const Row& base = rows[static_cast<size_t>(ancestor)];
            for (size_t m = 0; m < messageCount; ++m)
            {
                // Only gaps are filled, so a class's own handler wins over an inherited one. The
                // parameter type moves along with the handler, since the check further down
                // compares the two.
                if (row.handlers[m] == nullptr && base.HandlerAt(m) != nullptr)
                {
                    row.handlers[m] = base.handlers[m];
                    row.parameterTypes[m] = base.parameterTypes[m];
                }
            }
            if (row.fallback == nullptr)
                row.fallback = base.fallback;
        }
    }

    MessageHandler& handler = *g_MessageHandler;
    // The record takes over the rows, and the pending vector is left with the record's empty one
    // until it is deleted below.
    handler.m_Rows.swap(rows);
    handler.m_ClassCount = static_cast<int32_t>(handler.m_Rows.size());
    // One bit per pair of class and message, rounded up to whole words: 20 classes and 3 messages
    // need 60 bits, so (60 + 31) / 32 = 2 words.
    const size_t bitCount = messageCount * handler.m_Rows.size();
    handler.m_Bits.assign((bitCount + 31) / 32, 0u);

    for (int32_t c = 0; c < handler.m_ClassCount; ++c)
    {
        const Row& row = handler.m_Rows[static_cast<size_t>(c)];
        for (size_t m = 0; m < messageCount; ++m)
        {
            const MessageIdentifier& message = handler.m_Messages[m];
            bool handles = false;
            if (row.HandlerAt(m) != nullptr)
            {
                const int32_t registered = row.parameterTypes[m];
                // A registered type of 0 matches any message; another value must equal the type in
                // the message definition.
                if (registered != 0 && registered != message.parameterType)
                {
                    char buffer[4096];
                    std::snprintf(buffer, sizeof(buffer),
                                  "The message: %s in the class with classID: %d uses a parameter type that is "
                                  "different from the message's parameter type: %d != %d.",
                                  message.messageName, c, registered, message.parameterType);
                    LogMessage(buffer, 0, "", __LINE__, kLogModeError);
                    // Leaves the bit clear, so the class does not receive the message, not even
                    // through a fallback handler.
                    continue;
                }
                handles = true;
            }
            else if (row.fallback != nullptr && (message.options & MessageIdentifier::kSendToScripts))
            {
                handles = true;
            }
            if (handles)
            {
                // Same layout as in HasMessageCallback and SetMessageCallbackBit; the three must
                // change together. With 20 classes, class 5 and message 2 give bit 5 + 20 * 2 =
                // 45, which is bit 13 of word 1.
                const size_t bit = static_cast<size_t>(c) + static_cast<size_t>(handler.m_ClassCount) * m;
                handler.m_Bits[bit >> 5] |= 1u << (bit & 31);
            }
        }
    }
    // Set once the matrix is complete, as SendMessageDirect relies on it.
    handler.m_Resolved = true;

    KavelDelete(g_PendingRows, kMemNewDelete);
    g_PendingRows = nullptr;
}

// Pointers obtained from GetMessageHandlerPtr are dangling after this. Ids already written into
// the message identifiers stay there until the next Initialize overwrites them.
void MessageHandler::Cleanup()
{
    KavelDelete(g_PendingRows, kMemNewDelete);
    g_PendingRows = nullptr;
    KavelDelete(g_NameToMessageID, kMemNewDelete);
    g_NameToMessageID = nullptr;
    KavelDelete(g_MessageHandler, kMemNewDelete);
    g_MessageHandler = nullptr;
}

MessageHandler* GetMessageHandlerPtr()
{
    return g_MessageHandler;
}

const char* MessageHandler::GetMessageName(int32_t messageID) const
{
    // The cast turns a negative id into a large number, so one comparison rejects both ends: -1
    // becomes 4294967295.
    if (static_cast<uint32_t>(messageID) >= m_Messages.size())
        return "";
    return m_Messages[static_cast<size_t>(messageID)].messageName;
}

int32_t MessageHandler::GetMessageParameterType(int32_t messageID) const
{
    if (static_cast<uint32_t>(messageID) >= m_Messages.size())
        return kMessageParamNone;
    return m_Messages[static_cast<size_t>(messageID)].parameterType;
}

MessageIdentifier MessageHandler::GetMessage(int32_t messageID) const
{
    if (static_cast<uint32_t>(messageID) >= m_Messages.size())
        return MessageIdentifier("", kMessageParamNone, nullptr, 0);
    return m_Messages[static_cast<size_t>(messageID)];
}

int32_t MessageHandler::MessageIDForName(const char* name) const
{
    // The map is a global beside the record, so names can be looked up as soon as Initialize has
    // run, before the callbacks are resolved.
    if (g_NameToMessageID == nullptr || name == nullptr)
        return -1;
    auto it = g_NameToMessageID->find(name);
    return it != g_NameToMessageID->end() ? it->second : -1;
}

void MessageHandler::HandleMessage(Object* receiver, int32_t classID, int32_t messageID, MessageData& data) const
{
    // The class id is not range-checked, and the fallback is called without looking at the
    // message's options. Both rest on the bit having been tested first.
    const Row& row = m_Rows[static_cast<size_t>(classID)];
    if (MessageCallback native = row.HandlerAt(static_cast<size_t>(messageID)))
        native(receiver, messageID, data);
    else if (row.fallback != nullptr)
        row.fallback(receiver, messageID, data);
}

bool MessageHandler::WillHandleMessage(Object* receiver, int32_t classID, int32_t messageID) const
{
    // Also guards the indexing below, since ids outside the matrix have no bit.
    if (!HasMessageCallback(classID, messageID))
        return false;
    const Row& row = m_Rows[static_cast<size_t>(classID)];
    if (row.HandlerAt(static_cast<size_t>(messageID)) != nullptr)
        return true;
    if (row.fallback == nullptr || row.canHandle == nullptr ||
        (m_Messages[static_cast<size_t>(messageID)].options & MessageIdentifier::kSendToScripts) == 0)
        return false;
    // The query receives default message data, as nothing is being sent.
    MessageData data;
    return row.canHandle(receiver, messageID, data);
}

void SendMessageDirect(Object& receiver, const MessageIdentifier& message, MessageData& data)
{
    const MessageHandler* handler = g_MessageHandler;
    if (handler == nullptr || !handler->IsResolved())
    {
        LogMessage("Messages cannot be sent before MessageHandler::ResolveCallbacks has run.", 0, "", __LINE__,
                   kLogModeAssert, receiver.GetInstanceID());
        return;
    }
    const int32_t classID = receiver.GetClassIDFromFlags();
    // A message without an id, or a class that does not handle it, ends here silently.
    if (handler->HasMessageCallback(classID, message.messageID))
        handler->HandleMessage(&receiver, classID, message.messageID, data);
}
