#include "Runtime/UI/Tests/UIScriptTestSupport.h"

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ObjectScriptingHooks.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/UI/UIInstall.h"

namespace ui_script_image
{
using namespace srt;

struct EngineObject : srt::Object
{
    KV_CLASS(EngineObject);
    IntPtr m_CachedPtr;
};
struct ComponentClass : EngineObject
{
    KV_CLASS(ComponentClass);
};
struct TransformClass : ComponentClass
{
    KV_CLASS(TransformClass);
};
struct RectTransformClass : TransformClass
{
    KV_CLASS(RectTransformClass);
    static void SendReapplyDrivenProperties(RectTransformClass* driven);
};
struct BehaviourClass : ComponentClass
{
    KV_CLASS(BehaviourClass);
};
struct CanvasRendererClass : ComponentClass
{
    KV_CLASS(CanvasRendererClass);
};
struct CanvasClass : BehaviourClass
{
    KV_CLASS(CanvasClass);
    static void SendWillRenderCanvases() { ui_test::ScriptCalls().push_back("SendWillRenderCanvases"); }
};

void EngineObject::RegisterClass(ClassBuilder<EngineObject>& c)
{
    c.field<&EngineObject::m_CachedPtr>("m_CachedPtr", Private);
}
void ComponentClass::RegisterClass(ClassBuilder<ComponentClass>& c)
{
    c.extends<EngineObject>();
}
void TransformClass::RegisterClass(ClassBuilder<TransformClass>& c)
{
    c.extends<ComponentClass>();
}
void RectTransformClass::RegisterClass(ClassBuilder<RectTransformClass>& c)
{
    c.extends<TransformClass>();
    c.method<&RectTransformClass::SendReapplyDrivenProperties>("SendReapplyDrivenProperties", Public | MethodStatic);
}
void BehaviourClass::RegisterClass(ClassBuilder<BehaviourClass>& c)
{
    c.extends<ComponentClass>();
}
void CanvasRendererClass::RegisterClass(ClassBuilder<CanvasRendererClass>& c)
{
    c.extends<ComponentClass>();
}
void CanvasClass::RegisterClass(ClassBuilder<CanvasClass>& c)
{
    c.extends<BehaviourClass>();
    c.method<&CanvasClass::SendWillRenderCanvases>("SendWillRenderCanvases", Public | MethodStatic);
}

void RectTransformClass::SendReapplyDrivenProperties(RectTransformClass* driven)
{
    ::Object* object =
        ::Object::IDToPointer(GetInstanceIDFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(driven)));
    const GameObject* owner = object != nullptr ? static_cast<Component*>(object)->GetGameObjectPtr() : nullptr;
    ui_test::ScriptCalls().push_back(std::string("SendReapplyDrivenProperties ") +
                                     (owner != nullptr ? owner->GetName() : "?"));
}

void RegisterImage(ImageBuilder& image)
{
    image.add<EngineObject>("KavelEngine", "Object");
    image.add<ComponentClass>("KavelEngine", "Component");
    image.add<TransformClass>("KavelEngine", "Transform");
    image.add<RectTransformClass>("KavelEngine", "RectTransform");
    image.add<BehaviourClass>("KavelEngine", "Behaviour");
    image.add<CanvasClass>("KavelEngine", "Canvas");
    image.add<CanvasRendererClass>("KavelEngine", "CanvasRenderer");
}
const ImageRegistration kImage[] = {&RegisterImage};
// Declared before the runtime starts; the binding family is registered then too.
const bool g_Declared = (DeclareImage("KavelEngine.dll", kImage, 1), RegisterRectTransformBindings(),
                         RegisterRectTransformUtilityBindings(), RegisterCanvasBindings(),
                         RegisterCanvasGroupBindings(), RegisterCanvasRendererBindings(), true);
} // namespace ui_script_image

namespace ui_test
{
std::vector<std::string>& ScriptCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

std::string RaiseTextOf(void (*call)(void*), void* context)
{
    try
    {
        call(context);
    }
    catch (const srt::ScriptException& e)
    {
        ScriptingClassPtr klass = ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(e.Get()));
        return std::string(ScriptingClassGetName(klass)) + ":" + srt::ExceptionGetMessage(e.Get());
    }
    return "no raise";
}

void UIScriptTest::RegisterMoreClasses()
{
    RegisterClassCallbacks(GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(GameManager::kClassID, &GameManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(MonoManager::kClassID, &MonoManager::RegisterClass, nullptr, nullptr, nullptr);
}

void UIScriptTest::SetUp()
{
    static const bool started = ui_script_image::g_Declared && ScriptingStart("Kavel Root Domain");
    ASSERT_TRUE(started);
    ScriptCalls().clear();
    UITest::SetUp();
    m_Manager = static_cast<MonoManager*>(::Object::Produce(MonoManager::kClassID));
    m_Manager->SetAssemblyNames({"KavelEngine.dll"});
    m_Manager->AwakeAfterLoad(0);
    InstallScriptingObjectHooks();
}

void UIScriptTest::TearDown()
{
    dynamic_array<::Object*> alive(kMemTempAlloc);
    ::Object::FindObjectsOfType(::Object::kClassID, alive);
    // The manager goes last: objects reach it while they are destroyed.
    for (::Object* object : alive)
        if (object != m_Manager)
            DestroySingleObject(object);
    DestroySingleObject(m_Manager);
    SetObjectScriptingHooks(nullptr);
    UITest::TearDown();
}
} // namespace ui_test
