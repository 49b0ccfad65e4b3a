#pragma once

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class IntermediateRenderer;
class SharedGfxBuffer;
class VertexDeclaration;

// Links a renderer into the list of renderers that draw one source object
// (a canvas, a mesh), so the source can tell them when it goes away.
struct IntermediateUserNode
{
    IntermediateUserNode* prev = nullptr;
    IntermediateUserNode* next = nullptr;
    IntermediateRenderer* renderer = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void Unlink();
};

// The user list a source object keeps. Its owner notifies the users and
// unlinks them before the list goes.
class IntermediateUsers
{
public:
    IntermediateUsers();
    ~IntermediateUsers() { UnlinkAll(); }
    IntermediateUsers(const IntermediateUsers&) = delete;
    IntermediateUsers& operator=(const IntermediateUsers&) = delete;

    void PushFront(IntermediateUserNode& node);
    void UnlinkAll();
    bool Contains(const IntermediateUserNode& node) const;
    bool IsEmpty() const { return m_Root.next == &m_Root; }

    // Calls f(renderer) for each user, front first; f must not unlink.
    template <class F> void ForEach(F&& f) const
    {
        for (const IntermediateUserNode* n = m_Root.next; n != &m_Root; n = n->next)
            f(*n->renderer);
    }

private:
    IntermediateUserNode m_Root;
};

enum IntermediateUserEvent : int32_t
{
    kIntermediateSourceDeleted = 0,
    kIntermediateSourceBoundsChanged = 1,
};
// Event 0 tells every user its source is gone, event 1 that its bounds
// changed; other events do nothing.
void NotifyIntermediateUsers(const IntermediateUsers& users, int32_t event);

// A renderer without a game object, made by engine code for one frame.
class IntermediateRenderer : public BaseRenderer
{
public:
    IntermediateRenderer();
    ~IntermediateRenderer() override;

    // layer: stored when below 32, else 0. Bits 9 and 10 of the flag word
    // are cleared: these renderers have no previous position to draw motion
    // from.
    void Initialize(const Matrix4x4f& matrix, const AABB& localAABB, InstanceID material, int32_t layer,
                    uint32_t castShadows, bool receiveShadows);

    int32_t GetLayer() const override { return m_Layer; }
    int32_t GetMaterialCount() const override { return 1; }
    InstanceID GetMaterial(int32_t) const override { return m_Material; }
    // The bounds are computed once, by Initialize.
    void UpdateWorldBounds() override {}

    uint32_t GetLayerMask() const { return 1u << (static_cast<uint32_t>(m_Layer) & 31u); }
    virtual void OnAssetDeleted() = 0;
    virtual void OnAssetBoundsChanged() {}

    IntermediateUserNode& GetUserNode() { return m_UserNode; }
    ShaderPropertySheet* GetProperties() const { return m_Properties; }

protected:
    IntermediateUserNode m_UserNode;
    InstanceID m_Material = 0;
    ShaderPropertySheet* m_Properties;
    int32_t m_Layer = 0;
};

// One draw call of a canvas batch: its range and the properties set before
// it (one reference held), or none.
struct CanvasSubBatch
{
    DrawRange range;
    ShaderPropertySheet* properties;
};

// A canvas's batch of UI geometry over the canvas's device buffers.
class CanvasBatchIntermediateRenderer final : public IntermediateRenderer
{
public:
    // Takes a block of the canvas-batch pool, initializes the renderer and
    // lists it with the camera, or with the renderer scene when camera is
    // null. Null when the pool gives no block or no list exists.
    static CanvasBatchIntermediateRenderer* Create(IntermediateUsers* canvas, SharedGfxBuffer* vertexBuffer,
                                                   VertexDeclaration* vertexDeclaration, int32_t vertexStride,
                                                   SharedGfxBuffer* indexBuffer, const Matrix4x4f& matrix,
                                                   uint16_t batchSequence, const AABB& localAABB, InstanceID material,
                                                   int32_t layer, uint32_t castShadows, bool receiveShadows,
                                                   Camera* camera);
    ~CanvasBatchIntermediateRenderer() override;
    // Blocks come from and go back to the canvas-batch pool.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    void Initialize(IntermediateUsers* canvas, SharedGfxBuffer* vertexBuffer, VertexDeclaration* vertexDeclaration,
                    int32_t vertexStride, SharedGfxBuffer* indexBuffer, const Matrix4x4f& matrix,
                    uint16_t batchSequence, const AABB& localAABB, InstanceID material, int32_t layer,
                    uint32_t castShadows, bool receiveShadows);
    // Takes one reference on properties when given.
    void AddSubBatch(const DrawRange& range, ShaderPropertySheet* properties);

    int32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillItem& item) override;
    // Gives up the buffers and sub-batches: no node is made afterwards.
    void OnAssetDeleted() override;

    uint32_t GetSubBatchCount() const { return static_cast<uint32_t>(m_SubBatches.size()); }
    uint16_t GetBatchSequence() const { return m_BatchSequence; }

private:
    CanvasBatchIntermediateRenderer();
    void ReleaseResources();

    SharedGfxBuffer* m_VertexBuffer = nullptr;
    SharedGfxBuffer* m_IndexBuffer = nullptr;
    int32_t m_VertexStride = 0;
    VertexDeclaration* m_VertexDeclaration = nullptr;
    uint16_t m_BatchSequence = 0;
    dynamic_array<CanvasSubBatch> m_SubBatches;
};

// The draw data of a canvas-batch node; it holds references of its own, so
// it stays valid after its renderer is deleted, until the node's cleanup.
struct CanvasBatchNodeData
{
    SharedGfxBuffer* vertexBuffer;
    SharedGfxBuffer* indexBuffer;
    int32_t vertexStride;
    VertexDeclaration* vertexDeclaration;
    uint32_t subBatchCount;
    CanvasSubBatch* subBatches;
};
