#pragma once

#include "Runtime/Objects/ObjectTypes.h"

// What subsystems that mark their own roots during an unused-asset
// collection are handed: each id passed in is kept, and its references are
// followed in turn.
class UnusedAssetVisitor
{
public:
    virtual void MarkDependency(InstanceID id) = 0;

protected:
    ~UnusedAssetVisitor() = default;
};

// Marks everything reachable from the scenes, the global managers, the
// objects flagged to stay and the marking callbacks, and deletes the rest in
// batches. Main thread only.
void CollectUnusedAssets(bool includeScripts);
