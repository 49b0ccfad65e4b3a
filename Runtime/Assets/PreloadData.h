#pragma once

#include "Runtime/Core/Strings/ConstantString.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

#include <vector>

// Stored at local id 1 of a shared-assets file: the assets to load before the
// rest of the file, and the asset bundles the file depends on.
class PreloadData : public NamedObject
{
    KAVEL_DECLARE_OBJECT_CLASS(PreloadData, NamedObject, 150)
    KAVEL_DECLARE_SERIALIZE(PreloadData)

public:
    PreloadData(MemLabelId label, ObjectCreationMode mode);

    bool SkipInDependencyScan() const override { return true; }

    // Hands the global-manager loading the asset list of preload data.
    static void InitializeClass();
    static void CleanupClass();

    // The asset instance ids, in stored order, appended to ids.
    void GetAssetInstanceIDs(dynamic_array<InstanceID>& ids) const;

    dynamic_array<PPtr<Object>> m_Assets;
    std::vector<ConstantString> m_Dependencies;
};
