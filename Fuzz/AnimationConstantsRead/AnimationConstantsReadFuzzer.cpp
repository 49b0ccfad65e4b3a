// The converting read of a clip constant and of an animator controller's
// fields, over the stored layouts of every version the readers convert; what
// was read is then walked record by record.
#include "Fuzz/AnimationConstantsRead/AnimationLayouts.h"
#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Animation/Kinetra/Tests/KinetraTestSupport.h"

#include <memory>

namespace
{
// The two vectors run in parallel: entry i of each comes from the same stored layout, so they must
// grow together. The unique_ptr keeps each tree at one address while the vector reallocates.
struct Layouts
{
    std::vector<std::unique_ptr<TypeTree>> trees;
    std::vector<bool> controller;
};

// The static's initialiser runs once, on the first call, and also starts the runtime. Whatever
// needs the runtime or a tree has to come after this call, which is why the entry point makes it
// before looking at the input.
const Layouts& GetLayouts()
{
    static const Layouts layouts = []
    {
        InitializeQuietFuzzRuntime();
        Layouts l;
        // The order here is the meaning of an input's layout number: 0 and 1 are clip constants, 2
        // to 4 controllers. The corpus maker numbers its seeds from the same list, so reordering
        // it changes what existing seeds test. Only the little-endian build is needed, since just
        // the tree is kept and the byte order comes from the flags.
        for (animation_fuzz::StoredLayout& layout : animation_fuzz::StoredLayouts(false))
        {
            l.trees.push_back(std::make_unique<TypeTree>());
            kinetra_test::ToTypeTree(layout.object.tree, *l.trees.back());
            l.controller.push_back(layout.controller);
        }
        return l;
    }();
    return layouts;
}

// Touches every record reached through the offset pointers, so that a bad
// pointer or count shows under the sanitizer.
volatile uint32_t g_Sink;

// Reads the last byte of each element, so an array that ends even one byte short is noticed,
// whatever T is. For a 4-byte element that is byte 3. The volatile sink keeps the reads from being
// optimised away.
template <class T> void TouchArray(const kinetra::BlobArray<T>& a)
{
    for (const T& element : a)
        g_Sink = g_Sink + static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(&element)[sizeof(T) - 1]);
}

void TouchConditions(const kinetra::BlobArray<kinetra::OffsetPtr<kinetra::ConditionConstant>>& conditions)
{
    for (const auto& c : conditions)
        if (!c.IsNull())
            g_Sink = g_Sink + c->m_ConditionMode;
}

void TouchTransitions(const kinetra::BlobArray<kinetra::OffsetPtr<kinetra::TransitionConstant>>& transitions)
{
    for (const auto& t : transitions)
        if (!t.IsNull())
            TouchConditions(t->m_ConditionConstantArray);
}

// Follows the pointers from the layers down to the blend nodes' arrays, testing each offset
// pointer for null before it is followed. A null record is skipped and its siblings are still
// visited.
void WalkAnimationConstant(const kinetra::ControllerConstant& c)
{
    for (const auto& layer : c.m_LayerArray)
        if (!layer.IsNull() && !layer->m_SkeletonMask.IsNull())
            TouchArray(layer->m_SkeletonMask->m_Data);
    for (const auto& machine : c.m_StateMachineArray)
    {
        if (machine.IsNull())
            continue;
        TouchTransitions(machine->m_AnyStateTransitionConstantArray);
        for (const auto& selector : machine->m_SelectorStateConstantArray)
            if (!selector.IsNull())
                for (const auto& t : selector->m_TransitionConstantArray)
                    if (!t.IsNull())
                        TouchConditions(t->m_ConditionConstantArray);
        for (const auto& state : machine->m_StateConstantArray)
        {
            if (state.IsNull())
                continue;
            TouchTransitions(state->m_TransitionConstantArray);
            // The indices are only read here, not used to pick a tree, so their values need no
            // range check.
            TouchArray(state->m_BlendTreeConstantIndexArray);
            for (const auto& tree : state->m_BlendTreeConstantArray)
                if (!tree.IsNull())
                    for (const auto& node : tree->m_NodeArray)
                    {
                        if (node.IsNull())
                            continue;
                        TouchArray(node->m_ChildIndices);
                        if (!node->m_Blend1dData.IsNull())
                            TouchArray(node->m_Blend1dData->m_ChildThresholdArray);
                        if (!node->m_Blend2dData.IsNull())
                        {
                            TouchArray(node->m_Blend2dData->m_ChildPositionArray);
                            // The neighbour lists are stored by value in their array, so there is
                            // no pointer to test before reading them.
                            for (const auto& list : node->m_Blend2dData->m_ChildNeighborListArray)
                                TouchArray(list.m_NeighborArray);
                        }
                        if (!node->m_BlendDirectData.IsNull())
                            TouchArray(node->m_BlendDirectData->m_ChildBlendEventIDArray);
                    }
        }
    }
    if (!c.m_Values.IsNull())
        TouchArray(c.m_Values->m_ValueArray);
    if (!c.m_DefaultValues.IsNull())
    {
        TouchArray(c.m_DefaultValues->m_BoolValues);
        TouchArray(c.m_DefaultValues->m_PositionValues);
        TouchArray(c.m_DefaultValues->m_ScaleValues);
    }
}

