/*
 * Builds and queries the class registry of a managed script runtime. Registrations first create
 * class records and queue their bodies; Start then runs the bodies, links the classes and creates
 * their System.Type objects. Linking fills the ancestor lists, vtables and interface tables that
 * casts and virtual calls later read by index, so it must come before them. Problems found on the
 * way are collected in the shared RuntimeState and make Start return false at the end. Array
 * classes are the exception to the fixed sequence: they are made on demand, under the mutex that
 * also guards the class list.
 */
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Internal.h"
#include "Platform/ScriptRuntime/Registration.h"

#include <algorithm>
#include <clocale>
#include <cstring>

namespace srt
{
namespace internal
{
// Start sets this with release order once the registry is complete, and IsRunning reads it with
// acquire, so a thread that sees true also sees the linked tables. Being constinit, it can be read
// even during static initialisation.
constinit std::atomic<bool> g_Running{false};

// A function-local static is built on first use, so this can be called from another unit's static
// initialiser whatever the initialisation order.
RuntimeState& State()
{
    static RuntimeState* state = new RuntimeState(); // lives to the end of the process
    return *state;
}

// Recording an error does not stop the work in progress. Start looks at the list after linking, so
// one failed start can report several problems at once.
void AddError(std::string message)
{
    State().errors.push_back(std::move(message));
}

const Class* CorlibClass(const char* nameSpace, const char* name)
{
    return ClassFromName(GetCorlib(), nameSpace, name);
}

// Returns a copy because ArrayClassGet may append to the list later, which would invalidate
// iterators into the original.
std::vector<const Class*> SnapshotClasses()
{
    RuntimeState& s = State();
    std::lock_guard<std::mutex> lock(s.arrayClassMutex);
    return std::vector<const Class*>(s.classes.begin(), s.classes.end());
}

namespace
{
// The separator keeps different pairs apart: without it, ("A", "BC") and ("AB", "C") would both
// give the key "ABC".
std::string Key(const std::string& nameSpace, const std::string& name)
{
    std::string key = nameSpace;
    key.push_back('\x1f');
    key += name;
    return key;
}

// Both types copy typeCode, so a later change of the code must be carried over. DeclarePrimitive
// does so by calling this again, SetGenericInstance by patching the two codes.
void InitTypes(Class* k)
{
    k->byvalType = Type{k, k->typeCode, false};
    k->byrefType = Type{k, k->typeCode, true};
}

// Two missing return types compare equal, while a missing one differs from any real class.
bool SameReturn(const Method* a, const Method* b)
{
    const Class* x = a->returnType != nullptr ? a->returnType->klass : nullptr;
    const Class* y = b->returnType != nullptr ? b->returnType->klass : nullptr;
    return x == y;
}

// Compares parameters by class and by-ref flag, so F(int) and F(ref int) are different overloads.
// The return type is left to SameReturn. A null parameter type matches nothing, not even another
// null.
bool SameSignature(const Method* a, const Method* b)
{
    if (a->params.size() != b->params.size())
        return false;
    for (size_t i = 0; i < a->params.size(); ++i)
    {
        const Type* x = a->params[i];
        const Type* y = b->params[i];
        if (x == nullptr || y == nullptr || x->klass != y->klass || x->byRef != y->byRef)
            return false;
    }
    return true;
}

// An unregistered member of a class may hold a managed reference: every
// pointer-aligned word that no registered field covers counts as one.
bool MayHoldReferences(const Class* k)
{
    // Instance data starts after the 16-byte object header, and field offsets count from the start
    // of the object, for value types too. If the parent holds no references, its bytes can be
    // skipped. Its size is rounded down because a field of this class may share the parent's last
    // word: a parent of 28 bytes gives begin = 24.
    uint32_t begin = 16;
    if (!k->IsValueType() && k->parent != nullptr && !k->parent->hasReferences)
        begin = k->parent->instanceSize & ~7u; // the parent has been judged already
    uint32_t end = k->IsValueType() ? 16 + k->valueSize : k->instanceSize;
    std::vector<const Field*> fields;
    for (const Class* c = k; c != nullptr; c = c->parent)
        for (const Field* f : c->fields)
            if ((f->flags & Static) == 0 && f->offset >= 0)
                fields.push_back(f);
    // A field of a reference type settles the answer at once, and so does an embedded value type
    // that holds references. A value type with a field of its own type is excluded by t != k, as
    // its own flag is what is being worked out.
    for (const Field* f : fields)
    {
        const Class* t = f->type != nullptr ? f->type->klass : nullptr;
        if (t == nullptr)
            continue;
        if (!t->IsValueType())
            return true;
        if (t != k && t->hasReferences)
            return true;
    }
    // One overlapping byte is enough to cover a word, since a registered value field cannot share
    // its word with an aligned pointer. For an instance of 40 bytes with an 8-byte field at 16 and
    // a 4-byte field at 32, word 24 stays uncovered and the answer is true. A tail shorter than 8
    // bytes cannot hold a pointer and is not examined.
    for (uint32_t word = (begin + 7) & ~7u; word + 8 <= end; word += 8)
    {
        bool covered = false;
        for (const Field* f : fields)
        {
            const Class* t = f->type != nullptr ? f->type->klass : nullptr;
            uint32_t size = t == nullptr ? 0 : (t->IsValueType() ? t->valueSize : 8);
            uint32_t fb = static_cast<uint32_t>(f->offset);
            if (fb < word + 8 && fb + size > word)
            {
                covered = true;
                break;
            }
        }
        if (!covered)
            return true;
    }
    return false;
}

// Adds the interface ahead of those it extends. The duplicate test keeps one entry for an
// interface reached by several paths, and also ends the recursion if interfaces refer to each
// other in a circle.
void AddInterfaceFlat(std::vector<const Class*>& list, const Class* iface)
{
    if (std::find(list.begin(), list.end(), iface) != list.end())
        return;
    list.push_back(iface);
    for (const Class* inner : iface->interfaces)
        AddInterfaceFlat(list, inner);
}

// Searches from the class itself up to the root, so the most derived match wins. It reads vtables,
// which is why LinkClass must finish the class's vtable before it resolves interfaces.
const Method* FindImplementation(const Class* k, const Class* iface, const Method* im)
{
    // An explicit implementation is registered under the interface's full name, so method Run of
    // N.IJob is looked for as "N.IJob.Run".
    std::string qualified = ClassGetFullName(iface) + "." + im->name;
    for (const Class* c = k; c != nullptr; c = c->parent)
    {
        // Explicit implementations first, as they win over a public method of the same name.
        for (const Method* m : c->methods)
            if (!m->IsStatic() && m->name == qualified && SameSignature(m, im) && SameReturn(m, im))
                return m;
        for (const Method* m : c->methods)
            if (!m->IsStatic() && m->name == im->name && SameSignature(m, im) && SameReturn(m, im) &&
                (m->flags & MethodAbstract) == 0)
                return m->slot >= 0 ? c->vtable[m->slot] : m;
    }
    return nullptr;
}

} // namespace

// The parent, the interfaces, an array's element class and the classes of value-type fields must
// be linked already, because their finished tables and flags are copied or read here. LinkInOrder
// ensures this during Start.
void LinkClass(Class* k)
{
    const Class* parent = k->parent;
    if (parent != nullptr && parent->IsInterface())
        AddError("class " + ClassGetFullName(k) + " derives from the interface " + ClassGetFullName(parent));

    // The list runs from the root to the class itself, so a class's position equals its depth. For
    // B deriving from A deriving from Object it is [Object, A, B], which lets ClassHasParent test
    // a single entry.
    k->ancestors.clear();
    if (parent != nullptr)
        k->ancestors = parent->ancestors;
    k->ancestors.push_back(k);

    // The nearest finalizer up the chain is copied down, so one look at the object's own class is
    // enough. The scanFrame mark is passed down in the same way.
    if (k->finalizer == nullptr && parent != nullptr)
        k->finalizer = parent->finalizer;
    if (parent != nullptr && parent->scanFrame)
        k->scanFrame = true;

    // Allocation kind: classes that can hold no reference are allocated pointer-free.
    if (k->kind == ClassKind::Array)
        k->hasReferences =
            k->elementClass == nullptr || !k->elementClass->IsValueType() || k->elementClass->hasReferences;
    else if (k->hasReferences)
        k->hasReferences = MayHoldReferences(k);

    // Vtable: the parent's, with overrides in place and new virtual methods appended.
    k->vtable = parent != nullptr ? parent->vtable : std::vector<Method*>();
    // An interface gets no vtable of its own methods; its methods are numbered in the else branch
    // instead.
    if (!k->IsInterface())
    {
        for (Method* m : k->methods)
        {
            if ((m->flags & MethodVirtual) == 0)
                continue;
            // An override keeps the slot of the method it replaces, so code that knows the slot
            // from a base class reaches the new body. With a parent table of 4 entries, a method
            // matching entry 2 takes slot 2, and the first that matches none takes slot 4.
            int32_t slot = -1;
            for (size_t i = 0; i < k->vtable.size(); ++i)
                if (k->vtable[i]->name == m->name && SameSignature(k->vtable[i], m))
                    slot = static_cast<int32_t>(i);
            if (slot < 0)
            {
                slot = static_cast<int32_t>(k->vtable.size());
                k->vtable.push_back(m);
            }
            else
            {
                // The match ignored the return type, so it is checked here. Open generic methods
                // have no return type and skip the check.
                const Method* base = k->vtable[slot];
                if (base->returnType != nullptr && m->returnType != nullptr &&
                    base->returnType->klass != m->returnType->klass)
                    AddError("method " + ClassGetFullName(k) + "." + m->name + " overrides with another return type");
                k->vtable[slot] = m;
            }
            m->slot = slot;
        }
        // This has to wait until all overrides are in place. An abstract entry still left in a
        // concrete class would be a slot with nothing to call.
        if ((k->flags & TypeAbstract) == 0 && k->kind != ClassKind::GenericDefinition)
            for (const Method* m : k->vtable)
                if ((m->flags & MethodAbstract) != 0)
                    AddError("class " + ClassGetFullName(k) + " does not implement abstract method " + m->name);
    }
    else
    {
        // An interface method's slot is its position in the declaration list. The implementation
        // table below is filled in the same order, so offset plus slot finds the entry.
        int32_t index = 0;
        for (Method* m : k->methods)
            m->slot = index++;
    }
    // Runs parallel to the vtable, so the same slot number indexes both. It is rebuilt from the
    // final table and therefore holds the thunks of the overrides.
    k->vtableThunks.clear();
    for (const Method* m : k->vtable)
        k->vtableThunks.push_back(m->fastThunk);

    // Interfaces: flattened, with an implementation for each method.
    std::vector<const Class*> declared = k->interfaces;
    // The declared list was saved above because this field now changes meaning, from the
    // interfaces named by the class to the full set including inherited and extended ones.
    // ClassIsSubclassOf relies on the full set.
    k->interfaces.clear();
    if (parent != nullptr)
        k->interfaces = parent->interfaces;
    for (const Class* iface : declared)
        AddInterfaceFlat(k->interfaces, iface);
    if (k->IsInterface())
        return;
    // Inherited interfaces are resolved again for this class rather than copied from the parent,
    // so a method that the class redefines also replaces the parent's entry for interface calls.
    k->interfaceOffsets.clear();
    k->interfaceMethods.clear();
    for (const Class* iface : k->interfaces)
    {
        // The offset is where this interface's block of methods begins. If A has 2 methods and B
        // has 3, their offsets are 0 and 2, and B's method 1 is interfaceMethods[3].
        k->interfaceOffsets.push_back({iface, static_cast<int32_t>(k->interfaceMethods.size())});
        for (const Method* im : iface->methods)
        {
            const Method* impl = FindImplementation(k, iface, im);
            if (impl == nullptr && (k->flags & TypeAbstract) == 0 && k->kind != ClassKind::GenericDefinition)
                AddError("class " + ClassGetFullName(k) + " does not implement " + ClassGetFullName(iface) + "." +
                         im->name);
            // A null is stored too, as an abstract class may leave a method open. Skipping it
            // would shift the entries after it.
            k->interfaceMethods.push_back(impl);
        }
    }
}

// Creates the managed System.Type object of a class once; a second call changes nothing. If the
// allocation fails, systemType stays null and ClassGetSystemType returns null.
void MakeSystemType(Class* k)
{
    if (k->systemType != nullptr)
        return;
    const Class* typeClass = ClassOf<SystemType>();
    auto* t = static_cast<SystemType*>(GcAllocateRooted(sizeof(SystemType)));
    if (t == nullptr)
        return;
    t->klass = typeClass;
    // The object carries the address of the native class record, which ClassFromSystemType casts
    // back.
    t->_impl.value = reinterpret_cast<intptr_t>(k);
    k->systemType = t;
}

namespace
{
// Links a class after its parent and its interfaces.
void LinkInOrder(Class* k, std::vector<uint8_t>& state, const std::vector<Class*>& all)
{
    // State 0 means not visited, 1 in progress and 2 linked. A class that is not in the list gives
    // an index equal to its size and is skipped.
    size_t index = static_cast<size_t>(std::find(all.begin(), all.end(), k) - all.begin());
    if (index >= all.size() || state[index] == 2)
        return;
    // Coming back to a class still in progress means a circle, through parents, interfaces,
    // element classes or value-type fields. Returning here ends the recursion, and the error fails
    // the start.
    if (state[index] == 1)
    {
        AddError("class " + ClassGetFullName(k) + " derives from itself");
        return;
    }
    state[index] = 1;
    if (k->parent != nullptr)
        LinkInOrder(const_cast<Class*>(k->parent), state, all);
    for (const Class* iface : k->interfaces)
        LinkInOrder(const_cast<Class*>(iface), state, all);
    if (k->elementClass != nullptr)
        LinkInOrder(const_cast<Class*>(k->elementClass), state, all);
    // Value-type fields first: their allocation kind decides ours.
    for (const Field* f : k->fields)
        if (f->type != nullptr && f->type->klass != k && f->type->klass->IsValueType())
            LinkInOrder(const_cast<Class*>(f->type->klass), state, all);
    LinkClass(k);
    // Set after LinkClass, so that state 2 guarantees finished tables to the classes that depend
    // on this one.
    state[index] = 2;
}
} // namespace
} // namespace internal

using namespace internal;

// ---- Builders ----------------------------------------------------------------

namespace detail
{
// Returns null when the type is unknown, so a caller that goes on to use the field must check for
// it. The field keeps a pointer to the type inside the class record, so that record must stay
// where it is.
Field* ClassBuilderBase::AddField(const char* name, const Class* type, uint32_t flags, int32_t offset,
                                  void* staticAddress)
{
    if (type == nullptr)
    {
        ReportError(std::string("field ") + name + " has a type that no image registered");
        return nullptr;
    }
    auto* f = new Field();
    f->name = name;
    f->parent = m_Class;
    f->type = &type->byvalType;
    f->flags = flags;
    // A static field has no place in the instance. The offset -1 marks that, and its storage is
    // reached through staticAddress.
    f->offset = (flags & Static) != 0 ? -1 : offset;
    f->staticAddress = staticAddress;
    m_Class->fields.push_back(f);
    return f;
}

// A method without invoker, thunk and return type is an open one, recorded by name with no check
// of its signature. For other methods a null type means an unregistered class, so a method
// returning nothing must still pass a non-null return type.
Method* ClassBuilderBase::AddMethod(const char* name, uint32_t flags, const Type* ret, std::vector<const Type*> params,
                                    Invoker invoker, void* thunk)
{
    bool open = invoker == nullptr && thunk == nullptr && ret == nullptr;
    if (!open)
    {
        if (ret == nullptr)
        {
            ReportError(std::string("method ") + name + " returns a type that no image registered");
            return nullptr;
        }
        for (const Type* p : params)
            if (p == nullptr)
            {
                ReportError(std::string("method ") + name + " takes a type that no image registered");
                return nullptr;
            }
    }
    auto* m = new Method();
    m->name = name;
    m->klass = m_Class;
    m->flags = flags;
    m->returnType = ret;
    m->params = std::move(params);
    m->invoker = invoker;
    m->fastThunk = thunk;
    m_Class->methods.push_back(m);
    return m;
}

// The return and parameter types arrive as functions, so they are looked up when this runs and not
// when the registration data is built. The result is also written to *record, which becomes null
// if the method was rejected.
Method* ClassBuilderBase::AddMethodWithBody(const char* name, uint32_t flags, const Type* (*ret)(),
                                            std::vector<const Type*> (*params)(), Caller caller, void* thunk,
                                            bool instance, ReceiverCall receiverCall, const Method** record)
{
    if (!instance)
        flags |= MethodStatic;
    // Each such method shares InvokeWithCaller as its invoker; what differs is the caller stored
    // beside it. The non-null invoker also means that missing types are reported and not taken for
    // an open method.
    Method* m = AddMethod(name, flags, ret(), params(), &InvokeWithCaller, thunk);
    if (m != nullptr)
    {
        m->caller = caller;
        if (receiverCall != nullptr)
        {
            m->receiverInvoker = &InvokeOnCheckedReceiver;
            m->receiverCall = receiverCall;
        }
    }
    *record = m;
    return m;
}

// On an unknown parent the class keeps the one that its declaration gave it, and the error fails
// the start.
void ClassBuilderBase::SetParent(const Class* parent)
{
    if (parent == nullptr)
        ReportError("parent class is not registered");
    else
        m_Class->parent = parent;
}

void ClassBuilderBase::AddInterface(const Class* iface)
{
    if (iface == nullptr || !iface->IsInterface())
        ReportError("implements a type that is not a registered interface");
    else
        m_Class->interfaces.push_back(iface);
}

void ClassBuilderBase::AddFlags(uint32_t flags)
{
    m_Class->flags |= flags;
}

// A false flag is final for a class that is not an array, since LinkClass leaves it alone. A true
// flag is only a first answer, which MayHoldReferences may turn to false.
void ClassBuilderBase::MarkPointerFree(bool pointerFree)
{
    m_Class->hasReferences = !pointerFree;
}

void ClassBuilderBase::ReportError(const std::string& message)
{
    AddError("class " + ClassGetFullName(m_Class) + ": " + message);
}

// VirtualSlot searches just the methods that klass itself declares, so pass the class that
// declares or overrides the method. Slots are assigned by LinkClass, so the registry must be
// linked first.
int32_t RequireSlot(const Class* klass, const char* name)
{
    int32_t slot = VirtualSlot(klass, name);
    if (slot < 0)
        Raise("System", "MissingMethodException", name);
    return slot;
}

int32_t RequireInterfaceIndex(const Class* iface, const char* name)
{
    int32_t index = InterfaceMethodIndex(iface, name);
    if (index < 0)
        Raise("System", "MissingMethodException", name);
    return index;
}
} // namespace detail

// Without a creator, the attribute gets a default one that makes a new object and runs its
// constructor on each request, and gives null if the constructor raised an exception. A null class
// is recorded as an error, and FindAttribute passes over such an entry.
Attribute MakeAttribute(const Class* klass, std::function<Object*()> create)
{
    Attribute a;
    a.klass = klass;
    if (!create)
        create = [klass]() -> Object*
        {
            Object* o = ObjectNew(klass);
            Object* exception = nullptr;
            if (o != nullptr)
                ObjectRunConstructor(o, &exception);
            return exception != nullptr ? nullptr : o;
        };
    a.create = std::move(create);
    if (klass == nullptr)
        AddError("attribute of a type that no image registered");
    return a;
}

// The size means two things: for value types and enums it is the bare value without header, for
// classes the whole instance with it. Parents come from ClassOf, which is why Start registers
// mscorlib ahead of the declared images.
Class* ImageBuilder::Declare(const char* nameSpace, const char* name, ClassKind kind, size_t size,
                             const Class* declaringType)
{
    auto* k = new Class();
    k->name = name;
    k->nameSpace = nameSpace;
    k->image = m_Image;
    k->kind = kind;
    k->declaringType = declaringType;
    switch (kind)
    {
    case ClassKind::ValueType:
    case ClassKind::Enum:
        k->typeCode = kTypeValueType;
        k->valueSize = static_cast<uint32_t>(size);
        // This is the size of the boxed value. A struct of 12 bytes gets valueSize 12 and
        // instanceSize 28, while array elements use the bare 12.
        k->instanceSize = 16 + k->valueSize;
        k->elementSize = k->valueSize;
        k->parent = kind == ClassKind::Enum ? ClassOf<Enum>() : ClassOf<ValueType>();
        k->flags = TypeSealed;
        break;
    case ClassKind::Interface:
        k->typeCode = kTypeClass;
        k->flags = TypeInterface | TypeAbstract;
        k->hasReferences = false;
        // Arrays of an interface type hold references like any class's.
        k->elementSize = sizeof(void*);
        break;
    default:
        k->typeCode = kTypeClass;
        k->instanceSize = static_cast<uint32_t>(size);
        k->elementSize = sizeof(void*);
        k->parent = ClassOf<Object>();
        break;
    }
    k->flags |= TypePublic;
    // Must follow the switch, because the types copy the typeCode chosen there.
    InitTypes(k);
    std::string keyName = name;
    std::string keyNs = nameSpace;
    if (declaringType != nullptr)
    {
        const_cast<Class*>(declaringType)->nestedTypes.push_back(k);
        // A nested class is filed under the namespace of its outermost class and the path of
        // names. For C inside B inside N.A, the key is made from "N" and "A/B/C", the form that
        // ClassFromName expects.
        for (const Class* outer = declaringType; outer != nullptr; outer = outer->declaringType)
        {
            keyName = outer->name + "/" + keyName;
            keyNs = outer->nameSpace;
        }
    }
    std::string key = Key(keyNs, keyName);
    // The later class takes over the name, but both stay in the class lists; the recorded error
    // makes Start fail.
    if (m_Image->byName.count(key) != 0)
        AddError("class " + keyNs + "." + keyName + " registered twice in " + m_Image->name);
    m_Image->byName[key] = k;
    m_Image->classes.push_back(k);
    RuntimeState& s = State();
    std::lock_guard<std::mutex> lock(s.arrayClassMutex);
    s.classes.push_back(k);
    return k;
}

// The record starts without a name and is not entered in the image's name table, so ClassFromName
// does not find it. SetGenericInstance later supplies the name, the image and the arguments.
Class* ImageBuilder::DeclareInflated(ClassKind kind, size_t size)
{
    auto* k = new Class();
    k->kind = kind;
    k->image = m_Image;
    k->typeCode = kTypeGenericInstance;
    if (kind == ClassKind::ValueType)
    {
        k->valueSize = static_cast<uint32_t>(size);
        k->instanceSize = 16 + k->valueSize;
        k->elementSize = k->valueSize;
        k->parent = ClassOf<ValueType>();
    }
    else
    {
        k->instanceSize = static_cast<uint32_t>(size);
        k->elementSize = sizeof(void*);
        k->parent = ClassOf<Object>();
    }
    k->flags = TypePublic;
    InitTypes(k);
    RuntimeState& s = State();
    std::lock_guard<std::mutex> lock(s.arrayClassMutex);
    s.classes.push_back(k);
    return k;
}

// The arguments are left null and serve as a count of the type parameters. With its kind and the
// abstract flag, the definition is exempt from the checks for unimplemented methods.
Class* ImageBuilder::add_generic_definition(const char* nameSpace, const char* name, int arity)
{
    Class* k = Declare(nameSpace, name, ClassKind::GenericDefinition, 0, nullptr);
    k->kind = ClassKind::GenericDefinition;
    k->flags |= TypeAbstract;
    k->genericArguments.assign(static_cast<size_t>(arity), nullptr);
    return k;
}

// Declares through the common path and then corrects what differs for the built-in types. The type
// code decides whether the size is read as a bare value or as a whole instance.
Class* ImageBuilder::DeclarePrimitive(const char* nameSpace, const char* name, int32_t typeCode, size_t size)
{
    ClassKind kind = ClassKind::ValueType;
    if (typeCode == kTypeObject || typeCode == kTypeString || typeCode == kTypeClass)
        kind = ClassKind::Class;
    Class* k = Declare(nameSpace, name, kind, size, nullptr);
    k->typeCode = typeCode;
    k->hasReferences = false;
    // Object is the root. Walks up the parent chain stop at null, so the default parent set by
    // Declare must be removed.
    if (typeCode == kTypeObject)
        k->parent = nullptr;
    if (typeCode == kTypeString)
        k->flags |= TypeSealed;
    if (typeCode == kTypeClass) // System.Array
        k->flags |= TypeAbstract;
    // Repeated because Declare built the two types with its general type code.
    InitTypes(k);
    return k;
}

// Queued bodies run once all images have declared their classes, so a body may name a class from
// any image, whatever the order of registration.
void ImageBuilder::Defer(Class* k, void (*body)(Class*))
{
    State().bodies.push_back([k, body]() { body(k); });
}

void ImageBuilder::DeferFunction(std::function<void()> body)
{
    State().bodies.push_back(std::move(body));
}

// The underlying type is looked up when the queued body runs. The enum then gets its value__
// field, placed directly after the header, before the given body adds to it.
void ImageBuilder::DeferEnum(Class* k, const Class* (*underlying)(), void (*values)(), void (*body)(Class*, void (*)()))
{
    State().bodies.push_back(
        [k, underlying, values, body]()
        {
            k->enumBase = underlying();
            k->hasReferences = false;
            if (k->enumBase == nullptr)
                AddError("enum " + ClassGetFullName(k) + " has an unregistered underlying type");
            else
            {
                auto* f = new Field();
                f->name = "value__";
                f->parent = k;
                f->type = &k->enumBase->byvalType;
                f->flags = Public | 0x600;
                f->offset = 16;
                k->fields.push_back(f);
            }
            body(k, values);
        });
}

// Gives the instance the identity of its definition, including the image, which replaces the one
// set by DeclareInflated. ClassIsGenericList depends on that. An unknown argument is recorded as
// an error but stays in the list, so the positions remain right.
void SetGenericInstance(Class* klass, const Class* definition, std::vector<const Class*> arguments)
{
    if (definition == nullptr)
    {
        AddError("generic instance of an unregistered definition");
        return;
    }
    klass->genericDefinition = definition;
    klass->genericArguments = std::move(arguments);
    klass->name = definition->name;
    klass->nameSpace = definition->nameSpace;
    klass->image = definition->image;
    klass->typeCode = kTypeGenericInstance;
    klass->byvalType.code = kTypeGenericInstance;
    klass->byrefType.code = kTypeGenericInstance;
    for (const Class* a : klass->genericArguments)
        if (a == nullptr)
            AddError("generic instance of " + definition->name + " with an unregistered argument");
}

// ---- Lifetime ------------------------------------------------------------------

namespace
{
struct Settings
{
    std::vector<std::string> commandLine;
    std::string configFolder;
    std::string dataFolder;
    int policy = 0;
};
Settings& GetSettings()
{
    static Settings* s = new Settings();
    return *s;
}
} // namespace

struct Domain
{
    std::string name;
};

namespace
{
Domain g_Domain;
} // namespace

// Only queues the image; Start does the registering. The registration pointers are copied, so the
// caller's array may go away. A call after Start has no effect on the registry.
void DeclareImage(const char* name, const ImageRegistration* registrations, size_t count)
{
    DeclaredImage d;
    d.name = name;
    d.registrations.assign(registrations, registrations + count);
    State().declared.push_back(std::move(d));
}

// Copies the strings, so argv need not outlive the call. The first argc entries must be non-null.
void SetCommandLine(int argc, const char* const* argv)
{
    GetSettings().commandLine.assign(argv, argv + argc);
}
void SetConfigFolder(const char* path)
{
    GetSettings().configFolder = path != nullptr ? path : "";
}
void SetDataFolder(const char* path)
{
    GetSettings().dataFolder = path != nullptr ? path : "";
}
void SetUnhandledExceptionPolicy(int policy)
{
    GetSettings().policy = policy;
}
int GetUnhandledExceptionPolicy()
{
    return GetSettings().policy;
}
// The pointer leads into the stored string and may become invalid at the next SetConfigFolder.
const char* GetConfigFolder()
{
    return GetSettings().configFolder.c_str();
}
const char* GetDataFolder()
{
    return GetSettings().dataFolder.c_str();
}

// Works once per process: the flag is set before anything else, so a second call returns false
// even if the first one failed. The steps depend on each other: declare all classes, run the
// bodies, link, create the type objects, then check the errors.
bool Start(const char* domainName)
{
    RuntimeState& s = State();
    if (s.started)
        return false;
    s.started = true;

    // Names and messages follow the user's locale, but numbers keep '.': every
    // text format of the engine reads and writes them in the "C" locale.
    setlocale(LC_ALL, "");
    setlocale(LC_NUMERIC, "C");

    GcStart();
    g_Domain.name = domainName != nullptr ? domainName : "";

    auto* corlib = new Image();
    corlib->name = "mscorlib.dll";
    // GetCorlib returns the first image, so this one has to be added before any other, and before
    // RegisterCorlib looks up classes through it.
    s.images.push_back(corlib);
    {
        ImageBuilder b(corlib);
        RegisterCorlib(b);
    }
    // The loop iterates the declared list itself, so a registration must not call DeclareImage,
    // which could move the list's storage.
    for (const DeclaredImage& d : s.declared)
    {
        if (ImageOpen(d.name.c_str()) != nullptr)
        {
            AddError("image " + d.name + " declared twice");
            continue;
        }
        auto* image = new Image();
        image->name = d.name;
        s.images.push_back(image);
        ImageBuilder b(image);
        for (ImageRegistration r : d.registrations)
            r(b);
    }
    // Bodies may add more bodies (none do today); run by index.
    for (size_t i = 0; i < s.bodies.size(); ++i)
        s.bodies[i]();
    s.bodies.clear();

    s.linking = true;
    std::vector<Class*> all;
    {
        std::lock_guard<std::mutex> lock(s.arrayClassMutex);
        // The link states are matched to classes by their position in this copy, so it stays
        // unchanged through the pass. Copying also lets the mutex go before linking begins.
        all = s.classes;
    }
    std::vector<uint8_t> linkState(all.size(), 0);
    for (Class* k : all)
        LinkInOrder(k, linkState, all);
    for (Class* k : all)
        MakeSystemType(k);
    // Object's dispatchers call these slots directly.
    const Class* root = ClassOf<Object>();
    // Object has no parent, so its slots follow the order in which its virtual methods were
    // registered. Reordering them there would make the fixed slot constants point to the wrong
    // methods.
    if (VirtualSlot(root, "Equals") != kSlotEquals || VirtualSlot(root, "GetHashCode") != kSlotGetHashCode ||
        VirtualSlot(root, "ToString") != kSlotToString)
        AddError("System.Object's virtual methods are not in their fixed vtable slots");
    s.linking = false;
    s.linked = true;

    // On failure the messages are joined one per line for StartError, and g_Running stays false,
    // so a later Shutdown does nothing.
    if (!s.errors.empty())
    {
        s.startError.clear();
        for (const std::string& e : s.errors)
            s.startError += e + "\n";
        return false;
    }
    g_Running.store(true, std::memory_order_release);
    AttachMainThread();
    return true;
}

const std::string& StartError()
{
    return State().startError;
}

// Has an effect just on the main thread and while the runtime is running, so a repeated call is
// harmless. The collection comes before the flag is cleared, and Start cannot be used again
// afterwards.
void Shutdown()
{
    if (!IsMainThread() || !g_Running.load(std::memory_order_acquire))
        return;
    // The last pump: objects that died before the stop still get their finalizers, here on the main thread.
    GCCollect();
    g_Running.store(false, std::memory_order_release);
}

bool IsRunning()
{
    return g_Running.load(std::memory_order_acquire);
}

Domain* GetDomain()
{
    return &g_Domain;
}

const char* DomainGetName(const Domain* domain)
{
    return domain != nullptr ? domain->name.c_str() : "";
}

// ---- Lookups ---------------------------------------------------------------------

Image* GetCorlib()
{
    RuntimeState& s = State();
    return s.images.empty() ? nullptr : s.images[0];
}

// Finds an image that is already registered, by exact and case-sensitive name; it loads nothing.
Image* ImageOpen(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (Image* image : State().images)
        if (image->name == name)
            return image;
    return nullptr;
}

const char* ImageGetName(const Image* image)
{
    return image != nullptr ? image->name.c_str() : "";
}

// A null namespace means the global one. Nested classes are found by path, as "Outer/Inner" with
// the namespace of the outermost class.
const Class* ClassFromName(const Image* image, const char* nameSpace, const char* name)
{
    if (image == nullptr || name == nullptr)
        return nullptr;
    auto it = image->byName.find(Key(nameSpace != nullptr ? nameSpace : "", name));
    return it == image->byName.end() ? nullptr : it->second;
}

// Takes constant time: a parent of depth 2 has to be entry 1 of the class's ancestor list. A class
// counts as its own parent. Interfaces are not in these lists, so an interface matches just
// itself.
bool ClassHasParent(const Class* klass, const Class* parent)
{
    if (klass == nullptr || parent == nullptr)
        return false;
    size_t depth = parent->ancestors.size();
    if (depth == 0 || parent->IsInterface())
        return klass == parent;
    return klass->ancestors.size() >= depth && klass->ancestors[depth - 1] == parent;
}

bool ClassIsSubclassOf(const Class* klass, const Class* parent)
{
    if (klass == nullptr || parent == nullptr)
        return false;
    // Everything counts as a subclass of Object, including interfaces, which have no parent and
    // would fail the ancestor test.
    if (klass == parent || parent == ClassOf<Object>())
        return true;
    if (parent->IsInterface())
        return std::find(klass->interfaces.begin(), klass->interfaces.end(), parent) != klass->interfaces.end();
    return ClassHasParent(klass, parent);
}

bool ObjectIsInstanceOf(const Object* object, const Class* klass)
{
    return object != nullptr && ClassIsSubclassOf(object->klass, klass);
}

// Searches the class and then its bases, and returns the first method that passes the filters, so
// among overloads the registration order decides. A negative argCount accepts any number of
// parameters. Generic method definitions are passed over.
const Method* ClassGetMethodByName(const Class* klass, const char* name, int argCount, int flags)
{
    if (name == nullptr)
        return nullptr;
    for (const Class* c = klass; c != nullptr; c = c->parent)
    {
        for (const Method* m : c->methods)
        {
            if (m->genericDefinition || m->name != name)
                continue;
            if (argCount >= 0 && static_cast<size_t>(argCount) != m->params.size())
                continue;
            if ((flags & kLookupInstanceOnly) != 0 && m->IsStatic())
                continue;
            if ((flags & kLookupStaticOnly) != 0 && !m->IsStatic())
                continue;
            if ((flags & kLookupNoParameters) != 0 && !m->params.empty())
                continue;
            return m;
        }
        if ((flags & kLookupNoBaseSearch) != 0)
            break;
    }
    return nullptr;
}

// Unlike the method lookup, this does not search the base classes.
const Field* ClassGetFieldByName(const Class* klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    for (const Field* f : klass->fields)
        if (f->name == name)
            return f;
    return nullptr;
}

namespace
{
// Asking for a base attribute also finds derived ones, and the first match in registration order
// wins. The pointer leads into the list, so it holds only until the list changes.
const Attribute* FindAttribute(const std::vector<Attribute>& list, const Class* attributeClass)
{
    if (attributeClass == nullptr)
        return nullptr;
    for (const Attribute& a : list)
        if (ClassIsSubclassOf(a.klass, attributeClass))
            return &a;
    return nullptr;
}
} // namespace

bool ClassHasAttribute(const Class* klass, const Class* attributeClass)
{
    return klass != nullptr && FindAttribute(klass->attributes, attributeClass) != nullptr;
}

bool FieldHasAttribute(const Field* field, const Class* attributeClass)
{
    return field != nullptr && FindAttribute(field->attributes, attributeClass) != nullptr;
}

bool MethodHasAttribute(const Method* method, const Class* attributeClass)
{
    return method != nullptr && FindAttribute(method->attributes, attributeClass) != nullptr;
}

// Looks at the class's own attributes and not at those of its parents. The result may be null even
// if ClassHasAttribute says true, because the default creator gives null when the constructor
// fails.
Object* ClassGetAttribute(const Class* klass, const Class* attributeClass)
{
    const Attribute* a = klass != nullptr ? FindAttribute(klass->attributes, attributeClass) : nullptr;
    return a != nullptr ? a->create() : nullptr;
}

Object* FieldGetAttribute(const Field* field, const Class* attributeClass)
{
    const Attribute* a = field != nullptr ? FindAttribute(field->attributes, attributeClass) : nullptr;
    return a != nullptr ? a->create() : nullptr;
}

// Matches the open definition as well as its instances, since an instance takes over the
// definition's name and image.
bool ClassIsGenericList(const Class* klass)
{
    return klass != nullptr && klass->name == "List`1" && klass->image == GetCorlib();
}

// The field is found by position, so the list's registration must keep it second. A class with
// fewer fields, such as a definition without any, gives null.
const Field* GenericListItemsField(const Class* klass)
{
    if (!ClassIsGenericList(klass) || klass->fields.size() < 2)
        return nullptr;
    return klass->fields[1];
}

// The object is cast without a check, so it must really be a SystemType.
const Class* ClassFromSystemType(const Object* systemType)
{
    if (systemType == nullptr)
        return nullptr;
    return reinterpret_cast<const Class*>(static_cast<const SystemType*>(systemType)->_impl.value);
}

Object* ClassGetSystemType(const Class* klass)
{
    if (klass == nullptr)
        return nullptr;
    return klass->systemType;
}

// Gives "N.A/B" for B nested in N.A, "N.A[]" for an array and "N.Pair`2<N.A,N.B>" for a generic
// instance. Explicit interface implementations are matched by this text, so changing the format
// would break their lookup.
std::string ClassGetFullName(const Class* klass)
{
    if (klass == nullptr)
        return "";
    if (klass->kind == ClassKind::Array)
        return ClassGetFullName(klass->elementClass) + "[]";
    std::string name;
    if (klass->declaringType != nullptr)
        name = ClassGetFullName(klass->declaringType) + "/" + klass->name;
    else if (klass->nameSpace.empty())
        name = klass->name;
    else
        name = klass->nameSpace + "." + klass->name;
    if (klass->genericDefinition != nullptr)
    {
        name += "<";
        for (size_t i = 0; i < klass->genericArguments.size(); ++i)
        {
            if (i != 0)
                name += ",";
            name += ClassGetFullName(klass->genericArguments[i]);
        }
        name += ">";
    }
    return name;
}

std::string TypeGetName(const Type* type)
{
    if (type == nullptr)
        return "";
    std::string name = ClassGetFullName(type->klass);
    if (type->byRef)
        name += "&";
    return name;
}

// Looks at the methods declared by the class itself and takes the first of that name, without
// telling overloads apart.
int32_t VirtualSlot(const Class* klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return -1;
    for (const Method* m : klass->methods)
        if (m->slot >= 0 && m->name == name && (m->flags & MethodVirtual) != 0)
            return m->slot;
    return -1;
}

int32_t InterfaceMethodIndex(const Class* iface, const char* name)
{
    if (iface == nullptr || name == nullptr || !iface->IsInterface())
        return -1;
    for (const Method* m : iface->methods)
        if (m->name == name)
            return m->slot;
    return -1;
}

namespace
{
// The index must be a method slot of that same interface; a larger one would read into the next
// interface's block. Null means that the class lacks the interface or, if abstract, left the
// method open.
const Method* FindInterfaceMethod(const Class* k, const Class* iface, int32_t index)
{
    for (const InterfaceOffset& io : k->interfaceOffsets)
        if (io.iface == iface)
            return k->interfaceMethods[static_cast<size_t>(io.offset + index)];
    return nullptr;
}
} // namespace

const Method* ObjectGetVirtualMethod(const Object* object, const Method* method)
{
    if (object == nullptr || method == nullptr)
        return nullptr;
    const Class* k = object->klass;
    // An interface method's slot counts within its interface and not within a vtable, so it must
    // not reach the vtable lookup below.
    if (method->klass->IsInterface())
        return FindInterfaceMethod(k, method->klass, method->slot);
    // A slot has meaning only in tables descended from the method's class, hence the ancestry
    // test; in an unrelated class the same number would pick another method. Methods without a
    // slot are returned as they are.
    if (method->slot >= 0 && static_cast<size_t>(method->slot) < k->vtable.size() && ClassHasParent(k, method->klass))
        return k->vtable[static_cast<size_t>(method->slot)];
    return method;
}

// Raises where ObjectGetVirtualMethod would return null, so callers can use the result without a
// check.
const Method* InterfaceMethodOf(const Object* object, const Class* iface, int32_t index)
{
    if (object == nullptr)
        RaiseNullReference();
    const Method* m = FindInterfaceMethod(object->klass, iface, index);
    if (m == nullptr)
        RaiseInvalidCast(
            ("Object of class " + ClassGetFullName(object->klass) + " does not implement " + ClassGetFullName(iface))
                .c_str());
    return m;
}

// ---- Array classes -------------------------------------------------------------

const Class* ArrayClassGet(const Class* elementClass, int rank)
{
    if (elementClass == nullptr || rank != 1)
        return nullptr;
    // The usual case takes no lock. The acquire load pairs with the release store at the end, so a
    // class seen here has all the fields written before it was published.
    const Class* cached = elementClass->arrayClass.load(std::memory_order_acquire);
    if (cached != nullptr)
        return cached;
    RuntimeState& s = State();
    Class* k;
    {
        std::lock_guard<std::mutex> lock(s.arrayClassMutex);
        // Checked again because another thread may have made the class while this one waited.
        // Without it, one element type could get two array classes, and comparing class pointers
        // would fail.
        cached = elementClass->arrayClass.load(std::memory_order_acquire);
        if (cached != nullptr)
            return cached;
        k = new Class();
        k->name = elementClass->name + "[]";
        k->nameSpace = elementClass->nameSpace;
        k->image = elementClass->image;
        k->kind = ClassKind::Array;
        k->typeCode = kTypeSZArray;
        k->flags = TypePublic | TypeSealed;
        k->instanceSize = 32;
        // This is the size of an entry when the array class is itself an element type, as in an
        // array of arrays, so it is the size of a reference. The size of this array's own elements
        // is found through elementClass.
        k->elementSize = sizeof(void*);
        k->elementClass = elementClass;
        k->parent = ClassOf<ArrayBase>();
        InitTypes(k);
        s.classes.push_back(k);
        // Before the registry links, the link pass picks the class up; afterwards it is linked here.
        if (s.linked)
        {
            // The mutex is held here and std::mutex is not recursive, so nothing called from these
            // two functions may lock it again, for instance through SnapshotClasses or a new array
            // class.
            LinkClass(k);
            MakeSystemType(k);
        }
        // Published last, because other threads use the pointer without the lock as soon as it is
        // not null.
        elementClass->arrayClass.store(k, std::memory_order_release);
    }
    return k;
}
} // namespace srt
