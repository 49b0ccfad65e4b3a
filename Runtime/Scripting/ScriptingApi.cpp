/*
 * Forwards the engine's calls to the script runtime, turning opaque scripting handles into runtime
 * types and back. Class, field and method queries mostly read runtime metadata directly, while
 * object creation, invocation and collection go through runtime functions. Exceptions from invoked
 * methods and caught constructors come back through an out parameter; two functions raise into
 * script code instead. No state is kept here, so lifetime and order belong to the caller: handles
 * and liveness states are begun, used, then ended.
 */
#include "Runtime/Scripting/ScriptingApi.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Core/Strings/UnicodeConversion.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The header's inline accessors add these constants to raw object addresses without seeing the
// runtime's types. If the runtime's layout changes, the build stops here instead of those
// accessors reading the wrong bytes.
static_assert(sizeof(srt::Object) == kScriptingObjectHeaderSize);
static_assert(sizeof(srt::ArrayBase) == kScriptingArrayDataOffset);

namespace
{
// A pure reinterpretation of the same address: nothing is checked or adjusted, and null stays
// null. FromRuntime is the exact reverse.
srt::Object* ToRuntime(ScriptingObjectPtr object)
{
    return reinterpret_cast<srt::Object*>(object);
}
ScriptingObjectPtr FromRuntime(srt::Object* object)
{
    return reinterpret_cast<ScriptingObjectPtr>(object);
}
} // namespace

void ScriptingSetCommandLine(int argc, const char* const* argv)
{
    srt::SetCommandLine(argc, argv);
}
void ScriptingSetConfigFolder(const char* path)
{
    srt::SetConfigFolder(path);
}
void ScriptingSetDataFolder(const char* path)
{
    srt::SetDataFolder(path);
}
void ScriptingSetUnhandledExceptionPolicy(int policy)
{
    srt::SetUnhandledExceptionPolicy(policy);
}
bool ScriptingStart(const char* domainName)
{
    // The runtime keeps LC_NUMERIC at "C" when it takes the locale from the environment.
    return srt::Start(domainName);
}
void ScriptingShutdown()
{
    srt::Shutdown();
}
const char* ScriptingRuntimeName()
{
    return "Kavel";
}

