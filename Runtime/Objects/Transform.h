#pragma once

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/SceneRootList.h"
#include "Runtime/Objects/TransformHierarchy.h"

#include <cstdint>
#include <string>

class RuntimeScene;

// How SetParent treats the moved transform's pose.
enum SetParentMode : int32_t
{
    KeepWorldPose = 1,
    KeepLocalPose = 2,
};

// A transform's place in its tree's hierarchy block.
struct TransformAccess
{
    TransformHierarchy* hierarchy;
    int32_t index;
};

// What a RectTransform saves before a move and re-applies after it: its
// world position and its 16-byte rectangle state.
struct RectTransformReparentState
{
    Vector3f worldPosition;
    float rectangle[4];
};

// Places its game object in a tree: local position, rotation and scale
// relative to the father, the father and the ordered children. All
// transforms of one tree share one TransformHierarchy; the transform keeps a
// serialized copy of its local values that loading fills and that is pushed
// into the hierarchy when it wakes. Main thread only.
class Transform : public Component
{
    KAVEL_DECLARE_OBJECT_CLASS(Transform, Component, 4)
    // The serialized copy (rotation, position, scale), then "m_Children" and
    // "m_Father", which object cloning leaves out. Writing first refreshes the
    // copy from the hierarchy; reading fills the copy and the links only, and
    // the hierarchy takes them when the transform wakes.
    KAVEL_DECLARE_SERIALIZE(Transform)

public:
    using TransformComList = dynamic_array<Transform*>;

    Transform(MemLabelId label, ObjectCreationMode mode);
    // Frees the hierarchy block when this transform owns it (slot 0).
    ~Transform() override;

    // A root leaves its scene's root list.
    void CleanupBeforeDestroy() override;
    // Builds the tree's hierarchy when there is none; mode 0 pushes the
    // serialized copy into the slot and announces a reset; a parentless,
    // non-persistent transform joins a scene's root list.
    void AwakeAfterLoad(int32_t awakeMode) override;
    // Repairs the serialized copy and the children after loading.
    void CheckConsistency() override;
    void ResetToDefaults() override;
    uint32_t GetMessageMask() override;
    void MessageMaskChanged(uint32_t mask) override;

    // --- Hierarchy block --------------------------------------------------
    // The block and slot; builds the tree's hierarchy first when there is none.
    TransformAccess GetHierarchyAccess() const
    {
        if (m_Hierarchy == nullptr)
            const_cast<Transform*>(this)->BuildHierarchy();
        return TransformAccess{m_Hierarchy, static_cast<int32_t>(m_HierarchyIndex)};
    }
    TransformHierarchy* GetHierarchy() const { return m_Hierarchy; }
    uint32_t GetHierarchyIndex() const { return m_HierarchyIndex; }
    // A new exact-size block for the whole tree, filled in pre-order; values
    // come from old slots where there were some, else from the serialized copies.
    void BuildHierarchy();
    // Copies the slots back into the serialized copies, unbinds every
    // transform of the tree and frees the block.
    void DissolveHierarchy();
    // Grows the hierarchy to 2·(used + count) when it cannot take count more
    // slots; false when the memory cannot be had.
    bool EnsureHierarchyCapacity(uint32_t count);
    // The serialized copy takes the slot's values.
    void SyncSerializedFromHierarchy();

    // --- Tree -------------------------------------------------------------
    Transform* GetParent() const { return m_Father; }
    int32_t GetChildrenCount() const { return static_cast<int32_t>(m_Children.size()); }
    Transform& GetChild(int32_t index) const { return *m_Children[static_cast<size_t>(index)]; }
    // Re-parents under the engine's rules; false (and nothing changed) when
    // either game object is being destroyed or activated, when newFather is
    // this transform or below it, or when memory runs out.
    bool SetParent(Transform* newFather, SetParentMode mode = KeepWorldPose);
    // A negative or too large index means the last position.
    void SetSiblingIndex(int32_t index, bool notify = true);
    // Detaches from the father for the destruction of the game object.
    void RemoveFromParent();
    Transform& GetRoot();
    // True when other is this transform or one of its ancestors.
    bool IsChildOf(const Transform& other) const;
    // The number of ancestors.
    int32_t GetDepth() const;
    int32_t CountSubtree() const;
    // The transform's root-list scene, else its root's.
    RuntimeScene* GetScene() const;
    bool IsInSceneRootList() const { return m_SceneRootLink.IsInList(); }

