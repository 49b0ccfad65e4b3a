/*
 * Keeps game time in step with real time. Update, once per frame, turns the elapsed real time into
 * a frame step that is first clamped and then scaled; StepFixedTime, called until it answers
 * false, lets the fixed clock catch up with the frame clock in equal steps. m_ActiveTime holds a
 * copy of whichever clock is current. m_ZeroTime ties the two times together: real time minus
 * m_ZeroTime is the game time a frame reaches at scale 1 when no clamp applies.
 */
#include "Runtime/Objects/TimeManager.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Platform/PlatformInfo.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <cmath>
#include <cstring>

KAVEL_IMPLEMENT_CLASS(TimeManager)

namespace
{
constexpr float kDefaultFixedTimestep = 0.02f;
constexpr float kMinimumFixedTimestep = 0.0001f;
constexpr float kMaximumFixedTimestep = 10.0f;
constexpr float kMaximumTimeScale = 100.0f;
// The least a frame advances (times the scale).
constexpr double kMinimumFrameStep = 1e-5;

TimeManager::RealtimeFunction g_RealtimeFunction = nullptr;
} // namespace

void TimeManager::SetRealtimeFunction(RealtimeFunction function)
{
    g_RealtimeFunction = function;
}

double TimeManager::GetRealtimeNow()
{
    return g_RealtimeFunction != nullptr ? g_RealtimeFunction() : GetTimeSinceStartup();
}

TimeManager::TimeManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_TimeScale(1.0f), m_MaximumAllowedTimestep(1.0f / 3.0f)
{
    std::memset(&m_FixedTime, 0, sizeof(m_FixedTime));
    std::memset(&m_DynamicTime, 0, sizeof(m_DynamicTime));
    std::memset(&m_ActiveTime, 0, sizeof(m_ActiveTime));
    m_FixedTime.deltaTime = kDefaultFixedTimestep;
    // Must follow the assignment above: ResetTime divides by the fixed timestep, which the memset
    // left at zero.
    ResetTime(true);
}

template <class TransferFunction> void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTime.deltaTime, "Fixed Timestep", kMetaScriptField);
    transfer.Transfer(m_MaximumAllowedTimestep, "Maximum Allowed Timestep", kMetaScriptField);
    transfer.Transfer(m_TimeScale, "m_TimeScale", kMetaScriptField);
}

KAVEL_IMPLEMENT_SERIALIZE(TimeManager)

void TimeManager::ResetTime(bool playing)
{
    m_DynamicTime.curFrameTime = 0.0;
    m_DynamicTime.lastFrameTime = 0.0;
    m_DynamicTime.deltaTime = playing ? kDefaultFixedTimestep : 0.0f;
    m_DynamicTime.invDeltaTime = playing ? 1.0f / kDefaultFixedTimestep : 0.0f;
    m_DynamicTime.smoothDeltaTime = 0.0f;
    m_DynamicTime.smoothingWeight = 0.0f;

    m_FixedTime.curFrameTime = 0.0;
    m_FixedTime.lastFrameTime = 0.0;
    m_FixedTime.invDeltaTime = 1.0f / m_FixedTime.deltaTime;

    m_ActiveTime = m_DynamicTime;
    m_FirstFrameAfterReset = true;
    m_UseDefaultStepNextFrame = true;
    m_FirstFixedStepPending = true;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;
    m_ZeroTime = GetRealtimeNow();
    m_RealtimeStartOffset = m_ZeroTime;
    m_LevelLoadOffset = 0.0;
    m_UnscaledTime = 0.0;
    m_UnscaledDeltaTime = 0.0;
}

void TimeManager::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    // Only the step itself is stored, so the values derived from it are worked out again here.
    m_FixedTime.smoothDeltaTime = m_FixedTime.deltaTime;
    m_FixedTime.invDeltaTime = 1.0f / m_FixedTime.deltaTime;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    float& fixed = m_FixedTime.deltaTime;
    // Written so that a stored NaN takes the bound too: a NaN step would make
    // every fixed-step test answer yes.
    if (!(fixed >= kMinimumFixedTimestep))
        fixed = kMinimumFixedTimestep;
    else if (fixed > kMaximumFixedTimestep)
        fixed = kMaximumFixedTimestep;
    // Runs after the step has been bounded, and is negated so that NaN takes the fixed step too.
    // With a step of 0.5 and a maximum of 0.333, the maximum becomes 0.5.
    if (!(m_MaximumAllowedTimestep >= fixed))
        m_MaximumAllowedTimestep = fixed;
    // A stored scale outside what SetTimeScale accepts (NaN above all) would
    // leave the frame time NaN and the fixed-step loop without an end.
    if (std::isnan(m_TimeScale))
        m_TimeScale = 1.0f;
    else if (m_TimeScale < 0.0f)
        m_TimeScale = 0.0f;
    else if (m_TimeScale > kMaximumTimeScale)
        m_TimeScale = kMaximumTimeScale;
}

