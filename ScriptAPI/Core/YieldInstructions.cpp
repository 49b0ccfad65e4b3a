/*
 * Registers the wait objects that coroutines yield and implements the one that measures real time.
 * WaitForSeconds, WaitForFixedUpdate and WaitForEndOfFrame hold no waiting logic here, while
 * PollingYield is an enumerator whose MoveNext asks the subclass whether to go on.
 * WaitForRealSeconds answers by comparing the clock with a wake time fixed at construction.
 */
#include "ScriptAPI/Core/YieldInstructions.h"

#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/SetupCoroutine.h"
#include "ScriptAPI/Platform/Time.h"

namespace KavelEngine
{

void WaitForRealSeconds::ctor(float seconds)
{
    PollingYield::ctor();
    // The wait runs from construction, not from the yield: made at 10 s with 2.5, it ends at 12.5
    // s even if yielded at 12 s.
    m_WakeTime = Time::get_realtimeSinceStartup() + seconds;
}

bool WaitForRealSeconds::get_stillWaiting_impl()
{
    // The comparison is strict, so a zero or negative duration ends at the first test.
    return Time::get_realtimeSinceStartup() < m_WakeTime;
}

void WaitForSeconds::RegisterClass(srt::ClassBuilder<WaitForSeconds>& c)
{
    c.field<&WaitForSeconds::m_Duration>("m_Duration", srt::Private);
    c.constructor<&WaitForSeconds::ctor>();
}

void WaitForFixedUpdate::RegisterClass(srt::ClassBuilder<WaitForFixedUpdate>& c)
{
    c.constructor<&WaitForFixedUpdate::ctor>();
}

void WaitForEndOfFrame::RegisterClass(srt::ClassBuilder<WaitForEndOfFrame>& c)
{
    c.constructor<&WaitForEndOfFrame::ctor>();
}

void PollingYield::RegisterClass(srt::ClassBuilder<PollingYield>& c)
{
    c.flags(srt::TypeAbstract).implements<srt::IEnumerator>();
    c.constructor<&PollingYield::ctor>();
    // Only the signature is registered; a concrete subclass supplies the body under this same
    // name, and MoveNext reaches it through the dispatcher.
    c.abstract_method<bool()>("get_stillWaiting");
    c.virtual_method<&PollingYield::get_Current>("get_Current");
    c.virtual_method<&PollingYield::MoveNext>("MoveNext");
    c.virtual_method<&PollingYield::Reset>("Reset");
}

void WaitForRealSeconds::RegisterClass(srt::ClassBuilder<WaitForRealSeconds>& c)
{
    c.extends<PollingYield>();
    c.field<&WaitForRealSeconds::m_WakeTime>("m_WakeTime", srt::Private);
    c.constructor<&WaitForRealSeconds::ctor>();
    c.virtual_method<&WaitForRealSeconds::get_stillWaiting_impl>("get_stillWaiting");
}
} // namespace KavelEngine

namespace kvapi
{
void RegisterCoroutineTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    // Scripts know the yield base and the polling waits without a namespace.
    image.add<CoroutineYield>("", "CoroutineYield");
    image.add<Coroutine>("KavelEngine", "Coroutine");
    image.add<WaitForSeconds>("KavelEngine", "WaitForSeconds");
    image.add<WaitForFixedUpdate>("KavelEngine", "WaitForFixedUpdate");
    image.add<WaitForEndOfFrame>("KavelEngine", "WaitForEndOfFrame");
    image.add<PollingYield>("", "PollingYield");
    image.add<WaitForRealSeconds>("", "WaitForRealSeconds");
    image.add<SetupCoroutine>("KavelEngine", "SetupCoroutine");
}
} // namespace kvapi
