#pragma once

// The global manager of 3D physics: the settings stored in the global
// managers file, the kit's start-up and shut-down, the one kit scene, the
// fixed step and the messages made of what the kit reported during it.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Physics/PhysicsBody.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <map>
#include <string>
#include <vector>

class Collider;
class Component;
struct MessageIdentifier;

// A reference to a physics material, kept by instance id under its stored
// type name.
struct PhysicMaterialReference
{
    static const char* GetTypeString() { return "PPtr<PhysicMaterial>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    InstanceID m_InstanceID = 0;
};

// One side's view of a contact point.
struct ContactPointNode
{
    Collider* collider[2];
    Vector3f point;
    Vector3f normal;
    float separation;
};

// What the kit reported of one contact pair in one step; the parameter of
// the collision messages. side names the receiver of the message being sent.
struct ContactRecord
{
    uint32_t events = 0;
    uint8_t side = 0;
    Component* rigidbody[2] = {nullptr, nullptr};
    Collider* collider[2] = {nullptr, nullptr};
    float impulse[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Vector3f relativeVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    // The contact points in order.
    const ContactPointNode* points = nullptr;
    uint32_t pointCount = 0;
    // Where the points start in the manager's point pool.
    uint32_t firstPoint = 0;
};

struct TriggerEvent
{
    uint32_t status;
    Collider* trigger;
    Collider* other;
};

// Keyed by (trigger shape, other shape), ordered by the first, then the second.
struct TriggerPairKey
{
    const physx::PxShape* first;
    const physx::PxShape* second;
    bool operator<(const TriggerPairKey& o) const { return first != o.first ? first < o.first : second < o.second; }
};
struct TriggerPairEntry
{
    uint8_t removed = 0;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};

// A trigger-pair map and the keys to erase once the step's dispatch is over.
struct TriggerPairMap
{
    std::map<TriggerPairKey, TriggerPairEntry> pairs;
    dynamic_array<TriggerPairKey> pendingRemoval{kMemPhysics};

    // Marks a live entry removed and queues its key; false when there is none.
    bool MarkRemoved(const TriggerPairKey& key, TriggerPairEntry** entry = nullptr);
    void PurgeRemoved();
    void Clear();
};

// A joint whose kit constraint broke during the step.
struct BrokenJoint
{
    InstanceID joint;
    physx::PxConstraint* constraint;
    float breakForce;
};

struct PendingPhysicsMessage
{
    Object* object;
    std::string text;
    bool warning;
};

// The process-wide kit objects, owned by the physics module.
struct PhysicsKitObjects
{
    physx::PxFoundation* foundation = nullptr;
    physx::PxPhysics* physics = nullptr;
    physx::PxCooking* cooking = nullptr;
    physx::PxScene* scene = nullptr;
    physx::PxControllerManager* controllerManager = nullptr;
    physx::PxScene* clothScene = nullptr;
};
PhysicsKitObjects& GetPhysicsKitObjects();
// Whether the kit's physics object exists; everything that needs the kit
// tests this and does nothing without it.
bool IsPhysicsKitLoaded();

// The vehicle registry and the buffers of the wheel suspension raycasts.
struct PhysicsVehicleState
{
    std::vector<physx::PxVehicleWheels*> vehicles;
    // Per vehicle: its wheel results and wheel count.
    std::vector<physx::PxVehicleWheelQueryResult> wheelQueryResults;
    std::vector<uint32_t> dirtyVehicles;
    uint32_t dirtyBits[8] = {};
    // One Physics block: the header, then capacity results, then capacity hits.
    void* wheelRaycastBuffer = nullptr;
    uint32_t wheelRaycastCapacity = 0;
    uint32_t neededWheelCount = 0;
    physx::PxBatchQuery* batchQuery = nullptr;
    physx::PxVehicleDrivableSurfaceToTireFrictionPairs* frictionPairs = nullptr;

