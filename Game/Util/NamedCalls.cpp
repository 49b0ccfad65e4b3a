#include "Game/Util/NamedCalls.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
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

srt::Object* CallIfDefined(srt::Object* target, const char* method, void** args, int argCount)
{
    if (target == nullptr)
        return nullptr;
    const srt::Method* found = srt::ClassGetMethodByName(target->klass, method, argCount, srt::kLookupInstanceOnly);
    if (found == nullptr)
        return nullptr;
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
KavelEngine::Ref<KavelEngine::Transform> ChildByName(KavelEngine::Component* owner, const char* name)
{
    return owner->get_transform()->Find(srt::StringNew(name));
}

KavelEngine::Component* ComponentInChildrenByName(KavelEngine::Component* owner, const char* type)
{
    if (KavelEngine::Ref<KavelEngine::Component>(owner) == nullptr)
        return nullptr;
    srt::Array<KavelEngine::Ref<KavelEngine::Component>>* found =
        owner->GetComponentsInChildren<KavelEngine::Component>(true);
    const int32_t count = found != nullptr ? found->Length() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        KavelEngine::Component* component = found->data()[i].object();
        if (component == nullptr)
            continue;
        for (const srt::Class* klass = component->klass; klass != nullptr; klass = klass->parent)
            if (klass->name == type)
                return component;
    }
    return nullptr;
}
} // namespace kvgame
