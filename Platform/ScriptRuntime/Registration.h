#pragma once

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Runtime.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

// Registration of managed C++ types. A type declares KV_CLASS(T) and defines
// T::RegisterClass in a .cpp; each image lists its types in an explicit
// registration function (no self-registering statics).
namespace srt
{
template <class T> class ClassBuilder;

#define KV_CLASS(T)                                                                                                    \
public:                                                                                                                \
    using KvSelf = T;                                                                                                  \
    static void RegisterClass(::srt::ClassBuilder<T>& c)

// A script-virtual method: the dispatcher calls the implementation in the
// object's class vtable; subclasses override Name##_impl and register it with
// c.virtual_method<&Sub::Name_impl>("Name").
#define KV_ARGS_WITH_THIS_(...) (this __VA_OPT__(, ) __VA_ARGS__)
#define KV_VIRTUAL(Ret, Name, Params, Args)                                                                            \
    Ret Name Params                                                                                                    \
    {                                                                                                                  \
        using KvThunk_ = typename ::srt::detail::ThunkType<decltype(&KvSelf::Name##_impl)>::type;                      \
        static constinit ::srt::detail::CachedSlot kvSlot_;                                                            \
        const int32_t kvIndex_ = kvSlot_.Get<KvSelf>(#Name);                                                           \
        return reinterpret_cast<KvThunk_>(this->klass->vtableThunks[kvIndex_]) KV_ARGS_WITH_THIS_ Args;                \
    }

// An interface method, called as I::Name(object, args...).
#define KV_INTERFACE_METHOD(Name, Signature)                                                                           \
    template <class... A> static decltype(auto) Name(::srt::Object* self, A&&... args)                                 \
    {                                                                                                                  \
        static const int32_t kvIndex_ = ::srt::detail::RequireInterfaceIndex(::srt::ClassOf<KvSelf>(), #Name);         \
        return ::srt::detail::InterfaceCall<Signature>::Call(::srt::ClassOf<KvSelf>(), kvIndex_, self,                 \
                                                             std::forward<A>(args)...);                                \
    }

// Tag base of interface types; they have no instances of their own.
struct Interface
{
};

namespace internal
{
// Between a successful start and shutdown; every invoker reads it.
extern constinit std::atomic<bool> g_Running;
} // namespace internal

namespace detail
{
int32_t RequireSlot(const Class* klass, const char* name);

// A dispatcher's vtable slot, looked up on its first call. A plain relaxed
// word rather than a guarded static: every call reads it, and racing first
// calls store the same value.
class CachedSlot
{
public:
    template <class T> int32_t Get(const char* name)
    {
        const int32_t slot = m_Slot.load(std::memory_order_relaxed);
        if (slot >= 0) [[likely]]
            return slot;
        return Resolve(ClassOf<T>(), name);
    }

private:
    [[gnu::noinline]] int32_t Resolve(const Class* klass, const char* name)
    {
        const int32_t slot = RequireSlot(klass, name);
        m_Slot.store(slot, std::memory_order_relaxed);
        return slot;
    }
    std::atomic<int32_t> m_Slot{-1};
};
int32_t RequireInterfaceIndex(const Class* iface, const char* name);

template <class F> struct ThunkType;
template <class C, class R, class... P> struct ThunkType<R (C::*)(P...)>
{
    using type = R (*)(Object*, P...);
};

template <class F> struct InterfaceCall;
template <class R, class... P> struct InterfaceCall<R(P...)>
{
    template <class... A> static R Call(const Class* iface, int32_t index, Object* self, A&&... args)
    {
        const Method* m = InterfaceMethodOf(self, iface, index);
        return reinterpret_cast<R (*)(Object*, P...)>(m->fastThunk)(self, std::forward<A>(args)...);
    }
};

template <class T>
inline constexpr bool kIsValueClass = !std::is_base_of_v<Object, T> && !std::is_base_of_v<Interface, T>;

// `this` of an instance method: value types get the boxed object and use its data at 16.
template <class Owner> Owner* ThisOf(Object* target)
{
    if constexpr (kIsValueClass<Owner>)
        return reinterpret_cast<Owner*>(reinterpret_cast<char*>(target) + 16);
    else
        return static_cast<Owner*>(target);
}

template <class P> const Type* TypeOfParam()
{
    using Bare = std::remove_cvref_t<P>;
    static_assert(!std::is_base_of_v<Object, Bare>, "managed references are passed as pointers");
    const Class* k = ClassOf<Bare>();
    if (k == nullptr)
        return nullptr;
    return std::is_lvalue_reference_v<P> ? &k->byrefType : &k->byvalType;
}

// Argument unpacking; PrepareArguments has checked every slot before.
template <class P> struct Arg
{
    using Bare = std::remove_cvref_t<P>;
    static decltype(auto) Get(void* slot, bool convert)
    {
        if constexpr (std::is_lvalue_reference_v<P>)
            return *static_cast<std::remove_reference_t<P>*>(slot);
        else if constexpr (kIsManagedReference<Bare>)
            return static_cast<Bare>(static_cast<Object*>(slot));
        else if (convert)
            return *reinterpret_cast<Bare*>(static_cast<char*>(slot) + 16);
        else
            return *static_cast<Bare*>(slot);
    }
};

template <class R> Object* ResultToObject(R&& r)
{
    using Bare = std::remove_cvref_t<R>;
    if constexpr (requires { r.object(); })
        return r.object(); // handle types such as Enumerator
    else if constexpr (kIsManagedReference<Bare>)
        return static_cast<Object*>(r);
    else
        return ValueBox(ClassOf<Bare>(), &r);
}

// Checks target and arguments against the method's record; raises on a null
// target, a missing value or a reference of the wrong class.
void PrepareArguments(const Method* method, Object* target, void** args, bool convert);

template <auto M> struct MethodRecordOf
{
    static inline const Method* method = nullptr;
};

template <class F> struct ParamCount;
template <class C, class R, class... P> struct ParamCount<R (C::*)(P...)>
{
    static constexpr size_t value = sizeof...(P);
};
template <class C, class R, class... P> struct ParamCount<R (C::*)(P...) const>
{
    static constexpr size_t value = sizeof...(P);
};
template <class R, class... P> struct ParamCount<R (*)(P...)>
{
    static constexpr size_t value = sizeof...(P);
};
template <class C, class R, class... P> struct ParamCount<R (C::*)(P...) noexcept>
{
    static constexpr size_t value = sizeof...(P);
};
template <class R, class... P> struct ParamCount<R (*)(P...) noexcept>
{
    static constexpr size_t value = sizeof...(P);
};

// Per registered function only its typed entry (Thunk), its Caller (Call)
// and, for an instance method without parameters, its CallOnCheckedReceiver
// are made; the rest of a call is shared code (InvokeWithCaller,
// InvokeOnCheckedReceiver), which keeps registration cheap to compile.
template <class F, class I = std::make_index_sequence<ParamCount<F>::value>> struct Signature;
template <class C, class R, class... P, size_t... I> struct Signature<R (C::*)(P...), std::index_sequence<I...>>
{
    using Owner = C;
    using Ret = R;
    static constexpr bool kInstance = true;
    static constexpr size_t kCount = sizeof...(P);
    template <auto M> static R Thunk(Object* self, P... p)
    {
        ShadowFrame frame(MethodRecordOf<M>::method);
        return (ThisOf<C>(self)->*M)(static_cast<P&&>(p)...);
    }
    template <auto M> static Object* Call(Object* target, [[maybe_unused]] void** args, [[maybe_unused]] bool convert)
    {
        C* self = ThisOf<C>(target);
        if constexpr (std::is_void_v<R>)
        {
            (self->*M)(Arg<P>::Get(args[I], convert)...);
            return nullptr;
        }
        else
            return ResultToObject((self->*M)(Arg<P>::Get(args[I], convert)...));
    }
    static std::vector<const Type*> Params() { return {TypeOfParam<P>()...}; }
};
template <class C, class R, class... P, size_t... I>
struct Signature<R (C::*)(P...) const, std::index_sequence<I...>> : Signature<R (C::*)(P...)>
{
    template <auto M> static R Thunk(Object* self, P... p)
    {
        ShadowFrame frame(MethodRecordOf<M>::method);
        return (ThisOf<C>(self)->*M)(static_cast<P&&>(p)...);
    }
    template <auto M> static Object* Call(Object* target, [[maybe_unused]] void** args, [[maybe_unused]] bool convert)
    {
        const C* self = ThisOf<C>(target);
        if constexpr (std::is_void_v<R>)
        {
            (self->*M)(Arg<P>::Get(args[I], convert)...);
            return nullptr;
        }
        else
            return ResultToObject((self->*M)(Arg<P>::Get(args[I], convert)...));
    }
};
template <class R, class... P, size_t... I> struct Signature<R (*)(P...), std::index_sequence<I...>>
{
    using Owner = void;
    using Ret = R;
    static constexpr bool kInstance = false;
    static constexpr size_t kCount = sizeof...(P);
    template <auto M> static Object* Call(Object*, [[maybe_unused]] void** args, [[maybe_unused]] bool convert)
    {
        if constexpr (std::is_void_v<R>)
        {
            M(Arg<P>::Get(args[I], convert)...);
            return nullptr;
        }
        else
            return ResultToObject(M(Arg<P>::Get(args[I], convert)...));
    }
    static std::vector<const Type*> Params() { return {TypeOfParam<P>()...}; }
};

// Script methods must be able to throw: a noexcept method would terminate on a raise.
template <class C, class R, class... P, class I> struct Signature<R (C::*)(P...) noexcept, I>
{
    static_assert(sizeof(C) == 0, "script methods must not be noexcept");
};
template <class R, class... P, class I> struct Signature<R (*)(P...) noexcept, I>
{
    static_assert(sizeof(R*) == 0, "script methods must not be noexcept");
};

template <class F> struct FunctionSignature;
template <class R, class... P> struct FunctionSignature<R(P...)>
{
    static const Type* Ret() { return TypeOfParam<R>(); }
    static std::vector<const Type*> Params() { return {TypeOfParam<P>()...}; }
};

// The failure of a call made after shutdown; as MethodInvoke reports it.
Object* RefuseNotRunning(Object** exception);
// Inside an invoker's catch block: the exception being handled, as a managed
// object, into *exception (or reported as unhandled without one); null.
Object* KeepCaughtException(Object** exception);

// The invoker of every method registered with a body: checks the target and
// arguments (PrepareArguments) and calls method->caller. It checks the
// runtime itself, so that a call prepared once (PrepareCall) is refused after
// shutdown exactly as MethodInvoke refuses it.
Object* InvokeWithCaller(const Method* method, Object* target, void** args, Object** exception, bool convert);

// A call prepared for one receiver (PrepareCall), for an instance method
// without parameters: the receiver's class was checked when the call was
// prepared and there are no arguments, so the call is made as it stands.
// Otherwise the same as InvokeWithCaller, refusal and exceptions included.
Object* InvokeOnCheckedReceiver(const Method* method, Object* target, void** args, Object** exception, bool convert);
// The same call in the runtime-free shape of ReceiverCall; the result is
// dropped. The update lists make this call for every behaviour on every
// pass, so it is made per method, with the method's body called directly.
template <auto M> void* CallOnCheckedReceiver(const void* method, void* target)
{
    using S = Signature<decltype(M)>;
    static_assert(S::kInstance && S::kCount == 0);
    Object* thrown = nullptr;
    if (!internal::g_Running.load(std::memory_order_relaxed)) [[unlikely]]
    {
        RefuseNotRunning(&thrown);
        return thrown;
    }
    ShadowFrame frame(static_cast<const Method*>(method));
    try
    {
        S::template Call<M>(static_cast<Object*>(target), nullptr, false);
        return nullptr;
    }
    catch (...)
    {
        KeepCaughtException(&thrown);
        return thrown;
    }
}

template <auto M> void FinalizerThunk(Object* self)
{
    using S = Signature<decltype(M)>;
    (static_cast<typename S::Owner*>(self)->*M)();
}

template <class T> ptrdiff_t MemberOffset(auto member)
{
    static_assert(sizeof(member) == sizeof(ptrdiff_t));
    return std::bit_cast<ptrdiff_t>(member);
}

template <class M> struct MemberTraits;
template <class C, class F> struct MemberTraits<F C::*>
{
    using Owner = C;
    using FieldType = F;
};

// The non-template half of registration.
class ClassBuilderBase
{
public:
    explicit ClassBuilderBase(Class* klass) : m_Class(klass) {}
    Class* Get() const { return m_Class; }

protected:
    Field* AddField(const char* name, const Class* type, uint32_t flags, int32_t offset, void* staticAddress);
    Method* AddMethod(const char* name, uint32_t flags, const Type* ret, std::vector<const Type*> params,
                      Invoker invoker, void* thunk);
    // A method with a C++ body: its invokers are the shared ones around
    // caller; receiverCall is null unless it is an instance method without
    // parameters.
    Method* AddMethodWithBody(const char* name, uint32_t flags, const Type* (*ret)(),
                              std::vector<const Type*> (*params)(), Caller caller, void* thunk, bool instance,
                              ReceiverCall receiverCall, const Method** record);
    void SetParent(const Class* parent);
    void AddInterface(const Class* iface);
    void AddFlags(uint32_t flags);
    void MarkPointerFree(bool pointerFree);
    void ReportError(const std::string& message);
    Class* m_Class;
};
} // namespace detail

// Chains attributes onto a field or method record.
template <class R> class MemberBuilder
{
public:
    explicit MemberBuilder(R* record) : m_Record(record) {}
    R* Get() const { return m_Record; }
    template <class A> MemberBuilder& attribute(std::function<Object*()> create = {})
    {
        if (m_Record != nullptr)
            m_Record->attributes.push_back(MakeAttribute(ClassOf<A>(), std::move(create)));
        return *this;
    }

private:
    R* m_Record;
};
Attribute MakeAttribute(const Class* klass, std::function<Object*()> create);

template <class T> class ClassBuilder : public detail::ClassBuilderBase
{
public:
    using ClassBuilderBase::ClassBuilderBase;

    template <class Base> ClassBuilder& extends()
    {
        static_assert(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>, "T must derive from Base in C++ too");
        SetParent(ClassOf<Base>());
        return *this;
    }
    ClassBuilder& flags(uint32_t typeAttributes)
    {
        AddFlags(typeAttributes);
        return *this;
    }
    // The class holds no managed references even though not every word is a registered field.
    ClassBuilder& pointer_free()
    {
        MarkPointerFree(true);
        return *this;
    }
    template <class I> ClassBuilder& implements()
    {
        static_assert(std::is_base_of_v<Interface, I>);
        AddInterface(ClassOf<I>());
        return *this;
    }
    template <class A> ClassBuilder& attribute(std::function<Object*()> create = {})
    {
        m_Class->attributes.push_back(MakeAttribute(ClassOf<A>(), std::move(create)));
        return *this;
    }

    template <auto M> MemberBuilder<Field> field(const char* name, uint32_t flags = Public)
    {
        using Traits = detail::MemberTraits<decltype(M)>;
        static_assert(std::is_same_v<typename Traits::Owner, T>, "register a field on the class that declares it");
        static_assert(!std::is_base_of_v<Object, typename Traits::FieldType>, "managed reference fields are pointers");
        ptrdiff_t offset = detail::MemberOffset<T>(M) + (detail::kIsValueClass<T> ? 16 : 0);
        return MemberBuilder<Field>(AddField(name, ClassOf<typename Traits::FieldType>(), flags & ~Static,
                                             static_cast<int32_t>(offset), nullptr));
    }
    // A static field: P points to the C++ static that holds it.
    template <auto P> MemberBuilder<Field> static_field(const char* name, uint32_t flags = Public)
    {
        using V = std::remove_pointer_t<decltype(P)>;
        return MemberBuilder<Field>(
            AddField(name, ClassOf<V>(), flags | Static, -1, const_cast<void*>(static_cast<const void*>(P))));
    }
    // A literal (const) field with its value.
    template <class V> MemberBuilder<Field> constant(const char* name, V value, uint32_t flags = Public)
    {
        V* storage = new V(value); // lives as long as the registry
        return MemberBuilder<Field>(AddField(name, ClassOf<V>(), flags | Static | Literal | HasDefault, -1, storage));
    }

    template <auto M> MemberBuilder<Method> method(const char* name, uint32_t flags = Public)
    {
        return MemberBuilder<Method>(AddMethodFor<M>(name, flags));
    }
    template <auto M> MemberBuilder<Method> constructor(uint32_t flags = Public)
    {
        return MemberBuilder<Method>(AddMethodFor<M>(".ctor", flags | 0x1800));
    }
    template <auto M> MemberBuilder<Method> virtual_method(const char* name, uint32_t flags = Public)
    {
        static_assert(std::is_member_function_pointer_v<decltype(M)>, "virtual methods are instance methods");
        return MemberBuilder<Method>(AddMethodFor<M>(name, flags | MethodVirtual));
    }
    // A method without a body here: interface methods and abstract methods. F is R(P...).
    template <class F> MemberBuilder<Method> abstract_method(const char* name, uint32_t flags = Public)
    {
        using S = detail::FunctionSignature<F>;
        return MemberBuilder<Method>(
            AddMethod(name, flags | MethodVirtual | MethodAbstract, S::Ret(), S::Params(), nullptr, nullptr));
    }
    // An open generic method definition: listed, never found by lookups nor invoked.
    MemberBuilder<Method> generic_method_definition(const char* name, int paramCount, uint32_t flags = Public)
    {
        Method* m = AddMethod(name, flags, nullptr, std::vector<const Type*>(paramCount, nullptr), nullptr, nullptr);
        if (m != nullptr)
            m->genericDefinition = true;
        return MemberBuilder<Method>(m);
    }
    template <auto M> ClassBuilder& finalizer()
    {
        m_Class->finalizer = &detail::FinalizerThunk<M>;
        return *this;
    }

private:
    template <auto M> Method* AddMethodFor(const char* name, uint32_t flags)
    {
        using S = detail::Signature<decltype(M)>;
        void* thunk;
        if constexpr (S::kInstance)
        {
            static_assert(std::is_base_of_v<typename S::Owner, T>, "register a method on its class");
            thunk = reinterpret_cast<void*>(&S::template Thunk<M>);
        }
        else
            thunk = reinterpret_cast<void*>(M);
        ReceiverCall receiverCall = nullptr;
        if constexpr (S::kInstance && S::kCount == 0)
            receiverCall = &detail::CallOnCheckedReceiver<M>;
        return AddMethodWithBody(name, flags, &detail::TypeOfParam<typename S::Ret>, &S::Params, &S::template Call<M>,
                                 thunk, S::kInstance, receiverCall, &detail::MethodRecordOf<M>::method);
    }
};

// Enum registration: the named values of the enum.
template <class E> class EnumBuilder : public detail::ClassBuilderBase
{
public:
    using ClassBuilderBase::ClassBuilderBase;
    EnumBuilder& value(const char* name, E v)
    {
        E* storage = new E(v); // lives as long as the registry
        AddField(name, ClassOf<E>(), Public | Static | Literal | HasDefault, -1, storage);
        return *this;
    }
};

// One image's registration: declares its types. Bodies run after every image
// has declared its types, so types may refer to each other freely.
class ImageBuilder
{
public:
    explicit ImageBuilder(Image* image) : m_Image(image) {}
    Image* Get() const { return m_Image; }

    template <class T> void add(const char* nameSpace, const char* name)
    {
        CheckLayout<T>();
        ClassKind kind = detail::kIsValueClass<T>          ? ClassKind::ValueType
                         : std::is_base_of_v<Interface, T> ? ClassKind::Interface
                                                           : ClassKind::Class;
        Class* k = Declare(nameSpace, name, kind, sizeof(T), nullptr);
        ClassSlot<T>::klass = k;
        Defer(k, &RunBody<T>);
    }
    template <class Outer, class T> void add_nested(const char* name)
    {
        CheckLayout<T>();
        ClassKind kind = detail::kIsValueClass<T>          ? ClassKind::ValueType
                         : std::is_base_of_v<Interface, T> ? ClassKind::Interface
                                                           : ClassKind::Class;
        Class* k = Declare("", name, kind, sizeof(T), ClassSlot<Outer>::klass);
        ClassSlot<T>::klass = k;
        Defer(k, &RunBody<T>);
    }
    template <class E> void add_enum(const char* nameSpace, const char* name, void (*values)(EnumBuilder<E>&))
    {
        static_assert(std::is_enum_v<E>);
        using U = std::underlying_type_t<E>;
        Class* k = Declare(nameSpace, name, ClassKind::Enum, sizeof(E), nullptr);
        ClassSlot<E>::klass = k;
        DeferEnum(k, ClassOf<U>, reinterpret_cast<void (*)()>(values), &RunEnumBody<E>);
    }
    // An inflated generic class such as List<Foo>; it belongs to its definition's image.
    template <class T> void add_generic()
    {
        CheckLayout<T>();
        Class* k = DeclareInflated(detail::kIsValueClass<T> ? ClassKind::ValueType : ClassKind::Class, sizeof(T));
        ClassSlot<T>::klass = k;
        Defer(k, &RunBody<T>);
    }
    // An open generic class definition, e.g. "List`1".
    Class* add_generic_definition(const char* nameSpace, const char* name, int arity);
    // Core-library primitives: the C++ type and its element type code.
    template <class T> void add_primitive(const char* nameSpace, const char* name, int32_t typeCode)
    {
        Class* k = DeclarePrimitive(nameSpace, name, typeCode, std::is_void_v<T> ? 0 : SizeOf<T>());
        ClassSlot<T>::klass = k;
    }
    // A primitive with methods: `body` registers them on V, a view of T that
    // adds the method bodies and no data.
    template <class T, class V>
    void add_primitive(const char* nameSpace, const char* name, int32_t typeCode, void (*body)(ClassBuilder<V>&))
    {
        static_assert(std::is_base_of_v<T, V> && sizeof(T) == sizeof(V), "a view adds methods, not data");
        add_primitive<T>(nameSpace, name, typeCode);
        Class* k = const_cast<Class*>(ClassSlot<T>::klass);
        DeferFunction(
            [k, body]()
            {
                ClassBuilder<V> c(k);
                body(c);
            });
    }

private:
    template <class T> static constexpr size_t SizeOf()
    {
        if constexpr (std::is_void_v<T>)
            return 0;
        else
            return sizeof(T);
    }
    template <class T> static void CheckLayout()
    {
        static_assert(!std::is_polymorphic_v<T>, "managed types must not be C++-polymorphic: the vtable pointer "
                                                 "would take the header's place");
        static_assert(std::is_trivially_default_constructible_v<T>,
                      "managed types must be trivially default-constructible: allocation runs no constructor; put "
                      "initial values into a registered .ctor");
        static_assert(std::is_trivially_destructible_v<T>, "managed objects are never destroyed");
    }
    template <class T> static void RunBody(Class* k)
    {
        ClassBuilder<T> c(k);
        T::RegisterClass(c);
    }
    template <class E> static void RunEnumBody(Class* k, void (*values)())
    {
        EnumBuilder<E> b(k);
        if (values != nullptr)
            reinterpret_cast<void (*)(EnumBuilder<E>&)>(values)(b);
    }

    Class* Declare(const char* nameSpace, const char* name, ClassKind kind, size_t size, const Class* declaringType);
    Class* DeclareInflated(ClassKind kind, size_t size);
    Class* DeclarePrimitive(const char* nameSpace, const char* name, int32_t typeCode, size_t size);
    void Defer(Class* k, void (*body)(Class*));
    void DeferFunction(std::function<void()> body);
    void DeferEnum(Class* k, const Class* (*underlying)(), void (*values)(), void (*body)(Class*, void (*)()));

    Image* m_Image;
};

// A value as an object: references as themselves, values boxed.
template <class T> Object* Box(const T& value)
{
    if constexpr (kIsManagedReference<T>)
        return static_cast<Object*>(value);
    else
        return ValueBox(ClassOf<T>(), &value);
}

// An object as a value of T: a checked cast for references, an unboxing for
// values; raises InvalidCastException (or NullReferenceException for a null value).
template <class T> T Unbox(Object* object)
{
    if constexpr (kIsManagedReference<T>)
    {
        if (object != nullptr && !ClassIsSubclassOf(object->klass, ClassOf<T>()))
            RaiseInvalidCast("Specified cast is not valid.");
        return static_cast<T>(object);
    }
    else
    {
        if (object == nullptr)
            RaiseNullReference();
        if (object->klass != ClassOf<T>())
            RaiseInvalidCast("Specified cast is not valid.");
        return *reinterpret_cast<const T*>(reinterpret_cast<const char*>(object) + 16);
    }
}

// Generic instances: the definition and arguments, set from the class's body.
void SetGenericInstance(Class* klass, const Class* definition, std::vector<const Class*> arguments);
} // namespace srt
