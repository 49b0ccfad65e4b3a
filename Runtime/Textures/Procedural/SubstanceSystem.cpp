/*
 * Runs substance generation on its own thread and moves work to and from the main thread as
 * commands. The main thread collects them in m_Outgoing; Update swaps that list into m_Generation
 * once the previous one is finished, and answers return through m_Incoming under m_Lock. A
 * material without a kit handle is linked in a batch first, then a generate job renders its
 * outputs, and UploadPendingResults puts the pixels on the GPU. Jobs are heap copies owned by the
 * command that carries them. Update must keep running, because the generation thread can block
 * until the main thread serves it.
 */
#include "Runtime/Textures/Procedural/SubstanceSystem.h"

#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/Assets/AssetBundleCache.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Platform/PlatformInfo.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Textures/Image/ImageOperations.h"
#include "Runtime/Textures/Procedural/GeneratedDataCache.h"
#include "Runtime/Textures/Procedural/PackageLinking.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/SubstancePackage.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// Read by the generation thread (error reports, link releases) while the main thread creates and destroys.
std::atomic<SubstanceSystem*> gSubstanceSystem{nullptr};
// A list that held more commands than this gives its memory back after processing; a smaller one
// keeps it for reuse.
const size_t kKeptListCapacity = 32;
// Counts materials, not textures: one step uploads all pending results of a material.
const int kUploadsPerUpdate = 40;

bool HasBehaviour(const ProceduralMaterialData& data, int32_t a, int32_t b)
{
    return data.loadingBehavior == a || data.loadingBehavior == b;
}

void ForgetLinkThroughSystem(SubstancePackageLink* link)
{
    if (SubstanceSystem* system = GetSubstanceSystem())
    {
        // The link is forgotten while its handle is still valid, because the handle is the key of
        // the user map. A stale entry could be taken over by a later handle at the same address.
        system->ForgetPackageLink(link);
        if (link->handle)
            system->ReleaseSubstanceHandle(link->handle);
    }
    else if (link->handle)
        KitReleaseHandle(link->handle);
}
} // namespace

SubstanceSystem* GetSubstanceSystem()
{
    return gSubstanceSystem.load();
}

SubstanceSystem::SubstanceSystem()
{
    KitCallbacks callbacks = {};
    callbacks.user = this;
    callbacks.malloc = &SubstanceSystem::OnMalloc;
    callbacks.output = &SubstanceSystem::OnOutput;
    callbacks.textureInput = &SubstanceSystem::OnTextureInput;
    KitContextInit(&m_KitContext, callbacks);
    m_Thread.SetName("SubstanceGeneration");
    // The thread starts last, when the kit context and its callbacks are in place.
    m_Thread.Run(&SubstanceSystem::GenerationThreadMain, this);
}

SubstanceSystem::~SubstanceSystem()
{
    // The generation thread uses the lists and maps below, so it must have ended before they are
    // freed.
    StopGeneration();
    for (std::vector<SubstanceCommand>* list : {&m_Outgoing, &m_Generation, &m_Incoming})
    {
        for (SubstanceCommand& command : *list)
            FreeCommand(command);
        list->clear();
    }
    for (ProceduralMaterialData* job : m_AwaitingLink)
        DestroyJob(job);
    for (auto& entry : m_PendingUploads)
        for (auto& upload : entry.second)
            FreeSubstanceMemory(upload.second.pixels);
    for (auto& entry : m_JobOutputs)
        FreeSubstanceMemory(entry.second.pixels);
    KitContextRelease(m_KitContext);
}

void SubstanceSystem::StopGeneration()
{
    // DestroySubstanceSystem stops the thread and the destructor asks again; the second call ends
    // here.
    if (m_Quit.exchange(true))
        return;
    // The thread looks at m_Quit only after a wake-up, so a list it is already working on is
    // finished first.
    m_GenerationWakeUp.Signal();
    // The generation thread may be waiting for the lock or a texture input.
    while (m_Thread.IsRunning())
    {
        ServeTextureInputRequest();
        m_MainWakeUp.Signal();
        Thread::Sleep(0.001);
    }
    m_Thread.WaitForExit(false);
}

void SubstanceSystem::FreeCommand(SubstanceCommand& command)
{
    if (command.job)
        DestroyJob(command.job);
    // Until an output command is handled it owns its pixels; afterwards m_PendingUploads does.
    if (command.id == kSubstanceCmdOutput)
        FreeSubstanceMemory(command.result.pixels);
    command.job = nullptr;
}

void* SubstanceSystem::GenerationThreadMain(void* self)
{
    SubstanceSystem& system = *static_cast<SubstanceSystem*>(self);
    for (;;)
    {
        system.m_GenerationWakeUp.WaitForSignal();
        if (system.m_Quit.load())
            break;
        system.ProcessCommands(system.m_Generation);
        // This comes last: once the value is 0, the main thread may swap m_Generation again.
        system.m_HandOver.store(0);
    }
    return nullptr;
}

void* SubstanceSystem::OnMalloc(void*, size_t size, size_t alignment)
{
    return SubstanceOnMalloc(size, alignment);
}

