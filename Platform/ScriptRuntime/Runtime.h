#pragma once

#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Object.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>

// The script runtime's interface. Everything here may be called from any
// thread that is attached to the runtime (the main thread is attached by Start).
namespace srt
{
class ImageBuilder;
struct Domain;
struct Thread;

// ---- Lifetime -------------------------------------------------------------

using ImageRegistration = void (*)(ImageBuilder& image);

// Declares an image and its explicit list of registration functions. Call
// before Start; images register in declaration order, after the core library.
void DeclareImage(const char* name, const ImageRegistration* registrations, size_t count);

void SetCommandLine(int argc, const char* const* argv);
void SetConfigFolder(const char* path);
void SetDataFolder(const char* path);
void SetUnhandledExceptionPolicy(int policy);
int GetUnhandledExceptionPolicy();

// Sets the process locale from the environment (numbers stay in the "C"
// locale so text formats keep '.'), starts the collector, registers every
// image and attaches the calling thread, which becomes the main thread.
// False when registration found errors (StartError tells them) or when the
// runtime was started before.
bool Start(const char* domainName);
const std::string& StartError();
// Stops the runtime, on the main thread (a call from elsewhere does nothing):
// a last collection runs the finalizers of the dead objects, then threads can
// no longer attach or be started and invocations fail with
// InvalidOperationException. No other runtime operation is valid afterwards,
// and the runtime cannot be started again.
void Shutdown();
bool IsRunning();
bool IsMainThread();

Domain* GetDomain();
const char* DomainGetName(const Domain* domain);
const char* GetConfigFolder();
const char* GetDataFolder();

// Receives exceptions that nobody could be handed: from finalizers and from
// invocations without an exception out. The default prints to stderr.
using UnhandledExceptionHandler = void (*)(Object* exception);
void SetUnhandledExceptionHandler(UnhandledExceptionHandler handler);
void ReportUnhandledException(Object* exception);

// ---- Images, classes, types ----------------------------------------------

Image* GetCorlib();
// The registered image of that name, or null.
Image* ImageOpen(const char* name);
const char* ImageGetName(const Image* image);

// Null for unknown names. A name "Outer/Inner" finds a nested class.
const Class* ClassFromName(const Image* image, const char* nameSpace, const char* name);
// True when the class is the parent, derives from it or implements it; every
// class counts as a subclass of System.Object.
bool ClassIsSubclassOf(const Class* klass, const Class* parent);
// True when the parent is the class itself or one of its base classes.
bool ClassHasParent(const Class* klass, const Class* parent);
bool ObjectIsInstanceOf(const Object* object, const Class* klass);

// Method lookup filters.
enum MethodLookupFlags : int
{
    kLookupInstanceOnly = 1,
    kLookupStaticOnly = 2,
    kLookupNoParameters = 4,
    kLookupNoBaseSearch = 8,
};
// First own method matching name, argument count (-1: any) and filters, then
// the parents' unless kLookupNoBaseSearch. Open generic definitions never match.
const Method* ClassGetMethodByName(const Class* klass, const char* name, int argCount, int flags = 0);
const Field* ClassGetFieldByName(const Class* klass, const char* name);
bool ClassHasAttribute(const Class* klass, const Class* attributeClass);
bool FieldHasAttribute(const Field* field, const Class* attributeClass);
bool MethodHasAttribute(const Method* method, const Class* attributeClass);
// Instance of the first attribute of that class (or a subclass), made by its factory; null when absent.
Object* ClassGetAttribute(const Class* klass, const Class* attributeClass);
Object* FieldGetAttribute(const Field* field, const Class* attributeClass);

bool ClassIsGenericList(const Class* klass);
// Declared field 1 of a List`1 instance (its backing array); null otherwise.
const Field* GenericListItemsField(const Class* klass);

const Class* ClassFromSystemType(const Object* systemType);
Object* ClassGetSystemType(const Class* klass);

// "Namespace.Name", nested "Namespace.Outer/Inner", arrays "T[]", generic
// instances "Namespace.Name`1<Arg>", by-ref types end in "&".
std::string TypeGetName(const Type* type);
std::string ClassGetFullName(const Class* klass);

// Vtable slot of a virtual method declared on the class; -1 when none.
int32_t VirtualSlot(const Class* klass, const char* name);
// Index of an interface method in its interface; -1 when none.
int32_t InterfaceMethodIndex(const Class* iface, const char* name);
// The override of a method in the object's class (interface methods through
// the class's interface map). Null when the class does not implement it.
const Method* ObjectGetVirtualMethod(const Object* object, const Method* method);
// The implementation of method `index` of `iface` for the object; raises
// NullReferenceException for null and InvalidCastException when not implemented.
const Method* InterfaceMethodOf(const Object* object, const Class* iface, int32_t index);

// ---- Objects, strings, arrays, boxing ------------------------------------

// A new zeroed object without running a constructor (a boxed zero for value
// types). Null for classes that have no instances, or when memory ran out.
Object* ObjectNew(const Class* klass);
// Runs the default constructor (".ctor" without parameters, found up the
// hierarchy); exceptions are caught into *exception.
void ObjectRunConstructor(Object* object, Object** exception);
Object* ValueBox(const Class* valueClass, const void* data);
void* ObjectUnbox(Object* boxed);

String* StringNew(const char* utf8);                        // null for null
String* StringNewUTF16(const char* utf8, size_t byteCount); // exactly byteCount bytes, no terminator needed
String* StringFromUTF16(const char16_t* chars, size_t length);
std::string StringToUTF8(const String* string); // empty for null
bool StringEquals(const String* a, const String* b);

// Raises OverflowException for a negative length; null when memory ran out.
ArrayBase* ArrayNew(const Class* elementClass, intptr_t length);
uintptr_t ArrayLength(const ArrayBase* array); // 0 for null
// Class of one-dimensional arrays of the element class (rank 1 only).
const Class* ArrayClassGet(const Class* elementClass, int rank);

// ---- Invocation ------------------------------------------------------------

// Calls a method with an argument block. Virtual methods dispatch on the
// target's class. Never throws: on an exception the result is null and the
// exception is stored in *exception (or reported as unhandled when null).
// Once the runtime is shut down every call fails with InvalidOperationException.
Object* MethodInvoke(const Method* method, Object* target, void** args, Object** exception, bool convert);

// A call resolved once for one receiver: the method that runs for it (the
// override, for a virtual method) and that method's invoker. An object's class
// never changes, so the resolution holds as long as the receiver is the same.
// Calling invoker(method, receiver, args, exception, convert) is then what
// MethodInvoke does for that receiver, the runtime check included.
// For a method without parameters, receiverCall makes the same call in the
// runtime-free shape (null otherwise).
struct PreparedCall
{
    const Method* method = nullptr;
    Invoker invoker = nullptr;
    ReceiverCall receiverCall = nullptr;
};
// Empty (null invoker) without a method or receiver, for a method of a value
// type, and where MethodInvoke would fail before reaching an invoker.
PreparedCall PrepareCall(const Method* method, const Object* receiver);

// ---- Collector and handles -----------------------------------------------

// Strong handles keep their object alive; weak ones read null once it is gone.
uint32_t GCHandleNew(Object* object, bool pinned = true);
uint32_t GCHandleNewWeak(Object* object);
Object* GCHandleGetTarget(uint32_t handle);
void GCHandleFree(uint32_t handle);
// Full collection; on the main thread the pending finalizers run afterwards.
void GCCollect();
// Runs queued finalizers; only on the main thread (returns 0 elsewhere).
int RunPendingFinalizers();
// System.GC.SuppressFinalize: the object's finalizer will not run.
void GCSuppressFinalize(Object* object);
size_t GCHeapSize();
// The managed allocations the calling thread has made so far.
uint64_t GCAllocationCount();

// ---- Threads ---------------------------------------------------------------

// Null when the calling thread is not attached.
Thread* ThreadCurrent();
// Attaches the calling thread (registering it with the collector); attaching
// again returns the same record. Null once the runtime has been shut down.
Thread* ThreadAttach(Domain* domain);
void ThreadDetach(Thread* thread);

// A native thread started for script code.
struct ScriptThread;
using ThreadEntry = void (*)(Object* argument);
// Starts a thread that attaches to the runtime (with a shadow stack of its
// own), runs entry(argument) and detaches. The argument stays alive until the
// entry has it. An exception that escapes the entry ends the thread, not the
// process: it is caught at the thread's base and reported as unhandled. The OS
// gets the name cut to 15 bytes. Null when the runtime is not running or no
// thread could be made; every started thread must be joined.
ScriptThread* ThreadStart(ThreadEntry entry, Object* argument, const char* name);
// Waits for the thread to end and frees its record.
void ThreadJoin(ScriptThread* thread);
const char* ThreadGetName(const ScriptThread* thread); // the full name

// ---- Liveness scan ---------------------------------------------------------

struct LivenessState;
using LivenessCallback = void (*)(Object** objects, int count, void* userData);
using WorldCallback = void (*)();
inline constexpr int kLivenessBatchSize = 256;
// The world stays stopped from Begin to End: callbacks must not allocate
// managed memory. Null stop/start functions use the collector's own.
LivenessState* LivenessBegin(const Class* rootClass, int maxCount, LivenessCallback callback, void* userData,
                             WorldCallback stopWorld, WorldCallback startWorld);
void LivenessFromRoot(Object* root, LivenessState* state);
void LivenessFromStatics(LivenessState* state);
void LivenessEnd(LivenessState* state);

// ---- Internal calls ----------------------------------------------------------

// Enters a native function under its scripting name with its function type.
void RegisterInternalCallRaw(const char* name, void* function, const std::type_info& signature);
// Whole text first, then the text before the first '('. With a signature the
// recorded type must match, else null.
void* ResolveInternalCallRaw(const char* name, const std::type_info* signature);

// A record that holds managed references cannot be handed to native code by
// value. Such a record names itself and its first reference field here:
//   template <> struct srt::MarshalRefusal<Hit> { static constexpr const char* kType = "Hit";
//                                                 static constexpr const char* kField = "m_Target"; };
template <class T> struct MarshalRefusal
{
    static constexpr const char* kType = nullptr;
    static constexpr const char* kField = nullptr;
};

namespace detail
{
template <class F> struct InternalCallRefusal;
template <class R, class... P> struct InternalCallRefusal<R(P...)>
{
    template <class A> static constexpr bool kRefused = !std::is_reference_v<A> && MarshalRefusal<A>::kType != nullptr;
    // The first parameter taken by value that cannot be marshalled, or null.
    static void Find(const char*& type, const char*& field)
    {
        (void)((kRefused<P> ? (type = MarshalRefusal<P>::kType, field = MarshalRefusal<P>::kField, true) : false) ||
               ...);
    }
};
// Reports "Cannot marshal field ..." for the call and returns false.
bool RefuseInternalCall(const char* name, const char* type, const char* field);
} // namespace detail

// False, with the reason on stderr, when the function takes a record that
// cannot be marshalled; the call is then not entered.
template <class F> bool RegisterInternalCall(const char* name, F* function)
{
    const char* type = nullptr;
    const char* field = nullptr;
    detail::InternalCallRefusal<F>::Find(type, field);
    if (type != nullptr)
        return detail::RefuseInternalCall(name, type, field);
    RegisterInternalCallRaw(name, reinterpret_cast<void*>(function), typeid(F));
    return true;
}

// Debug builds check the registered function type.
template <class F> F* ResolveInternalCall(const char* name)
{
#ifdef NDEBUG
    return reinterpret_cast<F*>(ResolveInternalCallRaw(name, nullptr));
#else
    return reinterpret_cast<F*>(ResolveInternalCallRaw(name, &typeid(F)));
#endif
}
} // namespace srt
