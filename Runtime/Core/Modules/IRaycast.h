#pragma once

// The physics module's scene ray test reached through GetIRaycast. No
// physics module exists in this program: the slot stays empty and callers
// take their nothing-is-hit paths.

#include <cstdint>

struct Ray;

class IRaycast
{
public:
    virtual ~IRaycast() = default;
    // Whether the ray (unit direction) hits any collider on the layers of
    // mask within distance.
    virtual bool Raycast(const Ray& ray, uint32_t layerMask, float distance) = 0;
};
