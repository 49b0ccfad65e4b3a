/*
 * Keeps a material's serialized settings, its textures and the job data the generation thread
 * works from in step. RefreshFromTextures gathers the textures' parameters and the package data
 * into m_Data, RebuildTextures or AwakeAfterLoad queues that data, and CopyJobBack takes the
 * finished job in again. m_Data.flags steers nearly every decision: a failed link stops queueing
 * at load and input changes, and a fresh clone must recreate its textures before it is queued.
 * m_PackageData is the material's own reference to the archive, from which m_Data can be supplied
 * again after DropLink has released its share.
 */
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Serialization/StoredHash128.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstancePackage.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <string>

KAVEL_IMPLEMENT_CLASS(ProceduralMaterial)

void ProceduralMaterial::InitializeClass()
{
    // The whole hook set is read, changed in one entry and stored again, so hooks installed by
    // other classes survive.
    TextureReloadHooks hooks = GetTextureReloadHooks();
    hooks.reloadProceduralMaterials = &RebuildAllProceduralMaterials;
    SetTextureReloadHooks(hooks);
}

void ProceduralMaterial::CleanupClass()
{
    TextureReloadHooks hooks = GetTextureReloadHooks();
    // Unhooks only its own function; if another one has been installed since, that one stays.
    if (hooks.reloadProceduralMaterials != &RebuildAllProceduralMaterials)
        return;
    hooks.reloadProceduralMaterials = nullptr;
    SetTextureReloadHooks(hooks);
}

template <class TransferFunction> void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsConverting())
    {
        // Old data has one size for both sides.
        transfer.Transfer(m_Width, "m_Width");
        // Three layouts end up here. Data with m_Width 512 and m_Height 256 takes the else branch
        // and keeps both, while data holding just m_MaximumSize 512 gives 512 for both sides. With
        // neither field the sizes keep the values they had.
        if (!transfer.DidReadLastField())
        {
            int32_t maximumSize = m_Width;
            transfer.Transfer(maximumSize, "m_MaximumSize");
            if (transfer.DidReadLastField())
                m_Width = m_Height = maximumSize;
        }
        else
            transfer.Transfer(m_Height, "m_Height");
        // Set before the transfer, so data without this field ends up with mipmaps on.
        m_GenerateMipmaps = true;
        transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
    }
    else
    {
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
    }
    transfer.Align();
    transfer.Transfer(m_Textures, "m_Textures");
    transfer.Transfer(m_Data.flags, "m_Flags");
    if constexpr (TransferFunction::IsReading())
    {
        // The legacy generate-at-load bit becomes the loading behaviour; a
        // stored behaviour overrides it.
        m_Data.loadingBehavior = static_cast<int32_t>(m_Data.flags & kProceduralGenerateAtLoad);
        // Whatever was stored, a material that has just been read has all its outputs due for
        // generation.
        m_Data.flags = (m_Data.flags & ~0xA0001u) | kProceduralGenerateAll;
    }
    if constexpr (TransferFunction::IsWriting())
        m_Data.flags &= ~kProceduralCacheStale;
    transfer.Transfer(m_Data.loadingBehavior, "m_LoadingBehavior");
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.Transfer(m_Data.inputs, "m_Inputs");
    // The name is filled in on both sides of the transfer: before it, so that writing never stores
    // an empty prototype name for a named material, and after it, because reading may have
    // replaced the name with an empty one.
    if (m_Data.prototypeName.empty())
        m_Data.prototypeName = GetName();
    transfer.Transfer(m_Data.prototypeName, "m_PrototypeName");
    transfer.Align();
    if (m_Data.prototypeName.empty())
        m_Data.prototypeName = GetName();
    transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
    StoredHash128 hash{m_Data.hash};
    transfer.Transfer(hash, "m_Hash");
}

KAVEL_IMPLEMENT_SERIALIZE(ProceduralMaterial)

ProceduralMaterial::ProceduralMaterial(MemLabelId label, ObjectCreationMode mode) : Material(label, mode) {}

// Gives back just the reference taken by SetPackageData; m_Data holds its own reference to the
// archive and releases it in its own destructor.
ProceduralMaterial::~ProceduralMaterial()
{
    ThreadSharedObject::ReleaseAndDelete(m_PackageData);
}

void ProceduralMaterial::SetPackageData(SubstanceArchiveData* data)
{
    // The new reference is taken before the old one is released. Passing the data already held,
    // with this material as its last owner, would otherwise delete it before it is stored again.
    if (data)
        data->AddRef();
    ThreadSharedObject::ReleaseAndDelete(m_PackageData);
    m_PackageData = data;
}

void ProceduralMaterial::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    // Has to happen while the instance ID still identifies this material, since the system's
    // record for the kit handle is removed by that ID.
    DropLink();
    if (m_Data.flags & kProceduralAnimated)
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->RemoveAnimatedMaterial(GetInstanceID());
}