    bool IsAnyDirty() const;
};
PhysicsVehicleState& GetPhysicsVehicleState();
// The fixed step's vehicle update: refreshes the dirty vehicles' filter
// tags, grows the raycast buffer to the needed wheel count, then runs the
// suspension raycasts and the vehicle update when vehicles are registered.
void UpdateVehicles(float timeStep);

// The wheel suspension raycasts' filter: none for the vehicle's own shapes,
// a raycast without a collider, enabled triggers and ignored pairs.
physx::PxQueryHitType::Enum WheelRaycastPreFilter(physx::PxFilterData raycastData, physx::PxFilterData shapeData,
                                                  const void* constantBlock, physx::PxU32 constantBlockSize,
                                                  physx::PxHitFlags& hitFlags);

// Filtering (the layer collision matrix and the ignore lists).
bool IsCollisionPairIgnored(const physx::PxFilterData& filterA, const physx::PxFilterData& filterB);
physx::PxFilterFlags PhysicsFilterShader(physx::PxFilterObjectAttributes attributesA, physx::PxFilterData filterA,
                                         physx::PxFilterObjectAttributes attributesB, physx::PxFilterData filterB,
                                         physx::PxPairFlags& pairFlags, const void* constantBlock,
                                         physx::PxU32 constantBlockSize);

class PhysicsManager : public GlobalGameManager, public physx::PxSimulationEventCallback
{
    KAVEL_DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager, 55)
    KAVEL_DECLARE_SERIALIZE(PhysicsManager)

public:
    static constexpr int32_t kLayerCount = 32;
    static constexpr int32_t kBodyListCount = 64;
    static constexpr int32_t kMaxContactPoints = 16;

    PhysicsManager(MemLabelId label, ObjectCreationMode mode);
    ~PhysicsManager() override;

    // Class callbacks: the kit's start-up and shut-down.
    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void ResetToDefaults() override;

    // Settings.
    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity) { m_Gravity = gravity; }
    float GetBounceThreshold() const { return m_BounceThreshold; }
    float GetSleepThreshold() const { return m_SleepThreshold; }
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    // Refused with an error for 0 and below; nothing without the kit.
    void SetDefaultContactOffset(float value);
    int32_t GetSolverIterationCount() const { return m_SolverIterationCount; }
    int32_t GetSolverVelocityIterations() const { return m_SolverVelocityIterations; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    void SetQueriesHitTriggers(bool hit) { m_QueriesHitTriggers = hit; }
    bool GetEnableAdaptiveForce() const { return m_EnableAdaptiveForce; }
    const PhysicMaterialReference& GetDefaultMaterial() const { return m_DefaultMaterial; }
    const std::vector<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    std::vector<uint32_t>& GetLayerCollisionMatrix() { return m_LayerCollisionMatrix; }
    // Writes the default material into the kit's first material.
    void ApplyDefaultMaterial();

    // True when bit layerB of entry layerA is clear; layers outside 0..31 are
    // refused with an error (false). An entry beyond the stored ones collides.
    bool GetIgnoreLayerCollision(int32_t layerA, int32_t layerB) const;

    // Ray casts on the scene; false or no hits without one. The all-hits
    // result is overwritten by the next all-hits cast (main thread only).
    bool Raycast(const Ray& ray, uint32_t layerMask, int32_t triggerInteraction, RaycastHit& hit,
                 float distance) const;
    const dynamic_array<RaycastHit>& RaycastAll(const Ray& ray, uint32_t layerMask, int32_t triggerInteraction,
                                                float distance);

    // The player-loop hooks.
    void Simulate();
    void RestoreBodyPoses();
    void InterpolateBodies();

    // The kit's event callbacks, called during the blocking fetch.
    void onConstraintBreak(physx::PxConstraintInfo* constraints, physx::PxU32 count) override;
    void onWake(physx::PxActor**, physx::PxU32) override {}
    void onSleep(physx::PxActor**, physx::PxU32) override {}
    void onContact(const physx::PxContactPairHeader& header, const physx::PxContactPair* pairs,
                   physx::PxU32 count) override;
    void onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count) override;

    // Switches "OnTransformChanged" of every collider class off or on.
    void SetColliderTransformChangeMessages(bool enabled);
    bool GetColliderTransformChangeMessages() const { return m_TransformMessagesEnabled; }

    // A message to log on the main thread at the next step; any thread.
    void QueueMessage(Object* object, const std::string& text, bool warning);

    // The body lists and the interpolated-body list the rigid bodies link into.
    PhysicsList<PhysicsBody>& GetBodyList(int32_t index) { return m_BodyLists[index]; }
    PhysicsList<PhysicsBody>& GetInterpolatedBodies() { return m_InterpolatedBodies; }
    bool IsRigidbodyRegistered() const { return m_RigidbodyRegistered; }
    void SetRigidbodyRegistered(bool registered) { m_RigidbodyRegistered = registered; }
    const dynamic_array<int32_t>& GetColliderClasses() const { return m_ColliderClasses; }

