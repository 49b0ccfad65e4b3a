#pragma once

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>

// One clock: the time now and at the last step, and the step's length.
struct TimeHolder
{
    double curFrameTime;
    double lastFrameTime;
    float deltaTime;
    float smoothDeltaTime;
    float smoothingWeight;
    float invDeltaTime;
};

// The engine's clocks: the frame time, advanced once per frame by the scaled
// real time; the fixed-step time, advanced in whole fixed timesteps behind
// it; and the current time every reader sees, which is the fixed-step time
// while a fixed step runs and the frame time otherwise.
class TimeManager : public GlobalGameManager
{
    KAVEL_DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager, 5)
    KAVEL_DECLARE_SERIALIZE(TimeManager)

public:
    // Real time in seconds; GetTimeSinceStartup unless replaced.
    using RealtimeFunction = double (*)();
    // Null restores GetTimeSinceStartup (tests drive the clock by hand).
    static void SetRealtimeFunction(RealtimeFunction function);
    static double GetRealtimeNow();

    TimeManager(MemLabelId label, ObjectCreationMode mode);

    void AwakeAfterLoad(int32_t awakeMode) override;
    // Fixed timestep into [0.0001, 10]; the maximum step at least the fixed one.
    void CheckConsistency() override;
    void ResetToDefaults() override;

    // Back to time 0 and the first frame.
    void ResetTime(bool playing = true);
    // Once per frame, at its start.
    void Update();
    // Whether a fixed step is due; when it is, the fixed time advances and
    // becomes the current time. Called until it answers false.
    bool StepFixedTime();

    // Values from 0 to 100; anything else is refused with an error.
    void SetTimeScale(float scale);
    float GetTimeScale() const { return m_TimeScale; }
    // A scene load completed: the next frame does not advance, the one after
    // advances one default step.
    void DidLoadLevel();
    // The next update advances a default step instead of the elapsed time.
    void UseDefaultStepNextFrame() { m_UseDefaultStepNextFrame = true; }

    double GetCurTime() const { return m_ActiveTime.curFrameTime; }
    float GetDeltaTime() const { return m_ActiveTime.deltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.invDeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.smoothDeltaTime; }
    double GetFixedTime() const { return m_FixedTime.curFrameTime; }
    float GetFixedDeltaTime() const { return m_FixedTime.deltaTime; }
    double GetFrameTime() const { return m_DynamicTime.curFrameTime; }
    float GetMaximumDeltaTime() const { return m_MaximumAllowedTimestep; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetRenderFrameCount() const { return m_RenderFrameCount; }
    double GetUnscaledTime() const { return m_UnscaledTime; }
    double GetUnscaledDeltaTime() const { return m_UnscaledDeltaTime; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.curFrameTime + m_LevelLoadOffset; }
    // Real seconds since the last reset, at the call.
    double GetRealtime() const { return GetRealtimeNow() - m_RealtimeStartOffset; }

private:
    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrameAfterReset;
    bool m_UseDefaultStepNextFrame;
    bool m_FirstFixedStepPending;
    int32_t m_FrameCount;
    int32_t m_RenderFrameCount;
    double m_ZeroTime;
    double m_RealtimeStartOffset;
    double m_LevelLoadOffset;
    double m_UnscaledTime;
    double m_UnscaledDeltaTime;
    float m_TimeScale;
    float m_MaximumAllowedTimestep;
};

// The manager of context slot 7, which must exist.
TimeManager& GetTimeManager();
// Null when not loaded.
TimeManager* GetTimeManagerPtr();
