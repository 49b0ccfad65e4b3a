/*
 * Keeps the registered classes by id and by name and answers which class derives from which.
 * RegisterClassType fills the maps; RegisterAllClasses runs the registerClass callbacks and then
 * numbers the class tree into g_DerivedTable, so that a class and its descendants occupy one run
 * of positions. A derivation test is then a subtraction and a comparison. The later start-up
 * passes and the cleanup pass walk the same callback rows, which cleanup frees at its end.
 */
#include "Runtime/Objects/ClassRegistry.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Core/Utilities/LabeledAllocator.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/BaseObject.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace
{
using ClassIDToTypeMap =
    std::map<int32_t, ClassType*, std::less<int32_t>, LabeledAllocator<std::pair<const int32_t, ClassType*>>>;
using NameToClassIDMap =
    std::map<const char*, int32_t, CStringLess, LabeledAllocator<std::pair<const char* const, int32_t>>>;
using CallbackRows = std::vector<ClassCallbacks, LabeledAllocator<ClassCallbacks>>;

// Start-up and shutdown run on the main thread; afterwards these are only read.
ClassIDToTypeMap* g_ClassIDToType = nullptr;
NameToClassIDMap* g_NameToClassID = nullptr;
CallbackRows* g_CallbackRows = nullptr;
// The records of g_ClassIDToType by class id (every registered id is below
// kClassIDBound): a look-up per produced object without a tree walk.
std::array<const ClassType*, kClassIDBound> g_ClassTypeByID{};

// Far above the positions the table assigns, so an unregistered class never falls inside a
// registered range: against a base at position 5 with count 3, 0x80000000 - 5 gives 0x7FFFFFFB,
// which is not below 3.
constexpr int32_t kUnregisteredPosition = static_cast<int32_t>(0x80000000u);

constexpr std::array<DerivedClassRange, kClassIDBound> MakeUnregisteredTable()
{
    std::array<DerivedClassRange, kClassIDBound> table{};
    for (DerivedClassRange& entry : table)
        entry = DerivedClassRange{kUnregisteredPosition, 0};
    return table;
}

// Indexed by class id. Constant-initialized, so that an unregistered id derives
// from nothing even before the table is built.
constinit std::array<DerivedClassRange, kClassIDBound> g_DerivedTable = MakeUnregisteredTable();

// Each map is made only if it is null, because both the runtime-static registration and
// RegisterClassType come here and either may be first.
void CreateClassMaps()
{
    if (g_ClassIDToType == nullptr)
        g_ClassIDToType = KavelNew<ClassIDToTypeMap>(
            kMemBaseObject, LabeledAllocator<std::pair<const int32_t, ClassType*>>(kMemPermanent));
    if (g_NameToClassID == nullptr)
        g_NameToClassID = KavelNew<NameToClassIDMap>(
            kMemBaseObject, LabeledAllocator<std::pair<const char* const, int32_t>>(kMemPermanent));
}

void DestroyClassMaps(void*)
{
    KavelDelete(g_ClassIDToType, kMemBaseObject);
    KavelDelete(g_NameToClassID, kMemBaseObject);
    g_ClassTypeByID.fill(nullptr);
    g_ClassIDToType = nullptr;
    g_NameToClassID = nullptr;
}

RuntimeStaticRegistration g_ClassMapsRegistration([](void*) { CreateClassMaps(); }, &DestroyClassMaps, 0);

bool IsValidClassID(int32_t classID)
{
    return classID >= 0 && classID < kClassIDBound;
}

void LogClassIDOutOfRange(int32_t classID, const char* what)
{
    LogMessage(FormatString("Class ID %d (%s) is out of range: class ids must lie between 0 and %d.", classID, what,
                            kClassIDBound - 1)
                   .c_str(),
               0, "", __LINE__, kLogModeError);
}

struct DerivedNode
{
    int32_t classID;
    int32_t firstChild;
    int32_t nextSibling;
};

// Adds the class after its chain of bases, by recursion, so the parent's node exists before it is
// linked. A class that already has a node is returned as it is, which lets many classes share a
// base whatever order they come in.
int32_t AddNode(std::vector<DerivedNode>& nodes, int32_t (&nodeOfClass)[kClassIDBound], const ClassType& type)
{
    if (nodeOfClass[type.classID] >= 0)
        return nodeOfClass[type.classID];
    // Node 0 is the root, so a class with no base, or with one whose id is out of range, hangs
    // directly below it.
    int32_t parent = 0;
    if (type.base != nullptr && IsValidClassID(type.base->classID) && type.base->classID != 0)
        parent = AddNode(nodes, nodeOfClass, *type.base);
    const int32_t index = static_cast<int32_t>(nodes.size());
    // The new node goes to the front of its parent's child list, so siblings are numbered in
    // reverse order of arrival. The derivation test needs only unbroken subtrees, not a sibling
    // order.
    nodes.push_back(DerivedNode{type.classID, -1, nodes[parent].firstChild});
    nodes[parent].firstChild = index;
    nodeOfClass[type.classID] = index;
    return index;
}

// Pre-order positions; returns the subtree size.
int32_t AssignPositions(const std::vector<DerivedNode>& nodes, int32_t node, int32_t& nextPosition)
{
    // The position is taken before the children are visited and the count includes the class
    // itself. For a root with child A, which has child B, the entries {position, count} become {0,
    // 3}, {1, 2} and {2, 1}.
    const int32_t position = nextPosition++;
    int32_t count = 1;
    for (int32_t child = nodes[node].firstChild; child >= 0; child = nodes[child].nextSibling)
        count += AssignPositions(nodes, child, nextPosition);
    g_DerivedTable[nodes[node].classID] = DerivedClassRange{position, count};
    return count;
}

void BuildDerivedClassTable()
{
    std::vector<DerivedNode> nodes;
    int32_t nodeOfClass[kClassIDBound];
    for (int32_t& n : nodeOfClass)
        n = -1;
    // Must be pushed first: AddNode uses index 0 as the default parent, and the numbering starts
    // there.
    nodes.push_back(DerivedNode{0, -1, -1});
    nodeOfClass[0] = 0;
    if (g_ClassIDToType != nullptr)
        for (const auto& entry : *g_ClassIDToType)
            AddNode(nodes, nodeOfClass, *entry.second);
    // Clears the entries of an earlier build, so that ids without a node read as unregistered.
    g_DerivedTable = MakeUnregisteredTable();
    int32_t nextPosition = 0;
    AssignPositions(nodes, 0, nextPosition);
}

using RowMember = ClassCallbackFunction ClassCallbacks::*;

// Ascending class id; the row count is re-read after every call because a
// callback may add rows.
void RunCallbackPass(RowMember member)
{
    // Walks by index because a callback that adds rows may reallocate the vector. A row added at
    // or below the current index is not reached in this pass.
    for (size_t i = 0; g_CallbackRows != nullptr && i < g_CallbackRows->size(); ++i)
    {
        const ClassCallbackFunction function = (*g_CallbackRows)[i].*member;
        if (function != nullptr)
            function();
    }
}
} // namespace