// The delta and reference pose arrays hang off the constant itself and are read first, because a
// null clip ends the walk.
void WalkAnimationConstant(const kinetra::ClipMuscleConstant& c)
{
    TouchArray(c.m_ValueArrayDelta);
    TouchArray(c.m_ValueArrayReferencePose);
    if (c.m_Clip.IsNull())
        return;
    TouchArray(c.m_Clip->m_StreamedClip.data);
    TouchArray(c.m_Clip->m_DenseClip.m_SampleArray);
    TouchArray(c.m_Clip->m_ConstantClip.data);
    if (!c.m_Clip->m_Binding.IsNull())
        TouchArray(c.m_Clip->m_Binding->m_ValueArray);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Layouts& layouts = GetLayouts();
    if (size < 1)
        return 0;
    // With five layouts, a first byte of 0x86 gives 6 % 5 = 1, the version 1 clip constant, and
    // its bit 7 asks for swapped reads. The modulo makes every byte value choose a layout.
    const size_t layout = (data[0] & 0x7F) % layouts.trees.size();
    const uint32_t flags =
        (data[0] & animation_fuzz::kBigEndianBit) != 0 ? static_cast<uint32_t>(kTransferSwapEndianness) : 0u;
    FuzzBlocks blocks(data + 1, size - 1);
    const TypeTree& tree = *layouts.trees[layout];
    // Two reads into one allocator: the second reads over what the first made.
    auto fields = std::make_unique<kinetra::AnimatorControllerFields>();
    auto allocator = std::make_unique<kinetra::memory::ChainedAllocator>();
    // Declared outside the loop so that the second pass hands the reader the constant of the
    // first. It stays null as long as no pass has read one.
    kinetra::ClipMuscleConstant* constant = nullptr;
    for (int pass = 0; pass < 2; ++pass)
    {
        // A new reader for each pass starts again at offset 0 over the same bytes.
        ConvertingBinaryReader reader;
        CacheCursorReader& cursor = reader.SetupRead(tree.Root(), 0, size - 1, flags, kMemAnimation);
        cursor.Begin(blocks.Reader(), 0, size - 1);
        if (layouts.controller[layout])
        {
            std::string name;
            kinetra::ReadAnimatorControllerConverting(reader, name, *fields);
            if (fields->m_Controller != nullptr)
                WalkAnimationConstant(*fields->m_Controller);
        }
        else
        {
            ConversionFunction converter = nullptr;
            // EndTransfer may only follow a BeginTransfer that found the field, so both the read
            // and the closing call sit inside this test.
            if (reader.BeginTransfer("Base", "AnimationClip", &converter, true) != ConvertingBinaryReader::kNotFound)
            {
                uint32_t muscleClipSize = 0;
                kinetra::ReadMuscleClip(reader, muscleClipSize, constant, *allocator);
                reader.EndTransfer();
            }
            if (constant != nullptr)
                WalkAnimationConstant(*constant);
        }
        cursor.End();
    }
    return 0;
}
