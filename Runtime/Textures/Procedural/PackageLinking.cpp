/*
 * Links the packages of a batch of material jobs into one block of data and opens a single kit
 * handle on it that the jobs share. PackSubstances prepares each job in turn: it resets the linked
 * UIDs, pushes the archive, sets the output formats and fixes constant inputs. It then selects the
 * outputs, links, and looks up each input's index in the new handle. The linker reports renamed
 * UIDs through UidCollisionCallback, which reaches the job through gCurrentJob. A failure in one
 * job flags that job and the batch goes on, while a failure of a shared step flags all prepared
 * jobs.
 */
#include "Runtime/Textures/Procedural/PackageLinking.h"

#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Procedural/SubstancePackage.h"

#include <cstring>
#include <string>

namespace
{
// The job being prepared; read by the collision callback, which runs inside
// the linker calls of one batch on the generation thread.
ProceduralMaterialData* gCurrentJob = nullptr;

void LogLinkError(const std::string& message, const ProceduralMaterialData* job)
{
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, job ? job->materialID : 0);
}

void FailAll(const std::vector<ProceduralMaterialData*>& jobs)
{
    for (ProceduralMaterialData* job : jobs)
        job->flags |= kProceduralLinkFailed;
}

bool IsFixedSpecial(const ProceduralMaterialData& job, const SubstanceInput& input)
{
    // Such inputs are turned into linker constants by PackSubstances, so ResolveInputIndices
    // accepts that they can't be found.
    return (job.flags & kProceduralFixedSpecialInputs) && IsSubstanceFixableInput(input.name);
}

// Reads the package's input identifiers through a link of its own.
bool FindInputIdentifiers(ProceduralMaterialData& job, KitContext* kitContext)
{
    // Both pointers start as null so that the cleanup below releases just what was really created
    // when a step in the chain fails.
    KitLinkerContext* context = nullptr;
    KitLinkerHandle* handle = nullptr;
    const void* data = nullptr;
    size_t size = 0;
    const std::vector<uint8_t>& assembly = job.archiveData->assembly;
    // This context has no collision callback and holds one package, so the identifiers read here
    // are the package's own.
    bool ok = KitLinkerContextInit(&context, kKitLinkerVersion, 27) == 0 && KitLinkerHandleInit(&handle, context) == 0 &&
              substanceLinkerHandlePushAssemblyMemory(handle, assembly.data(), assembly.size()) == 0 &&
              substanceLinkerHandleLink(handle, &data, &size) == 0;
    if (ok)
    {
        KitHandle* kit = nullptr;
        if (substanceHandleInit(&kit, kitContext, data, size, 0) == 0)
        {
            for (SubstanceInput& input : job.inputs)
            {
                SubstanceInputDesc desc;
                // Relies on internalIndex still being the index within the package itself.
                // ResolveInputIndices later overwrites it with the index in the batch's handle.
                if (KitGetInputDesc(kit, input.internalIndex, &desc) == 0)
                    input.internalIdentifier = desc.uid;
            }
            KitReleaseHandle(kit);
        }
    }
    // The handle was made from the context, so it is released first.
    if (handle)
        KitLinkerHandleRelease(handle);
    if (context)
        KitLinkerContextRelease(context);
    return ok;
}

// Finds each input's index in the new handle; false when one stays unfound.
bool ResolveInputIndices(ProceduralMaterialData& job, KitHandle* handle)
{
    bool ok = true;
    for (SubstanceInput& input : job.inputs)
    {
        // Clearing the old index first makes -1 the sign of an input that wasn't found, instead of
        // leaving an index that belongs to another handle.
        input.internalIndex = static_cast<uint32_t>(-1);
        SubstanceInputDesc desc;
        // There is no count to ask for; the loop ends at the first index for which the kit returns
        // an error.
        for (uint32_t n = 0; KitGetInputDesc(handle, n, &desc) == 0; ++n)
            if (desc.uid == input.linkedIdentifier)
            {
                input.internalIndex = n;
                break;
            }
        if (input.internalIndex == static_cast<uint32_t>(-1) && !IsFixedSpecial(job, input))
            ok = false;
    }
    return ok;
}
} // namespace

// Records a UID that the linker had to rename while the current job was prepared; kind 0 concerns
// outputs and kind 1 inputs. Matching uses the package's original identifiers, which stay fixed
// while the linked ones change.
void UidCollisionCallback(unsigned int kind, uint32_t oldUid, uint32_t newUid)
{
    ProceduralMaterialData* job = gCurrentJob;
    // Calls made while no job is being prepared have nothing to update.
    if (!job)
        return;
    if (kind == 0)
    {
        // Goes on after a match because several outputs may refer to one UID. If 7 becomes 12, the
        // output with package UID 7 gets linked UID 12, and another that takes its alpha from 7
        // gets 12 as its alpha UID.
        for (ProceduralTextureParameters& output : job->outputs)
        {
            if (output.PackageUID() == oldUid)
                output.SetLinkedUID(newUid);
            if (output.AlphaPackageUID() == oldUid)
                output.SetAlphaLinkedUID(newUid);
        }
    }
    else if (kind == 1)
    {
        for (SubstanceInput& input : job->inputs)
            if (input.internalIdentifier == oldUid)
            {
                input.linkedIdentifier = newUid;
                break;
            }
    }
}

