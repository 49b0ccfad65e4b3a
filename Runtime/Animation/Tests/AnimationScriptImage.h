#pragma once

// The engine classes of the scripting assembly that the animation tests'
// script classes derive from. One engine image serves the whole test
// executable; the files that add script images derive from these.

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"

namespace animation_scripts
{

struct EngineObject : srt::Object
{
    KV_CLASS(EngineObject);
    srt::IntPtr m_CachedPtr;
};
struct ComponentClass : EngineObject
{
    KV_CLASS(ComponentClass);
};
struct BehaviourClass : ComponentClass
{
    KV_CLASS(BehaviourClass);
};
struct MonoBehaviourClass : BehaviourClass
{
    KV_CLASS(MonoBehaviourClass);
};

inline void EngineObject::RegisterClass(srt::ClassBuilder<EngineObject>& c)
{
    c.field<&EngineObject::m_CachedPtr>("m_CachedPtr", srt::Private);
}
inline void ComponentClass::RegisterClass(srt::ClassBuilder<ComponentClass>& c)
{
    c.extends<EngineObject>();
}
inline void BehaviourClass::RegisterClass(srt::ClassBuilder<BehaviourClass>& c)
{
    c.extends<ComponentClass>();
}
inline void MonoBehaviourClass::RegisterClass(srt::ClassBuilder<MonoBehaviourClass>& c)
{
    c.extends<BehaviourClass>();
}

} // namespace animation_scripts
