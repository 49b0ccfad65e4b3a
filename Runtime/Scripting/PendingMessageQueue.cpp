/*
 * Carries a message from the native code that posts it to the scripts of a named game object. A
 * producer builds a typed argument and a record that owns its names, and Post appends that record
 * to one mutex-guarded vector. The drain walks the vector, finds each object by path, turns the
 * argument into a managed value and sends it. Records change hands by move alone, so a heap block
 * has one owner at a time. The nesting counter sits outside the queue and serves only the
 * recursive conversion of arrays.
 */
#include "Runtime/Scripting/PendingMessageQueue.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/ComponentQueries.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace
{
constexpr int kPendingMessageMaxNesting = 10;
// Main thread only, like the drain that uses it.
int g_PendingMessageNesting = 0;

const char* PendingMessageName(const char* name)
{
    return name != nullptr ? name : "";
}

struct PendingMessageNestingScope
{
    PendingMessageNestingScope() { ++g_PendingMessageNesting; }
    ~PendingMessageNestingScope() { --g_PendingMessageNesting; }
    PendingMessageNestingScope(const PendingMessageNestingScope&) = delete;
    PendingMessageNestingScope& operator=(const PendingMessageNestingScope&) = delete;
};
} // namespace

// Only the two pointers are reset in `other`; its tag and counts stay, so a moved-from string can
// show length 5 with null bytes. MarshalMessageArgument therefore tests the pointers along with
// the counts.
PendingScriptArgument::PendingScriptArgument(PendingScriptArgument&& other) noexcept
    : tag(other.tag), integerValue(other.integerValue), floatValue(other.floatValue), stringLength(other.stringLength),
      stringBytes(std::exchange(other.stringBytes, nullptr)), elementCount(other.elementCount),
      elements(std::exchange(other.elements, nullptr))
{
}

PendingScriptArgument& PendingScriptArgument::operator=(PendingScriptArgument&& other) noexcept
{
    if (this != &other)
    {
        // Frees what this argument holds, then builds it anew in place; the move constructor is
        // noexcept, so no exception can leave the object destroyed. Self-assignment must skip
        // this, or it would free the very blocks it is about to take.
        this->~PendingScriptArgument();
        new (this) PendingScriptArgument(std::move(other));
    }
    return *this;
}

PendingScriptArgument::~PendingScriptArgument()
{
    delete[] stringBytes;
    delete[] elements;
}

PendingScriptArgument PendingScriptArgument::Integer(int32_t value)
{
    PendingScriptArgument argument;
    argument.tag = kInteger;
    argument.integerValue = value;
    return argument;
}

PendingScriptArgument PendingScriptArgument::Float(float value)
{
    PendingScriptArgument argument;
    argument.tag = kFloat;
    argument.floatValue = value;
    return argument;
}

PendingScriptArgument PendingScriptArgument::String(const char* bytes, int32_t length)
{
    PendingScriptArgument argument;
    argument.tag = kString;
    // Null or zero-length input keeps the kString tag without bytes, so the script receives an
    // empty string and not null.
    if (bytes != nullptr && length > 0)
    {
        argument.stringLength = length;
        argument.stringBytes = new char[static_cast<size_t>(length)];
        std::memcpy(argument.stringBytes, bytes, static_cast<size_t>(length));
    }
    return argument;
}

PendingScriptArgument PendingScriptArgument::Array(int32_t count)
{
    PendingScriptArgument argument;
    argument.tag = kArray;
    if (count > 0)
    {
        argument.elementCount = count;
        argument.elements = new PendingScriptArgument[static_cast<size_t>(count)];
    }
    return argument;
}

PendingScriptMessage::PendingScriptMessage(const char* object, const char* method, PendingScriptArgument&& value)
    : objectName(DuplicateCString(object)), methodName(DuplicateCString(method)), argument(std::move(value))
{
}

PendingScriptMessage::PendingScriptMessage(PendingScriptMessage&& other) noexcept
    : objectName(std::exchange(other.objectName, nullptr)), methodName(std::exchange(other.methodName, nullptr)),
      argument(std::move(other.argument))
{
}

