#include "Runtime/Objects/DelayedCallManager.h"

#include "Runtime/Objects/ComponentRules.h"

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

KAVEL_IMPLEMENT_CLASS(DelayedCallManager)

DelayedCallManager::DelayedCallManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_NextToRun(m_Calls.end()), m_ClearingEntry(m_Calls.end()),
      m_ClearingEntryRemoved(false), m_UpdateCounter(0)
{
}

DelayedCallManager::~DelayedCallManager() = default;

void DelayedCallManager::CleanupBeforeDestroy()
{
    ClearAll();
    Super::CleanupBeforeDestroy();
}

void DelayedCallManager::CallDelayed(DelayedCallFunction callback, InstanceID objectInstanceID, void* userData,
                                     CleanupDelayedCallFunction cleanup, int32_t mode, float delay, float repeatRate)
{
    const TimeManager& time = GetTimeManager();
    double base = std::numeric_limits<double>::max();
    if ((mode & kRunAfterFixedStep) != 0)
        base = time.GetFixedTime();
    if ((mode & kRunAfterUpdate) != 0)
        base = std::min(base, time.GetFrameTime());
    if ((mode & (kRunAfterFixedStep | kRunAfterUpdate)) == 0)
        base = time.GetCurTime();

    DelayedCall call;
    call.time = base + delay;
    call.frame = (mode & kNotBeforeNextFrame) != 0 ? time.GetFrameCount() + 1 : -1;
    call.repeatRate = repeatRate;
    call.repeat = repeatRate != 0.0f;
    call.userData = userData;
    call.callback = callback;
    call.cleanup = cleanup;
    call.objectInstanceID = objectInstanceID;
    call.mode = mode;
    call.timeStamp = m_UpdateCounter;
    // A multimap inserts after the entries of an equal key: equal times keep FIFO order.
    m_Calls.emplace(call.time, call);
}

void DelayedCallManager::RemoveEntry(CallMap::iterator it)
{
    if (it == m_NextToRun)
        ++m_NextToRun;
    if (it == m_ClearingEntry)
    {
        m_ClearingEntry = m_Calls.end();
        m_ClearingEntryRemoved = true;
    }
    m_Calls.erase(it);
}

template <class Match> void DelayedCallManager::CancelMatching(InstanceID objectInstanceID, Match match)
{
    // Every match leaves the map before any cleanup runs, so a cleanup that
    // changes the calls cannot upset this walk.
    std::vector<std::pair<CleanupDelayedCallFunction, void*>> cleanups;
    for (auto it = m_Calls.begin(); it != m_Calls.end();)
    {
        const auto next = std::next(it);
        const DelayedCall& call = it->second;
        if (call.objectInstanceID == objectInstanceID && match(call))
        {
            cleanups.emplace_back(call.cleanup, call.userData);
            RemoveEntry(it);
        }
        it = next;
    }
    for (const auto& cleanup : cleanups)
        if (cleanup.first != nullptr)
            cleanup.first(cleanup.second);
}

void DelayedCallManager::CancelCallDelayed(InstanceID objectInstanceID, DelayedCallFunction callback,
                                           DelayedCallPredicate predicate, void* predicateArg)
{
    CancelMatching(
        objectInstanceID, [&](const DelayedCall& call)
        { return call.callback == callback && (predicate == nullptr || predicate(call.userData, predicateArg)); });
}

void DelayedCallManager::CancelCallDelayedEither(InstanceID objectInstanceID, DelayedCallFunction callbackA,
                                                 DelayedCallFunction callbackB)
{
    CancelMatching(objectInstanceID,
                   [&](const DelayedCall& call) { return call.callback == callbackA || call.callback == callbackB; });
}

bool DelayedCallManager::HasDelayedCall(InstanceID objectInstanceID, DelayedCallFunction callback,
                                        DelayedCallPredicate predicate, void* predicateArg) const
{
    for (const auto& entry : m_Calls)
    {
        const DelayedCall& call = entry.second;
        if (call.objectInstanceID == objectInstanceID && call.callback == callback &&
            (predicate == nullptr || predicate(call.userData, predicateArg)))
            return true;
    }
    return false;
}