void ProceduralMaterial::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    m_Data.materialID = GetInstanceID();
    // Must come before the steps below: it fills m_Data.outputs, which the alpha lookup searches,
    // and raises kProceduralLinkFailed, which keeps a material without textures or package out of
    // the queue.
    RefreshFromTextures();
    // Older data names the alpha source only by its kind.
    for (ProceduralTextureParameters& output : m_Data.outputs)
    {
        // The upper 32 bits of alphaSourceUID hold the package UID of the source output. Outputs
        // without an alpha source, or with those bits already filled, are left alone.
        if (output.alphaSource == 0 || (output.alphaSourceUID >> 32) != 0)
            continue;
        for (const ProceduralTextureParameters& source : m_Data.outputs)
            if (source.type == output.alphaSource)
            {
                // The first output of the wanted type wins. If its package UID is 7, then 7 << 32
                // is merged in and the lower half stays as it was.
                output.alphaSourceUID |= static_cast<uint64_t>(source.PackageUID()) << 32;
                break;
            }
    }
    SubstanceSystem* system = GetSubstanceSystem();
    if (!system)
        return;
    const int32_t b = m_Data.loadingBehavior;
    // The four behaviours listed here start no computation at load; for them one has to be
    // requested later, for instance through RebuildTextures.
    if (b != kProceduralLoadIdle && b != kProceduralLoadDeferred && b != kProceduralLoadBakeAndDiscard &&
        b != kProceduralLoadIdleCached && !(m_Data.flags & kProceduralLinkFailed))
    {
        // Assigned rather than incremented: waking starts the count afresh with this one request.
        m_PendingCount = 1;
        system->QueueSubstance(*this, false);
    }
    if (m_Data.flags & kProceduralAnimated)
        system->AddAnimatedMaterial(*this);
}

void ProceduralMaterial::RefreshFromTextures()
{
    // Every early return below leaves m_Data only partly refreshed, and all of them raise
    // kProceduralLinkFailed so that callers can tell.
    if (m_Textures.empty())
    {
        m_Data.flags |= kProceduralLinkFailed;
        return;
    }
    if (!m_PackageData)
    {
        m_SubstancePackage = PPtr<Object>();
        // Bake-and-discard materials carry on without a package, with a null archive, because
        // their textures need no further generation in the player. All other behaviours count as
        // failed.
        if (m_Data.loadingBehavior != kProceduralLoadBakeAndDiscard)
        {
            m_Data.flags |= kProceduralLinkFailed;
            return;
        }
    }
    m_Data.SetArchiveData(m_PackageData);

    // Counts image inputs only, so inputs of the kinds scalar, image, scalar, image use the slots
    // 0 and 1 of inputImages. PushSubstanceInputs counts in the same way, and both must agree or
    // an input would get another one's picture.
    size_t imageIndex = 0;
    for (SubstanceInput& input : m_Data.inputs)
    {
        if (input.internalType != kSubstanceInternalTypeImage)
            continue;
        Texture2D* texture = input.value.texture;
        // A reference that no longer resolves is cleared, and its slot gets the texture ID 0. The
        // slot itself is still used up, which keeps later images in place.
        if (!texture)
            input.value.texture = PPtr<Texture2D>();
        if (m_Data.inputImages.size() <= imageIndex)
            m_Data.inputImages.resize(imageIndex + 1);
        m_Data.inputImages[imageIndex].textureID = texture ? texture->GetInstanceID() : 0;
        ++imageIndex;
    }

    // outputs[i] always describes m_Textures[i]; code that changes the texture list has to refresh
    // afterwards.
    m_Data.outputs.resize(m_Textures.size());
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = m_Textures[i];
        if (!texture)
        {
            m_Textures[i] = PPtr<ProceduralTexture>();
            m_Data.outputs[i] = ProceduralTextureParameters();
            m_Data.flags |= kProceduralLinkFailed;
            return;
        }
        m_Data.outputs[i] = texture->GetParameters();
        // The first owner stays. A clone that still shares its source's textures therefore does
        // not take them over.
        if (!texture->GetOwner())
            texture->SetOwner(this);
    }
}

void ProceduralMaterial::DropLink()
{
    // The handle is reached through the package link, so the material must be taken off it before
    // the link is released below.
    if (KitHandle* handle = m_Data.GetKitHandle())
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->RemoveHandleMaterial(handle, GetInstanceID());
    m_Data.ReleaseLinkAndArchive();
    // A handle linked later knows none of the values pushed to this one, so every input has to be
    // sent again and every output computed.
    m_Data.MarkInputsDirty();
    m_Data.flags |= kProceduralGenerateAll;
}

Material* ProceduralMaterial::NewInstanceCopy() const
{
    return Clone();
}

