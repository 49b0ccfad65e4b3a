#pragma once

// The one service that turns procedural materials into texture data. The
// main thread queues requests and uploads results; one generation thread
// links packages and runs the kit. Commands travel in three lists: outgoing
// (main thread only), the generation list (handed over whole) and incoming
// (shared under a spin lock with a waiter flag and a semaphore).

#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Procedural/ProceduralMaterialData.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

class ProceduralMaterial;
struct KitContext;
struct KitImageDesc;
struct KitOutputResult;

enum SubstanceCommandId : int32_t
{
    kSubstanceCmdMapHandle = 0,
    kSubstanceCmdDropPackageBudget = 1,
    kSubstanceCmdReportError = 2,
    kSubstanceCmdLinkPending = 3,
    kSubstanceCmdNone = 4,
    kSubstanceCmdEnableGeneration = 5,
    kSubstanceCmdGenerate = 6,
    kSubstanceCmdRequeue = 7,
    kSubstanceCmdQueueForLink = 8,
    kSubstanceCmdLinkedGenerate = 9,
    kSubstanceCmdReleaseHandle = 10,
    kSubstanceCmdFinishJob = 11,
    kSubstanceCmdOutput = 12,
    kSubstanceCmdWaitFence = 13,
    kSubstanceCmdJobDone = 14,
};

// Plain data, copied by value; the fields used depend on the id.
struct SubstanceCommand
{
    int32_t id = kSubstanceCmdNone;
    ProceduralMaterialData* job = nullptr;
    InstanceID material = 0;
    InstanceID texture = 0;
    uint32_t code = 0;
    const char* message = nullptr;
    KitHandle* handle = nullptr;
    ProceduralOutputResult result;
    uint32_t fence = 0;
};

class SubstanceSystem
{
public:
    SubstanceSystem();
    // Stops and joins the generation thread, then frees what is still queued.
    ~SubstanceSystem();
    SubstanceSystem(const SubstanceSystem&) = delete;
    SubstanceSystem& operator=(const SubstanceSystem&) = delete;

    // Joins the generation thread; what it had not handled stays queued.
    void StopGeneration();

    // Main thread.
    void QueueSubstance(ProceduralMaterial& material, bool requeue);
    // True when a link request for the material was already pending.
    bool QueueSubstanceForLink(ProceduralMaterial& material);
    void Update(bool skipAnimation);
    bool IsBusy() const;
    void WaitForIdle();
    void AddAnimatedMaterial(const ProceduralMaterial& material);
    void RemoveAnimatedMaterial(InstanceID material);
    bool RemoveHandleMaterial(KitHandle* handle, InstanceID material);
    void ReleaseSubstanceHandle(KitHandle* handle);
    void ForgetPackageLink(SubstancePackageLink* link);
    // Appends a command to the outgoing list (commands in flight + 1).
    void AppendOutgoing(const SubstanceCommand& command);

    // Generation thread (and the tests that drive it directly).
    void ReportError(const char* message, InstanceID material, uint32_t code);
    void ApplyPackageMemoryBudget(SubstancePackageLink* link, bool active);
    void ActivatePackageMemoryBudget(SubstancePackageLink* link);
    // Runs one computation of the job; true when results were produced.
    bool StartSubstanceComputation(ProceduralMaterialData& job, ProceduralResultMap& results);
    // Appends to the incoming list under the lock.
    void AppendIncoming(const SubstanceCommand& command);

    // Handles a list's commands in order, also those appended meanwhile.
    void ProcessCommands(std::vector<SubstanceCommand>& list);

    KitContext* GetKitContext() const { return m_KitContext; }
    int32_t GetProcessorUsageLevel() const { return m_ProcessorUsageLevel; }
    void SetProcessorUsageLevel(int32_t level) { m_ProcessorUsageLevel = level; }
    // The resource record a budget change last handed to the kit.
    static void BuildResourceRecord(uint8_t (&record)[112], int32_t processorUsageLevel, int32_t processorCount,
                                    uint64_t budget);
    static uint64_t BudgetOfLevel(int32_t level, bool active);

