#pragma once

#include "Runtime/Serialization/PointerRemapTransfer.h"

#include <set>
#include <vector>

// Follows strong references (kMetaStrongReference) and collects the ids of
// every object reached, loading objects from their files as needed.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<InstanceID>& ids) : m_IDs(ids) {}

    InstanceID GenerateInstanceID(InstanceID id, uint32_t metaFlags) override;

private:
    std::set<InstanceID>& m_IDs;
    // Objects found but not visited yet: an explicit work list keeps long
    // chains of references from deepening the call stack.
    std::vector<Object*> m_Pending;
    bool m_Visiting = false;
};

// Collects into ids the object and everything reachable from it through
// strong references.
void CollectReferencedObjects(Object& object, std::set<InstanceID>& ids);