ScriptingImagePtr ScriptingGetCorlib()
{
    return srt::GetCorlib();
}
ScriptingDomainPtr ScriptingGetCurrentDomain()
{
    return srt::GetDomain();
}
ScriptingImagePtr ScriptingImageOpen(const char* assemblyName)
{
    return srt::ImageOpen(assemblyName);
}
ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* nameSpace, const char* name)
{
    // A failed image lookup can be passed straight in: the null image gives a null class without
    // reaching the runtime.
    if (image == nullptr)
        return nullptr;
    return srt::ClassFromName(image, nameSpace, name);
}
ScriptingClassPtr FindScriptingClassInLoadedAssemblies(const char*, const char* nameSpace, const char* name)
{
    // With no script manager present, the search falls back to the core library alone, so classes
    // of other assemblies are not found then.
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        return manager->FindClass(nameSpace, name);
    return ScriptingClassFromName(ScriptingGetCorlib(), nameSpace, name);
}
const char* ScriptingClassGetName(ScriptingClassPtr klass)
{
    // The text belongs to the class and must not be freed; copy it if it has to outlive the class.
    // The namespace, field and method name getters work the same way.
    return klass->name.c_str();
}
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass)
{
    return klass->nameSpace.c_str();
}
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass)
{
    // A class without an image gives an empty string, not null, so the result can be used as text
    // without a check.
    return klass->image != nullptr ? klass->image->name.c_str() : "";
}
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass)
{
    return klass->image;
}
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass)
{
    return klass->parent;
}
ScriptingClassPtr ScriptingClassGetDeclaringType(ScriptingClassPtr klass)
{
    return klass->declaringType;
}
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass)
{
    // Points into the class itself, so the type handle is valid exactly as long as the class is
    // and needs no release.
    return &klass->byvalType;
}
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type)
{
    return type->klass;
}
ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr systemType)
{
    // This and the reverse lookup below accept null and answer null, unlike the plain getters
    // around them, which read through the class pointer at once.
    return systemType != nullptr ? srt::ClassFromSystemType(ToRuntime(systemType)) : nullptr;
}
ScriptingObjectPtr ScriptingClassGetSystemType(ScriptingClassPtr klass)
{
    return klass != nullptr ? FromRuntime(srt::ClassGetSystemType(klass)) : nullptr;
}
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent)
{
    return srt::ClassIsSubclassOf(klass, parent);
}
bool ScriptingClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr parent)
{
    return srt::ClassHasParent(klass, parent);
}
bool ScriptingClassIsValueType(ScriptingClassPtr klass)
{
    return klass->IsValueType();
}
bool ScriptingClassIsEnum(ScriptingClassPtr klass)
{
    return klass->kind == srt::ClassKind::Enum;
}
bool ScriptingClassIsInterface(ScriptingClassPtr klass)
{
    return klass->IsInterface();
}
bool ScriptingClassIsAbstract(ScriptingClassPtr klass)
{
    return (klass->flags & srt::TypeAbstract) != 0;
}
bool ScriptingClassIsGeneric(ScriptingClassPtr klass)
{
    // True for the generic definition itself. A class made from a definition is recognised by
    // ScriptingClassIsInflated, through its link back to that definition.
    return klass->kind == srt::ClassKind::GenericDefinition;
}
bool ScriptingClassIsInflated(ScriptingClassPtr klass)
{
    return klass->genericDefinition != nullptr;
}
uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass)
{
    return klass->flags;
}
int32_t ScriptingClassGetInstanceSize(ScriptingClassPtr klass)
{
    return static_cast<int32_t>(klass->instanceSize);
}
int32_t ScriptingClassArrayElementSize(ScriptingClassPtr klass)
{
    // Takes the class of the element, whereas ScriptingArrayClassElementSize takes the array's
    // class and looks up its element class first, giving 0 when there is none.
    return static_cast<int32_t>(klass->elementSize);
}
int32_t ScriptingArrayClassElementSize(ScriptingClassPtr arrayClass)
{
    return arrayClass->elementClass != nullptr ? static_cast<int32_t>(arrayClass->elementClass->elementSize) : 0;
}
ScriptingClassPtr ScriptingClassEnumBaseType(ScriptingClassPtr enumClass)
{
    return enumClass->enumBase;
}
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass)
{
    return srt::ClassHasAttribute(klass, attributeClass);
}
void ScriptingClassGetFields(ScriptingClassPtr klass, std::vector<ScriptingFieldPtr>& out)
{
    // Appends without clearing, so one vector can gather the fields of several classes. Parents
    // are not walked here; a caller wanting their lists follows ScriptingClassGetParent. The
    // nested type and method lists behave alike.
    out.insert(out.end(), klass->fields.begin(), klass->fields.end());
}
ScriptingFieldPtr ScriptingClassGetFieldByName(ScriptingClassPtr klass, const char* name)
{
    return srt::ClassGetFieldByName(klass, name);
}
void ScriptingClassGetNestedTypes(ScriptingClassPtr klass, std::vector<ScriptingClassPtr>& out)
{
    out.insert(out.end(), klass->nestedTypes.begin(), klass->nestedTypes.end());
}
void ScriptingClassGetMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& out)
{
    out.insert(out.end(), klass->methods.begin(), klass->methods.end());
}
ScriptingMethodPtr ScriptingClassGetMethodByName(ScriptingClassPtr klass, const char* name, int32_t argCount,
                                                 int32_t flags)
{
    // Walks from the class towards its root, so a match in a derived class hides one of the same
    // name in a parent. A null class skips the loop and gives null.
    for (ScriptingClassPtr k = klass; k != nullptr; k = k->parent)
    {
        for (const srt::Method* m : k->methods)
        {
            if (m->name != name || m->genericDefinition)
                continue;
            // The filters add up, and a method must pass all of them. With argCount 1, a class
            // holding Foo() and then Foo(int) skips the first, whose count is 0, and returns the
            // second. Asking for instance only and static only together matches nothing.
            const int32_t params = static_cast<int32_t>(m->params.size());
            if (argCount != -1 && argCount != params)
                continue;
            if ((flags & kScriptingMethodInstanceOnly) != 0 && m->IsStatic())
                continue;
            if ((flags & kScriptingMethodStaticOnly) != 0 && !m->IsStatic())
                continue;
            if ((flags & kScriptingMethodNoParameters) != 0 && params != 0)
                continue;
            return m;
        }
        // Checked after the class's own methods, so the flag still allows one full pass over the
        // starting class.
        if ((flags & kScriptingMethodNoBaseSearch) != 0)
            break;
    }
    return nullptr;
}
bool ScriptingClassIsGenericList(ScriptingClassPtr klass)
{
    return srt::ClassIsGenericList(klass);
}
ScriptingFieldPtr ScriptingGenericListItemsField(ScriptingClassPtr klass)
{
    return srt::GenericListItemsField(klass);
}
int32_t ScriptingTypeGetTypeCode(ScriptingTypePtr type)
{
    return type->code;
}
int32_t ScriptingClassGetTypeCode(ScriptingClassPtr klass)
{
    // Guards against null before taking the address of the class's type, which would otherwise be
    // an offset from a null pointer.
    return klass != nullptr ? ScriptingTypeGetTypeCode(ScriptingClassGetType(klass)) : 0;
}
char* ScriptingTypeGetName(ScriptingTypePtr type)
{
    const std::string name = srt::TypeGetName(type);
    // The extra byte holds the terminator, which the copy below includes: a 12-character name
    // takes 13 bytes. The local string dies on return, hence the heap copy. A failed allocation
    // gives null.
    char* copy = static_cast<char*>(std::malloc(name.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, name.c_str(), name.size() + 1);
    return copy;
}
void ScriptingFree(void* memory)
{
    // The counterpart of the malloc in ScriptingTypeGetName, so the memory is released by the same
    // C library that allocated it. Null is accepted.
    std::free(memory);
}
ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type)
{
    ScriptingClassPtr klass = type->klass;
    // Unwraps one array level only: for an array of arrays the result is the inner array's class,
    // not the innermost element's. A type without a class gives null.
    if (klass != nullptr && klass->kind == srt::ClassKind::Array)
        return klass->elementClass;
    return klass;
}
ScriptingClassPtr ScriptingArrayClassGet(ScriptingClassPtr elementClass, int32_t rank)
{
    return srt::ArrayClassGet(elementClass, rank);
}

