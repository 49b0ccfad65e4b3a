/*
 * Starts and stops PhysX, keeps its one simulation scene and feeds the stored physics settings
 * into it. InitializeClass builds the foundation, the physics object and the scene in that order,
 * and CleanupClass takes them down from the scene back to the foundation. They live in g_Kit and
 * the vehicle buffers in g_Vehicles, which the free functions and the manager share, so code here
 * tests for the kit or the scene before using it. Settings arrive through Transfer and reach the
 * scene in AwakeAfterLoad. When a scene unload leaves no rigid actors, the PhysX scene is
 * replaced, and the event callback and the settings must then be applied again.
 */
#include "Runtime/Physics/PhysicsManager.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsKitServices.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cstdio>
#include <new>

using namespace physx;

KAVEL_IMPLEMENT_CLASS(PhysicsManager)

namespace
{
constexpr int32_t kRigidbodyClassID = 54;
constexpr int32_t kPhysicMaterialClassID = 134;
constexpr uint32_t kKitErrorLevel = 0xFFFFFF7D; // all but debug and performance warnings
// Equals the 8 words of 32 dirty bits in PhysicsVehicleState, so the vehicle vectors start with
// room for one vehicle per bit.
constexpr int32_t kVehicleReserve = 256;
constexpr uint32_t kInitialWheelRaycasts = 128;

PhysicsKitObjects g_Kit;
PhysicsVehicleState g_Vehicles;

void SimulateHook(int32_t)
{
    // The hook is a plain function installed once at start-up, so it looks the manager up on each
    // call and does nothing while none is installed.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->Simulate();
}

void RestoreBodyPosesHook(int32_t)
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RestoreBodyPoses();
}

void InterpolateBodiesHook(int32_t)
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->InterpolateBodies();
}

void TimeStoppedHook(int32_t)
{
    GetPhysicsManagerPtr();
}

// Forces a stored count into 1 to 255: 0 and -3 become 1, 6 stays 6 and 300 becomes 255.
int32_t ClampIterations(int32_t value)
{
    return value <= 0 ? 1 : (value > 255 ? 255 : value);
}

// The wheel raycast buffer's header; the results and then the hits follow it.
struct WheelRaycastBufferHeader
{
    PxRaycastQueryResult* results;
    PxRaycastHit* hits;
    PxBatchQueryPreFilterShader preFilter;
    PxBatchQueryPostFilterShader postFilter;
    uint32_t unused;
    uint32_t capacity;
};

void FreeWheelRaycastBuffer(PhysicsVehicleState& state)
{
    // The batch query writes its results into the buffer, so it is released before that memory is
    // freed.
    if (state.batchQuery != nullptr)
        state.batchQuery->release();
    state.batchQuery = nullptr;
    FreeWithLabel(state.wheelRaycastBuffer, kMemPhysics);
    state.wheelRaycastBuffer = nullptr;
    state.wheelRaycastCapacity = 0;
}

// Makes one block for header, results and hits, and a batch query that writes into it. It
// overwrites the pointers in state, so an earlier buffer must have gone through
// FreeWheelRaycastBuffer first.
void AllocateWheelRaycastBuffer(PhysicsVehicleState& state, PxScene& scene, uint32_t capacity)
{
    const size_t bytes =
        sizeof(WheelRaycastBufferHeader) + capacity * (sizeof(PxRaycastQueryResult) + sizeof(PxRaycastHit));
    char* block = static_cast<char*>(MallocWithLabel(bytes, 16, kMemPhysics, 0, nullptr, 0));
    // The empty parentheses zero the header. The post filter is not set afterwards, so it stays
    // null and the query runs with the pre filter alone.
    WheelRaycastBufferHeader* header = new (block) WheelRaycastBufferHeader();
    header->results = new (block + sizeof(WheelRaycastBufferHeader)) PxRaycastQueryResult[capacity];
    // The hits begin right after the last result. Capacity counts both, which gives each wheel ray
    // room for one result and one hit.
    header->hits = new (reinterpret_cast<char*>(header->results + capacity)) PxRaycastHit[capacity];
    header->capacity = capacity;
    header->preFilter = &WheelRaycastPreFilter;
    state.wheelRaycastBuffer = block;
    state.wheelRaycastCapacity = capacity;

    PxBatchQueryDesc desc(capacity);
    desc.queryMemory.userRaycastResultBuffer = header->results;
    desc.queryMemory.userRaycastTouchBuffer = header->hits;
    desc.queryMemory.raycastTouchBufferSize = capacity;
    desc.preFilterShader = header->preFilter;
    desc.postFilterShader = header->postFilter;
    state.batchQuery = scene.createBatchQuery(desc);
}