ProceduralMaterial* ProceduralMaterial::Clone() const
{
    auto* clone = static_cast<ProceduralMaterial*>(Object::Produce(kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (!clone)
        return nullptr;
    clone->ResetToDefaults();
    // At this point the clone has no textures, so waking it marks the link as failed and queues
    // nothing. The flags assigned further down replace that mark with the source's state.
    clone->AwakeAfterLoad(4);
    clone->CopySettingsFrom(*this);
    clone->SetName(GetName());
    clone->m_SubstancePackage = m_SubstancePackage;
    clone->m_Data.prototypeName = m_Data.prototypeName;
    clone->m_Width = m_Width;
    clone->m_Height = m_Height;
    clone->m_GenerateMipmaps = m_GenerateMipmaps;
    clone->m_Textures = m_Textures;
    clone->m_AnimationUpdateRate = m_AnimationUpdateRate;
    clone->m_Data.inputs = m_Data.inputs;
    clone->m_Data.loadingBehavior = m_Data.loadingBehavior;
    clone->m_Data.hash = m_Data.hash;
    clone->m_Data.SetArchiveData(m_Data.archiveData);
    clone->SetPackageData(m_PackageData);
    // The clone starts with the source's flags, except that it no longer fixes the special inputs,
    // is marked as sharing linked data and must recreate its textures. That last flag sends its
    // first RebuildTextures call to RecreateTextures.
    clone->m_Data.flags = (m_Data.flags & ~(kProceduralFixedSpecialInputs | kProceduralRecreateTextures |
                                            kProceduralSharedLinkedData)) |
                          kProceduralSharedLinkedData | kProceduralRecreateTextures;
    // The clone shares these textures until its first computation replaces them.
    for (const PPtr<ProceduralTexture>& texture : clone->m_Textures)
        if (ProceduralTexture* t = texture)
            t->SetName((std::string(t->GetName()) + " (Clone)").c_str());
    // For a frozen source the clone's output list stays empty here; RecreateTextures refreshes it
    // later.
    if (!(m_Data.flags & kProceduralFrozen))
        clone->RefreshFromTextures();
    return clone;
}

bool ProceduralMaterial::CheckNotFrozen(const char* operation, std::string* message) const
{
    if (!(m_Data.flags & kProceduralFrozen))
        return true;
    if (message)
        *message = FormatString("ProceduralMaterial %s has been frozen with FreezeAndReleaseSourceData() and %s() "
                                "cannot be used anymore.",
                                GetName(), operation);
    return false;
}

// Stores the value and marks what it invalidates, but queues nothing; the computation starts with
// a later RebuildTextures. Unknown names and materials whose link failed are ignored silently.
void ProceduralMaterial::SetInputValue(const std::string& name, const SubstanceValue& value)
{
    if (IsWorldPlaying() && m_Data.loadingBehavior == kProceduralLoadBakeAndDiscard)
    {
        LogMessage(FormatString("ProceduralMaterial %s is in 'BakeAndDiscard' mode and its inputs cannot be set.",
                                GetName())
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeWarningWithLocation, GetInstanceID());
        return;
    }
    SubstanceInput* input = FindSubstanceInput(m_Data.inputs, name);
    if (!input || (m_Data.flags & kProceduralLinkFailed))
        return;
    // The store is the left operand and so runs for every loading behaviour. Only the two cached
    // behaviours go on to mark the cache stale and all inputs dirty.
    if (StoreSubstanceValue(*input, NormaliseSubstanceValue(*input, value)) &&
        (m_Data.loadingBehavior == kProceduralLoadGenerateCached || m_Data.loadingBehavior == kProceduralLoadIdleCached))
    {
        m_Data.flags |= kProceduralCacheStale | kProceduralGenerateAll;
        m_Data.MarkInputsDirty();
    }
    if ((m_Data.flags & kProceduralFixedSpecialInputs) && IsSubstanceFixableInput(name))
    {
        // From now on these two are pushed like any other input: the next
        // request links the package anew without fixing them.
        m_Data.flags &= ~kProceduralFixedSpecialInputs;
        // DropLink also releases the archive data, so it is handed over again right after; without
        // it there would be nothing to link from.
        DropLink();
        m_Data.SetArchiveData(m_PackageData);
    }
}

bool ProceduralMaterial::AnimationStep(float time)
{
    if (!SubstanceAnimationDue(m_AnimationUpdateRate, m_LastAnimationTime, time))
        return false;
    SubstanceValue value;
    value.scalar[0] = time;
    SetInputValue("$time", value);
    return true;
}

void ProceduralMaterial::RebuildTextures()
{
    // Recreating queues the job itself, hence the return. It also clears the flag, so the next
    // call takes the normal path below.
    if (m_Data.flags & kProceduralRecreateTextures)
    {
        RecreateTextures();
        return;
    }
    if (IsWorldPlaying() && m_Data.loadingBehavior == kProceduralLoadBakeAndDiscard)
        return;
    if (SubstanceSystem* system = GetSubstanceSystem())
    {
        ++m_PendingCount;
        system->QueueSubstance(*this, false);
    }
}

void ProceduralMaterial::RecreateTextures()
{
    m_Data.flags &= ~kProceduralRecreateTextures;
    if (IsWorldPlaying() && m_Data.loadingBehavior == kProceduralLoadBakeAndDiscard)
        return;
    // An entry is replaced only if its new texture could be made; otherwise it keeps pointing to
    // the shared one.
    for (PPtr<ProceduralTexture>& entry : m_Textures)
        if (ProceduralTexture* old = entry)
            if (ProceduralTexture* texture = ProceduralTexture::CreateFromOutput(*old, this))
                entry = PPtr<ProceduralTexture>(texture);
    m_Data.MarkInputsDirty();
    m_Data.flags |= kProceduralGenerateAll;
    // Only now do the entries name the new textures; refreshing earlier would have given the job
    // the parameters and IDs of the shared ones.
    RefreshFromTextures();
    if (m_Data.loadingBehavior == kProceduralLoadIdle || m_Data.loadingBehavior == kProceduralLoadIdleCached)
        m_Data.flags |= kProceduralForceGenerate;
    if (SubstanceSystem* system = GetSubstanceSystem())
    {
        // Queueing for a link may add nothing, so the pending count follows the list: from 3 to 4
        // entries counts one more request, 3 and still 3 counts none.
        const size_t before = system->GetOutgoing().size();
        system->QueueSubstanceForLink(*this);
        if (system->GetOutgoing().size() != before)
            ++m_PendingCount;
    }
}

void ProceduralMaterial::CopyJobBack(const ProceduralMaterialData& job)
{
    // The values are saved before the job overwrites m_Data. If an input was moved from 0.5 to 0.8
    // while the job computed with 0.5, it stays at 0.8. Matching goes by position, up to the
    // shorter list.
    std::vector<SubstanceValue> values;
    for (const SubstanceInput& input : m_Data.inputs)
        values.push_back(input.value);
    m_Data = job;
    m_Data.materialID = GetInstanceID();
    for (size_t i = 0; i < m_Data.inputs.size() && i < values.size(); ++i)
        m_Data.inputs[i].value = values[i];
    // Textures are looked up by ID because one may have been destroyed while the job ran; those
    // are skipped. The live texture's flags and state are kept, and the rest comes from the job.
    for (const ProceduralTextureParameters& output : m_Data.outputs)
        if (auto* texture = dynamic_cast<ProceduralTexture*>(Object::IDToPointer(output.textureID)))
        {
            ProceduralTextureParameters& p = texture->GetParameters();
            const uint32_t flags = p.flags;
            const int32_t state = p.state;
            p = output;
            p.flags = flags;
            p.state = state;
        }
}

void ProceduralMaterial::RebuildAllProceduralMaterials(bool reupload, bool rebuild)
{
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(kClassID, ids);
    if (ids.empty())
        return;
    // Textures are unloaded and m_Data is changed below, so running generation has to finish
    // first.
    WaitForSubstanceSystemIdle();
    for (InstanceID id : ids)
    {
        auto* material = dynamic_cast<ProceduralMaterial*>(Object::FindInIDMap(id));
        if (!material)
            continue;
        bool allUploaded = true;
        if (reupload)
            for (const PPtr<ProceduralTexture>& entry : material->m_Textures)
                if (ProceduralTexture* texture = entry)
                {
                    const int32_t state = texture->GetParameters().state;
                    // Only textures that are already baked or generated are unloaded. Any other
                    // state clears allUploaded, and when both arguments are true that material is
                    // not rebuilt in this sweep. Empty entries do not count.
                    if (state == kProceduralTextureBaked || state == kProceduralTextureGenerated)
                    {
                        texture->ResetDataDescription();
                        texture->UnloadFromGpu(true);
                    }
                    else
                        allUploaded = false;
                }
        material->m_Data.flags |= kProceduralRebuilt;
        if (rebuild && (!reupload || allUploaded))
        {
            // RebuildTextures refuses this behaviour while the world plays, so the textures are
            // uploaded directly instead.
            if (material->m_Data.loadingBehavior == kProceduralLoadBakeAndDiscard)
            {
                for (const PPtr<ProceduralTexture>& entry : material->m_Textures)
                    if (ProceduralTexture* texture = entry)
                        texture->UploadToGpu();
            }
            else
            {
                material->m_Data.MarkInputsDirty();
                material->m_Data.flags |= kProceduralGenerateAll | kProceduralRebuilt;
                material->RebuildTextures();
            }
        }
    }
    WaitForSubstanceSystemIdle();
}
