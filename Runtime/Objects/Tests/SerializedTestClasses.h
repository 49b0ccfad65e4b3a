#pragma once

// Serialized test classes with a value and a reference, for the tests of
// cloning and of the unused-asset collection. Test code only.

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/PointerTransfer.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <string>

// A component with a value and a reference, both carried by its transfer.
class ReferencingComponent : public Component
{
    KAVEL_DECLARE_OBJECT_CLASS(ReferencingComponent, Component, 253)
    KAVEL_DECLARE_SERIALIZE(ReferencingComponent)

public:
    ReferencingComponent(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}

    int32_t m_Value = 0;
    PPtr<Object> m_Target;
};

template <class TransferFunction> void ReferencingComponent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
    TRANSFER(m_Target);
}

// An asset: a name and a value.
class CloneableAsset : public EditorExtension
{
    KAVEL_DECLARE_OBJECT_CLASS(CloneableAsset, EditorExtension, 254)
    KAVEL_DECLARE_SERIALIZE(CloneableAsset)

public:
    CloneableAsset(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override { m_Name = name; }

    std::string m_Name;
    int32_t m_Value = 0;
};

template <class TransferFunction> void CloneableAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Name);
    TRANSFER(m_Value);
}

// Hands both classes to the registry before the classes are registered.
inline void RegisterSerializedTestClassCallbacks()
{
    RegisterClassCallbacks(ReferencingComponent::kClassID, &ReferencingComponent::RegisterClass, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(CloneableAsset::kClassID, &CloneableAsset::RegisterClass, nullptr, nullptr, nullptr);
}