void CreateVehicleBuffers(PxScene& scene)
{
    PhysicsVehicleState& state = g_Vehicles;
    state.vehicles.reserve(kVehicleReserve);
    state.wheelQueryResults.reserve(kVehicleReserve);
    state.dirtyVehicles.reserve(kVehicleReserve);
    // The wheel count starts again with the new buffers, so UpdateVehicles grows them only once
    // more than the initial 128 wheels are needed.
    state.neededWheelCount = 0;
    AllocateWheelRaycastBuffer(state, scene, kInitialWheelRaycasts);
    // One tire type on one surface type without a material.
    state.frictionPairs = PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(1, 1);
    const PxMaterial* materials[] = {nullptr};
    const PxVehicleDrivableSurfaceType types[] = {PxVehicleDrivableSurfaceType()};
    state.frictionPairs->setup(1, 1, materials, types);
}

// Undoes CreateVehicleBuffers and also releases the registered vehicles themselves, so pointers to
// them held elsewhere are no longer valid. It is harmless on empty state, since each pointer is
// tested or reset.
void ReleaseVehicleBuffers()
{
    PhysicsVehicleState& state = g_Vehicles;
    FreeWheelRaycastBuffer(state);
    if (state.frictionPairs != nullptr)
        state.frictionPairs->release();
    state.frictionPairs = nullptr;
    for (PxVehicleWheels* vehicle : state.vehicles)
        vehicle->release();
    state.vehicles.clear();
    state.wheelQueryResults.clear();
    state.dirtyVehicles.clear();
    std::fill(std::begin(state.dirtyBits), std::end(state.dirtyBits), 0u);
}

void FindPhysicMaterials(dynamic_array<Object*>& materials)
{
    // With no such class registered the list is left as it came in, and the caller simply has no
    // materials to wake.
    if (Object::GetClassType(kPhysicMaterialClassID) != nullptr)
        Object::FindObjectsOfType(kPhysicMaterialClassID, materials);
}
} // namespace

// ---------------------------------------------------------------- kit state

PhysicsKitObjects& GetPhysicsKitObjects()
{
    return g_Kit;
}

bool IsPhysicsKitLoaded()
{
    return g_Kit.physics != nullptr;
}

PhysicsVehicleState& GetPhysicsVehicleState()
{
    return g_Vehicles;
}

bool PhysicsVehicleState::IsAnyDirty() const
{
    for (uint32_t word : dirtyBits)
        if (word != 0)
            return true;
    return false;
}

