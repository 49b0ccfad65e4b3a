#pragma once

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Scripting/ScriptingTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Messages that native code outside the player loop (platform callbacks,
// plug-ins, other threads) leaves for scripts: a game object's name, a script
// method and one typed argument. The player loop delivers them once per frame
// on the main thread as SendMessage calls.

// One argument; owns its string bytes and element array.
struct PendingScriptArgument
{
    enum Tag : int32_t
    {
        kNone = 0,
        kInteger = 2,
        kFloat = 3,
        kString = 4,
        kArray = 5,
    };

    int32_t tag = kNone;
    int32_t integerValue = 0;
    float floatValue = 0.0F;
    int32_t stringLength = 0;
    // UTF-8, no terminating zero needed; null counts as "".
    char* stringBytes = nullptr;
    int32_t elementCount = 0;
    PendingScriptArgument* elements = nullptr;

    PendingScriptArgument() = default;
    PendingScriptArgument(PendingScriptArgument&& other) noexcept;
    PendingScriptArgument& operator=(PendingScriptArgument&& other) noexcept;
    PendingScriptArgument(const PendingScriptArgument&) = delete;
    PendingScriptArgument& operator=(const PendingScriptArgument&) = delete;
    ~PendingScriptArgument();

    static PendingScriptArgument Integer(int32_t value);
    static PendingScriptArgument Float(float value);
    // Copies `length` bytes (none for a null `bytes`).
    static PendingScriptArgument String(const char* bytes, int32_t length);
    // `count` arguments without a value, to be filled by the producer.
    static PendingScriptArgument Array(int32_t count);
};

// One posted message; owns both names. A null name counts as "".
struct PendingScriptMessage
{
    char* objectName = nullptr;
    char* methodName = nullptr;
    PendingScriptArgument argument;

    PendingScriptMessage() = default;
    // Copies both names (null stays null).
    PendingScriptMessage(const char* object, const char* method, PendingScriptArgument&& value);
    PendingScriptMessage(PendingScriptMessage&& other) noexcept;
    PendingScriptMessage& operator=(PendingScriptMessage&& other) noexcept;
    PendingScriptMessage(const PendingScriptMessage&) = delete;
    PendingScriptMessage& operator=(const PendingScriptMessage&) = delete;
    ~PendingScriptMessage();
};

class PendingMessageQueue
{
public:
    // Any thread: appends one fully built record under the queue's lock.
    void Post(PendingScriptMessage&& message);
    // Main thread, once per frame: delivers every record in posting order and
    // removes them all. The lock is held throughout, script calls included,
    // so records the scripts post meanwhile are delivered in the same pass.
    void Drain();
    size_t GetPendingCount();

private:
    Mutex m_Mutex;
    std::vector<PendingScriptMessage> m_Pending;
};

// The process-wide queue, created on first use and never destroyed.
PendingMessageQueue& GetPendingMessageQueue();
void DrainPendingMessages();
// The managed value of an argument: boxed Int32 or Single, a string, an
// object array; null for no argument and below 10 levels of nesting.
ScriptingObjectPtr MarshalMessageArgument(const PendingScriptArgument& argument);
