/*
 * Finds the events of a clip that a played time range crosses and calls them on the script
 * behaviours of the animator's game object. Both range entry points go through one walk, so
 * listing and firing select the same events in the same order. For each crossed event, firing
 * looks up the method by name on each behaviour, chooses its argument from the class of the
 * method's single parameter and invokes it. The walk stops at the first event beyond the range, so
 * it relies on m_Events being sorted by ascending time.
 */
#include "Runtime/Animation/AnimationEvents.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The source the managed event reports: fired by an Animator.
constexpr int32_t kEventSourceAnimator = 2;

// The number of laps a range up to end covers; 1 for a clip that does not
// loop, does not reach its end, or has no usable length.
int64_t LapCount(AnimationClip& clip, float end)
{
    const float length = clip.GetLength();
    // Written as negated comparisons so that a length that is not a number also ends up here and
    // counts as one lap.
    if (!(length > 0.0f) || !std::isfinite(length) || !(length < end) || !clip.IsLooping())
        return 1;
    // With length 2 and end 5 this gives floor(2.5) + 1 = 3 laps, at offsets 0, 2 and 4. Laps that
    // lie wholly before start are counted too; the walk filters their events out.
    return static_cast<int64_t>(std::floor(end / length)) + 1;
}

// The first lap has no offset, whatever the length (which may not be a number).
float LapOffset(int64_t lap, float length)
{
    // Zero times an infinite length is not a number, which would make every comparison in the walk
    // false and lose the events of the first lap.
    return lap == 0 ? 0.0f : static_cast<float>(lap) * length;
}

// Copies the raw bytes of value to the field's offset in the object, so T must have exactly the
// size and layout of the managed field.
template <class T> void StoreField(ScriptingObjectPtr object, ScriptingFieldPtr field, const T& value)
{
    std::memcpy(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field), &value, sizeof(T));
}

// A new managed event filled in its declared field order.
ScriptingObjectPtr NewManagedEvent(ScriptingClassPtr klass, const AnimationEvent& event,
                                   const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo)
{
    ScriptingObjectPtr managed = ScriptingObjectNew(klass);
    if (managed == nullptr)
        return nullptr;
    std::vector<ScriptingFieldPtr> fields;
    ScriptingClassGetFields(klass, fields);
    // A null info becomes a default one, so the managed event then holds zeros in these fields.
    const AnimatorStateInfo state = stateInfo != nullptr ? *stateInfo : AnimatorStateInfo();
    const AnimatorClipInfo clip = clipInfo != nullptr ? *clipInfo : AnimatorClipInfo();
    size_t i = 0;
    // Fields are matched by position, not by name: the stores below must stay in the declaration
    // order of the managed class. Once the fields run out this yields null, and the remaining
    // values are skipped.
    auto next = [&]() { return i < fields.size() ? fields[i++] : nullptr; };
    if (ScriptingFieldPtr f = next())
        StoreField(managed, f, event.time);
    if (ScriptingFieldPtr f = next())
        StoreField(managed, f, ScriptingStringNew(event.functionName.c_str()));
    if (ScriptingFieldPtr f = next())
        StoreField(managed, f, ScriptingStringNew(event.data.c_str()));
    if (ScriptingFieldPtr f = next())
        StoreField(managed, f, GetOrCreateScriptingWrapper(event.objectReferenceParameter.Dereference()));
    if (ScriptingFieldPtr f = next())
        StoreField(managed, f, event.floatParameter);
    if (ScriptingFieldPtr f = next())
        StoreField(managed, f, event.intParameter);
    if (ScriptingFieldPtr f = next())
        StoreField(managed, f, event.messageOptions);
    if (ScriptingFieldPtr f = next())
        StoreField(managed, f, kEventSourceAnimator);
    if (ScriptingFieldPtr f = next())
        StoreField(managed, f, static_cast<ScriptingObjectPtr>(nullptr));
    if (ScriptingFieldPtr f = next())
        StoreField(managed, f, state);
    if (ScriptingFieldPtr f = next())
        StoreField(managed, f, clip);
    return managed;
}

// The managed class of an engine object: a script behaviour's script class,
// else its engine class's.
ScriptingClassPtr ManagedClassOf(Object& object)
{
    // Script behaviours share one engine class ID, so only the script class tells them apart.
    if (object.IsScriptBehaviour())
        return static_cast<MonoBehaviour&>(object).GetScriptClass();
    return FindScriptingClassForClassID(object.GetClassID());
}

// Adds the argument the method's one parameter takes; false when no argument
// fits.
bool AddEventArgument(ScriptingInvocation& invocation, ScriptingMethodPtr method, const AnimationEvent& event,
                      const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo)
{
    const int32_t count = ScriptingMethodGetParamCount(method);
    // A method without parameters is still callable; it just gets no argument.
    if (count == 0)
        return true;
    if (count != 1)
        return false;
    ScriptingTypePtr type = ScriptingMethodGetParamType(method, 0);
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromType(type) : nullptr;
    if (klass == nullptr)
        return false;
    const CommonScriptingClasses& common = GetScriptingManager().GetCommonClasses();
    if (klass == common.floatSingle)
        invocation.AddFloat(event.floatParameter);
    else if (klass == common.int_32)
        invocation.AddInt(event.intParameter);
    else if (klass == common.systemString)
        invocation.AddString(event.data.c_str());
    else if (ScriptingClassPtr eventClass = GetScriptingManager().FindClass("KavelEngine", "AnimationEvent");
             eventClass != nullptr && klass == eventClass)
        invocation.AddObject(NewManagedEvent(eventClass, event, stateInfo, clipInfo));
    else if (ScriptingClassIsSubclassOf(klass, GetScriptingClassTable().klass_Object))
    {
        Object* object = event.objectReferenceParameter.Dereference();
        if (object == nullptr)
            invocation.AddObject(nullptr);
        else
        {
            // A set reference must fit the parameter's own class, or the call is refused. An unset
            // one is passed as null whatever that class is.
            ScriptingClassPtr objectClass = ManagedClassOf(*object);
            if (objectClass == nullptr || !ScriptingClassIsSubclassOf(objectClass, klass))
                return false;
            invocation.AddObject(GetOrCreateScriptingWrapper(object));
        }
    }
    else if (ScriptingClassIsEnum(klass))
        invocation.AddEnum(event.intParameter);
    else
        return false;
    return true;
}