// The dirty list gives the order of work and the bits decide whether an entry still needs it. Both
// are emptied even when there is no scene, so tags are refreshed once per change and not once per
// step.
void UpdateVehicles(float timeStep)
{
    PhysicsVehicleState& state = g_Vehicles;
    for (uint32_t index : state.dirtyVehicles)
    {
        // Five bits select the bit and the next three the word: vehicle 37 uses bit 5 of word 1.
        uint32_t& word = state.dirtyBits[(index >> 5) & 7];
        const uint32_t bit = 1u << (index & 31);
        // The bit is cleared on the first visit, so an index listed twice is handled once. An
        // index past the end of the registry, as after a vehicle was removed, is skipped.
        if ((word & bit) == 0 || index >= state.vehicles.size())
            continue;
        word &= ~bit;
        // The upper half of word2 holds the index plus one, so vehicle 0 differs from a shape
        // whose upper half is zero. Vehicle 37 gets 38 shifted left by 16, which is 0x260000.
        const uint32_t tag = (index + 1) << 16;
        PxVehicleWheels& vehicle = *state.vehicles[index];
        PxRigidDynamic* actor = vehicle.getRigidDynamicActor();
        PxShape* shapes[8];
        // Shapes are fetched in groups of eight to fit the local array. An actor with 11 shapes
        // gives 8 and then 3.
        for (PxU32 start = 0; actor != nullptr && start < actor->getNbShapes(); start += 8)
        {
            const PxU32 count = actor->getShapes(shapes, 8, start);
            for (PxU32 i = 0; i < count; ++i)
            {
                PxFilterData data = shapes[i]->getQueryFilterData();
                // The lower 16 bits belong to other filter data and are kept. Only the vehicle tag
                // is replaced.
                data.word2 = (data.word2 & 0xFFFFu) | tag;
                shapes[i]->setQueryFilterData(data);
            }
        }
        // The wheel rays carry the same tag as the vehicle's shapes, so a filter can tell when a
        // ray meets the vehicle it came from.
        for (PxU32 wheel = 0; wheel < vehicle.getNbWheels(); ++wheel)
        {
            PxFilterData data = vehicle.mWheelsSimData.getSceneQueryFilterData(wheel);
            data.word2 = (data.word2 & 0xFFFFu) | tag;
            vehicle.mWheelsSimData.setSceneQueryFilterData(wheel, data);
        }
    }
    state.dirtyVehicles.clear();
    std::fill(std::begin(state.dirtyBits), std::end(state.dirtyBits), 0u);

    if (g_Kit.scene == nullptr)
        return;
    if (state.wheelRaycastCapacity < state.neededWheelCount)
    {
        FreeWheelRaycastBuffer(state);
        // The spare 32 keep the buffer from being rebuilt for each added wheel: a need of 130
        // gives a capacity of 162. The batch query is rebuilt with it because it holds pointers
        // into the old block.
        AllocateWheelRaycastBuffer(state, *g_Kit.scene, state.neededWheelCount + 32);
    }
    if (state.vehicles.empty() || state.batchQuery == nullptr)
        return;
    const WheelRaycastBufferHeader& header = *static_cast<WheelRaycastBufferHeader*>(state.wheelRaycastBuffer);
    // Must run before PxVehicleUpdates, which reads the suspension hits found here. The results
    // stay in the shared buffer, so it must not be freed or regrown between the two calls.
    PxVehicleSuspensionRaycasts(state.batchQuery, static_cast<PxU32>(state.vehicles.size()), state.vehicles.data(),
                                header.capacity, header.results);
    PxVehicleUpdates(timeStep, g_Kit.scene->getGravity(), *state.frictionPairs,
                     static_cast<PxU32>(state.vehicles.size()), state.vehicles.data(),
                     state.wheelQueryResults.empty() ? nullptr : state.wheelQueryResults.data());
}

// ---------------------------------------------------------------- the manager

template <class TransferFunction> void PhysicMaterialReference::Transfer(TransferFunction& transfer)
{
    // The transfer works on a copy, and the member changes only when the pass reads or remaps ids.
    // A writing pass therefore leaves the reference as it was.
    InstanceID id = m_InstanceID;
    transfer.TransferPPtr(id);
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapping())
        m_InstanceID = id;
}

PhysicsManager::PhysicsManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    SetDefaults();
    m_SleepThreshold = 0.005f;
    m_DefaultContactOffset = 0.01f;
    m_QueriesHitTriggers = true;
    m_EnableAdaptiveForce = false;
    // Without the kit the object is still a usable holder of settings, but its collider class list
    // stays empty and the rigidbody flag stays false.
    if (!IsPhysicsKitLoaded())
        return;
    ApplyDefaultMaterial();
    if (g_Kit.scene != nullptr)
        g_Kit.scene->setSimulationEventCallback(this);
    Object::FindAllDerivedClasses(Collider::kClassID, m_ColliderClasses, true);
    m_RigidbodyRegistered = Object::GetClassType(kRigidbodyClassID) != nullptr;
}

PhysicsManager::~PhysicsManager() = default;