    // Relative lookup by a path of names ("a/b", "..", "../c", "/root/x").
    Transform* Find(const char* path);
    // Names from below ancestor (or from the root) down to this transform.
    std::string CalculatePath(const Transform* ancestor) const;

    // Loading and cloning set these directly; nothing else is maintained.
    TransformComList& GetChildrenInternal() { return m_Children; }
    void SetParentInternal(Transform* father) { m_Father = father; }
    const Vector3f& GetSerializedLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetSerializedLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetSerializedLocalScale() const { return m_LocalScale; }
    void SetSerializedLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);

    // --- Local and world values -------------------------------------------
    Vector3f GetLocalPosition() const;
    Quaternionf GetLocalRotation() const;
    Vector3f GetLocalScale() const;
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    void GetLocalToWorldMatrixOut(Matrix4x4f& out) const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    Matrix3x3f GetWorldScaleMatrix() const;
    Vector3f GetWorldScaleLossy() const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformVector(const Vector3f& vector) const;
    int32_t GetTransformScaleClass() const;

    // Setters store and, when any component differs, mark the subtree changed
    // and announce the change.
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // Takes source's world position, rotation and scale (and a rectangle's
    // state) under this transform's own parent; announces nothing.
    void CopyWorldPoseFrom(Transform& source);
    // World setters that announce nothing.
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetRotationWithoutNotification(const Quaternionf& rotation);
    void SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    // Local setters that keep the change pending until FlushPendingChanges.
    void SetLocalPositionWithoutNotification(const Vector3f& position);
    void SetLocalRotationWithoutNotification(const Quaternionf& rotation);
    void SetLocalScaleWithoutNotification(const Vector3f& scale);

    // --- Notification -----------------------------------------------------
    // Accumulates the bits over the subtree at slot and sends
    // "OnTransformChanged" to each interested slot's game object, in pre-order.
    static void SendTransformChanged(TransformHierarchy& hierarchy, int32_t slot, uint32_t bits);
    void NotifyChanged(uint32_t bits);
    // SendTransformChanged, then for a parent change the active-state refresh
    // and "OnTransformParentChanged" to the subtree, else for a sibling-order
    // change "OnTransformChildrenChanged" to the father.
    void NotifyHierarchyChange(uint32_t bits);
    // To the game object of each transform of the subtree, in pre-order.
    void SendMessageToSubtree(const MessageIdentifier& message, MessageData& data);
    // Sends the pending bits of each changed subtree once.
    void FlushPendingChanges();

protected:
    // RectTransform hooks: a plain transform has no rectangle.
    virtual void SaveBeforeReparent(RectTransformReparentState& state) { (void)state; }
    virtual void RestoreAfterReparent(const RectTransformReparentState& state) { (void)state; }
    // Stores the two-component position without notification.
    virtual void SetRectPositionWithoutNotification(float x, float y)
    {
        (void)x;
        (void)y;
    }

private:
    friend struct TransformHierarchy;
    friend class GameObject;
    friend class RuntimeScene;
    friend void RemoveTransformFromSceneRoots(Transform& transform);

    void ReleaseHierarchy();
    int32_t GetLastDescendantIndex() const;
    void RemoveFromChildrenOf(Transform& father);
    void AddToSceneForNewRoot();
    // Stores a local value in the slot; the result says whether it changed.
    bool StoreLocalPosition(const TransformAccess& access, const Vector3f& position);
    bool StoreLocalRotation(const TransformAccess& access, const Quaternionf& rotation);
    bool StoreLocalScale(const TransformAccess& access, const Vector3f& scale);
    Vector3f WorldToLocalPosition(const TransformAccess& access, const Vector3f& position) const;
    Quaternionf WorldToLocalRotation(const TransformAccess& access, const Quaternionf& rotation) const;

    TransformHierarchy* m_Hierarchy;
    uint32_t m_HierarchyIndex;
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    TransformComList m_Children;
    Transform* m_Father;
    TransformRootLink m_SceneRootLink;
    RuntimeScene* m_Scene;
};

// Looks up every active game object (tagged ones first, then untagged) whose
// name is the path's first segment and continues below its transform. A
// leading '/' asks for a root.
Transform* FindTransformByAbsolutePath(const char* path);
