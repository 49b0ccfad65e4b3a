/*
 * Stores a subtree's alpha and three flags, and sends a message down the subtree when they or the
 * hierarchy may have changed. Setting the alpha, waking up and parent or children changes lead to
 * NotifyGroupChanged, whose message makes the canvas renderers below mark themselves. Their next
 * sync comes back through GetGroupAlpha, which walks up the transforms and multiplies the alphas
 * it finds, so no product is cached here.
 */
#include "Runtime/UI/CanvasGroup.h"

#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/TransferFunctions.h"

namespace UI
{
namespace
{
// Loaded from disk (0x1) and instantiated (0x4) at once: the subtree is told
// by its own wake-up.
constexpr int32_t kLoadedAndInstantiated = 0x1 | 0x4;

float Clamp01(float alpha)
{
    if (alpha < 0.0f)
        return 0.0f;
    if (alpha > 1.0f)
        return 1.0f;
    return alpha;
}
} // namespace

KAVEL_IMPLEMENT_CLASS(CanvasGroup)

CanvasGroup::CanvasGroup(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Alpha(1.0f), m_Interactable(true), m_BlocksRaycasts(true), m_IgnoreParentGroups(false)
{
}

void CanvasGroup::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformParentChanged, &CanvasGroup::OnHierarchyChanged,
                                       kMessageParamNone);
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChildrenChanged, &CanvasGroup::OnHierarchyChanged,
                                       kMessageParamNone);
}

template <class TransferFunction> void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Alpha);
    TRANSFER(m_Interactable);
    TRANSFER(m_BlocksRaycasts);
    TRANSFER(m_IgnoreParentGroups);
    transfer.Align();
}

KAVEL_IMPLEMENT_SERIALIZE(CanvasGroup)

void CanvasGroup::ResetToDefaults()
{
    // Back to the constructor's values, without telling the subtree.
    Super::ResetToDefaults();
    m_Alpha = 1.0f;
    m_Interactable = true;
    m_BlocksRaycasts = true;
    m_IgnoreParentGroups = false;
}

void CanvasGroup::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    // Both bits must be set to skip: mode 0x1 alone masks to 0x1, not 0x5, and still notifies.
    if ((awakeMode & kLoadedAndInstantiated) != kLoadedAndInstantiated)
        NotifyGroupChanged();
}

void CanvasGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // Brings values that bypassed SetAlpha, such as those from Transfer or SetAlphaInternal, into
    // range.
    m_Alpha = Clamp01(m_Alpha);
}

void CanvasGroup::SetAlpha(float alpha)
{
    if (alpha == m_Alpha)
        return;
    // From 1, a call with 1.5 passes the test above, stores 1 again and still notifies.
    m_Alpha = Clamp01(alpha);
    NotifyGroupChanged();
}

void CanvasGroup::NotifyGroupChanged()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    if (Transform* transform = gameObject->QueryTransform())
    {
        MessageData noParameter;
        transform->SendMessageToSubtree(kOnCanvasGroupChanged, noParameter);
    }
}

void CanvasGroup::OnHierarchyChanged(Object* receiver, int32_t messageID, MessageData& data)
{
    (void)messageID, (void)data;
    static_cast<CanvasGroup*>(receiver)->NotifyGroupChanged();
}

float GetGroupAlpha(Transform* from, const Transform* stop, bool& cut)
{
    cut = false;
    float alpha = 1.0f;
    for (Transform* t = from; t != nullptr && t != stop; t = t->GetParent())
    {
        GameObject* gameObject = t->GetGameObjectPtr();
        if (gameObject == nullptr)
            continue;
        const CanvasGroup* group =
            static_cast<const CanvasGroup*>(gameObject->QueryComponentExactClassID(CanvasGroup::kClassID));
        if (group == nullptr || !group->GetEnabled())
            continue;
        // Multiplied before the flag is read, so a group that ignores its parents still counts
        // itself: 0.5 under a parent of 0.8 gives 0.4, or 0.5 with `cut` set when the lower group
        // ignores its parents.
        alpha *= group->GetAlpha();
        if (group->GetIgnoreParentGroups())
        {
            cut = true;
            break;
        }
    }
    return alpha;
}
} // namespace UI
