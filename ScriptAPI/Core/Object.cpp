/*
 * Implements the script wrapper of engine objects: equality, instance ids, cloning, lookups and
 * the bindings beneath them. Equality and instance ids work from the wrapper and its stored
 * address, with the engine asked only for the id's offset, which is then cached; names, flags,
 * destruction and searches go through bindings. Cloning picks its binding by whether a pose and a
 * live parent were given. The kvapi functions at the end give the generic members checked casts
 * from the engine's results to the requested class.
 */
#include "ScriptAPI/Core/Object.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"

#include <atomic>
#include <cstring>
#include <string>

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;
using kvapi::ToBindingRecord;

void Object::StaticInitializer()
{
    // The field starts as 0, which would pass for a real offset; -1 is what makes GetInstanceID
    // ask the engine. Relaxed order is enough because the number guards no other data.
    std::atomic_ref<int32_t>(OffsetOfInstanceIDInNativeObject).store(-1, std::memory_order_relaxed);
}

bool Object::Equals_impl(srt::Object* other)
{
    // An argument of another class is turned into null before the comparison. So a live wrapper is
    // unequal to a script string, while a wrapper with a zeroed address compares equal to it, just
    // as it does to null.
    Object* that = other != nullptr && srt::ObjectIsInstanceOf(other, srt::ClassOf<Object>())
                       ? static_cast<Object*>(other)
                       : nullptr;
    return CompareBaseObjects(this, that);
}

int32_t Object::GetInstanceID()
{
    // A destroyed wrapper answers 0 here, before its zero address could become the base of the
    // read below.
    if (m_NativePtr.value == 0)
        return 0;
    // Must come before the load: the initialiser may not have run yet, and the field's 0 would
    // then be taken as a known offset.
    kvapi::RunClassConstructor<Object>();
    // Any thread may get here first; all store the same engine answer.
    std::atomic_ref<int32_t> cached(OffsetOfInstanceIDInNativeObject);
    int32_t offset = cached.load(std::memory_order_relaxed);
    if (offset == -1)
    {
        offset = GetOffsetOfInstanceIDInNativeObject();
        cached.store(offset, std::memory_order_relaxed);
    }
    int32_t id;
    // The id is read straight from the engine object's memory: with an offset of 8, bytes 8 to 11
    // past the address. memcpy needs no assumption about alignment or the type stored there.
    std::memcpy(&id, reinterpret_cast<const char*>(m_NativePtr.value) + offset, sizeof(id));
    return id;
}

void Object::CheckNullArgument(const srt::Object* arg, const char* message)
{
    if (arg == nullptr)
        srt::RaiseArgument(message);
}

// ---- Bindings -----------------------------------------------------------------------------

Ref<Object> Object::Internal_CloneSingle(Object* data)
{
    return FromBinding<Object>(
        KV_BINDING(ScriptingObject * (ScriptingObject*),
                   "KavelEngine.Object::Internal_CloneSingle(KavelEngine.Object)")(ToBinding(data)));
}

Ref<Object> Object::Internal_CloneSingleWithParent(Object* data, Transform* parent, bool worldPositionStays)
{
    return FromBinding<Object>(
        KV_BINDING(ScriptingObject * (ScriptingObject*, ScriptingObject*, bool),
                   "KavelEngine.Object::Internal_CloneSingleWithParent(KavelEngine.Object,"
                   "KavelEngine.Transform,System.Boolean)")(ToBinding(data), ToBinding(parent), worldPositionStays));
}

Ref<Object> Object::INTERNAL_CALL_Internal_InstantiateSingle(Object* data, Vector3& pos, Quaternion& rot)
{
    // The pose crosses by address as engine vector and quaternion records, matching the & in the
    // binding's text, so pos and rot must stay in place until the call returns.
    return FromBinding<Object>(
        KV_BINDING(ScriptingObject * (ScriptingObject*, const Vector3f*, const Quaternionf*),
                   "KavelEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle(KavelEngine.Object,"
                   "KavelEngine.Vector3&,KavelEngine.Quaternion&)")(
            ToBinding(data), &ToBindingRecord<const Vector3f>(pos), &ToBindingRecord<const Quaternionf>(rot)));
}

Ref<Object> Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent(Object* data, Transform* parent, Vector3& pos,
                                                                       Quaternion& rot)
{
    return FromBinding<Object>(
        KV_BINDING(ScriptingObject * (ScriptingObject*, ScriptingObject*, const Vector3f*, const Quaternionf*),
                   "KavelEngine.Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent(KavelEngine.Object,"
                   "KavelEngine.Transform,KavelEngine.Vector3&,KavelEngine.Quaternion&)")(
            ToBinding(data), ToBinding(parent), &ToBindingRecord<const Vector3f>(pos),
            &ToBindingRecord<const Quaternionf>(rot)));
}