void Object::RegisterClass()
{
    Object::RegisterClassType(kClassID, s_ClassType, nullptr, "Object", static_cast<int32_t>(sizeof(Object)), nullptr,
                              true);
}

void RegisterClassCallbacks(int32_t classID, ClassCallbackFunction registerClass, ClassCallbackFunction initialize,
                            ClassCallbackFunction postInitialize, ClassCallbackFunction cleanup)
{
    if (!IsValidClassID(classID))
    {
        LogClassIDOutOfRange(classID, "class callbacks");
        return;
    }
    if (g_CallbackRows == nullptr)
        g_CallbackRows = KavelNew<CallbackRows>(kMemBaseObject, LabeledAllocator<ClassCallbacks>(kMemBaseObject));
    // Ids skipped over get rows of null callbacks, which the passes ignore: registering id 4 first
    // makes rows 0 to 4.
    if (g_CallbackRows->size() < static_cast<size_t>(classID) + 1)
        g_CallbackRows->resize(static_cast<size_t>(classID) + 1);
    ClassCallbacks& row = (*g_CallbackRows)[static_cast<size_t>(classID)];
    if (row.registerClass || row.initialize || row.postInitialize || row.cleanup)
    {
        char buffer[512];
        std::snprintf(buffer, sizeof(buffer), "ClassID: %d is already registered. ClassID's have to be unique",
                      classID);
        LogMessage(buffer, 0, "", __LINE__, kLogModeSevereError);
    }
    row = ClassCallbacks{registerClass, initialize, postInitialize, cleanup};
}

void Object::RegisterClassType(int32_t classID, ClassType& record, const ClassType* base, const char* name,
                               int32_t instanceSize, ObjectFactoryFunction factory, bool isAbstract)
{
    if (!IsValidClassID(classID))
    {
        LogClassIDOutOfRange(classID, name ? name : "");
        return;
    }
    CreateClassMaps();
    // The first registration of an id wins, and a repeated one returns before it touches the
    // record.
    if (g_ClassIDToType->find(classID) != g_ClassIDToType->end())
        return;
    // Only the pointer is stored, so a base may be registered after its derived classes. Its id is
    // read when the table is built and must be set by then.
    record.base = base;
    record.factory = factory;
    record.name = name;
    record.classID = classID;
    record.size = instanceSize;
    record.isAbstract = isAbstract;
    // The maps keep the addresses of the record and of the name, not copies, so both must outlive
    // the maps.
    g_ClassIDToType->emplace(classID, &record);
    g_ClassTypeByID[static_cast<size_t>(classID)] = &record;
    g_NameToClassID->emplace(name, classID);
}

