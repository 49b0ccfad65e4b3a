/*
 * Reaches components and methods through names resolved at run time, so a caller needs no
 * compile-time type for its target. Both call helpers go through InvokeByName, which finds the
 * method, runs it and raises again whatever it raised; they differ in how they report a missing
 * method. The component lookups return null without an owner, while ChildByName goes straight to
 * the owner's transform and needs a valid one.
 */
#include "Game/Util/NamedCalls.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Diagnostics/Debug.h"

namespace kvgame
{
namespace
{
// The call, or null with `*missing` set when the class has no such operation.
srt::Object* InvokeByName(srt::Object* target, const char* method, void** args, int argCount, bool* missing)
{
    // The argument count is part of the match, so a method of the right name with another count is
    // reported as missing.
    const srt::Method* found = srt::ClassGetMethodByName(target->klass, method, argCount, srt::kLookupInstanceOnly);
    *missing = found == nullptr;
    if (found == nullptr)
        return nullptr;
    srt::Object* exception = nullptr;
    srt::Object* result = srt::MethodInvoke(found, target, args, &exception, false);
    // The exception comes back through a variable, so it is raised before the result can be
    // returned as if the call had succeeded.
    if (exception != nullptr)
        srt::RaiseException(exception);
    return result;
}
} // namespace

srt::Object* CallByName(KavelEngine::Component* target, const char* method, void** args, int argCount)
{
    if (KavelEngine::Ref<KavelEngine::Component>(target) == nullptr)
        return nullptr;
    bool missing = false;
    srt::Object* result = InvokeByName(target, method, args, argCount, &missing);
    if (missing)
        KavelEngine::Debug::LogWarning(srt::StringOps::Concat(srt::StringNew("No operation "), srt::StringNew(method)));
    return result;
}

srt::Object* CallIfDefined(srt::Object* target, const char* method, void** args, int argCount)
{
    bool missing = false;
    // Null has three causes here that the caller can't tell apart: no target, no such method, or a
    // method that returned null.
    return target != nullptr ? InvokeByName(target, method, args, argCount, &missing) : nullptr;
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

std::vector<KavelEngine::Component*> ComponentsOfTypeName(srt::Array<KavelEngine::Ref<KavelEngine::Component>>* found,
                                                          const char* type)
{
    std::vector<KavelEngine::Component*> matches;
    const int32_t count = found != nullptr ? found->Length() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        KavelEngine::Component* component = found->data()[i].object();
        if (component == nullptr)
            continue;
        // The walk goes from the concrete class towards the root. With B derived from A and the
        // name "A", B misses and A matches; the break then stops the component from being added
        // twice.
        for (const srt::Class* klass = component->klass; klass != nullptr; klass = klass->parent)
            if (klass->name == type)
            {
                matches.push_back(component);
                break;
            }
    }
    return matches;
}

KavelEngine::Component* ComponentInChildrenByName(KavelEngine::Component* owner, const char* type)
{
    if (KavelEngine::Ref<KavelEngine::Component>(owner) == nullptr)
        return nullptr;
    std::vector<KavelEngine::Component*> matches =
        ComponentsOfTypeName(owner->GetComponentsInChildren<KavelEngine::Component>(true), type);
    return matches.empty() ? nullptr : matches.front();
}
} // namespace kvgame
