#pragma once

// Script classes and a fixture for the tests of the object, game object,
// component and behaviour bindings and of the component queries and script
// messages they use. Test code only.

#include "Runtime/Scripting/Tests/ScriptBehaviourTestSupport.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/List.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Scripting/ScriptingApi.h"

#include <functional>
#include <stdexcept>
#include <string>

class TagManager;

namespace objbind_test
{
using namespace srt;
using Obj = ScriptingObjectPtr;

// An engine behaviour class whose managed class implements IQueryTarget.
// It joins no update list.
class QueryLight : public ::Behaviour
{
public:
    using Super = ::Behaviour;
    static constexpr int32_t kClassID = 321;
    static inline ClassType s_ClassType;

    QueryLight(MemLabelId label, ObjectCreationMode mode) : ::Behaviour(label, mode) {}
    int32_t GetClassID() const override { return kClassID; }
    static void RegisterClass()
    {
        ::Object::RegisterClassType(kClassID, s_ClassType, &::Behaviour::s_ClassType, "QueryLight",
                                    static_cast<int32_t>(sizeof(QueryLight)), &ConstructObjectOfClass<QueryLight>,
                                    false);
    }

protected:
    void RegisterWithManager() override {}
    void UnregisterFromManager() override {}
};

struct IQueryTarget : Interface
{
    KV_CLASS(IQueryTarget);
};
struct QueryLightClass : scripting_test::Behaviour
{
    KV_CLASS(QueryLightClass);
};
// A component class of the scripting assembly that the engine does not know.
struct UnknownComponentClass : scripting_test::Component
{
    KV_CLASS(UnknownComponentClass);
};
struct QueryBase : scripting_test::MonoBehaviourClass
{
    KV_CLASS(QueryBase);
};
struct QueryDerived : QueryBase
{
    KV_CLASS(QueryDerived);
};
// Records "Pinger.OnPing:<value>".
struct Pinger : scripting_test::MonoBehaviourClass
{
    KV_CLASS(Pinger);
    void OnPing(srt::Object* value);
};
// Destroys its own game object when pinged.
struct SelfDestroyer : scripting_test::MonoBehaviourClass
{
    KV_CLASS(SelfDestroyer);
    void OnPing(srt::Object* value);
};
using ComponentList = List<scripting_test::Component*>;

// A managed exception raised by a binding.
struct Raised
{
    std::string name;
    std::string message;
    bool operator==(const Raised&) const = default;
};

class ObjectBindingTest : public behaviour_test::ScriptBehaviourTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The registered function of that scripting name; a missing one fails the test.
    template <class F> static F* Bind(const char* name)
    {
        F* function = srt::ResolveInternalCall<F>(name);
        if (function == nullptr)
            throw std::runtime_error(std::string("no binding ") + name);
        return function;
    }
    // What the call raised; name "none" when nothing.
    static Raised Catch(const std::function<void()>& call)
    {
        const scripting_test::CaughtScriptException caught = scripting_test::CatchScriptException(call);
        return caught.raised ? Raised{caught.name, caught.message} : Raised{"none", ""};
    }

    GameObject* MakeChild(const char* name, GameObject& parent, bool active = true);
    QueryLight* AddLight(GameObject& gameObject);
    template <class T> static Obj TypeOf() { return reinterpret_cast<Obj>(ClassGetSystemType(ClassOf<T>())); }
    static Obj WrapperOf(::Object* object);
    static Obj Str(const char* text);
    static std::string Text(Obj string);

    TagManager* m_Tags = nullptr;
};
} // namespace objbind_test
