#pragma once

#include "Runtime/Objects/ObjectTypes.h"

#include <cstddef>
#include <cstdint>

// Robert Jenkins' 32-bit integer hash: the hash of the instance-id map (masked
// to its bucket count) and of the engine's other integer-keyed maps.
uint32_t HashInstanceID(InstanceID id);

// The current bucket count of the instance-id map (0 before start-up).
size_t GetInstanceIDMapBucketCount();
