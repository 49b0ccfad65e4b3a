#pragma once

// The checks a controller constant must pass before the runtime plays it:
// the runtime indexes with the constant's stored indices without checking.

#include "Runtime/Animation/Kinetra/ControllerConstant.h"

namespace kinetra
{

// Whether every record and list of the constant lies in the allocator's
// blocks, no list with elements has a null pointer or a null node, every
// state machine's default state and every transition and selector destination
// names one that exists, every blend-tree index of a state names one of its
// trees (or none, when negative), every child index names a node of its tree,
// every leaf's clip id is below clipCount, and, with default values present,
// every value's index lies inside the list its type selects. Layers whose
// state-machine index names none are legal.
bool ValidateControllerConstant(const ControllerConstant& constant, size_t clipCount,
                                const memory::ChainedAllocator& allocator);

} // namespace kinetra