void SubstanceSystem::OnOutput(void* user, KitHandle*, const KitOutputResult& result)
{
    SubstanceSystem& system = *static_cast<SubstanceSystem*>(user);
    // The kit names a result by its linked UID, and m_RenderOutputs holds the outputs of the
    // latest SelectOutputs call. The pixels are owned here, so a result that was not asked for is
    // freed at once.
    auto it = system.m_RenderOutputs.find(result.uid);
    if (it == system.m_RenderOutputs.end())
    {
        FreeSubstanceMemory(result.pixels);
        return;
    }
    ProceduralOutputResult r;
    r.pixels = static_cast<uint8_t*>(result.pixels);
    r.width = result.width;
    r.height = result.height;
    r.format = result.format;
    r.mipCount = result.mipCount;
    ProceduralOutputResult& slot = system.m_JobOutputs[it->second.textureID];
    // A second result for the same texture replaces the first, whose pixels must be freed. A new
    // slot holds null, which FreeSubstanceMemory accepts.
    FreeSubstanceMemory(slot.pixels);
    slot = r;
}

bool SubstanceSystem::OnTextureInput(void* user, KitHandle*, uint32_t inputUid, KitImageDesc& image)
{
    SubstanceSystem& system = *static_cast<SubstanceSystem*>(user);
    ProceduralMaterialData* job = system.m_CurrentJob;
    // There is a current job only inside GenerateJob; a kit call made elsewhere, such as a budget
    // change, gets no image.
    if (!job)
        return false;
    size_t imageIndex = 0;
    SubstanceInputImage* entry = nullptr;
    for (const SubstanceInput& input : job->inputs)
    {
        if (input.internalType != kSubstanceInternalTypeImage)
            continue;
        if (input.linkedIdentifier == inputUid && imageIndex < job->inputImages.size())
            entry = &job->inputImages[imageIndex];
        // Image inputs pair with inputImages by their position among the image inputs alone. With
        // internal types 0, 5, 4, 5 the last input uses inputImages[1]. Reordering one list
        // without the other would mix up the textures.
        ++imageIndex;
    }
    if (!entry)
        return false;
    if (entry->pixels.empty())
    {
        // The main thread owns textures: ask it for the pixels and wait.
        Image pixels;
        system.m_RequestMaterial = job->materialID;
        system.m_RequestTexture = entry->textureID;
        system.m_RequestImage = &pixels;
        // The flag goes up after the request fields are filled, since the main thread reads them
        // as soon as it sees 1. The image lives on this stack, so the function has to wait for the
        // signal before it can leave.
        system.m_RequestFlag.store(1);
        system.m_MainWakeUp.WaitForSignal();
        system.m_RequestImage = nullptr;
        if (!pixels.GetImageData())
            return false;
        entry->width = static_cast<uint32_t>(pixels.GetWidth());
        entry->height = static_cast<uint32_t>(pixels.GetHeight());
        // Four bytes per pixel: 256 x 128 takes 131072 bytes. The copy stays in the job, so a
        // second request for this input within the job needs no round trip.
        entry->pixels.resize(size_t(entry->width) * entry->height * 4);
        // Copied row by row, because the rows of the source image may be padded while the kit gets
        // them tightly packed.
        for (uint32_t y = 0; y < entry->height; ++y)
            std::memcpy(&entry->pixels[size_t(y) * entry->width * 4], pixels.GetRowPtr(static_cast<int>(y)),
                        size_t(entry->width) * 4);
    }
    image = {entry->width, entry->height, entry->pixels.data()};
    return true;
}

// --- Lists ----------------------------------------------------------------------------

void SubstanceSystem::AppendOutgoing(const SubstanceCommand& command)
{
    // There is no lock here: m_Outgoing belongs to the main thread, which also does the swap. The
    // count goes up before the push, so IsBusy cannot miss the command.
    m_CommandsInFlight.fetch_add(1);
    m_Outgoing.push_back(command);
}

void SubstanceSystem::LockIncoming()
{
    for (;;)
    {
        uint32_t expected = 0;
        if (m_Lock.compare_exchange_strong(expected, 1))
            return;
        // Update sees this flag after its own unlock and signals. If the flag is raised just after
        // that check, the next Update finds it, so the wait lasts one update longer. The loop then
        // tries for the lock again.
        m_Waiter.store(1);
        m_MainWakeUp.WaitForSignal();
    }
}

void SubstanceSystem::UnlockIncoming()
{
    m_Lock.store(0);
}

void SubstanceSystem::AppendIncoming(const SubstanceCommand& command)
{
    m_CommandsInFlight.fetch_add(1);
    LockIncoming();
    m_Incoming.push_back(command);
    UnlockIncoming();
}

void SubstanceSystem::ProcessCommands(std::vector<SubstanceCommand>& list)
{
    // The end is read again after each command: handlers may append.
    for (size_t i = 0; i < list.size(); ++i)
    {
        // Works on a copy, because a handler that appends to the same list may move its elements.
        SubstanceCommand command = list[i];
        HandleCommand(command);
        // Counted down after the handler, so follow-up commands are already counted and IsBusy
        // does not drop to idle in between.
        m_CommandsInFlight.fetch_sub(1);
    }
    if (list.size() > kKeptListCapacity)
        std::vector<SubstanceCommand>().swap(list);
    else
        list.clear();
}

