#include "ScriptAPI/Particles/ParticleSystem.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Diagnostics/Annotations.h"

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;

namespace
{
// One entry of a visitor: through the method's typed entry when it takes
// exactly a ParticleSystem and returns a boolean, else through the runtime's
// checked call with the result unboxed.
bool ParticleVisitorEntry(srt::Delegate* entry, ParticleSystem* system)
{
    const srt::Method* method = entry->method();
    srt::Object* target = nullptr;
    if (!method->IsStatic())
    {
        target = srt::Checked(entry->_target);
        if ((method->flags & srt::MethodVirtual) != 0)
            if (const srt::Method* override = srt::ObjectGetVirtualMethod(target, method))
                method = override;
    }
    const bool typed = method->fastThunk != nullptr && method->params.size() == 1 && method->params[0] != nullptr &&
                       method->params[0]->klass == srt::ClassOf<ParticleSystem>() && method->returnType != nullptr &&
                       method->returnType->klass == srt::ClassOf<bool>();
    if (typed)
    {
        if (method->IsStatic())
            return reinterpret_cast<bool (*)(ParticleSystem*)>(method->fastThunk)(system);
        return reinterpret_cast<bool (*)(srt::Object*, ParticleSystem*)>(method->fastThunk)(target, system);
    }
    void* block[1] = {system};
    srt::Object* exception = nullptr;
    srt::Object* result = srt::MethodInvoke(method, target, block, &exception, false);
    if (exception != nullptr)
        srt::RaiseException(exception);
    return *static_cast<bool*>(srt::ObjectUnbox(srt::Checked(result)));
}

ParticleSystem::ParticleSystemVisitor* ParticleVisitorFor(const char* method)
{
    return static_cast<ParticleSystem::ParticleSystemVisitor*>(
        srt::DelegateNew(srt::ClassOf<ParticleSystem::ParticleSystemVisitor>(), nullptr,
                         srt::ClassGetMethodByName(srt::ClassOf<ParticleSystem>(), method, 1)));
}

// The cached visitor of `slot`, made on first use.
ParticleSystem::ParticleSystemVisitor* ParticleCachedVisitor(ParticleSystem::ParticleSystemVisitor*& slot,
                                                             const char* method)
{
    if (slot == nullptr)
        slot = ParticleVisitorFor(method);
    return slot;
}
} // namespace

bool ParticleSystem::ParticleSystemVisitor::Invoke(ParticleSystem* system)
{
    if (_invocationList == nullptr)
        return ParticleVisitorEntry(this, system);
    // A combined value never changes, so the list can be walked as it stands.
    srt::Array<srt::Delegate*>* list = _invocationList;
    bool result = false;
    for (int32_t i = 0; i < list->Length(); ++i)
        result = ParticleVisitorEntry(list->data()[i], system);
    return result;
}

srt::Object* ParticleSystem::ParticleSystemVisitor::BeginInvoke(ParticleSystem* system, srt::Delegate* callback,
                                                                srt::Object* state)
{
    (void)state;
    const bool answer = Invoke(system);
    srt::Object* result = srt::ValueBox(srt::ClassOf<bool>(), &answer);
    if (callback != nullptr)
    {
        void* block[1] = {result};
        callback->DynamicInvoke(block);
    }
    return result;
}

bool ParticleSystem::ParticleSystemVisitor::EndInvoke(srt::Object* result)
{
    return *static_cast<bool*>(srt::ObjectUnbox(srt::Checked(result)));
}

int32_t ParticleSystem::get_maxParticles()
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.ParticleSystem::get_maxParticles()")(ToBinding(this));
}

void ParticleSystem::SetParticles(srt::Array<Particle>* particles, int32_t size)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, int32_t),
               "KavelEngine.ParticleSystem::SetParticles(KavelEngine.ParticleSystem/Particle[],System.Int32)")
    (ToBinding(this), ToBinding(particles), size);
}

