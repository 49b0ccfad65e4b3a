/*
 * Manages what a generation job shares with others, and sends its inputs to the kit. Copying a job
 * shares the package link, archive and shared objects by reference count and copies the remaining
 * fields, so each copy can be destroyed on its own. PushSubstanceInputs then walks the inputs of a
 * linked job in one of two passes, values or hints, and collects the UIDs of the outputs they
 * alter.
 */
#include "Runtime/Textures/Procedural/ProceduralMaterialData.h"

#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/Textures/Procedural/SubstancePackage.h"

// Assignment releases the pointers held before, so it relies on the members' initial values being
// valid to release.
ProceduralMaterialData::ProceduralMaterialData(const ProceduralMaterialData& other)
{
    *this = other;
}

ProceduralMaterialData& ProceduralMaterialData::operator=(const ProceduralMaterialData& other)
{
    if (this == &other)
        return *this;
    SetPackageLink(other.packageLink);
    materialID = other.materialID;
    flags = other.flags;
    inputs = other.inputs;
    inputImages = other.inputImages;
    outputs = other.outputs;
    prototypeName = other.prototypeName;
    loadingBehavior = other.loadingBehavior;
    hash = other.hash;
    SetArchiveData(other.archiveData);
    // New references are taken before the old ones go, because both jobs may hold the same object
    // and this one's reference could be the last.
    for (const auto& entry : other.sharedObjects)
        entry.second->AddRef();
    for (const auto& entry : sharedObjects)
        ThreadSharedObject::ReleaseAndDelete(entry.second);
    sharedObjects = other.sharedObjects;
    return *this;
}

ProceduralMaterialData::~ProceduralMaterialData()
{
    ReleaseLinkAndArchive();
    for (const auto& entry : sharedObjects)
        ThreadSharedObject::ReleaseAndDelete(entry.second);
}

void ProceduralMaterialData::ReleaseLinkAndArchive()
{
    SetPackageLink(nullptr);
    SetArchiveData(nullptr);
}

void ProceduralMaterialData::SetArchiveData(SubstanceArchiveData* data)
{
    // Same order as above, so that setting the archive already held cannot delete it.
    if (data)
        data->AddRef();
    ThreadSharedObject::ReleaseAndDelete(archiveData);
    archiveData = data;
}

void ProceduralMaterialData::SetPackageLink(SubstancePackageLink* link)
{
    if (link)
        RetainPackageLink(link);
    ReleasePackageLink(packageLink);
    packageLink = link;
}

KitHandle* ProceduralMaterialData::GetKitHandle() const
{
    return packageLink ? packageLink->handle : nullptr;
}

void ProceduralMaterialData::MarkInputsDirty()
{
    for (SubstanceInput& input : inputs)
        input.flags |= kSubstanceInputDirty;
}

// Pass 1 sends hints and clears the changed and dirty marks; any other pass sends values and
// leaves the marks for it. After a hint pass, a value pass would therefore send only images. A
// failed push is reported and the loop goes on with the next input.
void PushSubstanceInputs(ProceduralMaterialData& job, int pass, bool& changed, std::set<uint32_t>& wanted,
                         SubstanceErrorReporter report)
{
    KitHandle* handle = job.GetKitHandle();
    size_t imageIndex = 0;
    for (SubstanceInput& input : job.inputs)
    {
        const bool isImage = input.internalType == kSubstanceInternalTypeImage;
        // Fixed inputs are never pushed as values. When dirty they still get past the check below,
        // so the outputs they alter are requested.
        const bool skip = (job.flags & kProceduralFixedSpecialInputs) && IsSubstanceFixableInput(input.name);
        bool forced = false;
        if (input.flags & kSubstanceInputDirty)
        {
            changed = true;
            forced = true;
        }
        else if (skip)
        {
            // A skipped image still uses up its slot, or the images after it would shift by one.
            imageIndex += isImage;
            continue;
        }

        if (pass == 1)
        {
            if (input.flags & (kSubstanceInputChanged | kSubstanceInputHintRequested))
            {
                if (!(input.flags & kSubstanceInputNoHint))
                {
                    const int r = KitPushInput(handle, kKitPushHint, input.internalIndex, input.internalType, nullptr, 0);
                    if (r != 0)
                        report("Failed to apply substance input as hint", job.materialID, static_cast<uint32_t>(r));
                }
                changed = true;
                input.flags &= ~kSubstanceInputChanged;
            }
            if (forced)
            {
                changed = true;
                input.flags &= ~kSubstanceInputDirty;
            }
        }
        else if (forced || (input.flags & kSubstanceInputChanged) || isImage)
        {
            if (!skip)
            {
                // ints and image live until the end of this block because value may point to them
                // when the push happens.
                const void* value = nullptr;
                int32_t ints[4];
                KitImageDesc image;
                if (input.internalType >= 0 && input.internalType <= 3)
                    value = input.value.scalar;
                else if (IsSubstanceIntegerType(input.internalType))
                {
                    for (int i = 0; i < 4; ++i)
                        ints[i] = static_cast<int32_t>(input.value.scalar[i]);
                    value = ints;
                }
                else if (isImage)
                {
                    if (imageIndex < job.inputImages.size())
                    {
                        const SubstanceInputImage& source = job.inputImages[imageIndex];
                        // The descriptor points into the job's own pixels, without a copy. An
                        // image without pixels is still pushed, with a null pointer.
                        image = {source.width, source.height, source.pixels.empty() ? nullptr : source.pixels.data()};
                        value = &image;
                    }
                    else
                        report("Failed to apply substance input image", job.materialID, 0);
                }
                else
                    report("Unsupported substance input type", job.materialID, 0);
                // value is still null after an unsupported type or a missing image slot, so
                // nothing is pushed for those.
                if (value &&
                    KitPushInput(handle, kKitPushValue, input.internalIndex, input.internalType, value, 0) != 0)
                    report("Failed to apply substance input", job.materialID, 0);
            }
            // Also reached for fixed inputs and after failed pushes. As wanted is a set, an output
            // altered by several inputs is listed once.
            wanted.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
        }
        imageIndex += isImage;
    }
}