void SubstanceSystem::HandleCommand(SubstanceCommand& c)
{
    switch (c.id)
    {
    case kSubstanceCmdMapHandle:
        m_HandleMaterials[c.handle].insert(c.material);
        break;
    case kSubstanceCmdDropPackageBudget:
        // The job is carried for its reference on the link, which keeps the link alive until this
        // command is handled.
        ApplyPackageMemoryBudget(c.job->packageLink, false);
        DestroyJob(c.job);
        break;
    case kSubstanceCmdReportError:
    {
        Object* material = Object::FindInIDMap(c.material);
        LogMessage(FormatString("%s Material(%s) Error Code (%u)", c.message, material ? material->GetName() : "INVALID",
                                c.code)
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeError, material ? c.material : 0);
        break;
    }
    case kSubstanceCmdLinkPending:
        LinkBatch();
        break;
    case kSubstanceCmdEnableGeneration:
        for (int32_t old = m_GenerationEnabled.load(); !m_GenerationEnabled.compare_exchange_weak(old, 1);)
        {
        }
        break;
    case kSubstanceCmdGenerate:
        GenerateJob(c.job);
        break;
    case kSubstanceCmdRequeue:
        if (auto* material = dynamic_cast<ProceduralMaterial*>(Object::IDToPointer(c.material)))
            QueueSubstance(*material, true);
        break;
    case kSubstanceCmdQueueForLink:
        // The job is kept, not destroyed; LinkBatch later passes it on in another command.
        m_AwaitingLink.push_back(c.job);
        break;
    case kSubstanceCmdLinkedGenerate:
        // The job is copied back first, so that QueueSubstance works from the linked state. A null
        // result means the material is gone, and nothing more is queued.
        if (ProceduralMaterial* material = FinishJob(c.job))
            QueueSubstance(*material, false);
        break;
    case kSubstanceCmdReleaseHandle:
        KitReleaseHandle(c.handle);
        break;
    case kSubstanceCmdFinishJob:
        FinishJob(c.job);
        break;
    case kSubstanceCmdOutput:
    {
        // Results are grouped by material, so that UploadPendingResults handles a material's
        // textures together. The upload count rises before this command's own count falls, which
        // keeps IsBusy true.
        m_PendingUploads[c.material].push_back({c.texture, c.result});
        m_UploadsOutstanding.fetch_add(1);
        break;
    }
    case kSubstanceCmdWaitFence:
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->WaitOnCPUFence(c.fence);
        // The count falls even without a device, or IsBusy would stay true for good.
        m_FencesOutstanding.fetch_sub(1);
        break;
    case kSubstanceCmdJobDone:
        // Sent for a job that delivers no outputs; for the others UploadPendingResults lowers the
        // pending count.
        if (auto* material = dynamic_cast<ProceduralMaterial*>(Object::FindInIDMap(c.material)))
            material->SetPendingCount(material->GetPendingCount() - 1);
        break;
    default:
        // kSubstanceCmdNone and unknown ids: nothing, still counted as handled.
        break;
    }
}

// --- Main thread --------------------------------------------------------------------

void SubstanceSystem::Update(bool skipAnimation)
{
    // All requests since the last update share one link command. It lands behind their
    // queue-for-link commands: three materials give three of those and then a single link, so the
    // batch is complete when it runs.
    if (m_LinkRequests.exchange(0) > 0)
    {
        SubstanceCommand link;
        link.id = kSubstanceCmdLinkPending;
        AppendOutgoing(link);
    }

    uint32_t expected = 0;
    // Only a try: the main thread does not wait for the generation thread here. If the lock is
    // taken, the answers stay in the list until the next update.
    if (m_Lock.compare_exchange_strong(expected, 1))
    {
        ProcessCommands(m_Incoming);
        UnlockIncoming();
        // UnlockIncoming does not signal, so a generation thread that found the lock taken must be
        // woken here.
        uint32_t waiting = 1;
        if (m_Waiter.compare_exchange_strong(waiting, 0))
            m_MainWakeUp.Signal();
    }

    int32_t idle = 0;
    // The swap happens only when the generation thread has given its list back empty. Until then
    // commands pile up in m_Outgoing, where QueueSubstance can still refresh a waiting job.
    if (!m_Outgoing.empty() && m_HandOver.compare_exchange_strong(idle, 1))
    {
        m_Outgoing.swap(m_Generation);
        m_GenerationWakeUp.Signal();
    }

    ServeTextureInputRequest();

    // Animation is held back during WaitForIdle, since due steps could keep adding work and the
    // wait might not end.
    if (!m_Waiting && !skipAnimation && IsWorldPlaying())
        if (TimeManager* time = GetTimeManagerPtr())
        {
            const float t = static_cast<float>(time->GetCurTime());
            for (size_t i = 0; i < m_Animated.size();)
            {
                auto* material = dynamic_cast<ProceduralMaterial*>(Object::IDToPointer(m_Animated[i]));
                if (!material)
                {
                    // The list holds ids, so a material that no longer exists is noticed and
                    // dropped here. The index stays put, because the next entry has moved into its
                    // place.
                    m_Animated.erase(m_Animated.begin() + static_cast<std::ptrdiff_t>(i));
                    continue;
                }
                if (material->AnimationStep(t))
                    material->RebuildTextures();
                ++i;
            }
        }

    UploadPendingResults();
}

