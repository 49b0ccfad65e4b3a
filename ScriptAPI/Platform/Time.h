#pragma once

#include "Platform/ScriptRuntime/Registration.h"

#include <cstdint>

namespace KavelEngine
{
// The frame clock as the engine's time manager keeps it.
struct Time : srt::Object
{
    KV_CLASS(Time);
    static float get_time();
    static float get_deltaTime();
    static float get_unscaledTime();
    static float get_unscaledDeltaTime();
    static float get_timeScale();
    // Values outside 0..100 are refused by the engine with a logged error.
    static void set_timeScale(float value);
    static int32_t get_frameCount();
    static float get_realtimeSinceStartup();
};

// The current screen's size and density.
struct Screen : srt::Object
{
    KV_CLASS(Screen);
    static int32_t get_width();
    static int32_t get_height();
    static float get_dpi();
};
} // namespace KavelEngine
