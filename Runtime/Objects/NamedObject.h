#pragma once

#include "Runtime/Core/Strings/ConstantString.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Serialization/TransferMacros.h"

// The base of every asset class: an object with a name.
class NamedObject : public EditorExtension
{
    KAVEL_DECLARE_OBJECT_CLASS(NamedObject, EditorExtension, 130)
    KAVEL_DECLARE_SERIALIZE(NamedObject)

public:
    NamedObject(MemLabelId label, ObjectCreationMode mode);

    const char* GetName() const override;
    // An equal name changes nothing.
    void SetName(const char* name) override;

private:
    ConstantString m_Name;
};