void SubstanceSystem::UploadPendingResults()
{
    // With 100 materials pending, three updates take 40, 40 and 20, which spreads the upload cost.
    const int n = std::min<int>(static_cast<int>(m_PendingUploads.size()), kUploadsPerUpdate);
    for (int i = 0; i < n; ++i)
    {
        auto entry = m_PendingUploads.begin();
        auto* material = dynamic_cast<ProceduralMaterial*>(Object::FindInIDMap(entry->first));
        if (material)
        {
            for (auto& upload : entry->second)
            {
                if (auto* texture = dynamic_cast<ProceduralTexture*>(Object::FindInIDMap(upload.first)))
                    texture->UploadGeneratedData(upload.second);
                m_UploadsOutstanding.fetch_sub(1);
            }
            material->GetData().flags &= ~kProceduralLinkedInBatch;
            material->SetPendingCount(material->GetPendingCount() - 1);
        }
        else
            m_UploadsOutstanding.fetch_sub(static_cast<int32_t>(entry->second.size()));
        // The pixels are freed whether or not the material and its textures still exist; the
        // upload itself does not free them.
        for (auto& upload : entry->second)
            FreeSubstanceMemory(upload.second.pixels);
        m_PendingUploads.erase(entry);
    }
    // The fence is inserted once no upload is outstanding, so one fence covers several updates'
    // worth of uploads. The generation thread waits on it, and IsBusy stays true until the wait is
    // over.
    if (n > 0 && m_UploadsOutstanding.load() == 0)
    {
        GfxDevice* device = GetUncheckedGfxDevice();
        m_FencesOutstanding.fetch_add(1);
        SubstanceCommand wait;
        wait.id = kSubstanceCmdWaitFence;
        wait.fence = device ? device->InsertCPUFence() : 0;
        AppendOutgoing(wait);
    }
}

void SubstanceSystem::ServeTextureInputRequest()
{
    int32_t asked = 1;
    // Taking the flag from 1 to 0 claims the request, so it is served once.
    if (!m_RequestFlag.compare_exchange_strong(asked, 0))
        return;
    // The image lives on the stack of the waiting generation thread, so it may be touched only
    // before the signal. Each path below must signal, or that thread would wait on.
    Image& image = *m_RequestImage;
    auto* texture = dynamic_cast<Texture*>(Object::IDToPointer(m_RequestTexture));
    if (texture)
    {
        image.ReformatImage(texture->GetDataWidth(), texture->GetDataHeight(), kTexFormatRGBA32);
        if (image.GetImageData() && texture->ExtractImage(image, 0, false, 0))
        {
            if (texture->GetUsageMode() == 3)
                ConvertDXT5nmToNormalMap(image);
            // Turns the rows to top first, the order in which SubstanceInputImage keeps them.
            image.FlipImageY();
            m_MainWakeUp.Signal();
            return;
        }
        Object* material = Object::FindInIDMap(m_RequestMaterial);
        auto* texture2D = dynamic_cast<Texture2D*>(texture);
        const char* format = texture2D && !texture2D->HasPixelData()
                                 ? "ProceduralMaterial(%s): Unexpected error (Texture input is not in RAM), try a reimport"
                                 : "ProceduralMaterial(%s): Texture input is compressed in undecompressable format, "
                                   "you should switch it to RAW, then reimport the material";
        LogMessage(FormatString(format, material ? material->GetName() : "").c_str(), 0, __FILE__, __LINE__,
                   kLogModeError, texture->GetInstanceID());
    }
    // Without usable pixels the kit gets plain opaque red and the job goes on. The image keeps the
    // texture's size if it was already set; a missing texture gives 1 x 1.
    if (image.GetWidth() == 0)
        image.ReformatImage(1, 1, kTexFormatRGBA32);
    image.ClearImage(ColorRGBA32(255, 0, 0, 255), 3);
    m_MainWakeUp.Signal();
}

bool SubstanceSystem::IsBusy() const
{
    // The three counters cover the stages in turn: commands, results not yet uploaded, and fences
    // not yet passed. Each stage raises its counter before the command that led to it is counted
    // down.
    return m_CommandsInFlight.load() > 0 || m_UploadsOutstanding.load() > 0 || m_FencesOutstanding.load() > 0;
}

void SubstanceSystem::WaitForIdle()
{
    m_Waiting = true;
    while (IsBusy())
    {
        // On the main thread this loop has to run Update itself, as answers and uploads are
        // handled nowhere else. Another thread only sleeps and relies on the main thread to keep
        // updating.
        if (IsMainThread())
            Update(false);
        Thread::Sleep(0.001);
    }
    m_Waiting = false;
}