// Sets the values shared by construction and reset. The sleep threshold, the contact offset and
// the two switches are set in the constructor instead, so they are not touched here.
void PhysicsManager::SetDefaults()
{
    m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    m_BounceThreshold = 2.0f;
    m_SolverIterationCount = 6;
    m_SolverVelocityIterations = 1;
    // One entry per layer with all 32 bits set, so each layer collides with each other layer and
    // with itself.
    m_LayerCollisionMatrix.assign(kLayerCount, 0xFFFFFFFFu);
}

// Serves reading, writing and remapping with one field list, so a field added, renamed or moved
// here changes the stored form for all of them.
template <class TransferFunction> void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Gravity, "m_Gravity", kMetaScriptField | kMetaValueTypeVector);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", kMetaScriptField);
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold", kMetaScriptField);

    // Read into temporaries: they reach the settings only with the kit loaded.
    float sleepThreshold = m_SleepThreshold;
    float contactOffset = m_DefaultContactOffset;
    int32_t solverIterations = m_SolverIterationCount;
    int32_t velocityIterations = m_SolverVelocityIterations;
    transfer.Transfer(sleepThreshold, "m_SleepThreshold");
    transfer.Transfer(contactOffset, "m_DefaultContactOffset");
    transfer.Transfer(solverIterations, "m_SolverIterationCount");
    transfer.Transfer(velocityIterations, "m_SolverVelocityIterations");
    if constexpr (TransferFunction::IsReading())
    {
        // The four values are consumed from the data in either case. Without the kit they are
        // dropped and the members keep what they had.
        if (IsPhysicsKitLoaded())
        {
            m_SleepThreshold = sleepThreshold;
            // Goes through the setter, so a stored offset of 0 or below logs an error and the
            // previous offset stays. The sleep threshold has no such check.
            SetDefaultContactOffset(contactOffset);
            m_SolverIterationCount = ClampIterations(solverIterations);
            m_SolverVelocityIterations = ClampIterations(velocityIterations);
        }
    }

    // Data of version 1 holds this flag under its former name. Only a converting transfer can ask
    // for the stored version, so the others use the current name.
    bool storedUnderOldName = false;
    if constexpr (TransferFunction::IsConverting())
        storedUnderOldName = transfer.IsStoredVersion(1);
    transfer.Transfer(m_QueriesHitTriggers, storedUnderOldName ? "m_RaycastsHitTriggers" : "m_QueriesHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    // Closes the run of two bools, so that the matrix after them starts at an aligned position.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kMetaHideInEditor);
}

KAVEL_IMPLEMENT_SERIALIZE(PhysicsManager)

void PhysicsManager::SetDefaultContactOffset(float value)
{
    if (!IsPhysicsKitLoaded())
        return;
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // values.
    if (!(value > 0.0f))
    {
        LogMessage("The default contact offset must be greater than zero", 0, "", 0, kLogModeError);
        return;
    }
    m_DefaultContactOffset = value;
}

void PhysicsManager::ApplyDefaultMaterial()
{
    if (!IsPhysicsKitLoaded())
        return;
    PxMaterial* kitDefault = nullptr;
    // Asks for one material from index 0, the first one the physics object holds. With none there
    // is nothing to write to.
    if (g_Kit.physics->getMaterials(&kitDefault, 1, 0) == 0 || kitDefault == nullptr)
        return;
    // No physics material class is registered in this build, so a stored
    // reference never names a live material: the kit's defaults apply.
    kitDefault->setStaticFriction(0.6f);
    kitDefault->setDynamicFriction(0.6f);
    kitDefault->setRestitution(0.0f);
}

// Carries the stored gravity and bounce threshold into the live scene. SetGravity and Transfer
// change only the members, so the scene keeps its old values until this runs.
void PhysicsManager::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    if (IsPhysicsKitLoaded() && g_Kit.scene != nullptr)
    {
        g_Kit.scene->setGravity(PxVec3(m_Gravity.x, m_Gravity.y, m_Gravity.z));
        g_Kit.scene->setBounceThresholdVelocity(m_BounceThreshold);
    }
    if (GetManagerPtrFromContext(ManagerContext::kPhysicsManager) != nullptr)
        ApplyDefaultMaterial();
}