    double GetSimulatedTime() const { return m_SimulatedTime; }
    float GetSmoothedFrameTime() const { return m_SmoothedFrameTime; }
    // The frame time the first time, then 0.99 x old + 0.01 x new.
    void SmoothFrameTime(float frameTime)
    {
        m_SmoothedFrameTime = m_FrameTimeSmoothed ? 0.99f * m_SmoothedFrameTime + 0.01f * frameTime : frameTime;
        m_FrameTimeSmoothed = true;
    }

    // What the last fetch recorded, until the dispatch consumes it.
    const dynamic_array<TriggerEvent>& GetTriggerEvents() const { return m_TriggerEvents; }
    const dynamic_array<ContactRecord>& GetContactRecords() const { return m_ContactRecords; }
    const dynamic_array<ContactPointNode>& GetContactPoints() const { return m_ContactPoints; }
    const dynamic_array<BrokenJoint>& GetBrokenJoints() const { return m_BrokenJoints; }
    TriggerPairMap& GetStayMap() { return m_StayMap; }
    TriggerPairMap& GetExitOnlyMap() { return m_ExitOnlyMap; }

    // The dispatch of the recorded events, in the order the step runs it.
    void DispatchPhysicsEvents();
    void DispatchTriggerEvents();
    void DispatchTriggerStay();
    void DispatchContactEvents();
    void DispatchJointBreaks();
    void PurgeRemovedTriggerPairs();
    // The four sends of one trigger message (parameter class Collider).
    static void SendTriggerMessage(Collider& a, Collider& b, const MessageIdentifier& message);
    // Empties both trigger-pair maps and their pending-removal lists.
    void ClearTriggerPairs();

private:
    void SetDefaults();
    void LogPendingMessages();
    void WriteBackBodies();
    void SendContactMessage(ContactRecord& record, const MessageIdentifier& message);

    Vector3f m_Gravity;
    PhysicMaterialReference m_DefaultMaterial;
    float m_BounceThreshold;
    float m_SleepThreshold;
    float m_DefaultContactOffset;
    int32_t m_SolverIterationCount;
    int32_t m_SolverVelocityIterations;
    bool m_QueriesHitTriggers;
    bool m_EnableAdaptiveForce;
    std::vector<uint32_t> m_LayerCollisionMatrix;

    bool m_TransformMessagesEnabled = true;
    bool m_RigidbodyRegistered = false;
    float m_SmoothedFrameTime = 0.0f;
    bool m_FrameTimeSmoothed = false;
    double m_SimulatedTime = 0.0;
    dynamic_array<int32_t> m_ColliderClasses{kMemPhysics};

    dynamic_array<TriggerEvent> m_TriggerEvents{kMemPhysics};
    dynamic_array<ContactRecord> m_ContactRecords{kMemPhysics};
    dynamic_array<ContactPointNode> m_ContactPoints{kMemPhysics};
    dynamic_array<BrokenJoint> m_BrokenJoints{kMemPhysics};
    TriggerPairMap m_StayMap;
    TriggerPairMap m_ExitOnlyMap;
    PhysicsList<PhysicsBody> m_InterpolatedBodies;
    PhysicsList<PhysicsBody> m_BodyLists[kBodyListCount];

    PhysicsQuery m_Query;

    Mutex m_PendingMessagesMutex;
    std::vector<PendingPhysicsMessage> m_PendingMessages;
};

// The manager in context slot 9.
PhysicsManager& GetPhysicsManager();
PhysicsManager* GetPhysicsManagerPtr();

// The description every scene of the manager starts from; the kit must be loaded.
physx::PxSceneDesc MakePhysicsSceneDescription(bool adaptiveForce);
// Scene creation, release and the reset after a scene unload.
void CreatePhysicsScene(bool adaptiveForce);
void ReleasePhysicsScene();
void ResetEmptySceneAfterUnload();
// Releases the current controller manager and creates one for the scene;
// nothing when none exists.
void RecreateControllerManager();

// The script Collision object of one side of a contact record.
ScriptingObjectPtr CreateCollisionFromContact(const ContactRecord& record);