ProceduralMaterialData* SubstanceSystem::BuildJob(ProceduralMaterial& material)
{
    void* memory = KAVEL_MALLOC_ALIGNED(kMemSubstance, sizeof(ProceduralMaterialData), 16);
    auto* job = new (memory) ProceduralMaterialData();
    FillJob(*job, material);
    return job;
}

void SubstanceSystem::FillJob(ProceduralMaterialData& job, ProceduralMaterial& material)
{
    // The copy takes its own references on the link, the archive data and the shared objects, so
    // the job stays valid if the material changes or goes away.
    job = material.GetData();
    job.materialID = material.GetInstanceID();
    for (ProceduralTextureParameters& output : job.outputs)
    {
        auto* texture = dynamic_cast<ProceduralTexture*>(Object::IDToPointer(output.textureID));
        // Recorded here because textures belong to the main thread; StartSubstanceComputation
        // reads it to force outputs whose texture is still empty.
        output.textureDataPresent = texture != nullptr && texture->GetDataWidth() != 0;
    }
}

void SubstanceSystem::DestroyJob(ProceduralMaterialData* job)
{
    if (!job)
        return;
    job->~ProceduralMaterialData();
    KAVEL_FREE(kMemSubstance, job);
}

ProceduralMaterial* SubstanceSystem::FinishJob(ProceduralMaterialData* job)
{
    // The material may have been destroyed while the job was under way. The job is freed in either
    // case, so the caller must not use it again.
    auto* material = dynamic_cast<ProceduralMaterial*>(Object::IDToPointer(job->materialID));
    if (material)
        material->CopyJobBack(*job);
    DestroyJob(job);
    return material;
}

void SubstanceSystem::QueueSubstance(ProceduralMaterial& material, bool requeue)
{
    ProceduralMaterialData& data = material.GetData();
    if (data.flags & kProceduralLinkFailed)
        return;
    std::string message;
    if (!material.CheckNotFrozen("QueueSubstance", &message))
    {
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, material.GetInstanceID());
        return;
    }
    if (!data.GetKitHandle())
    {
        // While playing, LinkBatch only finishes idle materials. This one was asked for
        // explicitly, so the flag is set before the job copies it, and linking then leads on to
        // generation.
        if (IsWorldPlaying() && HasBehaviour(data, kProceduralLoadIdle, kProceduralLoadIdleCached))
            data.flags |= kProceduralForceGenerate;
        // True means a link job for this material was already waiting, so this request adds no job
        // of its own and its pending count is taken back, except for bake-and-discard materials
        // while playing.
        if (QueueSubstanceForLink(material) &&
            (!IsWorldPlaying() || data.loadingBehavior != kProceduralLoadBakeAndDiscard))
            material.SetPendingCount(material.GetPendingCount() - 1);
        return;
    }
    if (requeue)
    {
        // The handle is shared by the materials of its batch, so the cached input pixels of each
        // of them are dropped.
        auto users = m_HandleMaterials.find(data.GetKitHandle());
        if (users != m_HandleMaterials.end())
            for (InstanceID id : users->second)
                if (auto* user = dynamic_cast<ProceduralMaterial*>(Object::FindInIDMap(id)))
                    for (SubstanceInputImage& image : user->GetData().inputImages)
                        image.Clear();
        // One waiting drop command per link is enough.
        for (const SubstanceCommand& c : m_Outgoing)
            if (c.id == kSubstanceCmdDropPackageBudget && c.job->packageLink == data.packageLink)
                return;
        SubstanceCommand drop;
        drop.id = kSubstanceCmdDropPackageBudget;
        drop.job = BuildJob(material);
        AppendOutgoing(drop);
        return;
    }
    // A generate job that has not been handed over is refilled with the newest state instead of
    // queueing another. Three changes before the hand-over give one job, and each merged request
    // takes its pending count back.
    for (SubstanceCommand& c : m_Outgoing)
        if (c.id == kSubstanceCmdGenerate && c.job->materialID == material.GetInstanceID())
        {
            FillJob(*c.job, material);
            material.SetPendingCount(material.GetPendingCount() - 1);
            return;
        }
    SubstanceCommand generate;
    generate.id = kSubstanceCmdGenerate;
    generate.job = BuildJob(material);
    AppendOutgoing(generate);
}

bool SubstanceSystem::QueueSubstanceForLink(ProceduralMaterial& material)
{
    const ProceduralMaterialData& data = material.GetData();
    // False covers both a refused request and a newly queued one; only a job that was already
    // waiting gives true.
    if ((data.flags & kProceduralLinkFailed) || data.GetKitHandle())
        return false;
    for (const SubstanceCommand& c : m_Outgoing)
        if (c.id == kSubstanceCmdQueueForLink && c.job->materialID == material.GetInstanceID())
            return true;
    SubstanceCommand queue;
    queue.id = kSubstanceCmdQueueForLink;
    queue.job = BuildJob(material);
    AppendOutgoing(queue);
    m_LinkRequests.fetch_add(1);
    return false;
}

void SubstanceSystem::AddAnimatedMaterial(const ProceduralMaterial& material)
{
    // A second entry would step the material twice in one update.
    if (std::find(m_Animated.begin(), m_Animated.end(), material.GetInstanceID()) == m_Animated.end())
        m_Animated.push_back(material.GetInstanceID());
}

