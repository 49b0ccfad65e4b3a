#pragma once

#include "Runtime/Objects/MessageIdentifier.h"

#include <cstdint>
#include <vector>

class Object;

// A native handler or fallback handler: (receiver, message id, data).
using MessageCallback = void (*)(Object* receiver, int32_t messageID, MessageData& data);
// Whether a receiver would handle a message through its fallback handler.
using CanHandleMessageCallback = bool (*)(Object* receiver, int32_t messageID, MessageData& data);

// The dispatch record: message ids, per-class handlers and the bit matrix that
// answers in one test whether a class handles a message. Built in two steps at
// start-up (Initialize, then ResolveCallbacks); read-only afterwards.
class MessageHandler
{
public:
    MessageHandler();
    ~MessageHandler();
    MessageHandler(const MessageHandler&) = delete;
    MessageHandler& operator=(const MessageHandler&) = delete;

    // No-graphics phase, right after class registration: creates the record
    // and assigns the message ids.
    static void Initialize();
    // Graphics phase, after the post-initialize pass: builds the dispatch
    // table from the registrations, which are freed afterwards.
    static void ResolveCallbacks();
    // Frees the record and any pending registrations.
    static void Cleanup();

    // Registration, between Initialize and ResolveCallbacks.
    static void RegisterMessageHandler(int32_t classID, const MessageIdentifier& message, MessageCallback handler,
                                       int32_t parameterType);
    static void RegisterAllMessagesHandler(int32_t classID, MessageCallback fallback,
                                           CanHandleMessageCallback canHandle);

    bool IsResolved() const { return m_Resolved; }
    int32_t GetMessageCount() const { return static_cast<int32_t>(m_Messages.size()); }
    int32_t GetClassCount() const { return m_ClassCount; }
    const char* GetMessageName(int32_t messageID) const;
    int32_t GetMessageParameterType(int32_t messageID) const;
    MessageIdentifier GetMessage(int32_t messageID) const;
    // The id of a message name, or -1.
    int32_t MessageIDForName(const char* name) const;

    // One bit test: whether the class receives the message.
    bool HasMessageCallback(int32_t classID, int32_t messageID) const
    {
        if (static_cast<uint32_t>(classID) >= static_cast<uint32_t>(m_ClassCount) ||
            static_cast<uint32_t>(messageID) >= m_Messages.size())
            return false;
        const uint32_t bit = static_cast<uint32_t>(classID) + static_cast<uint32_t>(m_ClassCount) * messageID;
        return (m_Bits[bit >> 5] >> (bit & 31)) & 1u;
    }
    // Sets or clears the class's bit for the message, switching delivery of
    // a message the class handles off and on again (main thread, after
    // ResolveCallbacks). Ids outside the matrix are ignored.
    void SetMessageCallbackBit(int32_t classID, int32_t messageID, bool enabled)
    {
        if (static_cast<uint32_t>(classID) >= static_cast<uint32_t>(m_ClassCount) ||
            static_cast<uint32_t>(messageID) >= m_Messages.size())
            return;
        const uint32_t bit = static_cast<uint32_t>(classID) + static_cast<uint32_t>(m_ClassCount) * messageID;
        if (enabled)
            m_Bits[bit >> 5] |= 1u << (bit & 31);
        else
            m_Bits[bit >> 5] &= ~(1u << (bit & 31));
    }
    // Calls the class's native handler for the message, else its fallback
    // handler. The caller has checked HasMessageCallback.
    void HandleMessage(Object* receiver, int32_t classID, int32_t messageID, MessageData& data) const;
    // True when the class has the bit and either a native handler, or a
    // fallback handler for a script message that the can-handle query accepts.
    bool WillHandleMessage(Object* receiver, int32_t classID, int32_t messageID) const;

    // The handlers of one class id (defined with the implementation).
    struct Row;

private:
    std::vector<MessageIdentifier> m_Messages;
    std::vector<Row> m_Rows;
    std::vector<uint32_t> m_Bits;
    int32_t m_ClassCount = 0;
    bool m_Resolved = false;
};

// The handler record; null before Initialize and after Cleanup.
MessageHandler* GetMessageHandlerPtr();

// Delivers a message to one object when its class handles it. Sending before
// ResolveCallbacks is a programming error: it is reported and nothing is sent.
void SendMessageDirect(Object& receiver, const MessageIdentifier& message, MessageData& data);