namespace
{
// A due time and the clock that reach one instant by different sums (a wait
// of whole seconds on a 60 Hz clock) differ in their last bits, and which of
// the two comes out larger depends on the game time. Within a few units of
// the clock's last place they are the same instant, so such a wait ends on
// the frame that reaches it whenever it started. The margin lies far below
// the least step a frame takes and below the rounding of any float delay
// that does not tie.
constexpr double kTieUnits = 8.0;

double LatestDueTime(double now)
{
    return now + kTieUnits * std::numeric_limits<double>::epsilon() * std::max(std::fabs(now), 1.0);
}
} // namespace

void DelayedCallManager::Update(int32_t mask)
{
    const TimeManager& time = GetTimeManager();
    const double now = time.GetCurTime();
    const double latestDue = LatestDueTime(now);
    const int32_t frame = time.GetFrameCount();
    ++m_UpdateCounter;

    auto it = m_Calls.begin();
    while (it != m_Calls.end() && it->first <= latestDue)
    {
        m_NextToRun = std::next(it);
        const DelayedCall& call = it->second;
        const bool eligible = (call.mode & mask) != 0 && call.timeStamp != m_UpdateCounter && call.frame <= frame;
        if (eligible)
        {
            const DelayedCall current = call;
            Object* target = Object::FindInIDMap(current.objectInstanceID);
            if (target != nullptr && current.repeat)
            {
                DelayedCall again = current;
                again.time += again.repeatRate;
                if ((again.mode & kNotBeforeNextFrame) != 0)
                    again.frame = frame + 1;
                m_Calls.emplace(again.time, again);
                RemoveEntry(it);
                current.callback(target, current.userData);
            }
            else if (target != nullptr)
            {
                RemoveEntry(it);
                const int32_t result = current.callback(target, current.userData);
                if (current.cleanup != nullptr && result == 1)
                    current.cleanup(current.userData);
            }
            else
            {
                RemoveEntry(it);
                if (current.cleanup != nullptr)
                    current.cleanup(current.userData);
            }
        }
        it = m_NextToRun;
    }
    m_NextToRun = m_Calls.end();
}

void DelayedCallManager::ClearAll()
{
    // Callbacks may cancel or schedule calls during the walk. A visited entry
    // leaves the map before its cleanup runs, so no later cancel can clean it
    // up a second time; an entry cancelled from its own callback has been
    // cleaned up by the cancel. The walk therefore always takes the first
    // entry left: a call scheduled from a callback at an earlier time than
    // the one visited is still visited and cleaned up.
    while (!m_Calls.empty())
    {
        const auto it = m_Calls.begin();
        m_NextToRun = std::next(it);
        const DelayedCall current = it->second;
        m_ClearingEntry = it;
        m_ClearingEntryRemoved = false;
        if ((current.mode & kRunAtCleanup) != 0)
        {
            if (Object* target = Object::FindInIDMap(current.objectInstanceID))
                current.callback(target, current.userData);
        }
        if (!m_ClearingEntryRemoved)
        {
            m_ClearingEntry = m_Calls.end();
            RemoveEntry(it);
            if (current.cleanup != nullptr)
                current.cleanup(current.userData);
        }
    }
    m_NextToRun = m_Calls.end();
    m_ClearingEntry = m_Calls.end();
}

DelayedCallManager& GetDelayedCallManager()
{
    return static_cast<DelayedCallManager&>(GetManagerFromContext(ManagerContext::kDelayedCallManager));
}

int32_t DestroyDelayedObjectCall(Object* object, void*)
{
    DestroyObjectImmediate(object, false);
    return 1;
}

void DestroyObjectDelayed(InstanceID object, float delay)
{
    GetDelayedCallManager().CallDelayed(&DestroyDelayedObjectCall, object, nullptr, nullptr, kRunAfterUpdate, delay,
                                        0.0f);
}
