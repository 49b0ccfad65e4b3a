#include "Runtime/Objects/NamedObject.h"

#include "Runtime/Serialization/TransferFunctions.h"

#include <cstring>
#include <string>

KAVEL_IMPLEMENT_ABSTRACT_CLASS(NamedObject)

NamedObject::NamedObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode)
{
    m_Name.CreateEmpty();
}

const char* NamedObject::GetName() const
{
    return m_Name.c_str();
}

void NamedObject::SetName(const char* name)
{
    if (name == nullptr || std::strcmp(name, m_Name.c_str()) == 0)
        return;
    m_Name.Create(name, GetMemoryLabel());
}

template <class TransferFunction> void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The name is interned: it goes through a plain string, which also keeps
    // the current name when a converted read finds none.
    if constexpr (!TransferFunction::IsRemapping())
    {
        std::string name = m_Name.c_str();
        transfer.Transfer(name, "m_Name", kMetaHideInEditor);
        if constexpr (TransferFunction::IsReading())
            SetName(name.c_str());
    }
}

KAVEL_IMPLEMENT_SERIALIZE(NamedObject)
// The asset classes derived from it transfer their name through it.
KAVEL_INSTANTIATE_TRANSFER(NamedObject)
