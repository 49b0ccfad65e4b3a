#pragma once

#include "Runtime/Objects/GameManager.h"

#include <cstdint>
#include <map>

// A delayed call's function: (target, user data). 1 means finished, so the
// cleanup may run.
using DelayedCallFunction = int32_t (*)(Object* target, void* userData);
using CleanupDelayedCallFunction = void (*)(void* userData);
// Selects which calls of a target a cancel or a query means.
using DelayedCallPredicate = bool (*)(void* userData, void* predicateArg);

enum DelayedCallMode : int32_t
{
    // May run in the pass after each fixed step; due time counts from the fixed time.
    kRunAfterFixedStep = 0x01,
    // May run in the passes after Update and LateUpdate; due time counts from the frame time.
    kRunAfterUpdate = 0x02,
    // May run in the pass at the start of the frame.
    kRunAtFrameStart = 0x04,
    // Not in the frame that schedules (or repeats) it.
    kNotBeforeNextFrame = 0x08,
    // Still runs at the manager's cleanup when its target is alive.
    kRunAtCleanup = 0x40,
};

struct DelayedCall
{
    double time;
    // The earliest frame count it may run at; -1 = any.
    int32_t frame;
    float repeatRate;
    bool repeat;
    void* userData;
    DelayedCallFunction callback;
    CleanupDelayedCallFunction cleanup;
    InstanceID objectInstanceID;
    int32_t mode;
    // The update counter at scheduling: a call never runs in the pass that scheduled it.
    int32_t timeStamp;
};

// Runs functions later, on behalf of a target object: after a delay in game
// time, not before a given frame, optionally repeating. A call whose target
// is gone when it comes due is dropped and its user data released.
class DelayedCallManager : public GlobalGameManager
{
    KAVEL_DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager, 98)

public:
    DelayedCallManager(MemLabelId label, ObjectCreationMode mode);
    ~DelayedCallManager() override;

    // Runs ClearAll, then leaves the manager context.
    void CleanupBeforeDestroy() override;

    void CallDelayed(DelayedCallFunction callback, InstanceID objectInstanceID, void* userData,
                     CleanupDelayedCallFunction cleanup, int32_t mode, float delay, float repeatRate);
    // Removes the target's calls of that function (those the predicate, when
    // given, accepts) and runs their cleanups.
    void CancelCallDelayed(InstanceID objectInstanceID, DelayedCallFunction callback,
                           DelayedCallPredicate predicate = nullptr, void* predicateArg = nullptr);
    void CancelCallDelayedEither(InstanceID objectInstanceID, DelayedCallFunction callbackA,
                                 DelayedCallFunction callbackB);
    bool HasDelayedCall(InstanceID objectInstanceID, DelayedCallFunction callback,
                        DelayedCallPredicate predicate = nullptr, void* predicateArg = nullptr) const;

    // One pass: runs the due calls whose mode shares a bit with mask.
    void Update(int32_t mask);
    // Runs the kRunAtCleanup calls of live targets and every cleanup, then
    // drops all calls.
    void ClearAll();

    size_t GetCallCount() const { return m_Calls.size(); }

private:
    using CallMap = std::multimap<double, DelayedCall>;

    // Keeps the running walk valid: a removed next entry moves it on.
    void RemoveEntry(CallMap::iterator it);
    template <class Match> void CancelMatching(InstanceID objectInstanceID, Match match);

    CallMap m_Calls;
    CallMap::iterator m_NextToRun;
    // The entry whose callback ClearAll runs, and whether a cancel removed it.
    CallMap::iterator m_ClearingEntry;
    bool m_ClearingEntryRemoved;
    int32_t m_UpdateCounter;
};

// The manager of context slot 8, which must exist.
DelayedCallManager& GetDelayedCallManager();

// Queues the object's destruction for the passes after Update, delay
// seconds from the frame time; a negative delay makes it due at the next
// such pass.
void DestroyObjectDelayed(InstanceID object, float delay);
// The delayed call that destroys its target.
int32_t DestroyDelayedObjectCall(Object* object, void* userData);
