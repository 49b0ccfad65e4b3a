/*
 * Rebuilds a type tree by running the live object's own type-tree transfer into a builder that
 * already knows the object's address range. For a behaviour script, the managed instance's range
 * is added before the transfer, provided a wrapper and a size function both exist.
 */
#include "Runtime/Objects/ObjectTypeTree.h"

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#include <atomic>

namespace
{
std::atomic<ScriptInstanceSizeFunction> g_ScriptInstanceSize{nullptr};
} // namespace

void SetScriptInstanceSizeFunction(ScriptInstanceSizeFunction function)
{
    g_ScriptInstanceSize.store(function, std::memory_order_release);
}

void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags)
{
    tree.Reset();
    const ClassType* type = Object::GetClassType(object.GetClassID());
    // A missing class record or a size of 0 gives the builder a zero-length range.
    const size_t size = type != nullptr && type->size > 0 ? static_cast<size_t>(type->size) : 0;
    TypeTreeBuilder builder(flags, tree, &object, size);
    if (object.GetClassID() == kMonoBehaviourClassID)
    {
        ScriptingObjectPtr instance = object.GetManagedWrapper();
        ScriptInstanceSizeFunction instanceSize = g_ScriptInstanceSize.load(std::memory_order_acquire);
        if (instance != nullptr && instanceSize != nullptr)
            builder.SetScriptingObject(instance, instanceSize(instance));
    }
    object.TransferBuildTypeTree(builder);
}
