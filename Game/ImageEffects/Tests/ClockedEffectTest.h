#pragma once

// Effects that animate by the frame's delta time: the time manager runs on
// a clock the test advances. Test code only.
#include "Game/ImageEffects/Tests/EffectFixture.h"
#include "Runtime/Objects/TimeManager.h"

namespace effects_test
{
class ClockedEffectTest : public EffectTest
{
protected:
    static double& Clock()
    {
        static double now = 0.0;
        return now;
    }
    static double ClockNow() { return Clock(); }
    void SetUp() override
    {
        EffectTest::SetUp();
        if (HasFatalFailure())
            return;
        TimeManager::SetRealtimeFunction(&ClockNow);
        Clock() = 10.0;
        m_Time->ResetToDefaults();
        m_Time->ResetTime();
        // The first frames after a reset take fixed steps.
        m_Time->Update();
        Clock() += 0.02;
        m_Time->Update();
    }
    void TearDown() override
    {
        TimeManager::SetRealtimeFunction(nullptr);
        EffectTest::TearDown();
    }
    // The next frame, `seconds` of real time after the last.
    void Step(double seconds)
    {
        Clock() += seconds;
        m_Time->Update();
    }
};
} // namespace effects_test
