/*
 * Ties a component to its game object: the name and messages go through m_GameObject, and the
 * transfer carries that pointer after the base part. Without a game object, naming and messages do
 * nothing and the class name serves as the name.
 */
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PointerTransfer.h"

KAVEL_IMPLEMENT_CLASS(Component)

Component::Component(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode), m_GameObject(nullptr) {}

void Component::CheckConsistency()
{
    EditorExtension::CheckConsistency();
    // The component's own pointer is taken as right, and the game object's list is repaired to
    // match it. An index of -1 means the list lacks this component.
    if (m_GameObject == nullptr || m_GameObject->GetComponentIndex(this) != -1)
        return;
    LogMessage(
        FormatString("CheckConsistency: GameObject does not reference component %s. Fixing.", GetClassName()).c_str(),
        0, "", __LINE__, kLogModeError, m_GameObject->GetInstanceID());
    m_GameObject->AddComponentInternal(this);
}

const char* Component::GetName() const
{
    return m_GameObject != nullptr ? m_GameObject->GetName() : GetClassName();
}

void Component::SetName(const char* name)
{
    // Renames the whole game object, so GetName changes for its other components too.
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

void Component::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessage(message, data);
}

template <class TransferFunction> void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsSkippingGameObjectReference())
        return;
    TransferPointer(m_GameObject, "m_GameObject", kMetaGameObjectReference, transfer,
                    transfer.NeedsInstanceIDRemapping() && transfer.IsOnLoadingThread());
}

KAVEL_IMPLEMENT_SERIALIZE(Component)
// Derived classes (behaviours, transforms, renderers) start their transfers with this one.
KAVEL_INSTANTIATE_TRANSFER(Component)