const ClassType* Object::GetClassType(int32_t classID)
{
    return IsValidClassID(classID) ? g_ClassTypeByID[static_cast<size_t>(classID)] : nullptr;
}

const char* Object::ClassIDToString(int32_t classID)
{
    const ClassType* type = GetClassType(classID);
    return type != nullptr ? type->name : "";
}

int32_t Object::StringToClassID(const char* name)
{
    // Failure is -1 because 0 is itself a valid class id.
    if (g_NameToClassID == nullptr || name == nullptr)
        return -1;
    NameToClassIDMap::const_iterator it = g_NameToClassID->find(name);
    return it != g_NameToClassID->end() ? it->second : -1;
}

int32_t Object::StringToClassID(const std::string& name)
{
    return StringToClassID(name.c_str());
}

int32_t Object::GetBaseClassID(int32_t classID)
{
    const ClassType* type = GetClassType(classID);
    // 0 also stands for an unregistered id and for a class without a base, so a walk up the bases
    // has to stop at 0.
    return type != nullptr && type->base != nullptr ? type->base->classID : 0;
}

DerivedClassRange GetDerivedClassRange(int32_t classID)
{
    // As unsigned, a negative id becomes a huge number, so one comparison checks both ends of the
    // range.
    if (static_cast<uint32_t>(classID) >= static_cast<uint32_t>(kClassIDBound))
        return DerivedClassRange{kUnregisteredPosition, 0};
    return g_DerivedTable[classID];
}

bool Object::IsDerivedFromClassID(int32_t classID, int32_t baseClassID)
{
    // Ids outside the table derive from nothing and nothing derives from them.
    if (static_cast<uint32_t>(classID) >= static_cast<uint32_t>(kClassIDBound) ||
        static_cast<uint32_t>(baseClassID) >= static_cast<uint32_t>(kClassIDBound))
        return false;
    const DerivedClassRange& a = g_DerivedTable[classID];
    const DerivedClassRange& b = g_DerivedTable[baseClassID];
    // True when a's position lies in b's run, b itself included. With A at {1, 2} and B at {2, 1},
    // B from A gives 2 - 1 = 1, below 2; A from B wraps to 0xFFFFFFFF, not below 1. An
    // unregistered base has count 0, which nothing is below.
    return static_cast<uint32_t>(a.position) - static_cast<uint32_t>(b.position) < static_cast<uint32_t>(b.count);
}

// Appends to the result without clearing it, in ascending id order. The class itself is included
// when it is registered and passes the abstract filter. Before the derived table is built nothing
// matches.
void Object::FindAllDerivedClasses(int32_t classID, dynamic_array<int32_t>& result, bool onlyNonAbstract)
{
    if (g_ClassIDToType == nullptr)
        return;
    for (const auto& entry : *g_ClassIDToType)
    {
        if (!IsDerivedFromClassID(entry.first, classID))
            continue;
        if (onlyNonAbstract && entry.second->isAbstract)
            continue;
        result.push_back(entry.first);
    }
}

void Object::RegisterAllClasses()
{
    RunCallbackPass(&ClassCallbacks::registerClass);
    // Has to follow the pass, since the tree is built from the records registered so far. A class
    // registered later derives from nothing until the table is built again.
    BuildDerivedClassTable();
    if (g_ClassIDToType != nullptr)
        for (auto& entry : *g_ClassIDToType)
        {
            entry.second->derivedPosition = g_DerivedTable[entry.first].position;
            entry.second->derivedCount = g_DerivedTable[entry.first].count;
        }
}

void Object::InitializeAllClasses()
{
    RunCallbackPass(&ClassCallbacks::initialize);
}

void Object::PostInitializeAllClasses()
{
    RunCallbackPass(&ClassCallbacks::postInitialize);
}

void Object::CleanupAllClasses()
{
    // Runs in ascending id order like the start-up passes, not in reverse. The rows are freed only
    // afterwards because the pass reads them; the class maps stay until DestroyClassMaps.
    RunCallbackPass(&ClassCallbacks::cleanup);
    KavelDelete(g_CallbackRows, kMemBaseObject);
    g_CallbackRows = nullptr;
}
