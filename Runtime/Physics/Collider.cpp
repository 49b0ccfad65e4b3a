#include "Runtime/Physics/Collider.h"

#include <algorithm>

KAVEL_IMPLEMENT_ABSTRACT_CLASS(Collider)

Collider::Collider(MemLabelId label, ObjectCreationMode mode) : Component(label, mode), m_IgnoreList(kMemPhysics) {}

bool Collider::IsIgnoring(const Collider* other) const
{
    return std::binary_search(m_IgnoreList.begin(), m_IgnoreList.end(), other);
}

void Collider::SetIgnoring(const Collider* other, bool ignore)
{
    const Collider** at = std::lower_bound(m_IgnoreList.begin(), m_IgnoreList.end(), other);
    const bool present = at != m_IgnoreList.end() && *at == other;
    if (ignore && !present)
        m_IgnoreList.insert(at, &other, &other + 1);
    else if (!ignore && present)
        m_IgnoreList.erase(at);
}
