#pragma once

#include "Platform/ScriptRuntime/Object.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// The runtime's reflection records. Built at runtime start by the images'
// registration lists and read-only afterwards, so readers take no lock (the
// lazily made array classes are the one exception, see ArrayClassGet).
namespace srt
{
struct Image;
struct Class;
struct Method;

// ECMA-335 element types.
enum TypeCode : int32_t
{
    kTypeVoid = 1,
    kTypeBoolean = 2,
    kTypeChar = 3,
    kTypeSByte = 4,
    kTypeByte = 5,
    kTypeInt16 = 6,
    kTypeUInt16 = 7,
    kTypeInt32 = 8,
    kTypeUInt32 = 9,
    kTypeInt64 = 10,
    kTypeUInt64 = 11,
    kTypeSingle = 12,
    kTypeDouble = 13,
    kTypeString = 14,
    kTypeValueType = 17,
    kTypeClass = 18,
    kTypeGenericInstance = 21,
    kTypeIntPtr = 24,
    kTypeUIntPtr = 25,
    kTypeObject = 28,
    kTypeSZArray = 29,
};

// ECMA-335 FieldAttributes and MethodAttributes (the access mask is shared).
inline constexpr uint32_t Private = 0x1;
inline constexpr uint32_t Family = 0x4;
inline constexpr uint32_t Public = 0x6;
inline constexpr uint32_t Static = 0x10;
inline constexpr uint32_t InitOnly = 0x20;
inline constexpr uint32_t Literal = 0x40;
inline constexpr uint32_t NotSerialized = 0x80;
inline constexpr uint32_t HasDefault = 0x8000;
inline constexpr uint32_t MethodStatic = 0x10;
inline constexpr uint32_t MethodVirtual = 0x40;
inline constexpr uint32_t MethodAbstract = 0x400;

// ECMA-335 TypeAttributes.
inline constexpr uint32_t TypePublic = 0x1;
inline constexpr uint32_t TypeInterface = 0x20;
inline constexpr uint32_t TypeAbstract = 0x80;
inline constexpr uint32_t TypeSealed = 0x100;
inline constexpr uint32_t TypeSerializable = 0x2000;

enum class ClassKind : uint8_t
{
    Class,
    ValueType,
    Enum,
    Interface,
    Array,
    GenericDefinition,
};

// A type as fields, parameters and results see it.
struct Type
{
    const Class* klass = nullptr;
    int32_t code = 0;
    bool byRef = false;
};

// An annotation on a class, field or method. The factory makes an instance,
// so attributes that carry arguments can be built.
struct Attribute
{
    const Class* klass = nullptr;
    std::function<Object*()> create;
};

struct Field
{
    std::string name;
    const Class* parent = nullptr;
    const Type* type = nullptr;
    uint32_t flags = 0;
    int32_t offset = -1;           // from the object start, header included; -1 for statics
    void* staticAddress = nullptr; // statics and constants
    std::vector<Attribute> attributes;
};

// Calls a method with an argument block: references as themselves, values and
// by-ref arguments as addresses (with convert set, value arguments are boxed
// objects). Never throws: an exception lands in *exception and the result is null.
using Invoker = Object* (*)(const Method* method, Object* target, void** args, Object** exception, bool convert);
// A call prepared for a receiver (PrepareCall) in a shape that names none of
// the runtime's types, for callers that keep calls where those types are not
// known: (method, receiver) gives the exception raised, or null.
using ReceiverCall = void* (*)(const void* method, void* receiver);
// Unpacks an argument block (checked before) and calls the C++ function of a
// method; may throw. One per registered function, so that the invokers
// around it, with their checks and exception handling, are shared.
using Caller = Object* (*)(Object* target, void** args, bool convert);

struct Method
{
    std::string name;
    const Class* klass = nullptr;
    uint32_t flags = 0;
    const Type* returnType = nullptr;
    std::vector<const Type*> params;
    Invoker invoker = nullptr;
    // What the shared invokers call, for methods registered with a body.
    Caller caller = nullptr;
    // Null or, for an instance method without parameters, the invoker of
    // calls prepared for a receiver whose class has been checked (PrepareCall).
    Invoker receiverInvoker = nullptr;
    // The same in the shape of ReceiverCall.
    ReceiverCall receiverCall = nullptr;
    // Typed entry: R(*)(Object* self, P...) for instance methods, R(*)(P...) for statics.
    void* fastThunk = nullptr;
    int32_t slot = -1; // vtable slot of virtual methods; index in the interface for interface methods
    bool genericDefinition = false;
    bool genericInstance = false;
    std::vector<Attribute> attributes;

    bool IsStatic() const { return (flags & MethodStatic) != 0; }
};

struct InterfaceOffset
{
    const Class* iface;
    int32_t offset; // where the interface's methods start in the class's interface slot map
};

struct Class
{
    std::string name;
    std::string nameSpace;
    Image* image = nullptr;
    const Class* parent = nullptr;
    const Class* declaringType = nullptr;
    std::vector<const Class*> nestedTypes;
    uint32_t flags = 0;
    ClassKind kind = ClassKind::Class;
    int32_t typeCode = kTypeClass;
    uint32_t instanceSize = 0; // header included
    uint32_t valueSize = 0;    // value types: size of the unboxed data
    uint32_t elementSize = 0;  // what one element of this class takes in an array
    const Class* elementClass = nullptr;
    mutable std::atomic<const Class*> arrayClass{nullptr};
    const Class* enumBase = nullptr;
    const Class* genericDefinition = nullptr;
    std::vector<const Class*> genericArguments;
    std::vector<Field*> fields;
    std::vector<Method*> methods;
    std::vector<const Class*> interfaces; // flattened, own and inherited
    std::vector<const Class*> ancestors;  // ancestors[i] is the base at depth i; the class itself last
    std::vector<Method*> vtable;
    // The typed entry (fastThunk) of each vtable method, for calls that
    // dispatch on the slot alone: one load fewer on every call.
    std::vector<void*> vtableThunks;
    std::vector<InterfaceOffset> interfaceOffsets;
    std::vector<const Method*> interfaceMethods; // implementation of each interface method, by offset + index
    std::vector<Attribute> attributes;
    Object* systemType = nullptr; // the class's one System.Type object, never collected
    void (*finalizer)(Object*) = nullptr;
    bool hasReferences = true; // false: allocated pointer-free
    bool scanFrame = false;    // the word at 16 points to a frame that holds references (enumerators)
    Type byvalType;
    Type byrefType;

    uint32_t Depth() const { return static_cast<uint32_t>(ancestors.size() - 1); }
    bool IsValueType() const { return kind == ClassKind::ValueType || kind == ClassKind::Enum; }
    bool IsInterface() const { return kind == ClassKind::Interface; }
};

struct Image
{
    std::string name;
    std::vector<Class*> classes;
    std::unordered_map<std::string, Class*> byName; // key: namespace '\x1f' name
};
} // namespace srt
