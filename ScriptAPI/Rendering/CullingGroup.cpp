/*
 * Carries culling group calls from script to the engine and visibility changes back to a script
 * delegate. Outgoing calls use bindings named by signature text and pass the object itself;
 * incoming batches arrive in SendEvents, which invokes the handler once for each record. The
 * nativeGroup handle links this to the object's lifetime, since Finalize takes a value other than
 * zero as a group still alive.
 */
#include "ScriptAPI/Rendering/CullingGroup.h"

#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Events/EventAction.h"

namespace KavelEngine
{
using kvapi::ToBinding;

void CullingGroup::StateChangeHandler::Invoke(CullingStateEvent sphere)
{
    EventAction<CullingStateEvent>::InvokeAll(this, sphere);
}

void CullingGroup::Dispose()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.CullingGroup::Dispose()")(ToBinding(this));
}

void CullingGroup::FinalizerFailure()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.CullingGroup::FinalizerFailure()")(ToBinding(this));
}

void CullingGroup::Finalize()
{
    // Zero means nothing is left to release. This code only reads the handle, so the test relies
    // on it being zero once Dispose has run.
    if (nativeGroup.value != 0)
        FinalizerFailure();
}

void CullingGroup::SendEvents(CullingGroup* group, srt::IntPtr events, int32_t count)
{
    srt::Checked(group);
    // With no handler the whole batch is dropped before events is touched.
    if (group->stateChangeHandler == nullptr || count <= 0)
        return;
    // Records lie back to back at 8 bytes each, so records[2] starts 16 bytes in; the size
    // assertion guards that step.
    const auto* records = reinterpret_cast<const CullingStateEvent*>(events.value);
    for (int32_t i = 0; i < count; ++i)
        srt::Checked(group->stateChangeHandler)->Invoke(records[i]);
}

void CullingStateEvent::RegisterClass(srt::ClassBuilder<CullingStateEvent>& c)
{
    c.field<&CullingStateEvent::index>("index", srt::Private);
    c.field<&CullingStateEvent::previousState>("previousState", srt::Private);
    c.field<&CullingStateEvent::currentState>("currentState", srt::Private);
}

void CullingGroup::StateChangeHandler::RegisterClass(srt::ClassBuilder<StateChangeHandler>& c)
{
    c.extends<srt::MulticastDelegate>();
    c.flags(srt::TypeSealed);
    c.method<&StateChangeHandler::Invoke>("Invoke");
}

void CullingGroup::RegisterClass(srt::ClassBuilder<CullingGroup>& c)
{
    c.implements<srt::IDisposable>();
    c.field<&CullingGroup::nativeGroup>("nativeGroup", srt::Private);
    c.field<&CullingGroup::stateChangeHandler>("stateChangeHandler", srt::Private);
    c.method<&CullingGroup::Dispose>("Dispose");
    c.method<&CullingGroup::FinalizerFailure>("FinalizerFailure");
    c.method<&CullingGroup::SendEvents>("SendEvents");
    c.finalizer<&CullingGroup::Finalize>();
}
} // namespace KavelEngine

namespace kvapi
{
using namespace KavelEngine;

void RegisterCullingGroupTypes(srt::ImageBuilder& image)
{
    image.add<CullingStateEvent>("KavelEngine", "CullingStateEvent");
    image.add<CullingGroup>("KavelEngine", "CullingGroup");
    image.add_nested<CullingGroup, CullingGroup::StateChangeHandler>("StateChangeHandler");
}
} // namespace kvapi
