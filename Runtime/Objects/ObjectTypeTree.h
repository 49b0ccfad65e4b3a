#pragma once

#include "Runtime/Serialization/TypeTree.h"

#include <cstddef>
#include <cstdint>

class Object;

// Rebuilds the tree of a live object through its type-tree transfer.
void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags = 0);

// The byte range of a behaviour's managed script instance for the type-tree
// builder: the scripting bridge installs the size query of a managed object's
// class. Without one no script range is recorded.
using ScriptInstanceSizeFunction = size_t (*)(void* managedObject);
void SetScriptInstanceSizeFunction(ScriptInstanceSizeFunction function);
