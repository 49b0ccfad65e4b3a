/*
 * Serializes a list of asset references with dependency names, and lets other code read the ids of
 * those assets through a function pointer that is set in InitializeClass and reset in
 * CleanupClass.
 */
#include "Runtime/Assets/PreloadData.h"

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/StoredAsVector.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <string>

KAVEL_IMPLEMENT_CLASS(PreloadData)

namespace
{
void PreloadDataInstanceIDs(Object& preloadData, dynamic_array<InstanceID>& ids)
{
    // The cast below is valid only for this class; an object of another class leaves ids
    // unchanged.
    if (preloadData.GetClassID() == PreloadData::kClassID)
        static_cast<PreloadData&>(preloadData).GetAssetInstanceIDs(ids);
}
} // namespace

PreloadData::PreloadData(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Assets(kMemDynamicArray)
{
}

void PreloadData::InitializeClass()
{
    SetPreloadedInstanceIDsFunction(&PreloadDataInstanceIDs);
}

void PreloadData::CleanupClass()
{
    SetPreloadedInstanceIDsFunction(nullptr);
}

void PreloadData::GetAssetInstanceIDs(dynamic_array<InstanceID>& ids) const
{
    ids.reserve(ids.size() + m_Assets.size());
    for (const PPtr<Object>& asset : m_Assets)
        ids.push_back(asset.GetInstanceID());
}

template <class TransferFunction> void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    StoredAsVector<dynamic_array<PPtr<Object>>> assets{m_Assets};
    transfer.Transfer(assets, "m_Assets");
    // The names hold no object references, so a remapping transfer skips them.
    if constexpr (!TransferFunction::IsRemapping())
    {
        // The names travel through a temporary vector of std::string: filled from the members
        // first, with null as an empty string, and copied back only when reading.
        std::vector<std::string> dependencies;
        for (const ConstantString& dependency : m_Dependencies)
            dependencies.emplace_back(dependency.c_str() != nullptr ? dependency.c_str() : "");
        transfer.Transfer(dependencies, "m_Dependencies");
        if constexpr (TransferFunction::IsReading())
        {
            m_Dependencies.resize(dependencies.size());
            for (size_t i = 0; i < dependencies.size(); ++i)
                m_Dependencies[i].Create(dependencies[i].c_str(), kMemString);
        }
    }
}

KAVEL_IMPLEMENT_SERIALIZE(PreloadData)