int32_t Object::GetOffsetOfInstanceIDInNativeObject()
{
    return KV_BINDING(int32_t(), "KavelEngine.Object::GetOffsetOfInstanceIDInNativeObject()")();
}

void Object::EnsureRunningOnMainThread()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.Object::EnsureRunningOnMainThread()")(ToBinding(this));
}

void Object::Destroy(Object* obj, float t)
{
    KV_BINDING(void(ScriptingObject*, float), "KavelEngine.Object::Destroy(KavelEngine.Object,System.Single)")
    (ToBinding(obj), t);
}

void Object::DestroyObject(Object* obj, float t)
{
    KV_BINDING(void(ScriptingObject*, float), "KavelEngine.Object::DestroyObject(KavelEngine.Object,System.Single)")
    (ToBinding(obj), t);
}

void Object::DestroyImmediate(Object* obj, bool allowDestroyingAssets)
{
    KV_BINDING(void(ScriptingObject*, bool), "KavelEngine.Object::DestroyImmediate(KavelEngine.Object,System.Boolean)")
    (ToBinding(obj), allowDestroyingAssets);
}

srt::Array<Ref<Object>>* Object::FindObjectsOfType(srt::SystemType* type)
{
    return FromBinding<srt::Array<Ref<Object>>>(KV_BINDING(
        ScriptingObject * (ScriptingObject*), "KavelEngine.Object::FindObjectsOfType(System.Type)")(ToBinding(type)));
}

srt::Array<Ref<Object>>* Object::FindSceneObjectsOfType(srt::SystemType* type)
{
    return FromBinding<srt::Array<Ref<Object>>>(
        KV_BINDING(ScriptingObject * (ScriptingObject*),
                   "KavelEngine.Object::FindSceneObjectsOfType(System.Type)")(ToBinding(type)));
}

srt::Array<Ref<Object>>* Object::FindObjectsOfTypeIncludingAssets(srt::SystemType* type)
{
    return FromBinding<srt::Array<Ref<Object>>>(
        KV_BINDING(ScriptingObject * (ScriptingObject*),
                   "KavelEngine.Object::FindObjectsOfTypeIncludingAssets(System.Type)")(ToBinding(type)));
}

srt::String* Object::get_name()
{
    return FromBinding<srt::String>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.Object::get_name()")(ToBinding(this)));
}

void Object::set_name(srt::String* value)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*), "KavelEngine.Object::set_name(System.String)")
    (ToBinding(this), ToBinding(value));
}

void Object::DontDestroyOnLoad(Object* target)
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.Object::DontDestroyOnLoad(KavelEngine.Object)")(ToBinding(target));
}

