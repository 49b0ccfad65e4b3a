#include "Game/Util/NamedCalls.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Diagnostics/Debug.h"

namespace kvgame
{
srt::Object* CallByName(KavelEngine::Component* target, const char* method, void** args, int argCount)
{
    if (KavelEngine::Ref<KavelEngine::Component>(target) == nullptr)
        return nullptr;
    const srt::Method* found = srt::ClassGetMethodByName(target->klass, method, argCount, srt::kLookupInstanceOnly);
    if (found == nullptr)
    {
        KavelEngine::Debug::LogWarning(srt::StringOps::Concat(srt::StringNew("No operation "), srt::StringNew(method)));
        return nullptr;
    }
    srt::Object* exception = nullptr;
    srt::Object* result = srt::MethodInvoke(found, target, args, &exception, false);
    if (exception != nullptr)
        srt::RaiseException(exception);
    return result;
}

KavelEngine::Component* ComponentByName(KavelEngine::Component* owner, const char* type)
{
    if (KavelEngine::Ref<KavelEngine::Component>(owner) == nullptr)
        return nullptr;
    return owner->GetComponent(srt::StringNew(type)).object();
}
} // namespace kvgame
