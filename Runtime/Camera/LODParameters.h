#pragma once

#include "Runtime/Core/Math/Vector3.h"

#include <cstdint>

// What LOD selection reads of the camera that culls.
struct LODParameters
{
    bool isOrthographic;
    Vector3f cameraPosition;
    float fieldOfView; // degrees
    float orthoSize;
    int32_t cameraPixelHeight;
};

// One LOD group manager's selection for one camera: per group record the
// active level bits and the fade value. Points into the manager's per-camera
// data, which lives until the camera's data is dropped.
struct CameraLODResult
{
    const uint8_t* activeLODMasks;
    const float* lodFades;
    uint32_t count;
};
