/*
 * Declares a small script assembly in C++ and supplies the fixture that runs the UI tests against
 * it. Static initialisation declares the image and registers the UI bindings, the first SetUp
 * starts the runtime once for the process, and each SetUp then wakes a fresh MonoManager over the
 * assembly. Static script methods that the engine calls by name append to one shared log, which
 * tests read through ScriptCalls. The list helpers build script lists and reach their raw fields,
 * and RaiseTextOf turns a script exception into comparable text.
 */
#include "Runtime/UI/Tests/UIScriptTestSupport.h"

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/List.h"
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
    static void SendWillRenderCanvases()
    {
        // The entry is logged before the possible raise, so a test that makes the handler fail
        // still sees that the call arrived.
        ui_test::ScriptCalls().push_back("SendWillRenderCanvases");
        if (ui_test::WillRenderRaises())
            Raise("System", "InvalidOperationException", "a will-render handler failed");
    }
};

// The value types of the vertex-stream lists, with the engine's layouts.
struct Vector2Value
{
    KV_CLASS(Vector2Value);
    float x, y;
};
struct Vector3Value
{
    KV_CLASS(Vector3Value);
    float x, y, z;
};
struct Vector4Value
{
    KV_CLASS(Vector4Value);
    float x, y, z, w;
};
struct Color32Value
{
    KV_CLASS(Color32Value);
    uint8_t r, g, b, a;
};
// Member order is part of the layout: the offsets are position 0, normal 12, color 24, uv0 28, uv1
// 36 and tangent 44, for 60 bytes in all. No member needs more than 4-byte alignment, so there is
// no padding, and moving one shifts those after it.
struct UIVertexValue
{
    KV_CLASS(UIVertexValue);
    Vector3Value position;
    Vector3Value normal;
    Color32Value color;
    Vector2Value uv0;
    Vector2Value uv1;
    Vector4Value tangent;
};
void Vector2Value::RegisterClass(ClassBuilder<Vector2Value>& c)
{
    c.field<&Vector2Value::x>("x");
    c.field<&Vector2Value::y>("y");
}
void Vector3Value::RegisterClass(ClassBuilder<Vector3Value>& c)
{
    c.field<&Vector3Value::x>("x");
    c.field<&Vector3Value::y>("y");
    c.field<&Vector3Value::z>("z");
}
void Vector4Value::RegisterClass(ClassBuilder<Vector4Value>& c)
{
    c.field<&Vector4Value::x>("x");
    c.field<&Vector4Value::y>("y");
    c.field<&Vector4Value::z>("z");
    c.field<&Vector4Value::w>("w");
}
void Color32Value::RegisterClass(ClassBuilder<Color32Value>& c)
{
    c.field<&Color32Value::r>("r");
    c.field<&Color32Value::g>("g");
    c.field<&Color32Value::b>("b");
    c.field<&Color32Value::a>("a");
}
void UIVertexValue::RegisterClass(ClassBuilder<UIVertexValue>& c)
{
    c.field<&UIVertexValue::position>("position");
    c.field<&UIVertexValue::normal>("normal");
    c.field<&UIVertexValue::color>("color");
    c.field<&UIVertexValue::uv0>("uv0");
    c.field<&UIVertexValue::uv1>("uv1");
    c.field<&UIVertexValue::tangent>("tangent");
}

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

// Goes from the script wrapper to its instance ID and from there to the native object. The cast to
// Component is unchecked, so the wrapper has to belong to a component. A failed lookup or a
// component without a game object is logged with "?" instead of a name.
void RectTransformClass::SendReapplyDrivenProperties(RectTransformClass* driven)
{
    ::Object* object =
        ::Object::IDToPointer(GetInstanceIDFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(driven)));
    const GameObject* owner = object != nullptr ? static_cast<Component*>(object)->GetGameObjectPtr() : nullptr;
    ui_test::ScriptCalls().push_back(std::string("SendReapplyDrivenProperties ") +
                                     (owner != nullptr ? owner->GetName() : "?"));
}

// Ties each C++ struct to the namespace and name it has on the script side. Base classes are added
// ahead of those that extend them, and the vector and colour types ahead of UIVertex, whose fields
// use them.
void RegisterImage(ImageBuilder& image)
{
    image.add<EngineObject>("KavelEngine", "Object");
    image.add<ComponentClass>("KavelEngine", "Component");
    image.add<TransformClass>("KavelEngine", "Transform");
    image.add<RectTransformClass>("KavelEngine", "RectTransform");
    image.add<BehaviourClass>("KavelEngine", "Behaviour");
    image.add<CanvasClass>("KavelEngine", "Canvas");
    image.add<CanvasRendererClass>("KavelEngine", "CanvasRenderer");
    image.add<Vector2Value>("KavelEngine", "Vector2");
    image.add<Vector3Value>("KavelEngine", "Vector3");
    image.add<Vector4Value>("KavelEngine", "Vector4");
    image.add<Color32Value>("KavelEngine", "Color32");
    image.add<UIVertexValue>("KavelEngine", "UIVertex");
    // One list instance for each UIStreamKind; a new kind needs its element type here as well as a
    // case in NewScriptList.
    image.add_generic<List<UIVertexValue>>();
    image.add_generic<List<Vector2Value>>();
    image.add_generic<List<Vector3Value>>();
    image.add_generic<List<Vector4Value>>();
    image.add_generic<List<Color32Value>>();
    image.add_generic<List<int32_t>>();
}
// The literal 1 given to DeclareImage below is the length of this array, so a second entry means
// raising it. The comma expression runs left to right: the image is declared first, then the
// bindings are registered, and the value is true.
const ImageRegistration kImage[] = {&RegisterImage};
// Declared before the runtime starts; the binding family is registered then too.
const bool g_Declared = (DeclareImage("KavelEngine.dll", kImage, 1), RegisterRectTransformBindings(),
                         RegisterRectTransformUtilityBindings(), RegisterCanvasBindings(),
                         RegisterCanvasGroupBindings(), RegisterCanvasRendererBindings(), true);
} // namespace ui_script_image

