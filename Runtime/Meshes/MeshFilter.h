#pragma once

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"

class Mesh;

// Names the mesh drawn at its game object and hands it to the game object's
// mesh renderer, whichever of the two was added first.
class MeshFilter : public Component
{
    KAVEL_DECLARE_OBJECT_CLASS(MeshFilter, Component, 33)
    KAVEL_DECLARE_SERIALIZE(MeshFilter)

public:
    MeshFilter(MemLabelId label, ObjectCreationMode mode);

    static void InitializeClass();

    void AwakeAfterLoad(int32_t awakeMode) override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Stores the reference and tells the renderer.
    void SetSharedMesh(PPtr<Mesh> mesh);

    // Gives the game object's mesh renderer this filter's mesh when it holds
    // another one.
    void AssignMeshToRenderer();

private:
    static void OnDidAddComponentMessage(Object* receiver, int32_t messageID, MessageData& data);

    PPtr<Mesh> m_Mesh;
};