void PhysicsManager::ResetToDefaults()
{
    Super::ResetToDefaults();
    if (!IsPhysicsKitLoaded())
        return;
    SetDefaults();
    // The pairs are keyed by raw shape pointers and record state from earlier steps, so they are
    // dropped along with the old settings.
    ClearTriggerPairs();
}

void PhysicsManager::CleanupBeforeDestroy()
{
    // Rigid bodies link into these lists, which are members of the manager, so they are emptied
    // before it goes away.
    m_InterpolatedBodies.Clear();
    for (PhysicsList<PhysicsBody>& list : m_BodyLists)
        list.Clear();
    // Every manager made registers itself as the scene's callback (a read's
    // temporary one too): the installed manager gets the reports back.
    if (g_Kit.scene != nullptr && g_Kit.scene->getSimulationEventCallback() == this)
    {
        // When this object is itself the installed manager there is nobody to hand over to, and
        // the scene is left without a callback.
        PhysicsManager* installed = GetPhysicsManagerPtr();
        g_Kit.scene->setSimulationEventCallback(installed != this ? installed : nullptr);
    }
    Super::CleanupBeforeDestroy();
}

// Reads only the row of layerA, so the answer matches for swapped arguments only while the matrix
// is symmetric. With row 0 at 0xFFFFFFFE, bit 0 is clear and layer 0 ignores itself.
bool PhysicsManager::GetIgnoreLayerCollision(int32_t layerA, int32_t layerB) const
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        char message[96];
        std::snprintf(message, sizeof(message), "layer numbers must be between 0 and %d", kLayerCount - 1);
        LogMessage(message, 0, "", 0, kLogModeError);
        return false;
    }
    // A matrix stored with fewer entries lets the missing layers collide.
    if (static_cast<size_t>(layerA) >= m_LayerCollisionMatrix.size())
        return false;
    return (m_LayerCollisionMatrix[static_cast<size_t>(layerA)] & (1u << layerB)) == 0;
}

// Works through the class list gathered in the constructor. If the kit was not loaded then, the
// list is empty and only the flag changes.
void PhysicsManager::SetColliderTransformChangeMessages(bool enabled)
{
    MessageHandler& handlers = GameObject::GetMessageHandlers();
    for (int32_t classID : m_ColliderClasses)
        handlers.SetMessageCallbackBit(classID, kOnTransformChanged.messageID, enabled);
    m_TransformMessagesEnabled = enabled;
}

void PhysicsManager::QueueMessage(Object* object, const std::string& text, bool warning)
{
    // Other threads may queue messages while the main thread takes them out, so the vector is
    // touched only under this lock.
    Mutex::AutoLock lock(m_PendingMessagesMutex);
    m_PendingMessages.push_back({object, text, warning});
}

// ---------------------------------------------------------------- start-up and shut-down