// Formats without a case, uncompressed ones among them, give 0. Both 4-bit PVRTC formats share one
// code, so the kit isn't told whether alpha is wanted.
int KitFormatCodeOfEngineFormat(int32_t engineFormat)
{
    switch (engineFormat)
    {
    case kTexFormatDXT1:
        return 1;
    case kTexFormatDXT5:
        return 17;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        return 7;
    case kTexFormatETC_RGB4:
        return 11;
    default:
        return 0;
    }
}

// Describes where each channel of the final texture comes from: a source UID, a channel index in
// it and a value range. It reads the linked UIDs, so it must run after collisions are recorded and
// before ShuffleOutputs assigns the new UID.
KitChannelTable MakeOutputChannelTable(const ProceduralTextureParameters& output)
{
    const int32_t u = static_cast<int32_t>(output.LinkedUID());
    KitChannel red, green, blue, alpha;
    int32_t rangesUsed = 0;
    if (output.usage == 3)
    {
        // Colour is channel 1 with the range running from 1 to 0, which inverts it, and alpha is
        // channel 0 unchanged.
        red = green = blue = {u, 1, 1.0f, 0.0f};
        alpha = {u, 0, 0.0f, 1.0f};
        rangesUsed = 1;
    }
    else if (output.usage == 4)
    {
        red = {u, 0, 0.0f, 1.0f};
        // Green alone is inverted; the other three channels keep their place and direction.
        green = {u, 1, 1.0f, 0.0f};
        blue = {u, 2, 0.0f, 1.0f};
        alpha = {u, 3, 0.0f, 1.0f};
        rangesUsed = 1;
    }
    else
    {
        // A separate alpha source counts only if it also has a linked UID; otherwise alpha comes
        // from the output itself.
        const bool hasAlphaSource = output.alphaSource != 0 && output.AlphaLinkedUID() != 0;
        red = {u, 0, 0.0f, 0.0f};
        green = {u, 1, 0.0f, 0.0f};
        blue = {u, 2, 0.0f, 0.0f};
        // A grayscale source holds its value in channel 0; for others the fourth channel, index 3,
        // is read.
        alpha = {hasAlphaSource ? static_cast<int32_t>(output.AlphaLinkedUID()) : u,
                 output.alphaSourceIsGrayscale ? 0 : 3, 0.0f, 0.0f};
        // Turning ranges on applies to the whole table, so the colour channels need a real 0 to 1
        // range too; their initial 0 to 0 would flatten them.
        if (output.alphaSourceIsInverted)
        {
            rangesUsed = 1;
            red.rangeLow = green.rangeLow = blue.rangeLow = 0.0f;
            red.rangeHigh = green.rangeHigh = blue.rangeHigh = 1.0f;
            alpha.rangeLow = 1.0f;
            alpha.rangeHigh = 0.0f;
        }
    }
    KitChannelTable table;
    // Alpha goes first to match this format's byte order in memory.
    if (output.engineFormat == kTexFormatARGB32)
        table = {{alpha, red, green, blue}, rangesUsed};
    else
        table = {{red, green, blue, alpha}, rangesUsed};
    return table;
}

// Tells the linker the format, mipmaps and channel sources of each output and stores the UID it
// hands back. The first error is returned as it is and ends the walk, so outputs before it already
// carry new UIDs.
int ShuffleOutputs(KitLinkerHandle* handle, std::vector<ProceduralTextureParameters>& outputs,
                   std::vector<SubstanceInput>& inputs)
{
    for (ProceduralTextureParameters& output : outputs)
    {
        // Must be saved before the UID is replaced below; PackSubstances selects outputs by this
        // earlier value.
        output.previousLinkedUID = static_cast<int32_t>(output.LinkedUID());
        const KitChannelTable table = MakeOutputChannelTable(output);
        uint32_t newUid = 0;
        const int result = KitLinkerSetOutputFormat(handle, &newUid, KitFormatCodeOfEngineFormat(output.engineFormat),
                                                    output.mipmaps, 2, table);
        if (result != 0)
            return result;
        output.SetLinkedUID(newUid);
        // An input that alters the alpha source also alters the texture that takes its alpha from
        // it, so the output joins that input's set of altered textures.
        if (output.alphaSource != 0)
            for (SubstanceInput& input : inputs)
                if (input.alteredTexturesUID.count(output.AlphaPackageUID()))
                    input.alteredTexturesUID.insert(output.PackageUID());
    }
    return 0;
}