const char* ScriptingFieldGetName(ScriptingFieldPtr field)
{
    return field->name.c_str();
}
uint32_t ScriptingFieldGetFlags(ScriptingFieldPtr field)
{
    return field->flags;
}
bool ScriptingFieldIsPublic(uint32_t flags)
{
    // Compares the low four bits as one number, not as separate flags: 0x16 masks to 6 and passes,
    // while 0x07 masks to 7 and fails even though it contains the bits of 6.
    return (flags & 0xF) == 6;
}
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field)
{
    return field->parent;
}
int32_t ScriptingFieldGetOffset(ScriptingFieldPtr field)
{
    return field->offset;
}
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field)
{
    return field->type;
}
bool ScriptingFieldHasAttribute(ScriptingClassPtr, ScriptingFieldPtr field, ScriptingClassPtr attributeClass)
{
    // The class argument is ignored; the field alone decides.
    return srt::FieldHasAttribute(field, attributeClass);
}
std::vector<ScriptingObjectPtr> ScriptingFieldGetAttributes(ScriptingFieldPtr field, ScriptingClassPtr attributeClass)
{
    std::vector<ScriptingObjectPtr> found;
    // A missing field or attribute class gives an empty list, so callers can pass on the result of
    // a failed lookup.
    if (field == nullptr || attributeClass == nullptr)
        return found;
    for (const srt::Attribute& attribute : field->attributes)
        if (srt::ClassIsSubclassOf(attribute.klass, attributeClass) && attribute.create)
            if (ScriptingObjectPtr instance = FromRuntime(attribute.create()))
                found.push_back(instance);
    return found;
}
std::string ScriptingFieldUnsupportedEnumMessage(ScriptingFieldPtr field)
{
    const std::string typeName = field->type != nullptr ? srt::TypeGetName(field->type) : std::string();
    const char* className = field->parent != nullptr ? field->parent->name.c_str() : "";
    // The first pass writes nothing and returns the length without the terminator. With type E,
    // field f and class C that is 54 fixed characters plus 3, so 57.
    const int size = std::snprintf(nullptr, 0, "Unsupported enum type '%s' used for field '%s' in class '%s'",
                                   typeName.c_str(), field->name.c_str(), className);
    std::string text(static_cast<size_t>(size), '\0');
    // The size passed counts the terminator, 58 for a text of 57; passing 57 would cut off the
    // last character. The format and arguments must stay identical to the measuring call above.
    std::snprintf(text.data(), text.size() + 1, "Unsupported enum type '%s' used for field '%s' in class '%s'",
                  typeName.c_str(), field->name.c_str(), className);
    return text;
}