    // Counters, for tests and loading operations.
    int32_t GetCommandsInFlight() const { return m_CommandsInFlight.load(); }
    int32_t GetUploadsOutstanding() const { return m_UploadsOutstanding.load(); }
    int32_t GetFencesOutstanding() const { return m_FencesOutstanding.load(); }
    const std::vector<SubstanceCommand>& GetOutgoing() const { return m_Outgoing; }
    size_t GetAnimatedCount() const { return m_Animated.size(); }
    size_t GetPendingUploadMaterials() const { return m_PendingUploads.size(); }

private:
    friend struct SubstanceSystemAccess;
    static void* GenerationThreadMain(void* self);
    static void* OnMalloc(void* user, size_t size, size_t alignment);
    static void OnOutput(void* user, KitHandle* handle, const KitOutputResult& result);
    static bool OnTextureInput(void* user, KitHandle* handle, uint32_t inputUid, KitImageDesc& image);

    void HandleCommand(SubstanceCommand& command);
    void LockIncoming();
    void UnlockIncoming();
    void ServeTextureInputRequest();
    void UploadPendingResults();
    void LinkBatch();
    void GenerateJob(ProceduralMaterialData* job);
    ProceduralMaterial* FinishJob(ProceduralMaterialData* job);
    ProceduralMaterialData* BuildJob(ProceduralMaterial& material);
    void FillJob(ProceduralMaterialData& job, ProceduralMaterial& material);
    void SelectOutputs(ProceduralMaterialData& job, const std::set<uint32_t>& wanted,
                       const std::set<uint32_t>& cached, int option, std::vector<uint32_t>& list);
    static void DestroyJob(ProceduralMaterialData* job);
    static void FreeCommand(SubstanceCommand& command);

    KitContext* m_KitContext = nullptr;
    std::map<uint32_t, ProceduralTextureParameters> m_RenderOutputs;
    Semaphore m_GenerationWakeUp;
    Semaphore m_MainWakeUp;
    std::atomic<int32_t> m_CommandsInFlight{0};
    std::atomic<int32_t> m_HandOver{0};
    std::vector<SubstanceCommand> m_Outgoing;
    std::vector<SubstanceCommand> m_Generation;
    std::vector<SubstanceCommand> m_Incoming;
    std::atomic<uint32_t> m_Lock{0};
    std::atomic<uint32_t> m_Waiter{0};
    std::atomic<int32_t> m_LinkRequests{0};
    std::vector<ProceduralMaterialData*> m_AwaitingLink;
    ProceduralMaterialData* m_CurrentJob = nullptr;
    ProceduralResultMap m_JobOutputs;
    std::map<InstanceID, std::vector<std::pair<InstanceID, ProceduralOutputResult>>> m_PendingUploads;
    std::atomic<int32_t> m_UploadsOutstanding{0};
    std::atomic<int32_t> m_FencesOutstanding{0};
    std::atomic<int32_t> m_GenerationEnabled{0};
    InstanceID m_RequestMaterial = 0;
    InstanceID m_RequestTexture = 0;
    Image* m_RequestImage = nullptr;
    std::atomic<int32_t> m_RequestFlag{0};
    std::vector<InstanceID> m_Animated;
    std::atomic<SubstancePackageLink*> m_ActivePackage{nullptr};
    int32_t m_ProcessorUsageLevel = 1;
    bool m_Waiting = false;
    std::map<KitHandle*, std::set<InstanceID>> m_HandleMaterials;
    std::atomic<bool> m_Quit{false};
    Thread m_Thread;
};

// Null when no instance exists; callers outside the procedural code skip their work then.
SubstanceSystem* GetSubstanceSystem();
// Makes the instance (with its generation thread) and installs the player
// loop and loading hooks; destroying it removes them.
void CreateSubstanceSystem();
void DestroySubstanceSystem();

// The player loop's and loading operations' entry points.
void UpdateSubstanceSystem(bool skipAnimation);
bool IsSubstanceSystemBusy();
void WaitForSubstanceSystemIdle();
// Kit failures of a computation, logged on the main thread.
void ReportSubstanceError(const char* message, InstanceID material, uint32_t code);