int32_t ParticleSystem::GetParticles(srt::Array<Particle>* particles)
{
    return KV_BINDING(int32_t(ScriptingObject*, ScriptingObject*),
                      "KavelEngine.ParticleSystem::GetParticles(KavelEngine.ParticleSystem/Particle[])")(
        ToBinding(this), ToBinding(particles));
}

bool ParticleSystem::Internal_Play(ParticleSystem* self)
{
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.ParticleSystem::Internal_Play(KavelEngine.ParticleSystem)")(
        ToBinding(self));
}

bool ParticleSystem::Internal_Stop(ParticleSystem* self)
{
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.ParticleSystem::Internal_Stop(KavelEngine.ParticleSystem)")(
        ToBinding(self));
}

bool ParticleSystem::Internal_Clear(ParticleSystem* self)
{
    return KV_BINDING(bool(ScriptingObject*),
                      "KavelEngine.ParticleSystem::Internal_Clear(KavelEngine.ParticleSystem)")(ToBinding(self));
}

void ParticleSystem::Play(bool withChildren)
{
    IterateParticleSystems(withChildren, ParticleCachedVisitor(s_PlayVisitor, "PlayVisitor"));
}

void ParticleSystem::Stop(bool withChildren)
{
    IterateParticleSystems(withChildren, ParticleCachedVisitor(s_StopVisitor, "StopVisitor"));
}

void ParticleSystem::Clear(bool withChildren)
{
    IterateParticleSystems(withChildren, ParticleCachedVisitor(s_ClearVisitor, "ClearVisitor"));
}

bool ParticleSystem::IterateParticleSystems(bool recurse, ParticleSystemVisitor* visitor)
{
    const bool visited = srt::Checked(visitor)->Invoke(this);
    if (!recurse)
        return visited;
    const bool below = IterateParticleSystemsRecursive(get_transform().object(), visitor);
    return below || visited;
}

bool ParticleSystem::IterateParticleSystemsRecursive(Transform* transform, ParticleSystemVisitor* visitor)
{
    const int32_t childCount = srt::Checked(transform)->get_childCount();
    for (int32_t i = 0; i < childCount; ++i)
    {
        Ref<Transform> child = transform->GetChild(i);
        Ref<ParticleSystem> system = child->get_gameObject()->GetComponent<ParticleSystem>();
        if (system != nullptr)
        {
            if (srt::Checked(visitor)->Invoke(system.object()))
                return true;
            IterateParticleSystemsRecursive(child.object(), visitor);
        }
    }
    return false;
}

void ParticleSystem::Particle::RegisterClass(srt::ClassBuilder<Particle>& c)
{
    c.attribute<NativeTypeNameAttribute>(
        []() -> srt::Object*
        {
            auto* annotation =
                static_cast<NativeTypeNameAttribute*>(srt::ObjectNew(srt::ClassOf<NativeTypeNameAttribute>()));
            if (annotation != nullptr)
            {
                annotation->ctor(srt::StringNew("particleSystemParticle"));
                annotation->set_optional(true);
            }
            return annotation;
        });
    c.field<&Particle::m_Position>("m_Position", srt::Private);
    c.field<&Particle::m_Velocity>("m_Velocity", srt::Private);
    c.field<&Particle::m_AnimatedVelocity>("m_AnimatedVelocity", srt::Private);
    c.field<&Particle::m_SecondaryVelocity>("m_SecondaryVelocity", srt::Private);
    c.field<&Particle::m_AxisOfRotation>("m_AxisOfRotation", srt::Private);
    c.field<&Particle::m_Rotation>("m_Rotation", srt::Private);
    c.field<&Particle::m_AngularVelocity>("m_AngularVelocity", srt::Private);
    c.field<&Particle::m_StartSize>("m_StartSize", srt::Private);
    c.field<&Particle::m_StartColor>("m_StartColor", srt::Private);
    c.field<&Particle::m_RandomSeed>("m_RandomSeed", srt::Private);
    c.field<&Particle::m_Lifetime>("m_Lifetime", srt::Private);
    c.field<&Particle::m_StartLifetime>("m_StartLifetime", srt::Private);
    c.field<&Particle::m_EmitAccumulator0>("m_EmitAccumulator0", srt::Private);
    c.field<&Particle::m_EmitAccumulator1>("m_EmitAccumulator1", srt::Private);
    c.method<&Particle::get_position>("get_position");
    c.method<&Particle::get_startColor>("get_startColor");
    c.method<&Particle::set_startColor>("set_startColor");
}