const char* ScriptingMethodGetName(ScriptingMethodPtr method)
{
    return method->name.c_str();
}
int32_t ScriptingMethodGetParamCount(ScriptingMethodPtr method)
{
    return static_cast<int32_t>(method->params.size());
}
ScriptingTypePtr ScriptingMethodGetParamType(ScriptingMethodPtr method, int32_t index)
{
    // The index is not checked here; it must be at least 0 and below ScriptingMethodGetParamCount.
    return method->params[static_cast<size_t>(index)];
}
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method)
{
    return method->returnType;
}
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method)
{
    return method->klass;
}
bool ScriptingMethodIsInstance(ScriptingMethodPtr method)
{
    return !method->IsStatic();
}
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass)
{
    return srt::MethodHasAttribute(method, attributeClass);
}
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method)
{
    return srt::ObjectGetVirtualMethod(ToRuntime(object), method);
}
ScriptingObjectPtr ScriptingMethodInvoke(ScriptingMethodPtr method, ScriptingObjectPtr target, void** args,
                                         ScriptingExceptionPtr* exception, bool convert)
{
    srt::Object* self = ToRuntime(target);
    // Value-type methods get the value's address; the runtime wants the box around it.
    if (self != nullptr && method->klass != nullptr && method->klass->IsValueType())
        self = reinterpret_cast<srt::Object*>(reinterpret_cast<char*>(self) - kScriptingObjectHeaderSize);
    // The runtime is given a local slot even when the caller passed no exception pointer. In that
    // case a thrown exception is dropped and shows only as a null result.
    srt::Object* thrown = nullptr;
    srt::Object* result = srt::MethodInvoke(method, self, args, &thrown, convert);
    if (exception != nullptr)
        *exception = FromRuntime(thrown);
    return FromRuntime(result);
}
ScriptingObjectPtr ScriptingMethodInvokeNoArgs(ScriptingMethodPtr method, ScriptingObjectPtr target,
                                               ScriptingExceptionPtr* exception)
{
    return ScriptingMethodInvoke(method, target, nullptr, exception, false);
}
ScriptingPreparedCall ScriptingMethodPrepareCall(ScriptingMethodPtr method, ScriptingObjectPtr target)
{
    // The target goes through unadjusted, unlike in ScriptingMethodInvoke, because value-type
    // methods are not prepared and come back unset. Test IsSet before invoking the result.
    const srt::PreparedCall prepared = srt::PrepareCall(method, ToRuntime(target));
    // Filled by position, so the order must follow the member order of ScriptingPreparedCall.
    return {prepared.method, prepared.invoker, prepared.receiverCall};
}

ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass)
{
    try
    {
        // C++ exceptions stop here, whatever their type, and become a null result, so callers
        // check for null instead of catching.
        return FromRuntime(srt::ObjectNew(klass));
    }
    catch (...)
    {
        return nullptr;
    }
}
void ScriptingObjectRunConstructor(ScriptingObjectPtr object)
{
    srt::Object* exception = nullptr;
    srt::ObjectRunConstructor(ToRuntime(object), &exception);
    // Raised only after the constructor call has returned. Raising does not return, so code
    // following this function is skipped when the constructor threw; use the Catch or Logged
    // variant from engine code.
    if (exception != nullptr)
        srt::RaiseException(exception);
}
void ScriptingObjectRunConstructorCatch(ScriptingObjectPtr object, ScriptingExceptionPtr* exception)
{
    srt::Object* thrown = nullptr;
    srt::ObjectRunConstructor(ToRuntime(object), &thrown);
    // Written on success too, as null, so the caller's variable needs no initial value. Passing no
    // pointer discards the exception.
    if (exception != nullptr)
        *exception = FromRuntime(thrown);
}
void ScriptingObjectRunConstructorLogged(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectRunConstructorCatch(object, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, nullptr);
}
ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object)
{
    return ToRuntime(object)->klass;
}
// Stores the engine pointer in the first slot after the object header, at byte 16, where
// ScriptingObjectGetCachedPtr reads it. The wrapper must not be null here, though the getter
// allows it. Storing null makes the getter answer null from then on.
void ScriptingObjectSetCachedPtr(ScriptingObjectPtr wrapper, Object* object)
{
    *reinterpret_cast<Object**>(reinterpret_cast<char*>(wrapper) + kScriptingObjectHeaderSize) = object;
}
ScriptingObjectPtr ScriptingValueBox(ScriptingClassPtr klass, const void* data)
{
    return FromRuntime(srt::ValueBox(klass, data));
}
void* ScriptingObjectUnbox(ScriptingObjectPtr boxed)
{
    return srt::ObjectUnbox(ToRuntime(boxed));
}
ScriptingStringPtr ScriptingStringNew(const char* utf8)
{
    return FromRuntime(srt::StringNew(utf8));
}
ScriptingStringPtr ScriptingStringNewUTF16(const char* utf8, size_t byteCount)
{
    return FromRuntime(srt::StringNewUTF16(utf8, byteCount));
}
int32_t ScriptingStringGetLength(ScriptingStringPtr string)
{
    // Counts UTF-16 units, not characters: one outside the basic plane counts as 2. It is the
    // length to use with ScriptingStringGetChars.
    return reinterpret_cast<srt::String*>(string)->length;
}
const char16_t* ScriptingStringGetChars(ScriptingStringPtr string)
{
    return reinterpret_cast<srt::String*>(string)->chars();
}
std::string ScriptingStringToUTF8(ScriptingStringPtr string)
{
    const auto* managed = reinterpret_cast<const srt::String*>(string);
    if (managed == nullptr || managed->length <= 0)
        return std::string();
    const size_t units = static_cast<size_t>(managed->length);
    // Sized for the worst case so that the conversion needs no second pass, then cut to the bytes
    // really written. One unit holding é reserves 4 bytes, writes 2 and ends as a string of 2.
    std::string out(4 * units, '\0');
    size_t bytes = 0;
    ConvertUtf16ToUtf8(managed->chars(), units, out.data(), bytes);
    out.resize(bytes);
    return out;
}

ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, int32_t, intptr_t length)
{
    // The element size argument is ignored; only the element class and the length reach the
    // runtime.
    return FromRuntime(srt::ArrayNew(elementClass, length));
}
uintptr_t ScriptingArrayLength(ScriptingArrayPtr array)
{
    return srt::ArrayLength(reinterpret_cast<srt::ArrayBase*>(array));
}

ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr object)
{
    // Pair each handle with ScriptingGCHandleFree. The runtime's second argument is fixed here, so
    // callers cannot choose it.
    return srt::GCHandleNew(ToRuntime(object), true);
}
ScriptingObjectPtr ScriptingGCHandleGetTarget(ScriptingGCHandle handle)
{
    return FromRuntime(srt::GCHandleGetTarget(handle));
}
void ScriptingGCHandleFree(ScriptingGCHandle handle)
{
    srt::GCHandleFree(handle);
}
void ScriptingGCCollect(int32_t)
{
    // The requested generation is ignored, so different values give the same collection.
    srt::GCCollect();
}
void ScriptingRunPendingFinalizers()
{
    // Makes the call harmless outside the runtime's lifetime, so a regular caller need not track
    // whether the runtime is up.
    if (srt::IsRunning())
        srt::RunPendingFinalizers();
}

