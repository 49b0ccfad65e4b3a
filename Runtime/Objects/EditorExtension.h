#pragma once

#include "Runtime/Objects/BaseObject.h"

// The common base of game objects, components and assets. Adds no state.
class EditorExtension : public Object
{
    KAVEL_DECLARE_OBJECT_CLASS(EditorExtension, Object, 18)

public:
    EditorExtension(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
};