void SubstanceSystem::RemoveAnimatedMaterial(InstanceID material)
{
    auto it = std::find(m_Animated.begin(), m_Animated.end(), material);
    if (it != m_Animated.end())
        m_Animated.erase(it);
}

bool SubstanceSystem::RemoveHandleMaterial(KitHandle* handle, InstanceID material)
{
    auto it = m_HandleMaterials.find(handle);
    return it != m_HandleMaterials.end() && it->second.erase(material) != 0;
}

void SubstanceSystem::ReleaseSubstanceHandle(KitHandle* handle)
{
    // Released directly on the generation thread, or on the main thread while no list is handed
    // over. Otherwise the kit may be at work over there, so the release is queued for a later
    // list.
    if (!IsMainThread() || m_HandOver.load() == 0)
    {
        KitReleaseHandle(handle);
        return;
    }
    SubstanceCommand release;
    release.id = kSubstanceCmdReleaseHandle;
    release.handle = handle;
    AppendOutgoing(release);
}

void SubstanceSystem::ForgetPackageLink(SubstancePackageLink* link)
{
    // Only the main thread touches the map of handle users.
    if (IsMainThread())
        m_HandleMaterials.erase(link->handle);
    // Clears the active package only if it is this link; another active link stays. Without this,
    // ActivatePackageMemoryBudget would later read a freed link.
    SubstancePackageLink* expected = link;
    m_ActivePackage.compare_exchange_strong(expected, nullptr);
}

// --- Generation thread -----------------------------------------------------------------

void SubstanceSystem::ReportError(const char* message, InstanceID material, uint32_t code)
{
    SubstanceCommand report;
    report.id = kSubstanceCmdReportError;
    report.message = message;
    report.material = material;
    report.code = code;
    AppendIncoming(report);
}

void SubstanceSystem::BuildResourceRecord(uint8_t (&record)[112], int32_t level, int32_t processors, uint64_t budget)
{
    std::memset(record, 0, sizeof(record));
    // Level 2 gives 9 to the first half of the processors and 1 to the rest: 6 processors fill
    // entries 0 to 2 with 9. The lower bound of one keeps entry 0 at 9 on a single processor.
    // Level 1 does this for entry 0 alone, and other levels give 9 to all 32.
    const int32_t half = processors < 1 ? 0 : processors / 2;
    const int32_t m = std::max(half, 1);
    for (int32_t i = 0; i < 32; ++i)
    {
        uint8_t use = 9;
        if (level == 1)
            use = i == 0 ? 9 : 1;
        else if (level == 2)
            use = i < m ? 9 : 1;
        record[4 + i] = use;
    }
    // Copied bytewise, since the record is a plain byte array with no alignment promised for a
    // 64-bit value. The entries above fill bytes 4 to 35, the budget bytes 72 to 79.
    std::memcpy(record + 72, &budget, sizeof(budget));
}

uint64_t SubstanceSystem::BudgetOfLevel(int32_t level, bool active)
{
    uint64_t value = 1;
    switch (level)
    {
    case 0:
        value = 67108864;
        break;
    case 1:
        value = 134217728;
        break;
    case 2:
        value = 268435456;
        break;
    case 3:
        value = 0;
        break;
    default:
        value = 1;
        break;
    }
    // Levels 0 to 2 are 64, 128 and 256 MiB. An active package does not run with the value 1:
    // level 4, the default for inactive packages, gives 1 when inactive and 64 MiB when active.
    return active && value == 1 ? 67108864 : value;
}

void SubstanceSystem::ApplyPackageMemoryBudget(SubstancePackageLink* link, bool active)
{
    if (!link || !link->handle)
        return;
    uint8_t record[112];
    BuildResourceRecord(record, m_ProcessorUsageLevel, GetProcessorCount(),
                        BudgetOfLevel(active ? link->activeBudgetLevel : link->inactiveBudgetLevel, active));
    if (KitSwitchResources(link->handle, 0, record, nullptr, 0) != 0)
        LogMessage("Failed to set substance memory budget", 0, __FILE__, __LINE__, kLogModeError);
    // The new limits are followed by an empty computation start. A failure of either call is
    // logged and the caller carries on.
    if (KitStartComputation(link->handle, 0) != 0)
        LogMessage("Failed to update substance memory budget", 0, __FILE__, __LINE__, kLogModeError);
}

void SubstanceSystem::ActivatePackageMemoryBudget(SubstancePackageLink* link)
{
    // The former package is lowered before the new one is raised, so two packages do not hold the
    // active budget together. Links with the same handle skip the lowering, which would hit the
    // package about to be used.
    SubstancePackageLink* previous = m_ActivePackage.exchange(nullptr);
    if (previous && link && previous->handle != link->handle)
        ApplyPackageMemoryBudget(previous, false);
    ApplyPackageMemoryBudget(link, true);
    m_ActivePackage.store(link);
}

