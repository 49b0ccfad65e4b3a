// Which pairs of shapes interact: the layer collision matrix, the colliders'
// ignore lists and the shape flags of the filter data.
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"

using namespace physx;

namespace
{
// A bit in word 2; set on either shape, it rules the pair out.
constexpr uint32_t kShapeExcluded = 16;

// Words 1 and 3 hold the low and high halves of the collider's address.
const Collider* ColliderFromFilterData(const PxFilterData& data)
{
    // With word3 = 0x7F and word1 = 0x10 the address is 0x7F00000010.
    const uint64_t address = (static_cast<uint64_t>(data.word3) << 32) | data.word1;
    return reinterpret_cast<const Collider*>(static_cast<uintptr_t>(address));
}

bool IsLayerPairIgnored(uint32_t layerA, uint32_t layerB)
{
    // Without a manager no layer pair is ignored.
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr &&
           manager->GetIgnoreLayerCollision(static_cast<int32_t>(layerA), static_cast<int32_t>(layerB));
}
} // namespace

bool IsCollisionPairIgnored(const PxFilterData& filterA, const PxFilterData& filterB)
{
    const Collider* a = ColliderFromFilterData(filterA);
    const Collider* b = ColliderFromFilterData(filterB);
    return a != nullptr && b != nullptr && a->IsIgnoring(b);
}

PxFilterFlags PhysicsFilterShader(PxFilterObjectAttributes attributesA, PxFilterData filterA,
                                  PxFilterObjectAttributes attributesB, PxFilterData filterB, PxPairFlags& pairFlags,
                                  const void*, PxU32)
{
    const bool layerIgnored = IsLayerPairIgnored(filterA.word0 & 0xFF, filterB.word0 & 0xFF);
    const bool pairIgnored = IsCollisionPairIgnored(filterA, filterB);
    // A suppressed pair is filtered again when its filter data changes, so it can come back.
    if ((filterA.word2 & kShapeExcluded) != 0 || (filterB.word2 & kShapeExcluded) != 0 || layerIgnored || pairIgnored)
        return PxFilterFlag::eSUPPRESS;

    // Bits 8 to 23 of word 0 are pair flags requested by a shape, and the pair gets the union:
    // 0x0403 means layer 3 and flag 4.
    uint32_t flags = ((filterA.word0 | filterB.word0) >> 8) & 0xFFFF;
    // Trigger pairs report touches but are not solved here.
    if (((attributesA | attributesB) & PxFilterObjectFlag::eTRIGGER) != 0)
        flags |= PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    else
        flags |= PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    // A bit in one shape's word matches the bit two places lower in the other's, tested both ways
    // so that order does not matter. A with 4 and B with 1 match and get CCD. The mask keeps the
    // tag in the upper half from leaking in through the shift.
    if ((((filterA.word2 >> 2) & filterB.word2) | ((filterB.word2 >> 2) & filterA.word2)) & 0x3FF3)
        flags |= PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_CCD_CONTACT;
    pairFlags = static_cast<PxPairFlags>(flags);
    return PxFilterFlag::eDEFAULT;
}

PxQueryHitType::Enum WheelRaycastPreFilter(PxFilterData raycastData, PxFilterData shapeData, const void*, PxU32,
                                           PxHitFlags&)
{
    // The vehicle's own shapes carry its tag.
    const uint32_t raycastTag = raycastData.word2 >> 16;
    // Tag 0 means untagged, so two untagged shapes do not exclude each other.
    if (raycastTag != 0 && raycastTag == (shapeData.word2 >> 16))
        return PxQueryHitType::eNONE;
    // A ray that carries no collider address hits nothing.
    if (raycastData.word1 == 0 && raycastData.word3 == 0)
        return PxQueryHitType::eNONE;
    const Collider* collider = ColliderFromFilterData(shapeData);
    // Enabled triggers do not stop a wheel.
    if (collider != nullptr && collider->GetIsTrigger() && collider->GetEnabled())
        return PxQueryHitType::eNONE;
    if (IsLayerPairIgnored(raycastData.word0 & 0xFF, shapeData.word0 & 0xFF) ||
        IsCollisionPairIgnored(raycastData, shapeData) || (raycastData.word2 & kShapeExcluded) != 0 ||
        (shapeData.word2 & kShapeExcluded) != 0)
        return PxQueryHitType::eNONE;
    return PxQueryHitType::eBLOCK;
}
