/*
 * Stands in for the engine behind the script transform: most fakes find a node through the
 * wrapper's native pointer, then read it, change it or note the call. A test calls
 * RegisterTransformFakes before any transform binding is resolved, points the wrappers at nodes it
 * owns, and then looks at the nodes and at g_TransformFakeCalls. The nodes must outlive the use of
 * their wrappers, since they are reached through a raw pointer. The log is one global that nothing
 * here resets, so a test has to clear it itself.
 */
#pragma once

// Fake engine transforms for the script-side tests: a node per wrapper, the
// transform bindings over it and a log of the calls. Shared by every test that
// calls the script transform, since the script side keeps the first function
// each binding resolves to. Test code only.

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/KavelException.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

namespace transform_fake
{
using KavelEngine::Matrix4x4;
using KavelEngine::Quaternion;
using KavelEngine::Transform;
using KavelEngine::Vector3;
using kvapi::FromBinding;
using kvapi::ToBinding;

// A stand-in engine transform; the wrapper's native pointer addresses it.
struct TransformFakeNode
{
    // As the first member it sits at the node's own address, which is the address the wrapper's
    // native pointer holds.
    scriptapi_test::FakeNativeObject native{};
    Vector3 position{};
    Vector3 localPosition{};
    Vector3 localScale{};
    Quaternion rotation{};
    Quaternion localRotation{};
    Matrix4x4 worldToLocal{};
    // Lets a test see what the script side returns when the engine leaves the result record as it
    // came. The property getters obey it, the conversions do not.
    bool writesNothing = false; // getters leave the caller's record alone
    std::string name;
    // The test links parent and children by hand and has to keep both sides in step. The fakes for
    // setting a parent note the call and change neither.
    Transform* parent = nullptr;
    std::vector<Transform*> children;
};

// What the fakes saw.
struct TransformFakeCalls
{
    // Holds the names of property, conversion and parent-setting calls in order. The queries for
    // parent, root, children and names add nothing here.
    std::vector<std::string> bindings;
    bool recordWasZero = false; // the last result record arrived zero-filled
    Vector3 operand{};
    // The parent last passed to either parent setter. It is null both before the first call and
    // after a null parent, so look at the bindings to tell these apart.
    ScriptingObject* argument = nullptr;
    bool worldPositionStays = false;
};
// Being inline, this is one object for the whole program, so the fakes and every test that
// includes the header share the same log.
inline TransformFakeCalls g_TransformFakeCalls;

// The common way from a wrapper to its node. A null wrapper and a wrapper with a zero native
// pointer both raise NullReferenceException, so a test can check calls on a missing or destroyed
// transform.
inline TransformFakeNode& TransformFakeNodeOf(ScriptingObject* self)
{
    auto* wrapper = FromBinding<Transform>(self);
    if (wrapper == nullptr || wrapper->m_NativePtr.value == 0)
        srt::Raise("System", "NullReferenceException", "");
    return *reinterpret_cast<TransformFakeNode*>(wrapper->m_NativePtr.value);
}

// The engine's records are read as the script's own, which share their layouts.
template <class S, class E> S& TransformFakeRecord(E* record)
{
    // Gives another view of the same memory without a copy, so writing through it changes the
    // caller's record. S may be const for records that are just read.
    return *reinterpret_cast<S*>(record);
}

// Tests the bytes and not the values. A float of -0.0 has its sign bit set and so counts as not
// zero, although it compares equal to 0.
template <class S> bool TransformFakeIsZero(const S& record)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    return std::all_of(bytes, bytes + sizeof(S), [](unsigned char b) { return b == 0; });
}

