/*
 * Decides whether two character controllers block each other and gathers the hits of a move for
 * later delivery. The kit calls both objects while a controller moves; hits are only recorded
 * then, and whoever holds GetHits reads and empties the list. Both depend on a controller's user
 * data being a Component pointer.
 */
#include "Runtime/Physics/ControllerCallbacks.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics/PhysicsManager.h"

using namespace physx;

namespace
{
// The cast from the kit's untyped pointer is unchecked, so what is stored there must have been a
// Component pointer.
GameObject* ControllerGameObject(const PxController& controller)
{
    const auto* component = static_cast<const Component*>(controller.getUserData());
    return component != nullptr ? component->GetGameObjectPtr() : nullptr;
}

PxFilterData FirstShapeQueryData(const PxController& controller)
{
    PxShape* shape = nullptr;
    // Without an actor or shape the default data is returned, whose words are zero, so the filter
    // then sees layer 0.
    if (controller.getActor() == nullptr || controller.getActor()->getShapes(&shape, 1) == 0 || shape == nullptr)
        return PxFilterData();
    return shape->getQueryFilterData();
}
} // namespace

bool ControllerFilterCallback::filter(const PxController& a, const PxController& b)
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    GameObject* goA = ControllerGameObject(a);
    GameObject* goB = ControllerGameObject(b);
    if (manager != nullptr && goA != nullptr && goB != nullptr)
    {
        const std::vector<uint32_t>& matrix = manager->GetLayerCollisionMatrix();
        const uint32_t layerA = goA->GetLayer(), layerB = goB->GetLayer();
        // Row layerA holds one bit per other layer: for layers 3 and 5, bit 5 of matrix[3] must be
        // set or the pair passes through. A layer outside the matrix or the 32 bits skips this
        // test and leaves the decision to the shapes' data.
        if (layerA < matrix.size() && layerB < 32 && ((matrix[layerA] >> layerB) & 1u) == 0)
            return false;
    }
    const PxFilterData dataA = FirstShapeQueryData(a);
    const PxFilterData dataB = FirstShapeQueryData(b);
    // The low byte of word0 is used as the layer: 0x0305 gives 5.
    const bool layersIgnored =
        manager != nullptr &&
        manager->GetIgnoreLayerCollision(static_cast<int32_t>(dataA.word0 & 0xFF), static_cast<int32_t>(dataB.word0 & 0xFF));
    return !layersIgnored && !IsCollisionPairIgnored(dataA, dataB);
}

void ControllerHitReport::onShapeHit(const PxControllerShapeHit& hit)
{
    Record(hit, hit.shape != nullptr ? static_cast<Component*>(hit.shape->userData) : nullptr);
}

void ControllerHitReport::onControllerHit(const PxControllersHit& hit)
{
    Record(hit, hit.other != nullptr ? static_cast<Component*>(hit.other->getUserData()) : nullptr);
}

void ControllerHitReport::onObstacleHit(const PxControllerObstacleHit&) {}

void ControllerHitReport::Record(const PxControllerHit& hit, Component* collider)
{
    GameObject* mover = hit.controller != nullptr ? ControllerGameObject(*hit.controller) : nullptr;
    // Hits are kept only for movers that handle the message, so the list does not grow for others.
    // The collider may still be null in a record.
    if (mover == nullptr || !mover->WillHandleMessage(kOnControllerColliderHit))
        return;
    ControllerHitRecord record;
    record.collider = collider;
    record.point = Vector3f(static_cast<float>(hit.worldPos.x), static_cast<float>(hit.worldPos.y),
                            static_cast<float>(hit.worldPos.z));
    record.normal = Vector3f(hit.worldNormal.x, hit.worldNormal.y, hit.worldNormal.z);
    record.moveDirection = Vector3f(hit.dir.x, hit.dir.y, hit.dir.z);
    record.moveLength = hit.length;
    m_Hits.push_back(record);
}

ControllerFilterCallback& GetControllerFilterCallback()
{
    static ControllerFilterCallback s_Filter;
    return s_Filter;
}

ControllerHitReport& GetControllerHitReport()
{
    // Every caller shares this one list, and a record does not name its mover, so hits of two
    // controllers moved without emptying it in between cannot be told apart.
    static ControllerHitReport s_Report;
    return s_Report;
}