// Leaves each job it handles either flagged as linked, with the shared package link set, or
// flagged as failed. Jobs that had failed before and those that bake and discard are passed over
// without a change.
void PackSubstances(const std::vector<ProceduralMaterialData*>& jobs, KitContext* kitContext)
{
    if (jobs.empty())
        return;
    KitLinkerContext* context = nullptr;
    KitLinkerHandle* batch = nullptr;
    // The callback is registered on the context before the batch handle is created from it, and so
    // before any package is pushed.
    if (KitLinkerContextInit(&context, kKitLinkerVersion, 27) != 0 ||
        KitLinkerSetCallback(context, kKitUidCollisionCallbackId, &UidCollisionCallback) != 0 ||
        KitLinkerHandleInit(&batch, context) != 0)
    {
        LogLinkError("Failed to initialize substance linker", nullptr);
        FailAll(jobs);
        if (context)
            KitLinkerContextRelease(context);
        return;
    }

    std::vector<ProceduralMaterialData*> prepared;
    for (ProceduralMaterialData* job : jobs)
    {
        if ((job->flags & kProceduralLinkFailed) || job->loadingBehavior == kProceduralLoadBakeAndDiscard)
            continue;
        if (!job->archiveData)
        {
            job->flags |= kProceduralLinkFailed;
            continue;
        }
        // Set before the linker calls for this job, since renames can be reported during them.
        gCurrentJob = job;
        // Linked UIDs start out equal to the package's UIDs. This and the two resets below must
        // come before the push, or they would wipe out renames reported by the callback.
        for (ProceduralTextureParameters& output : job->outputs)
            output.SetLinkedUID(output.PackageUID());
        // The first input stands for the whole list: a zero there means that the identifiers
        // haven't been read yet.
        if (!job->inputs.empty() && job->inputs[0].internalIdentifier == 0 && !FindInputIdentifiers(*job, kitContext))
        {
            LogLinkError("Failed to initialize substance linker", job);
            job->flags |= kProceduralLinkFailed;
            continue;
        }
        for (SubstanceInput& input : job->inputs)
            input.linkedIdentifier = input.internalIdentifier;
        for (ProceduralTextureParameters& output : job->outputs)
            output.SetAlphaLinkedUID(output.AlphaPackageUID());

        SubstanceArchiveData& archive = *job->archiveData;
        // Different materials of one archive share a single push, but a second job of the same
        // material needs its own copy, whose clashing UIDs then get renamed. With jobs A, B, A of
        // one archive, the first and the third push.
        if (!archive.pushed || archive.pushedNames.count(job->prototypeName))
        {
            if (substanceLinkerHandlePushAssemblyMemory(batch, archive.assembly.data(), archive.assembly.size()) != 0)
            {
                LogLinkError("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)", job);
                job->flags |= kProceduralLinkFailed;
                continue;
            }
            archive.pushed = true;
        }
        // Recorded even when the push was skipped, so a later job of the same material knows that
        // it needs another copy.
        archive.pushedNames.insert(job->prototypeName);

        const int shuffled = ShuffleOutputs(batch, job->outputs, job->inputs);
        if (shuffled != 0)
        {
            LogLinkError(FormatString("Failed to pack substance (ShuffleOutputs, %d)", shuffled), job);
            job->flags |= kProceduralLinkFailed;
            continue;
        }
        // Fixed inputs are built into the linked data as constants. The four scalars are cast to
        // integers, so a fraction is cut off, and the linked identifier is used because the input
        // may have been renamed in this batch.
        if (job->flags & kProceduralFixedSpecialInputs)
            for (const SubstanceInput& input : job->inputs)
            {
                if (!IsSubstanceFixableInput(input.name))
                    continue;
                int32_t v[4];
                for (int i = 0; i < 4; ++i)
                    v[i] = static_cast<int32_t>(input.value.scalar[i]);
                if (KitLinkerSetConstant(batch, input.linkedIdentifier, v) != 0)
                    break;
            }
        prepared.push_back(job);
    }
    // Stops later callbacks from changing the job that happened to be prepared last.
    gCurrentJob = nullptr;

    SubstancePackageLink* link = nullptr;
    if (!prepared.empty())
    {
        // Starts from an empty selection, so a job that was pushed but failed afterwards doesn't
        // get its outputs into the link.
        if (substanceLinkerHandleSelectOutputs(batch, kKitSelectClear, 0) != 0)
        {
            LogLinkError("Failed to pack substances (substanceLinkerHandleSelectOutputs)", nullptr);
            FailAll(prepared);
            prepared.clear();
        }
        // Walks backwards because a failing job is erased on the way: removing index 1 of three
        // shifts only index 2, which has been handled. With an empty list the condition fails at
        // once, before the unsigned index could be used.
        for (size_t j = prepared.size(); j-- > 0;)
        {
            ProceduralMaterialData* job = prepared[j];
            for (const ProceduralTextureParameters& output : job->outputs)
            {
                const int r = substanceLinkerHandleSelectOutputs(batch, kKitSelectOne,
                                                                 static_cast<uint32_t>(output.previousLinkedUID));
                if (r != 0)
                {
                    LogLinkError(FormatString("Failed to pack substance (Substance_Linker_Select_Select, %d)", r), job);
                    job->flags |= kProceduralLinkFailed;
                    prepared.erase(prepared.begin() + static_cast<std::ptrdiff_t>(j));
                    break;
                }
            }
        }
    }

    if (!prepared.empty())
    {
        link = CreatePackageLink();
        if (!link)
        {
            LogLinkError("Could not allocate memory for Substance data (PackSubstances)", nullptr);
            FailAll(prepared);
            prepared.clear();
        }
        else
            RetainPackageLink(link);
    }
    if (link)
    {
        ProceduralMaterialData* first = prepared.front();
        // A lone job with shared data can reuse a link result stored in its archive under the
        // prototype name. A result for several jobs fits just this batch and is not stored.
        const bool singleClone = prepared.size() == 1 && (first->flags & kProceduralSharedLinkedData);
        SubstanceArchiveData& archive = *first->archiveData;
        const void* data = nullptr;
        size_t size = 0;
        bool ok = true;
        // With stored data present the link step is skipped and data stays null; the test further
        // down finds the same stored data and doesn't reach SaveLinkedData.
        if (!(singleClone && archive.HasLinkedData(first->prototypeName)) &&
            substanceLinkerHandleLink(batch, &data, &size) != 0)
        {
            LogLinkError("Failed to pack substances (substanceLinkerHandleLink)", first);
            ok = false;
        }
        bool own = !singleClone;
        if (ok && singleClone)
        {
            if (archive.HasLinkedData(first->prototypeName) || archive.SaveLinkedData(first->prototypeName, data, size))
            {
                link->data = archive.GetLinkedData(first->prototypeName, &link->size);
                // Marks the bytes as belonging to the archive rather than to the link.
                link->dataNotOwned = true;
            }
            else
            {
                LogMessage(FormatString("Failed to save SBSBIN data for material %s", first->prototypeName.c_str())
                               .c_str(),
                           0, __FILE__, __LINE__, kLogModeWarningWithLocation, first->materialID);
                // Failing to store the data isn't fatal: the job gets a private copy, as a larger
                // batch would.
                own = true;
            }
        }
        if (ok && own)
        {
            // Asking for at least one byte means that a null result can be read as lack of memory
            // even for empty data. The bytes came from the linker handle, so they are copied
            // before it is released below.
            uint8_t* copy = static_cast<uint8_t*>(MallocWithLabel(size ? size : 1, 32, kMemSubstance,
                                                                  kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                                                                  __LINE__));
            if (!copy)
            {
                LogLinkError("Could not allocate memory for Substance linked data", nullptr);
                ok = false;
            }
            else
            {
                std::memcpy(copy, data, size);
                link->data = copy;
                link->size = size;
                link->dataNotOwned = false;
            }
        }
        if (!ok)
        {
            FailAll(prepared);
            prepared.clear();
            ReleasePackageLink(link);
            link = nullptr;
        }
    }

    // The push record is valid for this batch's linker alone. Left set, it would make the next
    // batch skip the push into its own new linker. It is cleared for failed and skipped jobs as
    // well.
    for (ProceduralMaterialData* job : jobs)
        if (job->archiveData)
        {
            job->archiveData->pushed = false;
            job->archiveData->pushedNames.clear();
        }
    KitLinkerHandleRelease(batch);
    KitLinkerContextRelease(context);

    if (!link)
        return;
    // Opened after the linker is gone, so it depends entirely on the bytes that the link points
    // to.
    if (substanceHandleInit(&link->handle, kitContext, link->data, link->size, 0) != 0)
    {
        link->handle = nullptr;
        LogLinkError("Failed to pack substances (substanceHandleInit)", prepared.front());
        FailAll(prepared);
        ReleasePackageLink(link);
        return;
    }
    for (ProceduralMaterialData* job : prepared)
    {
        // Looks inputs up by their linked identifiers, which are final by now. A job with a
        // missing input fails alone and gets no link, while the others go on using the handle.
        if (!ResolveInputIndices(*job, link->handle))
        {
            LogLinkError("Failed to pack substances (SubstanceInputDesc)", job);
            job->flags |= kProceduralLinkFailed;
            continue;
        }
        job->flags |= kProceduralLinkedInBatch;
        job->SetPackageLink(link);
    }
    ReleasePackageLink(link);
}
