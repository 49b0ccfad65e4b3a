#pragma once

#include <cstdint>

// The occlusion module: answers, from a scene's baked occlusion data, which
// renderers and spheres a camera can see. No module is registered on this
// platform, so scenes never carry occlusion data; culling keeps the module's
// call order for one. The parameters are the camera's culling parameters.
class IOcclusionCulling
{
public:
    virtual ~IOcclusionCulling() = default;

    virtual void* CreateQueryContext(const void* occlusionData, const void* cullingParameters) = 0;
    virtual void DestroyQueryContext(void* context) = 0;
    // Culls share job of jobCount of the static renderers; false when it failed.
    virtual bool CullStaticShare(void* context, int32_t job, int32_t jobCount) = 0;
    // Writes the static renderers visible in the contexts' results to
    // indices (room for every static renderer) and answers their number.
    virtual uint32_t MergeStaticResults(void* const* contexts, int32_t count, uint32_t* indices) = 0;
    // Compacts a list of positions in place to those whose boxes (centre,
    // extents: six floats each) are not occluded; answers the number kept.
    virtual uint32_t CullBoxes(void* context, const void* boxes, uint32_t* indices, uint32_t count) = 0;
    // Sets bit in the state byte of each sphere (centre, radius) that is
    // visible and clears it in the others.
    virtual void CullSpheres(void* context, const float* spheres, uint32_t count, uint8_t* states, uint8_t bit) = 0;
};

// Tests install a module of their own; null takes it off.
void SetIOcclusionCulling(IOcclusionCulling* module);