ScriptingThreadPtr ScriptingThreadCurrent()
{
    return srt::ThreadCurrent();
}
ScriptingThreadPtr ScriptingThreadAttach(ScriptingDomainPtr domain)
{
    return srt::ThreadAttach(domain);
}
void ScriptingThreadDetach(ScriptingThreadPtr thread)
{
    srt::ThreadDetach(thread);
}

ScriptingExceptionPtr ScriptingExceptionNew(ScriptingImagePtr image, const char* nameSpace, const char* name,
                                            const char* message)
{
    // Creates the exception object without throwing it; hand it to ScriptingRaiseException to
    // throw.
    return FromRuntime(srt::ExceptionNew(image, nameSpace, name, message));
}
ScriptingExceptionPtr ScriptingArgumentNullExceptionNew(const char* paramName)
{
    return FromRuntime(srt::ArgumentNullExceptionNew(paramName));
}
void ScriptingRaiseException(ScriptingExceptionPtr exception)
{
    srt::RaiseException(ToRuntime(exception));
}

srt::LivenessState* ScriptingLivenessBegin(ScriptingClassPtr rootClass, int maxCount,
                                           ScriptingLivenessCallback callback, void* userData,
                                           ScriptingWorldCallback stopWorld, ScriptingWorldCallback startWorld)
{
    // The cast exists because the engine's callback names objects by handle and the runtime's by
    // its own type. It also switches off the compiler's check, so a change to either signature
    // must be made in both. The returned state goes to the root and statics scans, and last to
    // ScriptingLivenessEnd, after which it must not be used.
    return srt::LivenessBegin(rootClass, maxCount, reinterpret_cast<srt::LivenessCallback>(callback), userData,
                              stopWorld, startWorld);
}
void ScriptingLivenessFromRoot(ScriptingObjectPtr root, srt::LivenessState* state)
{
    srt::LivenessFromRoot(ToRuntime(root), state);
}
void ScriptingLivenessFromStatics(srt::LivenessState* state)
{
    srt::LivenessFromStatics(state);
}
void ScriptingLivenessEnd(srt::LivenessState* state)
{
    srt::LivenessEnd(state);
}