void PhysicsManager::InitializeClass()
{
    CreatePhysXRaycast();
    // Lets data stored under the misspelt field name load into the current one.
    RegisterFieldRename("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");

    // The foundation comes first because the physics object and the cooking library are made from
    // it. If it fails, the physics object is not attempted, and both errors are logged.
    g_Kit.foundation = PxCreateFoundation(PX_PHYSICS_VERSION, GetNovodexAllocator(), GetErrorStream());
    if (g_Kit.foundation == nullptr)
        LogMessage("Couldn't load physics", 0, "", 0, kLogModeSevereError);
    else
        g_Kit.foundation->setErrorLevel(static_cast<PxErrorCode::Enum>(kKitErrorLevel));

    // PhysX derives its tolerances from this scale, and the scene description multiplies by it
    // too. The cooking parameters take the same one, so that cooked meshes match the simulation.
    PxTolerancesScale scale;
    scale.length = 1.0f;
    scale.mass = 1000.0f;
    scale.speed = 10.0f;
    if (g_Kit.foundation != nullptr)
        g_Kit.physics = PxCreatePhysics(PX_PHYSICS_VERSION, *g_Kit.foundation, scale, false);
    if (g_Kit.physics == nullptr)
        LogMessage("Couldn't load physics", 0, "", 0, kLogModeSevereError);

    if (g_Kit.physics != nullptr)
    {
        if (!PxInitExtensions(*g_Kit.physics))
            LogMessage("PxInitExtensions failed!", 0, "", 0, kLogModeSevereError);
        PxCookingParams params(scale);
        params.targetPlatform = 3;
        params.skinWidth = 0.025f * scale.length;
        params.areaTestEpsilon = 0.06f * scale.length * scale.length;
        params.meshSizePerformanceTradeOff = 0.55f;
        g_Kit.cooking = PxCreateCooking(PX_PHYSICS_VERSION, *g_Kit.foundation, params);
        // Vehicle support is initialised before the scene is made, because scene creation also
        // sets up the tire friction table.
        PxInitVehicleSDK(*g_Kit.physics);
        // Starts without adaptive force. The manager's own setting is passed in when
        // ResetEmptySceneAfterUnload makes a new scene.
        CreatePhysicsScene(false);
        if (g_Kit.scene != nullptr)
            g_Kit.controllerManager = PxCreateControllerManager(*g_Kit.scene);
    }

    // Installed even when the kit failed to load, so what the hooks call must cope with a missing
    // scene.
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.slots[kLoopHookPhysicsSimulate] = &SimulateHook;
    hooks.slots[kLoopHookPhysicsSyncTransforms] = &RestoreBodyPosesHook;
    hooks.slots[kLoopHookPhysicsPostSimulation] = &InterpolateBodiesHook;
    hooks.slots[kLoopHookTimeStopped] = &TimeStoppedHook;
    InstallClothFrameHook();
    GlobalCallbacks::Get().didUnloadSceneObjects.Register(&ResetEmptySceneAfterUnload);
}

void PhysicsManager::CleanupClass()
{
    DestroyPhysXRaycast();
    GlobalCallbacks::Get().didUnloadSceneObjects.Unregister(&ResetEmptySceneAfterUnload);
    if (g_Kit.physics != nullptr)
    {
        // The controllers live in the scene, so their manager is released while the scene still
        // exists.
        if (g_Kit.controllerManager != nullptr)
            g_Kit.controllerManager->release();
        g_Kit.controllerManager = nullptr;
        // Detached first, so that tearing the scene down cannot report events to a manager.
        if (g_Kit.scene != nullptr)
            g_Kit.scene->setSimulationEventCallback(nullptr);
        ReleasePhysicsScene();
        // The release above empties the vectors. This also frees their reserved memory and clears
        // the wheel count.
        g_Vehicles = PhysicsVehicleState();
        if (g_Kit.cooking != nullptr)
            g_Kit.cooking->release();
        g_Kit.cooking = nullptr;
        // The extensions and the vehicle SDK were set up with the physics object, so they are
        // closed before it is released.
        PxCloseExtensions();
        PxCloseVehicleSDK();
        g_Kit.physics->release();
        g_Kit.physics = nullptr;
    }
    // Released even when the physics object could not be made, so that a
    // later start-up can make a foundation again.
    if (g_Kit.foundation != nullptr)
        g_Kit.foundation->release();
    g_Kit.foundation = nullptr;
}

// ---------------------------------------------------------------- the scene

void RecreateControllerManager()
{
    if (g_Kit.controllerManager == nullptr)
        return;
    g_Kit.controllerManager->release();
    g_Kit.controllerManager = g_Kit.scene != nullptr ? PxCreateControllerManager(*g_Kit.scene) : nullptr;
}

