#pragma once

#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Objects/UserList.h"

class Mesh;
struct BatchDrawRequest;
struct RenderNode;
struct RenderNodeJobContext;

// Draws the mesh its filter names with one material per sub-mesh, optionally
// adding the vertex channels of a second mesh. It is a user of both meshes,
// so it hears when they change or go away. Main thread, except the node
// job filler, which only reads.
class MeshRenderer : public Renderer
{
    KAVEL_DECLARE_OBJECT_CLASS(MeshRenderer, Renderer, 23)
    KAVEL_DECLARE_SERIALIZE(MeshRenderer)

public:
    MeshRenderer(MemLabelId label, ObjectCreationMode mode);

    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void UpdateLocalBounds() override;
    int32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillItem& item) override;
    InstanceID GetStaticBatchMeshID() const override;

    // The mesh reference the filter gave; not stored.
    void SetSharedMesh(InstanceID mesh);
    InstanceID GetSharedMesh() const { return m_MeshReference; }
    void SetAdditionalVertexStreams(PPtr<Mesh> mesh);
    PPtr<Mesh> GetAdditionalVertexStreams() const { return m_AdditionalVertexStreams; }

    // Re-resolves both references and follows what changed.
    void UpdateCachedMeshes();
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetCachedAdditionalMesh() const { return m_CachedAdditionalMesh; }

    // Writes the mesh part of a node whose transform, probe and material
    // steps are done. False, writing nothing, without scratch memory.
    bool FillRenderNodeMeshData(PerThreadPageAllocator& scratch, RenderNode& node) const;

private:
    static void OnDidModifyMeshMessage(Object* receiver, int32_t messageID, MessageData& data);
    static void OnDidModifyMeshDeleteMessage(Object* receiver, int32_t messageID, MessageData& data);

    Mesh* m_CachedMesh = nullptr;
    Mesh* m_CachedAdditionalMesh = nullptr;
    UserListNode m_MeshUser;
    UserListNode m_AdditionalMeshUser;
    InstanceID m_MeshReference = 0;
    PPtr<Mesh> m_AdditionalVertexStreams;
};

// The two node fillers of mesh renderers (see RenderNodeFillerFunc).
void AddMeshRenderNodes(RenderNodeJobContext& context);
void AddMeshRenderNodesThreaded(RenderNodeJobContext& context);
// Draws the instances of a batch: static-batched stretches with one draw of
// the combined mesh, runs of small meshes as one dynamic batch (when the
// request allows it), every other node alone through its draw callback.
void DrawMeshNodeBatch(const RenderNodeQueue& queue, const BatchDrawRequest& request, const void* passChannels);
