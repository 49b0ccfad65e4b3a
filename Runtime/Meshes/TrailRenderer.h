#pragma once

#include "Runtime/Camera/ImmediateDraws.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Meshes/Renderer.h"

#include <cstdint>

struct TrailPoint
{
    Vector3f position;
    float time;
};

// The recorded points of one trail: a ring over an array that only grows.
// Geometry jobs read it through references of their own; the main thread
// writes only a block nobody else holds.
class TrailPoints : public ThreadSharedObject
{
public:
    explicit TrailPoints(MemLabelId label) : points(label), label(label) {}
    TrailPoints(const TrailPoints& other)
        : ThreadSharedObject(), points(other.points), head(other.head), tail(other.tail), count(other.count),
          label(other.label)
    {
    }
    TrailPoints& operator=(const TrailPoints&) = delete;

    void Release() const { ReleaseWithLabel(label); }
    uint32_t GetLength() const { return static_cast<uint32_t>(points.size()); }

    dynamic_array<TrailPoint> points;
    uint32_t head = 0; // newest
    uint32_t tail = 0; // oldest
    uint32_t count = 0;
    MemLabelId label;
};

// The five colours of a trail, evenly spaced from the object to the oldest
// point; stored as "Gradient" with "m_Color[0]" to "m_Color[4]".
struct TrailColors
{
    static const char* GetTypeString() { return "Gradient"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    ColorRGBA32 colors[5];
};

// A ribbon behind a moving game object: it records world positions as the
// object moves, drops each m_Time seconds after it was recorded, and builds
// a camera-facing strip per camera view in geometry jobs.
class TrailRenderer : public Renderer
{
    KAVEL_DECLARE_OBJECT_CLASS(TrailRenderer, Renderer, 96)
    KAVEL_DECLARE_SERIALIZE(TrailRenderer)

public:
    TrailRenderer(MemLabelId label, ObjectCreationMode mode);
    ~TrailRenderer() override;

    static void InitializeClass();
    static void CleanupClass();

    void ResetToDefaults() override;
    void UpdateWorldBounds() override;
    // The per-frame update; it puts the trail back into the pending list.
    void RefreshSceneRegistration() override;
    int32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillItem& item) override;
    void TransformChanged();

    float GetTime() const { return m_Time; }
    void SetTime(float time) { m_Time = time; }
    float GetStartWidth() const { return m_StartWidth; }
    void SetStartWidth(float width) { m_StartWidth = width; }
    float GetEndWidth() const { return m_EndWidth; }
    void SetEndWidth(float width) { m_EndWidth = width; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    bool GetAutodestruct() const { return m_Autodestruct; }
    void SetAutodestruct(bool on) { m_Autodestruct = on; }
    const ColorRGBA32* GetColors() const { return m_Colors.colors; }
    void SetColor(int32_t index, ColorRGBA32 color) { m_Colors.colors[index] = color; }

    const TrailPoints& GetPoints() const { return *m_Points; }
    uint32_t GetPointCount() const { return m_Points->count; }
    const MinMaxAABB& GetAccumulatedBounds() const { return m_Bounds; }
    bool GetEmptiedTrigger() const { return m_EmptiedTrigger; }
    bool GetMoved() const { return m_Moved; }

    // The strip this trail last got: where it lies and the view it was built for.
    struct StripRecord
    {
        DynamicVBOChunkHandle chunk;
        uint64_t chunkValue = 0xFFFFFFFF;
        uint32_t vertexOffset = 0;
        Matrix4x4f worldToCamera;
        Matrix4x4f worldToClip;
        uint32_t cullingMask = 0;
    };
    const StripRecord& GetStripRecord() const { return m_Strip; }

    // Builds the strips of the trails that lack one for this view, in one
    // chunk and one scheduling call (main thread).
    static void BuildGeometry(TrailRenderer* const* trails, int32_t count, const Matrix4x4f& worldToCamera,
                              const Matrix4x4f& worldToClip, uint32_t cullingMask);

private:
    static void OnTransformChangedMessage(Object* receiver, int32_t messageID, MessageData& data);
    void MakePointsUnique();
    void RecordPoint(const Vector3f& position, float now);

    float m_Time = 0.0f;
    float m_StartWidth = 1.0f;
    float m_EndWidth = 1.0f;
    TrailColors m_Colors = {};
    float m_MinVertexDistance = 0.0f;
    bool m_Autodestruct = false;

    TrailPoints* m_Points;
    bool m_Moved = false;
    bool m_EmptiedTrigger = false;
    MinMaxAABB m_Bounds;
    StripRecord m_Strip;
};

// The renderer-type callback of trails: the strips of the camera's visible
// trails (main thread, after culling).
void BuildVisibleTrailGeometry(BaseRenderer** renderers, int32_t count, Camera& camera, const void* worldToCamera);