// Builds the description from the scale of the physics object, which it reads without a test.
PxSceneDesc MakePhysicsSceneDescription(bool adaptiveForce)
{
    const PxTolerancesScale& scale = g_Kit.physics->getTolerancesScale();
    PxSceneDesc desc(scale);
    desc.gravity = PxVec3(0.0f, -9.81f, 0.0f);
    desc.filterShader = &PhysicsFilterShader;
    desc.broadPhaseType = 0;
    desc.limits = PxSceneLimits();
    desc.meshContactMargin = 0.01f * scale.length;
    desc.frictionType = 0;
    desc.contactCorrelationDistance = 0.025f * scale.length;
    // With the start-up speed scale of 10 this is 2, the same as the manager's default bounce
    // threshold.
    desc.bounceThresholdVelocity = 0.2f * scale.speed;
    desc.frictionOffsetThreshold = 0.04f * scale.length;
    // Adaptive force is chosen when the scene is created, so a changed setting takes effect only
    // with a new scene.
    desc.flags = static_cast<PxSceneFlags>(PxSceneFlag::eENABLE_CCD | (adaptiveForce ? PxSceneFlag::eADAPTIVE_FORCE : 0));
    desc.cpuDispatcher = &GetPhysxJobDispatcher();
    desc.staticStructure = 1;
    desc.dynamicStructure = 1;
    desc.dynamicTreeRebuildRateHint = 100;
    desc.solverBatchSize = 128;
    desc.nbContactDataBlocks = 1;
    desc.maxNbContactDataBlocks = 65536;
    desc.contactReportStreamBufferSize = 8192;
    desc.ccdMaxPasses = 1;
    desc.wakeCounterResetValue = 0.4f;
    return desc;
}

// Overwrites the scene pointer, so the previous scene must have gone through ReleasePhysicsScene.
// On failure the pointer is null, and the vehicle buffers are not made.
void CreatePhysicsScene(bool adaptiveForce)
{
    if (!IsPhysicsKitLoaded())
        return;
    const PxSceneDesc desc = MakePhysicsSceneDescription(adaptiveForce);
    g_Kit.scene = g_Kit.physics->createScene(desc);
    RecreateControllerManager();
    ConnectVisualDebugger(*g_Kit.physics);
    if (g_Kit.scene == nullptr)
        return;
    // A starting value only. The manager's stored gravity replaces it in AwakeAfterLoad.
    g_Kit.scene->setGravity(PxVec3(0.0f, -9.81f, 0.0f));
    g_Kit.clothScene = nullptr;
    CreateVehicleBuffers(*g_Kit.scene);
}

void ReleasePhysicsScene()
{
    ReleaseVisualDebuggerConnection();
    // The batch query was created by the scene and the vehicles' actors may be in it, so these go
    // before the scene does.
    ReleaseVehicleBuffers();
    if (g_Kit.clothScene != nullptr)
        g_Kit.clothScene->release();
    g_Kit.clothScene = nullptr;
    if (g_Kit.scene != nullptr)
        g_Kit.scene->release();
    g_Kit.scene = nullptr;
}

void ResetEmptySceneAfterUnload()
{
    if (!IsPhysicsKitLoaded())
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Done even if the scene is kept, because the unloaded objects may have owned shapes that the
    // pairs still point to.
    if (manager != nullptr)
        manager->ClearTriggerPairs();
    // A single static or dynamic rigid actor keeps the scene, since replacing it would drop that
    // actor from the simulation.
    if (g_Kit.scene != nullptr && (g_Kit.scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC) != 0 ||
                                   g_Kit.scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC) != 0))
        return;
    dynamic_array<Object*> materials(kMemTempAlloc);
    // Collected before the scene is replaced, so that the materials can be woken again once the
    // new one stands.
    FindPhysicMaterials(materials);
    ReleasePhysicsScene();
    CreatePhysicsScene(manager != nullptr && manager->GetEnableAdaptiveForce());
    // The scene description names no callback, so without this line the new scene would report no
    // contacts, triggers or joint breaks to the manager.
    if (g_Kit.scene != nullptr && manager != nullptr)
        g_Kit.scene->setSimulationEventCallback(manager);
    for (Object* material : materials)
        material->AwakeAfterLoad(0);
    // Puts the stored gravity and bounce threshold into the new scene, which was created with
    // fixed values.
    if (manager != nullptr)
        manager->AwakeAfterLoad(0);
}

PhysicsManager& GetPhysicsManager()
{
    return static_cast<PhysicsManager&>(GetManagerFromContext(ManagerContext::kPhysicsManager));
}

// Can return null while no manager is installed. Code that may run at such a time, like the loop
// hooks, uses this form and tests the result.
PhysicsManager* GetPhysicsManagerPtr()
{
    return static_cast<PhysicsManager*>(GetManagerPtrFromContext(ManagerContext::kPhysicsManager));
}
