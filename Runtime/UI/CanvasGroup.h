#pragma once

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>

class Transform;

namespace UI
{
// Fades and gates a subtree of UI: its alpha multiplies into every graphic
// below it, its flags are read by the toolkit. It stores four values and
// tells its subtree when they may have changed; it computes nothing.
class CanvasGroup : public Behaviour
{
    KAVEL_DECLARE_OBJECT_CLASS(CanvasGroup, Behaviour, 225)
    // The Behaviour part, "m_Alpha", the three flags, aligned to 4.
    KAVEL_DECLARE_SERIALIZE(CanvasGroup)

public:
    CanvasGroup(MemLabelId label, ObjectCreationMode mode);

    void AwakeAfterLoad(int32_t awakeMode) override;
    // Out-of-range alphas are clamped to [0, 1].
    void CheckConsistency() override;
    void ResetToDefaults() override;

    // The handlers of the parent and children changes.
    static void InitializeClass();

    float GetAlpha() const { return m_Alpha; }
    // Compared exactly before clamping: any other value stores and notifies.
    void SetAlpha(float alpha);
    bool GetInteractable() const { return m_Interactable; }
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }

    // "OnCanvasGroupChanged" to the subtree, own game object first, while active.
    void NotifyGroupChanged();

    // Test and loading access to the stored flags.
    void SetFlagsInternal(bool interactable, bool blocksRaycasts, bool ignoreParentGroups)
    {
        m_Interactable = interactable;
        m_BlocksRaycasts = blocksRaycasts;
        m_IgnoreParentGroups = ignoreParentGroups;
    }
    void SetAlphaInternal(float alpha) { m_Alpha = alpha; }

protected:
    void RegisterWithManager() override { NotifyGroupChanged(); }
    void UnregisterFromManager() override { NotifyGroupChanged(); }

private:
    static void OnHierarchyChanged(Object* receiver, int32_t messageID, MessageData& data);

    float m_Alpha;
    bool m_Interactable;
    bool m_BlocksRaycasts;
    bool m_IgnoreParentGroups;
};

// The product of the alphas of the enabled groups (exactly CanvasGroup) from
// `from` up to, not including, `stop`. A group that ignores its parents ends
// the walk; `cut` then says so.
float GetGroupAlpha(Transform* from, const Transform* stop, bool& cut);
} // namespace UI
