/*
 * Holds the mesh reference of a game object and pushes it to the mesh renderer beside it. Loading,
 * setting the mesh and adding a component all lead to AssignMeshToRenderer, so the order in which
 * the two components appear does not matter.
 */
#include "Runtime/Meshes/MeshFilter.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/TransferFunctions.h"

KAVEL_IMPLEMENT_CLASS(MeshFilter)

MeshFilter::MeshFilter(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}

void MeshFilter::InitializeClass()
{
    // Data saved with the field name m_LodMesh is read into m_Mesh.
    RegisterFieldRename("MeshFilter", "m_LodMesh", "m_Mesh");
    GameObject::RegisterMessageHandler(kClassID, kOnDidAddComponent, &OnDidAddComponentMessage, Component::kClassID);
}

void MeshFilter::OnDidAddComponentMessage(Object* receiver, int32_t, MessageData&)
{
    // Any addition may be the renderer; telling it again changes nothing.
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer();
}

void MeshFilter::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    // The renderer does not store its mesh reference, so a loaded filter must hand it over.
    AssignMeshToRenderer();
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    AssignMeshToRenderer();
}

void MeshFilter::AssignMeshToRenderer()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    // The exact class match is what makes the static_cast valid.
    auto* renderer = static_cast<MeshRenderer*>(gameObject->QueryComponentExactClassID(MeshRenderer::kClassID));
    // Comparing IDs first spares the renderer from resolving its meshes again.
    if (renderer != nullptr && renderer->GetSharedMesh() != m_Mesh.GetInstanceID())
        renderer->SetSharedMesh(m_Mesh.GetInstanceID());
}

template <class TransferFunction> void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", kMetaScriptField);
}

KAVEL_IMPLEMENT_SERIALIZE(MeshFilter)
KAVEL_INSTANTIATE_TRANSFER(MeshFilter)