HideFlags Object::get_hideFlags()
{
    return static_cast<HideFlags>(
        KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.Object::get_hideFlags()")(ToBinding(this)));
}

void Object::set_hideFlags(HideFlags value)
{
    // The flags cross as a plain 32-bit number. HideAndDontSave arrives as 61, which is 1 + 4 + 8
    // + 16 + 32: the single flags except HideInInspector (2).
    KV_BINDING(void(ScriptingObject*, int32_t), "KavelEngine.Object::set_hideFlags(KavelEngine.HideFlags)")
    (ToBinding(this), static_cast<int32_t>(value));
}

srt::String* Object::ToString_impl()
{
    return FromBinding<srt::String>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.Object::ToString()")(ToBinding(this)));
}

bool Object::DoesObjectWithInstanceIDExist(int32_t instanceID)
{
    return KV_BINDING(bool(int32_t), "KavelEngine.Object::DoesObjectWithInstanceIDExist(System.Int32)")(instanceID);
}

// ---- Cloning and lookups ------------------------------------------------------------------

Ref<Object> Object::Internal_InstantiateSingle(Object* data, Vector3 pos, Quaternion rot)
{
    return INTERNAL_CALL_Internal_InstantiateSingle(data, pos, rot);
}

Ref<Object> Object::Internal_InstantiateSingleWithParent(Object* data, Transform* parent, Vector3 pos, Quaternion rot)
{
    return INTERNAL_CALL_Internal_InstantiateSingleWithParent(data, parent, pos, rot);
}

Ref<Object> Object::Instantiate(Object* original)
{
    // A null original raises here, before the engine is called. A destroyed one passes, as only
    // the reference is tested.
    CheckNullArgument(original, kvapi::kInstantiateNullMessage);
    return Internal_CloneSingle(original);
}

Ref<Object> Object::Instantiate(Object* original, Vector3 position, Quaternion rotation)
{
    CheckNullArgument(original, kvapi::kInstantiateNullMessage);
    return Internal_InstantiateSingle(original, position, rotation);
}

// A null or destroyed parent leaves the null source to the engine's check.
Ref<Object> Object::Instantiate(Object* original, Vector3 position, Quaternion rotation, Transform* parent)
{
    if (op_Equality(parent, nullptr))
        return Internal_InstantiateSingle(original, position, rotation);
    CheckNullArgument(original, kvapi::kInstantiateNullMessage);
    return Internal_InstantiateSingleWithParent(original, parent, position, rotation);
}

Ref<Object> Object::Instantiate(Object* original, Transform* parent)
{
    return Instantiate(original, parent, true);
}

Ref<Object> Object::Instantiate(Object* original, Transform* parent, bool worldPositionStays)
{
    // Without a live parent, worldPositionStays has nothing to apply to and is dropped. The
    // argument check is skipped as well, so a null original goes on to the binding instead of
    // raising here.
    if (op_Equality(parent, nullptr))
        return Internal_CloneSingle(original);
    CheckNullArgument(original, kvapi::kInstantiateNullMessage);
    return Internal_CloneSingleWithParent(original, parent, worldPositionStays);
}

Ref<Object> Object::FindObjectOfType(srt::SystemType* type)
{
    // The full search runs and its whole array is built even though only the first element is
    // used; which object comes first is up to the engine. No match gives null.
    srt::Array<Ref<Object>>* found = FindObjectsOfType(type);
    if (srt::ArrayLength(found) == 0)
        return nullptr;
    return (*found)[0];
}

// ---- Handle references ----------------------------------------------------------------------

bool HandleReference::op_Equality(HandleReference* a, HandleReference* b)
{
    // A null reference and a zero handle count as the same thing. Otherwise handles are compared,
    // not wrappers: two separate objects both holding handle 0x500 are equal, whereas Object's
    // equality would call them different.
    if (a == nullptr)
        return b == nullptr || b->m_NativeHandle.value == 0;
    if (b == nullptr)
        return a->m_NativeHandle.value == 0;
    return a->m_NativeHandle.value == b->m_NativeHandle.value;
}

bool HandleReference::Equals_impl(srt::Object* other)
{
    HandleReference* that = other != nullptr && srt::ObjectIsInstanceOf(other, srt::ClassOf<HandleReference>())
                                ? static_cast<HandleReference*>(other)
                                : nullptr;
    // An argument of another class has become null by now, so it equals this object only when the
    // handle here is zero. Equal handles also give equal hash codes, since GetHashCode_impl is cut
    // from the same value.
    return op_Equality(that, this);
}
} // namespace KavelEngine

namespace kvapi
{
srt::Object* CastToClass(srt::Object* object, const srt::Class* klass)
{
    if (object == nullptr || srt::ClassIsSubclassOf(object->klass, klass))
        return object;
    const std::string message = "Unable to cast object of type '" + srt::ClassGetFullName(object->klass) +
                                "' to type '" + srt::ClassGetFullName(klass) + "'.";
    srt::RaiseInvalidCast(message.c_str());
}

srt::SystemType* TypeObjectOf(const srt::Class* klass)
{
    return static_cast<srt::SystemType*>(srt::ClassGetSystemType(klass));
}

srt::ArrayBase* CastArrayToClass(srt::ArrayBase* source, const srt::Class* klass)
{
    if (source == nullptr)
        return nullptr;
    const uintptr_t length = srt::ArrayLength(source);
    // Viewing both arrays as plain object references works because a Ref holds a single pointer,
    // so its elements and raw references share one layout.
    auto* from = static_cast<srt::Array<srt::Object*>*>(source);
    srt::ArrayBase* result = srt::ArrayNew(klass, static_cast<intptr_t>(length));
    if (result == nullptr)
        RaiseOutOfMemory();
    auto* to = static_cast<srt::Array<srt::Object*>*>(result);
    // Null elements stay null. The first element of a wrong class raises from inside the loop:
    // with three elements and the second one wrong, the third is not looked at and no array is
    // returned.
    for (uintptr_t i = 0; i < length; ++i)
        to->data()[i] = CastToClass(from->data()[i], klass);
    return result;
}
} // namespace kvapi
