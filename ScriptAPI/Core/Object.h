#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/ClassStatics.h"
#include "ScriptAPI/Core/Ref.h"

#include <cstdint>

namespace KavelEngine
{
struct Transform;
struct Vector3;
struct Quaternion;

// The engine keeps six bits of these.
enum class HideFlags : int32_t
{
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSaveInEditor = 4,
    NotEditable = 8,
    DontSaveInBuild = 16,
    DontUnloadUnusedAsset = 32,
    DontSave = 52,
    HideAndDontSave = 61,
};

// The script object that stands for one engine object. Its only field is the
// engine object's address, which the engine zeroes when it destroys the
// object; from then on the wrapper counts as null. Identity and truth tests
// never call the engine.
struct Object : srt::Object
{
    KV_CLASS(Object);

    srt::IntPtr m_NativePtr;

    // Byte offset of the instance id inside an engine object. The static
    // initialiser sets -1 (not asked yet); the first GetInstanceID on a live
    // object asks the engine, once per process.
    static inline int32_t OffsetOfInstanceIDInNativeObject = 0;
    static void StaticInitializer();

    void ctor() {}

    // Identity.
    static bool CompareBaseObjects(Object* a, Object* b) { return kvapi::CompareBaseObjects(a, b); }
    static bool IsNativeObjectAlive(Object* o) { return srt::Checked(o)->m_NativePtr.value != 0; }
    static bool op_Equality(Object* a, Object* b) { return CompareBaseObjects(a, b); }
    static bool op_Inequality(Object* a, Object* b) { return !CompareBaseObjects(a, b); }
    static bool op_Implicit(Object* o) { return !CompareBaseObjects(o, nullptr); }
    // A non-engine argument counts as null. GetHashCode stays the runtime's
    // identity hash of the wrapper.
    bool Equals_impl(srt::Object* other);
    int32_t GetInstanceID();
    srt::IntPtr GetNativePtr() const { return m_NativePtr; }
    // Raises ArgumentException with `message` for a null reference; a
    // destroyed wrapper is not null here.
    static void CheckNullArgument(const srt::Object* arg, const char* message);

    // Bindings.
    static Ref<Object> Internal_CloneSingle(Object* data);
    static Ref<Object> Internal_CloneSingleWithParent(Object* data, Transform* parent, bool worldPositionStays);
    static Ref<Object> INTERNAL_CALL_Internal_InstantiateSingle(Object* data, Vector3& pos, Quaternion& rot);
    static Ref<Object> INTERNAL_CALL_Internal_InstantiateSingleWithParent(Object* data, Transform* parent, Vector3& pos,
                                                                          Quaternion& rot);
    static int32_t GetOffsetOfInstanceIDInNativeObject();
    void EnsureRunningOnMainThread();
    static void Destroy(Object* obj, float t);
    static void DestroyObject(Object* obj, float t);
    static void DestroyImmediate(Object* obj, bool allowDestroyingAssets);
    static srt::Array<Ref<Object>>* FindObjectsOfType(srt::SystemType* type);
    static srt::Array<Ref<Object>>* FindSceneObjectsOfType(srt::SystemType* type);
    static srt::Array<Ref<Object>>* FindObjectsOfTypeIncludingAssets(srt::SystemType* type);
    srt::String* get_name();
    void set_name(srt::String* value);
    static void DontDestroyOnLoad(Object* target);
    HideFlags get_hideFlags();
    void set_hideFlags(HideFlags value);
    srt::String* ToString_impl();
    static bool DoesObjectWithInstanceIDExist(int32_t instanceID);

    // Forwards with fixed defaults.
    static void Destroy(Object* obj) { Destroy(obj, 0.0f); }
    static void DestroyObject(Object* obj) { DestroyObject(obj, 0.0f); }
    static void DestroyImmediate(Object* obj) { DestroyImmediate(obj, false); }

    // Cloning.
    static Ref<Object> Internal_InstantiateSingle(Object* data, Vector3 pos, Quaternion rot);
    static Ref<Object> Internal_InstantiateSingleWithParent(Object* data, Transform* parent, Vector3 pos,
                                                            Quaternion rot);
    static Ref<Object> Instantiate(Object* original);
    static Ref<Object> Instantiate(Object* original, Vector3 position, Quaternion rotation);
    static Ref<Object> Instantiate(Object* original, Vector3 position, Quaternion rotation, Transform* parent);
    static Ref<Object> Instantiate(Object* original, Transform* parent);
    static Ref<Object> Instantiate(Object* original, Transform* parent, bool worldPositionStays);
    template <class T> static Ref<T> Instantiate(T* original);

    // Lookups of loaded objects.
    static Ref<Object> FindObjectOfType(srt::SystemType* type);
    template <class T> static Ref<T> FindObjectOfType();
    template <class T> static srt::Array<Ref<T>>* FindObjectsOfType();
};
static_assert(sizeof(Object) == 24);

// The engine records of a class that derives from this are compared, not the
// script objects.
struct HandleReference : srt::Object
{
    KV_CLASS(HandleReference);

    srt::IntPtr m_NativeHandle;

    static bool op_Equality(HandleReference* a, HandleReference* b);
    bool Equals_impl(srt::Object* other);
    int32_t GetHashCode_impl() { return static_cast<int32_t>(m_NativeHandle.value); }
};
} // namespace KavelEngine

namespace kvapi
{
// The one message of the Instantiate members' argument check.
inline constexpr char kInstantiateNullMessage[] = "The Object you want to instantiate is null.";

// The conversion of a generic member's result to T: null stays null, an
// object of T's class or a subclass is returned, anything else raises
// InvalidCastException naming both types.
srt::Object* CastToClass(srt::Object* object, const srt::Class* klass);
template <class T> Ref<T> GenericCast(srt::Object* object)
{
    return static_cast<T*>(CastToClass(object, srt::ClassOf<T>()));
}
template <class T> Ref<T> GenericCast(Ref<KavelEngine::Object> object)
{
    return GenericCast<T>(static_cast<srt::Object*>(object.object()));
}
// The type object of a class, as generic members pass it to bindings.
srt::SystemType* TypeObjectOf(const srt::Class* klass);
// A new array of T holding the engine's result element by element, each
// converted as GenericCast does.
srt::ArrayBase* CastArrayToClass(srt::ArrayBase* source, const srt::Class* klass);
} // namespace kvapi

namespace KavelEngine
{
template <class T> Ref<T> Object::Instantiate(T* original)
{
    CheckNullArgument(original, kvapi::kInstantiateNullMessage);
    return kvapi::GenericCast<T>(Internal_CloneSingle(original));
}

template <class T> Ref<T> Object::FindObjectOfType()
{
    return kvapi::GenericCast<T>(FindObjectOfType(kvapi::TypeObjectOf(srt::ClassOf<T>())));
}

template <class T> srt::Array<Ref<T>>* Object::FindObjectsOfType()
{
    srt::Array<Ref<Object>>* found = FindObjectsOfType(kvapi::TypeObjectOf(srt::ClassOf<T>()));
    return static_cast<srt::Array<Ref<T>>*>(kvapi::CastArrayToClass(found, srt::ClassOf<T>()));
}
} // namespace KavelEngine
