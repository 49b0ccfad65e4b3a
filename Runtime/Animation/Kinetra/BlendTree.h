#pragma once

// Blend-tree evaluation: a state's tree of nodes mixes its leaf clips by the
// controller's float parameters into a weighted leaf list and a blended
// duration. All scratch space lives in a workspace sized once for the
// controller's largest tree, so an evaluation allocates nothing.

#include "Runtime/Animation/Kinetra/ControllerConstant.h"
#include "Runtime/Animation/Kinetra/Memory/Allocator.h"

class Object;

namespace kinetra
{

// One clip of the controller's clip table: the clip object (null for none)
// and its runtime form (null when the clip has none; its length is then 0).
struct ClipTableEntry
{
    ::Object* m_Clip = nullptr;
    const ClipMuscleConstant* m_Constant = nullptr;
};

struct ClipTable
{
    const ClipTableEntry* m_Entries = nullptr;
    uint32_t m_Count = 0;
};

// m_StopTime − m_StartTime of the clip the id names, 0 when it names none.
float GetClipTableLength(const ClipTable* table, uint32_t clipID);

// The parameter of the id as a float (or bool) value; false when the
// constant has no such parameter or it holds another kind of value.
bool ReadFloatParameter(const ValueArrayConstant* constant, const ValueArray* values, uint32_t id, float& value);
bool ReadBoolParameter(const ValueArrayConstant* constant, const ValueArray* values, uint32_t id, bool& value);

struct BlendTreeInput
{
    const ValueArrayConstant* m_ValueConstant = nullptr;
    const ValueArray* m_Values = nullptr;
};

struct BlendTreeLeafEntry
{
    float m_Weight = 0;
    int32_t m_ClipID = 0;
    float m_SpeedFactor = 1;
    bool m_Mirror = false;
    float m_CycleOffset = 0;
    // The position of the leaf among all leaves of the tree: the input of the
    // state's mixer that plays it.
    int32_t m_InputIndex = 0;
};
static_assert(sizeof(BlendTreeLeafEntry) == 24);

struct BlendTreeOutput
{
    BlendTreeLeafEntry* m_Leaves = nullptr;
    uint32_t m_LeafCount = 0;
    float m_Duration = 0;
};

struct BlendTreeWorkspace
{
    float* m_NodeWeights = nullptr;
    float* m_ChildWeights = nullptr;
    int32_t* m_NeighborIndices = nullptr;
    Vector2f* m_ChildVectors = nullptr;
    uint32_t m_Count = 0;
};

BlendTreeInput* NewBlendTreeInput(memory::Allocator& allocator);
void DeleteBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator);
BlendTreeOutput* NewBlendTreeOutput(uint32_t count, memory::Allocator& allocator);
void DeleteBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator);
BlendTreeWorkspace* NewBlendTreeWorkspace(uint32_t count, memory::Allocator& allocator);
void DeleteBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator);

// The output and workspace must be sized for the tree's node count.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const ClipTable* clips);

// The child weights of a 1D or 2D node at (x, y).
void ComputeBlendChildWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* weights, float x,
                              float y);
void GetBlend1dWeights(const Blend1dDataConstant& data, float* weights, float x);
float GetBlend1dChildWeight(const float* thresholds, uint32_t count, uint32_t child, float x);
void GetBlend2dSimpleDirectionalWeights(const Blend2dDataConstant& data, float* weights, float x, float y);
void GetBlend2dFreeformDirectionalWeights(const Blend2dDataConstant& data, float* weights, int32_t* neighbors,
                                          Vector2f* childVectors, float x, float y);
void GetBlend2dFreeformCartesianWeights(const Blend2dDataConstant& data, float* weights, int32_t* neighbors,
                                        Vector2f* childVectors, float x, float y);

// For trees allocated piece by piece: every array of the node (and of its
// blend data), then the record; null is accepted.
void DeleteBlendTreeNodeConstant(BlendTreeNodeConstant* node, memory::Allocator& allocator);
void DeleteBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& allocator);

} // namespace kinetra