void ParticleSystem::ParticleSystemVisitor::RegisterClass(srt::ClassBuilder<ParticleSystemVisitor>& c)
{
    c.extends<srt::MulticastDelegate>();
    c.flags(srt::TypeSealed);
    c.method<&ParticleSystemVisitor::Invoke>("Invoke");
    c.method<&ParticleSystemVisitor::BeginInvoke>("BeginInvoke");
    c.method<&ParticleSystemVisitor::EndInvoke>("EndInvoke");
}

void ParticleSystem::RegisterClass(srt::ClassBuilder<ParticleSystem>& c)
{
    using PlayAll = void (ParticleSystem::*)();
    using PlayWith = void (ParticleSystem::*)(bool);
    constexpr uint32_t kPrivateStatic = srt::Private | srt::MethodStatic;
    c.extends<Component>();
    c.static_field<&ParticleSystem::s_PlayVisitor>("s_PlayVisitor", srt::Private);
    c.static_field<&ParticleSystem::s_StopVisitor>("s_StopVisitor", srt::Private);
    c.static_field<&ParticleSystem::s_ClearVisitor>("s_ClearVisitor", srt::Private);
    c.method<&ParticleSystem::get_maxParticles>("get_maxParticles");
    c.method<&ParticleSystem::SetParticles>("SetParticles");
    c.method<&ParticleSystem::GetParticles>("GetParticles");
    c.method<&ParticleSystem::Internal_Play>("Internal_Play", kPrivateStatic);
    c.method<&ParticleSystem::Internal_Stop>("Internal_Stop", kPrivateStatic);
    c.method<&ParticleSystem::Internal_Clear>("Internal_Clear", kPrivateStatic);
    c.method<static_cast<PlayAll>(&ParticleSystem::Play)>("Play").attribute<ConvenienceOverloadAttribute>();
    c.method<static_cast<PlayWith>(&ParticleSystem::Play)>("Play");
    c.method<static_cast<PlayAll>(&ParticleSystem::Stop)>("Stop").attribute<ConvenienceOverloadAttribute>();
    c.method<static_cast<PlayWith>(&ParticleSystem::Stop)>("Stop");
    c.method<static_cast<PlayAll>(&ParticleSystem::Clear)>("Clear").attribute<ConvenienceOverloadAttribute>();
    c.method<static_cast<PlayWith>(&ParticleSystem::Clear)>("Clear");
    c.method<&ParticleSystem::PlayVisitor>("PlayVisitor", kPrivateStatic);
    c.method<&ParticleSystem::StopVisitor>("StopVisitor", kPrivateStatic);
    c.method<&ParticleSystem::ClearVisitor>("ClearVisitor", kPrivateStatic);
    c.method<&ParticleSystem::IterateParticleSystems>("IterateParticleSystems", srt::Private);
    c.method<&ParticleSystem::IterateParticleSystemsRecursive>("IterateParticleSystemsRecursive", kPrivateStatic);
}
} // namespace KavelEngine

namespace kvapi
{
void RegisterParticleTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    image.add<ParticleSystem>("KavelEngine", "ParticleSystem");
    image.add_nested<ParticleSystem, ParticleSystem::Particle>("Particle");
    image.add_nested<ParticleSystem, ParticleSystem::ParticleSystemVisitor>("ParticleSystemVisitor");
}
} // namespace kvapi