// A binding's name as a template argument, so each fake says which one ran.
template <size_t N> struct TransformFakeName
{
    // N counts the closing zero, so the text can be used as a C string: "get_position" has 12
    // letters and N is 13. The member has to be public for the type to serve as a template
    // argument.
    char text[N];
    // Not explicit, so that a string literal can stand directly in the template argument list,
    // with N deduced from its length.
    constexpr TransformFakeName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

// One getter for all the properties. The member pointer picks the field and with it the script
// type of the record, while E is the engine type in the binding's signature. The reference has to
// be removed because node.*Member in decltype is an lvalue expression.
template <auto Member, TransformFakeName Name, class E> void TransformFakeRead(ScriptingObject* self, E* out)
{
    TransformFakeNode& node = TransformFakeNodeOf(self);
    auto& record = TransformFakeRecord<std::remove_reference_t<decltype(node.*Member)>>(out);
    g_TransformFakeCalls.bindings.push_back(Name.text);
    // Has to run before the record is written, or it would test the node's value instead of what
    // the caller passed.
    g_TransformFakeCalls.recordWasZero = TransformFakeIsZero(record);
    if (!node.writesNothing)
        record = node.*Member;
}

template <auto Member, TransformFakeName Name, class E> void TransformFakeWrite(ScriptingObject* self, const E* value)
{
    // The node is looked up before the name is logged, so a call on a null or destroyed transform
    // raises and leaves no entry.
    TransformFakeNode& node = TransformFakeNodeOf(self);
    g_TransformFakeCalls.bindings.push_back(Name.text);
    node.*Member = TransformFakeRecord<const std::remove_reference_t<decltype(node.*Member)>>(value);
}

// Conversions with results that tell them apart: TransformPoint adds (1, 2, 3),
// InverseTransformPoint subtracts it and InverseTransformVector halves.
template <int Kind> void TransformFakeConvert(ScriptingObject* self, const Vector3f* operand, Vector3f* out)
{
    // Called for its null check alone. The conversion does not use the node, so its result depends
    // on the operand and not on the position set there.
    TransformFakeNodeOf(self);
    static const char* const kNames[] = {"TransformPoint", "InverseTransformPoint", "InverseTransformVector"};
    const Vector3& in = TransformFakeRecord<const Vector3>(operand);
    Vector3& result = TransformFakeRecord<Vector3>(out);
    g_TransformFakeCalls.bindings.push_back(kNames[Kind]);
    // Noted before the result is written, so the log stays right even if operand and result are
    // the same record.
    g_TransformFakeCalls.operand = in;
    g_TransformFakeCalls.recordWasZero = TransformFakeIsZero(result);
    const Vector3 offset{1.0f, 2.0f, 3.0f};
    // For the operand (1, 1, 1) the three kinds give (2, 3, 4), (0, -1, -2) and (0.5, 0.5, 0.5).
    result = Kind == 0 ? in + offset : Kind == 1 ? in - offset : in * 0.5f;
}

// Notes the parent and leaves the hierarchy alone, so a later get_parentInternal still answers
// with the link the test made.
inline void TransformFakeSetParentInternal(ScriptingObject* self, ScriptingObject* parent)
{
    TransformFakeNodeOf(self);
    g_TransformFakeCalls.bindings.push_back("set_parentInternal");
    g_TransformFakeCalls.argument = parent;
}
inline void TransformFakeSetParent(ScriptingObject* self, ScriptingObject* parent, bool worldPositionStays)
{
    TransformFakeNodeOf(self);
    g_TransformFakeCalls.bindings.push_back("SetParent");
    g_TransformFakeCalls.argument = parent;
    // Only this binding writes the flag. After set_parentInternal it still holds the value from an
    // earlier SetParent.
    g_TransformFakeCalls.worldPositionStays = worldPositionStays;
}
inline ScriptingObject* TransformFakeGetParent(ScriptingObject* self)
{
    return ToBinding(TransformFakeNodeOf(self).parent);
}
inline ScriptingObject* TransformFakeGetRoot(ScriptingObject* self)
{
    // Climbs until a node has no parent, so a transform without one is its own root. The chain
    // must end in null, since a loop of parents would not stop.
    ScriptingObject* root = self;
    while (TransformFakeNodeOf(root).parent != nullptr)
        root = ToBinding(TransformFakeNodeOf(root).parent);
    return root;
}
inline int32_t TransformFakeChildCount(ScriptingObject* self)
{
    return static_cast<int32_t>(TransformFakeNodeOf(self).children.size());
}
inline ScriptingObject* TransformFakeGetChild(ScriptingObject* self, int32_t index)
{
    const std::vector<Transform*>& children = TransformFakeNodeOf(self).children;
    // The negative case has to be caught here, because the cast to size_t further down would turn
    // it into a huge index.
    if (index < 0 || index >= static_cast<int32_t>(children.size()))
    {
        auto* error =
            static_cast<KavelEngine::KavelException*>(srt::ObjectNew(srt::ClassOf<KavelEngine::KavelException>()));
        error->ctor_message(srt::StringNew("Transform child out of bounds"));
        srt::RaiseException(error);
    }
    return ToBinding(children[static_cast<size_t>(index)]);
}
inline ScriptingObject* TransformFakeFind(ScriptingObject* self, ScriptingObject* name)
{
    // Compares the whole name with the direct children alone: a path with slashes is not split and
    // grandchildren are not searched. With equal names the first child wins, and no match gives
    // null.
    const std::string wanted = srt::StringToUTF8(FromBinding<srt::String>(name));
    for (Transform* child : TransformFakeNodeOf(self).children)
        if (TransformFakeNodeOf(ToBinding(child)).name == wanted)
            return ToBinding(child);
    return nullptr;
}
inline bool TransformFakeIsChildOf(ScriptingObject* self, ScriptingObject* parent)
{
    // Makes a null or destroyed parent raise. Without this line the loop would run to its end and
    // answer false.
    TransformFakeNodeOf(parent);
    // Starts at the transform itself, so a transform counts as a child of itself.
    for (ScriptingObject* t = self; t != nullptr; t = ToBinding(TransformFakeNodeOf(t).parent))
        if (t == parent)
            return true;
    return false;
}
inline void TransformFakeSetAsFirstSibling(ScriptingObject* self)
{
    Transform* parent = TransformFakeNodeOf(self).parent;
    // A root has no list of siblings, so there is nothing to move.
    if (parent == nullptr)
        return;
    std::vector<Transform*>& siblings = TransformFakeNodeOf(ToBinding(parent)).children;
    auto it = std::find(siblings.begin(), siblings.end(), FromBinding<Transform>(self));
    // Moves the transform to the front and keeps the order of the rest: a, b, c with c moved
    // becomes c, a, b. It must be in its parent's list, because the rotation needs a found
    // element.
    std::rotate(siblings.begin(), it, it + 1);
}

// Registers the fakes under the transform bindings' names; once per process, before
// any call resolves them (the script side keeps the first function it resolves).
inline void RegisterTransformFakes()
{
    // The initializer of a static local runs on the first call alone, so every test suite may call
    // this function and the fakes are still registered once.
    static const bool registered = []
    {
        using N = TransformFakeNode;
        // The logged name is the shorter "get_position", without the prefix of the binding. The
        // engine type is spelled out because there is no call here to deduce it from.
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_position",
                                  &TransformFakeRead<&N::position, "get_position", Vector3f>);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_position",
                                  &TransformFakeWrite<&N::position, "set_position", Vector3f>);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_localPosition",
                                  &TransformFakeRead<&N::localPosition, "get_localPosition", Vector3f>);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_localPosition",
                                  &TransformFakeWrite<&N::localPosition, "set_localPosition", Vector3f>);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_localScale",
                                  &TransformFakeRead<&N::localScale, "get_localScale", Vector3f>);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_localScale",
                                  &TransformFakeWrite<&N::localScale, "set_localScale", Vector3f>);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_rotation",
                                  &TransformFakeRead<&N::rotation, "get_rotation", Quaternionf>);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_rotation",
                                  &TransformFakeWrite<&N::rotation, "set_rotation", Quaternionf>);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_localRotation",
                                  &TransformFakeRead<&N::localRotation, "get_localRotation", Quaternionf>);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_localRotation",
                                  &TransformFakeWrite<&N::localRotation, "set_localRotation", Quaternionf>);
        // The matrix has a getter and no setter here, so a test writes worldToLocal into the node
        // directly.
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_worldToLocalMatrix",
                                  &TransformFakeRead<&N::worldToLocal, "get_worldToLocalMatrix", Matrix4x4f>);
        // The number picks both the logged name and the arithmetic in TransformFakeConvert, so the
        // three registrations must keep to the order of its name table.
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_CALL_TransformPoint", &TransformFakeConvert<0>);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_CALL_InverseTransformPoint",
                                  &TransformFakeConvert<1>);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_CALL_InverseTransformVector",
                                  &TransformFakeConvert<2>);
        srt::RegisterInternalCall("KavelEngine.Transform::get_parentInternal", &TransformFakeGetParent);
        srt::RegisterInternalCall("KavelEngine.Transform::set_parentInternal", &TransformFakeSetParentInternal);
        srt::RegisterInternalCall("KavelEngine.Transform::SetParent", &TransformFakeSetParent);
        srt::RegisterInternalCall("KavelEngine.Transform::get_root", &TransformFakeGetRoot);
        srt::RegisterInternalCall("KavelEngine.Transform::get_childCount", &TransformFakeChildCount);
        srt::RegisterInternalCall("KavelEngine.Transform::GetChild", &TransformFakeGetChild);
        srt::RegisterInternalCall("KavelEngine.Transform::Find", &TransformFakeFind);
        srt::RegisterInternalCall("KavelEngine.Transform::IsChildOf", &TransformFakeIsChildOf);
        srt::RegisterInternalCall("KavelEngine.Transform::SetAsFirstSibling", &TransformFakeSetAsFirstSibling);
        return true;
    }();
    (void)registered;
}
} // namespace transform_fake
