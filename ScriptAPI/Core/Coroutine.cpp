#include "ScriptAPI/Core/Coroutine.h"

#include "ScriptAPI/Core/Binding.h"

namespace KavelEngine
{
void Coroutine::ReleaseCoroutine()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.Coroutine::ReleaseCoroutine()")(kvapi::ToBinding(this));
}

// Runs on the runtime's finalizer pass. The base finalizer has nothing to do,
// so an exception of the binding simply leaves to the finalizer trampoline.
void Coroutine::Finalize()
{
    ReleaseCoroutine();
}

void CoroutineYield::RegisterClass(srt::ClassBuilder<CoroutineYield>& c)
{
    c.constructor<&CoroutineYield::ctor>();
}

void Coroutine::RegisterClass(srt::ClassBuilder<Coroutine>& c)
{
    c.extends<CoroutineYield>();
    c.field<&Coroutine::m_NativeHandle>("m_NativeHandle", srt::Private);
    c.method<&Coroutine::ReleaseCoroutine>("ReleaseCoroutine", srt::Private);
    c.finalizer<&Coroutine::Finalize>();
}
} // namespace KavelEngine