void SubstanceSystem::LinkBatch()
{
    if (m_AwaitingLink.empty())
        return;
    PackSubstances(m_AwaitingLink, m_KitContext);
    bool requeue = false;
    InstanceID last = 0;
    for (ProceduralMaterialData* job : m_AwaitingLink)
    {
        // Read before the job is sent off, because the main thread may destroy the job as soon as
        // its command is in the list.
        last = job->materialID;
        SubstanceCommand c;
        c.job = job;
        // A failed link ends here, and so does an idle material while playing, unless generation
        // was forced. The others go on to a generate job.
        if ((job->flags & kProceduralLinkFailed) ||
            (!(job->flags & kProceduralForceGenerate) && HasBehaviour(*job, kProceduralLoadIdle, kProceduralLoadIdleCached) &&
             IsWorldPlaying()))
            c.id = kSubstanceCmdFinishJob;
        else
        {
            c.id = kSubstanceCmdLinkedGenerate;
            requeue |= !HasBehaviour(*job, kProceduralLoadIdle, kProceduralLoadIdleCached);
        }
        // The handle's user is registered ahead of the job's own command, so the map knows the
        // material when the main thread continues with it.
        if (KitHandle* handle = job->GetKitHandle())
        {
            SubstanceCommand map;
            map.id = kSubstanceCmdMapHandle;
            map.handle = handle;
            map.material = job->materialID;
            AppendIncoming(map);
        }
        AppendIncoming(c);
    }
    // Sent last, so the main thread has queued the batch's generate jobs first. The budget drop
    // that follows from it lands behind them in m_Outgoing.
    if (requeue)
    {
        SubstanceCommand again;
        again.id = kSubstanceCmdRequeue;
        again.material = last;
        AppendIncoming(again);
    }
    // The jobs now belong to the commands sent above, so the list is emptied without destroying
    // them.
    m_AwaitingLink.clear();
}

void SubstanceSystem::GenerateJob(ProceduralMaterialData* job)
{
    // Until the enable command has been handled, a job is dropped without output, but its pending
    // count is still settled.
    if (m_GenerationEnabled.load() < 1)
    {
        SubstanceCommand done;
        done.id = kSubstanceCmdJobDone;
        done.material = job->materialID;
        AppendIncoming(done);
        DestroyJob(job);
        return;
    }
    m_CurrentJob = job;
    // The previous job's pixels have moved into its commands or been freed, so clearing loses
    // nothing.
    m_JobOutputs.clear();
    const bool produced = StartSubstanceComputation(*job, m_JobOutputs);

    std::vector<SubstanceCommand> commands;
    // The finish command goes in front, so the material has the job's state back before its
    // outputs are recorded for upload.
    SubstanceCommand finish;
    finish.id = kSubstanceCmdFinishJob;
    finish.job = job;
    commands.push_back(finish);
    if (produced)
        for (auto& entry : m_JobOutputs)
        {
            SubstanceCommand output;
            output.id = kSubstanceCmdOutput;
            output.material = job->materialID;
            output.texture = entry.first;
            output.result = entry.second;
            commands.push_back(output);
        }
    else
    {
        for (auto& entry : m_JobOutputs)
            FreeSubstanceMemory(entry.second.pixels);
        SubstanceCommand done;
        done.id = kSubstanceCmdJobDone;
        done.material = job->materialID;
        commands.push_back(done);
    }
    m_JobOutputs.clear();
    // The commands go in under one lock, so the main thread sees them all or none and cannot
    // upload half of a job's textures. They are counted beforehand, which keeps IsBusy true
    // meanwhile.
    m_CommandsInFlight.fetch_add(static_cast<int32_t>(commands.size()));
    LockIncoming();
    m_Incoming.insert(m_Incoming.end(), commands.begin(), commands.end());
    UnlockIncoming();
    m_CurrentJob = nullptr;
}

void SubstanceSystem::SelectOutputs(ProceduralMaterialData& job, const std::set<uint32_t>& wanted,
                                    const std::set<uint32_t>& cached, int option, std::vector<uint32_t>& list)
{
    m_RenderOutputs.clear();
    list.clear();
    for (const ProceduralTextureParameters& output : job.outputs)
        if (output.textureID != 0 && wanted.count(output.PackageUID()) && !cached.count(output.PackageUID()))
        {
            // Selection goes by package UID, while the kit is given the linked UID. With
            // 0x0000000700000012, wanted holds 7 and the kit gets 0x12, which is also the key
            // OnOutput looks up.
            m_RenderOutputs[output.LinkedUID()] = output;
            list.push_back(output.LinkedUID());
        }
    if (!list.empty())
    {
        const int r = KitPushOutputs(job.GetKitHandle(), option, list.data(), static_cast<uint32_t>(list.size()), 0);
        if (r != 0)
            ReportError("Failed to apply substance texture outputs", job.materialID, static_cast<uint32_t>(r));
    }
}