PendingScriptMessage& PendingScriptMessage::operator=(PendingScriptMessage&& other) noexcept
{
    if (this != &other)
    {
        delete[] objectName;
        delete[] methodName;
        objectName = std::exchange(other.objectName, nullptr);
        methodName = std::exchange(other.methodName, nullptr);
        argument = std::move(other.argument);
    }
    return *this;
}

PendingScriptMessage::~PendingScriptMessage()
{
    delete[] objectName;
    delete[] methodName;
}

void PendingMessageQueue::Post(PendingScriptMessage&& message)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Pending.push_back(std::move(message));
}

size_t PendingMessageQueue::GetPendingCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Pending.size();
}

void PendingMessageQueue::Drain()
{
    // Scripts that post during the pass lock this mutex again on the same thread, so Mutex has to
    // allow that. Other threads wait in Post until the pass ends.
    Mutex::AutoLock lock(m_Mutex);
    // The length is read again after every record: a script may post more.
    for (size_t index = 0; index < m_Pending.size(); ++index)
    {
        // The names are read before the delivery; a post from the scripts may
        // move the records, but never their heap names.
        const char* objectName = PendingMessageName(m_Pending[index].objectName);
        const char* methodName = PendingMessageName(m_Pending[index].methodName);
        Transform* transform = FindTransformByAbsolutePath(objectName);
        GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr)
        {
            // A missing object costs only its own message: the pass goes on, and the record leaves
            // with the rest in the final clear.
            ConsolePrintf("SendMessage: object %s not found!\n", objectName);
            continue;
        }
        // Converted before the send, because a post from a script may reallocate the vector and a
        // reference to the argument would not survive that.
        ScriptingObjectPtr value = MarshalMessageArgument(m_Pending[index].argument);
        if (!SendMessageToGameObjectScripts(*gameObject, methodName, value))
            ConsolePrintf("SendMessage: object %s does not have receiver for function %s!\n", objectName, methodName);
    }
    m_Pending.clear();
}

PendingMessageQueue& GetPendingMessageQueue()
{
    // A heap object that is never deleted has no destructor run at exit, so the mutex stays valid
    // for a thread that still posts.
    static PendingMessageQueue* const queue = new PendingMessageQueue();
    return *queue;
}

void DrainPendingMessages()
{
    GetPendingMessageQueue().Drain();
}

ScriptingObjectPtr MarshalMessageArgument(const PendingScriptArgument& argument)
{
    PendingMessageNestingScope nesting;
    // The counter includes this call: an outermost array runs at 1, its elements at 2, and the
    // 11th level returns null instead of recursing. The scope object lowers the count again on
    // every return.
    if (g_PendingMessageNesting > kPendingMessageMaxNesting)
        return nullptr;
    const CommonScriptingClasses& common = GetScriptingManager().GetCommonClasses();
    switch (argument.tag)
    {
    case PendingScriptArgument::kInteger:
        return ScriptingValueBox(common.int_32, &argument.integerValue);
    case PendingScriptArgument::kFloat:
        return ScriptingValueBox(common.floatSingle, &argument.floatValue);
    case PendingScriptArgument::kString:
    {
        const bool hasBytes = argument.stringBytes != nullptr && argument.stringLength > 0;
        return ScriptingStringNewUTF16(hasBytes ? argument.stringBytes : "",
                                       hasBytes ? static_cast<size_t>(argument.stringLength) : 0);
    }
    case PendingScriptArgument::kArray:
    {
        const int32_t count = std::max(argument.elementCount, 0);
        ScriptingArrayPtr array = ScriptingArrayNew(common.systemObject, static_cast<int32_t>(sizeof(void*)), count);
        // An Array(3) with only element 0 set to Integer(7) becomes three slots: a boxed 7 and two
        // nulls, since unfilled elements keep the tag kNone. With a positive count but null
        // `elements` the loop is skipped and the length kept.
        for (int32_t i = 0; i < count && argument.elements != nullptr; ++i)
            ScriptingArraySetElement(array, static_cast<uintptr_t>(i), MarshalMessageArgument(argument.elements[i]));
        return array;
    }
    default:
        return nullptr;
    }
}
