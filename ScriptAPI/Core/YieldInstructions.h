#pragma once

#include "Platform/ScriptRuntime/Registration.h"

namespace srt
{
class ImageBuilder;
}

namespace KavelEngine
{
// The values a coroutine yields to be resumed later. The engine recognises
// them by their exact class and reads WaitForSeconds' duration as the float
// right after the object header.
struct WaitForSeconds : srt::Object
{
    KV_CLASS(WaitForSeconds);
    float m_Duration;
    void ctor(float seconds) { m_Duration = seconds; }
};
static_assert(sizeof(WaitForSeconds) == 24);

struct WaitForFixedUpdate : srt::Object
{
    KV_CLASS(WaitForFixedUpdate);
    void ctor() {}
};

struct WaitForEndOfFrame : srt::Object
{
    KV_CLASS(WaitForEndOfFrame);
    void ctor() {}
};

// A wait that scripts poll: the engine runs it as a nested coroutine, so it
// holds its coroutine while get_stillWaiting is true, tested once per frame.
// Subclasses override get_stillWaiting_impl.
struct PollingYield : srt::Object
{
    KV_CLASS(PollingYield);

    void ctor() {}
    KV_VIRTUAL(bool, get_stillWaiting, (), ());
    bool get_stillWaiting_impl(); // abstract: declared for the dispatcher only

    srt::Object* get_Current() { return nullptr; }
    bool MoveNext() { return get_stillWaiting(); }
    void Reset() {}
};

// Waits for real time, unaffected by the game's time scale or pauses.
struct WaitForRealSeconds : PollingYield
{
    KV_CLASS(WaitForRealSeconds);

    // Real time since start-up, in seconds, at which the wait ends.
    float m_WakeTime;

    void ctor(float seconds);
    bool get_stillWaiting_impl();
};
static_assert(sizeof(WaitForRealSeconds) == 24);
} // namespace KavelEngine

namespace kvapi
{
// Coroutine handles, yield instructions and the coroutine entry points the
// engine calls by name.
void RegisterCoroutineTypes(srt::ImageBuilder& image);
} // namespace kvapi