bool SubstanceSystem::StartSubstanceComputation(ProceduralMaterialData& job, ProceduralResultMap& results)
{
    if (job.flags & kProceduralLinkFailed)
        return true;
    std::set<uint32_t> cached;
    // A full cache hit replaces the computation, so the dirty marks and the generate-all request
    // are cleared. Otherwise outputs already listed in cached are left out of the selection below.
    if (HasBehaviour(job, kProceduralLoadGenerateCached, kProceduralLoadIdleCached) &&
        ReadGeneratedCache(job, GetCachingManager().GetCurrentCache(), results, cached))
    {
        for (SubstanceInput& input : job.inputs)
            input.flags &= ~kSubstanceInputDirty;
        job.flags &= ~kProceduralGenerateAll;
        return true;
    }
    KitHandle* handle = job.GetKitHandle();
    if (!handle)
        return false;
    // The budget is raised before inputs are pushed and rendering starts.
    ActivatePackageMemoryBudget(job.packageLink);

    bool all = (job.flags & kProceduralGenerateAll) != 0;
    job.flags &= ~kProceduralGenerateAll;
    std::set<uint32_t> wanted;
    bool changed = false;
    PushSubstanceInputs(job, 0, changed, wanted, &ReportSubstanceError);
    const bool readable = (job.flags & kProceduralReadable) != 0;
    all = all || readable;
    if (all)
        for (const ProceduralTextureParameters& output : job.outputs)
            wanted.insert(output.PackageUID());

    // A texture without data needs its output even if no input has changed.
    for (const ProceduralTextureParameters& output : job.outputs)
        if (output.textureID != 0 && !output.textureDataPresent)
        {
            wanted.insert(output.PackageUID());
            changed = true;
        }
    std::vector<uint32_t> list;
    SelectOutputs(job, wanted, cached, kKitPushOutputs, list);
    // With nothing to render, a changed value is no reason to compute. The hint pass below can
    // still set changed again.
    if (list.empty())
    {
        wanted.clear();
        changed = false;
    }
    // Hints follow the real outputs. wanted keeps its earlier entries and only grows here, so the
    // map rebuilt by the second SelectOutputs still holds the outputs pushed by the first, and
    // OnOutput can match their results.
    PushSubstanceInputs(job, 1, changed, wanted, &ReportSubstanceError);
    SelectOutputs(job, wanted, cached, kKitPushOutputsHint, list);

    const bool nothingToDo = !all && !changed;
    if (nothingToDo && !readable)
    {
        KitFlush(handle);
        return false;
    }
    const int r = KitStartComputation(handle, 0);
    if (r != 0)
        ReportError("Failed to start substance computation", job.materialID, static_cast<uint32_t>(r));
    KitFlush(handle);
    // GenerateJob passes m_JobOutputs as results, the same map OnOutput fills, so the rendered
    // pixels are found here although nothing in this function stores them.
    if (HasBehaviour(job, kProceduralLoadGenerateCached, kProceduralLoadIdleCached))
        WriteGeneratedCache(job, GetCachingManager().GetCurrentCache(), results, cached);
    return true;
}

// --- Instance and hooks ---------------------------------------------------------------

void ReportSubstanceError(const char* message, InstanceID material, uint32_t code)
{
    // Matches SubstanceErrorReporter, so it can be handed to PushSubstanceInputs. Without a system
    // the report is dropped.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->ReportError(message, material, code);
}

void UpdateSubstanceSystem(bool skipAnimation)
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->Update(skipAnimation);
}

bool IsSubstanceSystemBusy()
{
    SubstanceSystem* system = GetSubstanceSystem();
    return system && system->IsBusy();
}

void WaitForSubstanceSystemIdle()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->WaitForIdle();
}

namespace
{
void UpdateProceduralTexturesSlot()
{
    UpdateSubstanceSystem(false);
}

void InstallSubstanceHooks(bool install)
{
    // Starts from the hooks now in place, so that the other entries are kept when the set is
    // written back.
    PreloadManagerHooks hooks = GetPreloadManagerHooks();
    hooks.proceduralHasPendingWork = install ? &IsSubstanceSystemBusy : nullptr;
    hooks.proceduralUpdateMainThread = install ? &UpdateSubstanceSystem : nullptr;
    SetPreloadManagerHooks(&hooks);
    GetPlayerSubsystems().updateProceduralTextures = install ? &UpdateProceduralTexturesSlot : nullptr;
    SetSubstanceLinkForgetter(install ? &ForgetLinkThroughSystem : nullptr);
}
} // namespace

void CreateSubstanceSystem()
{
    if (GetSubstanceSystem())
        return;
    // The hooks may come before the instance, as each of them copes with a null system.
    InstallSubstanceHooks(true);
    auto* system = new SubstanceSystem();
    // Generation starts with the first hand-over.
    SubstanceCommand enable;
    enable.id = kSubstanceCmdEnableGeneration;
    // Appended before the system is published, so it is the first command the generation thread
    // gets and no generate job can arrive ahead of it.
    system->AppendOutgoing(enable);
    gSubstanceSystem.store(system);
}

void DestroySubstanceSystem()
{
    SubstanceSystem* system = GetSubstanceSystem();
    if (!system)
        return;
    // The generation thread may still report through the instance until it has stopped.
    system->StopGeneration();
    gSubstanceSystem.store(nullptr);
    // With the forgetter gone, links whose last reference falls in the destructor release their
    // handles at once instead of going through the system being deleted.
    InstallSubstanceHooks(false);
    delete system;
}