namespace ui_test
{
// Only the backing array is assigned here. A capacity of 8 gives an array of 8 elements while the
// list's size field is left as ObjectNew made it. The capacity has to fit in int32_t.
template <class T> static ScriptingObjectPtr NewStreamList(size_t capacity)
{
    auto* list = static_cast<srt::List<T>*>(srt::ObjectNew(srt::ClassOf<srt::List<T>>()));
    list->_items = srt::Array<T>::New(static_cast<int32_t>(capacity));
    return reinterpret_cast<ScriptingObjectPtr>(list);
}

ScriptingObjectPtr NewScriptList(UIStreamKind kind, size_t capacity)
{
    using namespace ui_script_image;
    // There is no default label, so compilers that warn about unhandled enumerators can point at a
    // kind added without a case. Null is returned only for a value outside the enum.
    switch (kind)
    {
    case UIStreamKind::kVertex: return NewStreamList<UIVertexValue>(capacity);
    case UIStreamKind::kVector2: return NewStreamList<Vector2Value>(capacity);
    case UIStreamKind::kVector3: return NewStreamList<Vector3Value>(capacity);
    case UIStreamKind::kVector4: return NewStreamList<Vector4Value>(capacity);
    case UIStreamKind::kColor32: return NewStreamList<Color32Value>(capacity);
    case UIStreamKind::kInt: return NewStreamList<int32_t>(capacity);
    }
    return nullptr;
}

// The reference aliases the list itself, so writing size or items through it changes what the
// engine sees. ScriptListFields has to keep the order and widths of the list's own fields. The
// list must not be null.
ScriptListFields& ListFieldsOf(ScriptingObjectPtr list)
{
    // Every List<T> instance shares the layout: array, size, version.
    return *reinterpret_cast<ScriptListFields*>(reinterpret_cast<char*>(list) + offsetof(srt::List<int32_t>, _items));
}

// Points at the array's storage whatever the list's size is, and is null when the list has no
// array. Fetch it again after a call that may have replaced the array.
void* ListData(ScriptingObjectPtr list)
{
    auto* items = static_cast<srt::ArrayBase*>(ListFieldsOf(list).items);
    return items != nullptr ? items->data() : nullptr;
}

// The flag lives as long as the process and SetUp does not touch it, so a test that sets it has to
// set it back.
bool& WillRenderRaises()
{
    static bool raises = false;
    return raises;
}

std::vector<std::string>& ScriptCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Runs the call at once, so the context may point at a callable on the caller's stack, as
// RaiseText does. Only script exceptions are turned into text, for example
// "InvalidOperationException:a will-render handler failed"; other C++ exceptions pass through.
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

// UITest::SetUp calls this before Object::RegisterAllClasses, which is what lets SetUp produce a
// MonoManager afterwards.
void UIScriptTest::RegisterMoreClasses()
{
    RegisterClassCallbacks(GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(GameManager::kClassID, &GameManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(MonoManager::kClassID, &MonoManager::RegisterClass, nullptr, nullptr, nullptr);
}

void UIScriptTest::SetUp()
{
    // A function-local static, so the runtime starts once and later tests reuse the result. A
    // failed start is remembered too and fails every later test at the assertion.
    static const bool started = ui_script_image::g_Declared && ScriptingStart("Kavel Root Domain");
    ASSERT_TRUE(started);
    ScriptCalls().clear();
    // Has to come before Produce, because it registers and initialises the object classes, the
    // manager's among them.
    UITest::SetUp();
    m_Manager = static_cast<MonoManager*>(::Object::Produce(MonoManager::kClassID));
    // The name has to match the one given to DeclareImage, and it is set before the manager wakes.
    m_Manager->SetAssemblyNames({"KavelEngine.dll"});
    m_Manager->AwakeAfterLoad(0);
    InstallScriptingObjectHooks();
}

void UIScriptTest::TearDown()
{
    // The live objects are collected before the first one is destroyed, so the loop walks its own
    // list and not the object table.
    dynamic_array<::Object*> alive(kMemTempAlloc);
    ::Object::FindObjectsOfType(::Object::kClassID, alive);
    // The manager goes last: objects reach it while they are destroyed.
    for (::Object* object : alive)
        if (object != m_Manager)
            DestroySingleObject(object);
    DestroySingleObject(m_Manager);
    // The hooks stay in place until the last object, the manager, is gone, and are removed before
    // the base class cleans up the object classes.
    SetObjectScriptingHooks(nullptr);
    UITest::TearDown();
}
} // namespace ui_test