void TimeManager::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_FixedTime.deltaTime = kDefaultFixedTimestep;
    m_TimeScale = 1.0f;
    m_MaximumAllowedTimestep = 1.0f / 3.0f;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;

    const double now = GetRealtimeNow();
    // Needs the previous m_UnscaledTime, so it stands before the line that overwrites it. Clamp
    // and scale do not touch these two values, and they advance on the skipped first frame as
    // well.
    m_UnscaledDeltaTime = (now - m_RealtimeStartOffset) - m_UnscaledTime;
    m_UnscaledTime = now - m_RealtimeStartOffset;

    if (m_FirstFrameAfterReset)
    {
        m_FirstFrameAfterReset = false;
        return;
    }

    const double last = m_DynamicTime.curFrameTime;
    double cur;
    if (m_UseDefaultStepNextFrame)
    {
        cur = last + static_cast<double>(kDefaultFixedTimestep) * m_TimeScale;
    }
    else
    {
        // With m_ZeroTime 8, now 11 and last 1, the step is 2. At a maximum of 1/3 and scale 1,
        // cur becomes 1.333 and m_ZeroTime 9.667, so a frame at 11.02 sees a step of 0.02 again.
        const double elapsed = now - m_ZeroTime;
        const double step = elapsed - last;
        if (step > m_MaximumAllowedTimestep)
            cur = last + static_cast<double>(m_MaximumAllowedTimestep) * m_TimeScale;
        else if (step < kMinimumFrameStep)
            cur = last + kMinimumFrameStep * m_TimeScale;
        else if (std::fabs(m_TimeScale - 1.0f) <= 1e-6f)
            cur = elapsed;
        else
            cur = last + m_TimeScale * step;
    }

    m_DynamicTime.lastFrameTime = last;
    m_DynamicTime.curFrameTime = cur;
    m_DynamicTime.deltaTime = static_cast<float>(cur - last);
    // A step near zero, as at scale 0, would give a huge or infinite inverse; it is set to 1
    // instead.
    m_DynamicTime.invDeltaTime = m_DynamicTime.deltaTime > 1e-5f ? 1.0f / m_DynamicTime.deltaTime : 1.0f;

    // From 0 the weight runs 0.2, 0.36, 0.488 towards 1, so k runs 1, 0.556, 0.41 towards 0.2: the
    // first step is taken whole and later ones are blended in ever less.
    m_DynamicTime.smoothingWeight = m_DynamicTime.smoothingWeight * 0.8f + 0.2f;
    const float k = 0.2f / m_DynamicTime.smoothingWeight;
    m_DynamicTime.smoothDeltaTime = (1.0f - k) * m_DynamicTime.smoothDeltaTime + k * m_DynamicTime.deltaTime;

    m_ActiveTime = m_DynamicTime;
    // Re-anchor real time on game time, so a clamped or scaled frame leaves no backlog.
    m_ZeroTime = now - cur;

    if (m_UseDefaultStepNextFrame)
    {
        m_UseDefaultStepNextFrame = false;
        // Forgets the default step: with weight 0 the next k is 1, and smoothing restarts from a
        // measured step.
        m_DynamicTime.smoothingWeight = 0.0f;
    }
}

bool TimeManager::StepFixedTime()
{
    const double f = m_FixedTime.curFrameTime;
    const double h = m_FixedTime.deltaTime;
    // The first step after ResetTime runs in any case, at fixed time 0 and without advancing it.
    // With a step of 0.02 and a frame time of 0.05, the calls run at 0, 0.02 and 0.04, then answer
    // false because 0.06 would pass the frame time.
    if (f + h > m_DynamicTime.curFrameTime)
    {
        if (!m_FirstFixedStepPending)
        {
            m_ActiveTime = m_DynamicTime;
            return false;
        }
        m_FixedTime.lastFrameTime = f;
    }
    else
    {
        m_FixedTime.lastFrameTime = f;
        if (!m_FirstFixedStepPending)
            m_FixedTime.curFrameTime = f + h;
    }
    m_ActiveTime = m_FixedTime;
    m_FirstFixedStepPending = false;
    return true;
}

void TimeManager::SetTimeScale(float scale)
{
    // Negated so that NaN is refused too; the old scale then stays.
    if (!(scale >= 0.0f && scale <= kMaximumTimeScale))
    {
        LogMessage("Time.timeScale is out of range. Needs to be between 0 and 100.", 0, "", __LINE__, kLogModeError,
                   GetInstanceID());
        return;
    }
    m_TimeScale = scale;
}

void TimeManager::DidLoadLevel()
{
    // Makes GetTimeSinceLevelLoad count from 0: a load at 12.5 stores -12.5, so at 13 the answer
    // is 0.5.
    m_LevelLoadOffset = -m_DynamicTime.curFrameTime;
    m_FirstFrameAfterReset = true;
    m_UseDefaultStepNextFrame = true;
}

TimeManager& GetTimeManager()
{
    return static_cast<TimeManager&>(GetManagerFromContext(ManagerContext::kTimeManager));
}

TimeManager* GetTimeManagerPtr()
{
    return static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
}