// The event belongs to the clip and outlives the call, while these pointers are only the caller's,
// so they must not stay behind.
void ClearTransients(AnimationEvent& event)
{
    event.stateSender = nullptr;
    event.animatorStateInfo = nullptr;
    event.animatorClipInfo = nullptr;
}

} // namespace

namespace
{
// The walk of both entry points; visit is inlined into the firing loop.
template <class Visit> void WalkEventRange(AnimationClip& clip, bool reverse, float start, float end, Visit&& visit)
{
    std::vector<AnimationEvent>& events = clip.m_Events;
    // The order of start and end decides the direction; the reverse flag only suppresses a forward
    // range.
    if (start == end || events.empty() || (start < end && reverse))
        return;
    const int64_t laps = LapCount(clip, end);
    if (laps < 1)
        return;
    const float length = clip.GetLength();
    if (start < end)
    {
        for (int64_t lap = 0; lap < laps; ++lap)
        {
            const float offset = LapOffset(lap, length);
            for (AnimationEvent& event : events)
            {
                // With length 1, start 0.75 and end 1.5, an event at 0.25 gives 0.25 in lap 0,
                // which is not after start, then 1.25 in lap 1, which is visited.
                const float t = offset + event.time;
                if (t > end)
                    break;
                if (start < t)
                    visit(event);
            }
        }
        return;
    }
    for (int64_t lap = 0; lap < laps; ++lap)
    {
        const float offset = LapOffset(lap, length);
        for (size_t i = events.size(); i-- > 0;)
        {
            const float t = events[i].time - offset;
            if (t < start && end <= t)
                visit(events[i]);
            // Tested after the visit, so that an event exactly on end is still handed over. Going
            // from 0.75 back to 0.25 with events at 0, 0.25 and 0.5, the walk visits 0.5, then
            // 0.25, and stops before 0.
            if (t <= end)
                break;
        }
    }
}

} // namespace

// The visitor receives the clip's own events by reference, not copies, so what it changes stays in
// the clip.
void ForEachEventInRange(AnimationClip& clip, bool reverse, float start, float end, AnimationEventVisitor visit,
                         void* context)
{
    WalkEventRange(clip, reverse, start, end, [&](AnimationEvent& event) { visit(event, context); });
}

void FireAnimationEvents(AnimationClip& clip, Component& animator, const AnimatorStateInfo* stateInfo,
                         const AnimatorClipInfo* clipInfo, bool reverse, float start, float end)
{
    // The result is ignored and activity is tested again for each event: if one event's script
    // deactivates the game object, the later events of the range call nothing.
    WalkEventRange(clip, reverse, start, end,
                   [&](AnimationEvent& event) { FireAnimationEvent(event, animator, nullptr, stateInfo, clipInfo); });
}

// True means only that the game object was active; it is returned even when no behaviour has the
// function or a call failed.
bool FireAnimationEvent(AnimationEvent& event, Component& animator, const void* legacyState,
                        const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo)
{
    GameObject* gameObject = animator.GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return false;
    // The count is read again on each pass because an invoked script can add or remove components.
    for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* component = gameObject->GetComponentPtrAtIndex(i);
        if (component == nullptr || component->GetClassIDFromFlags() != MonoBehaviour::kClassID)
            continue;
        MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(component);
        ScriptingMethodPtr method = behaviour.FindMethod(event.functionName.c_str());
        ScriptingObjectPtr instance = behaviour.GetInstance();
        if (method == nullptr || instance == nullptr)
            continue;
        event.stateSender = legacyState;
        event.animatorStateInfo = stateInfo;
        event.animatorClipInfo = clipInfo;
        ScriptingInvocation invocation(instance, method);
        invocation.objectInstanceID = behaviour.GetInstanceID();
        // A parameter that does not fit is logged against this behaviour and skips only it; the
        // others still get the event.
        if (!AddEventArgument(invocation, method, event, stateInfo, clipInfo))
        {
            const std::string message =
                "Failed to call AnimationEvent " + event.functionName + " of class " + behaviour.GetScriptClassName() +
                ".\nThe function must have either 0 or 1 parameters and the parameter can only be: string, float, "
                "int, enum, Object and AnimationEvent.";
            LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, behaviour.GetInstanceID());
            ClearTransients(event);
            continue;
        }
        // The earlier setting is put back rather than cleared, so an event fired inside a call
        // that already disabled immediate destruction leaves it disabled for the outer call.
        const bool wasDisabled = GetDisableImmediateDestruction();
        SetDisableImmediateDestruction(true);
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = invocation.Invoke(&exception, false);
        SetDisableImmediateDestruction(wasDisabled);
        // A method that returns an object may be a coroutine, so its result is offered for
        // starting; after an exception there is nothing to start.
        if (exception == nullptr && result != nullptr)
            TryStartCoroutine(behaviour, result, method);
        ClearTransients(event);
    }
    return true;
}
