/*
 * Emits the allocator's code once, matching the header's extern template.
 */
#include "Runtime/Core/Allocator/KavelDefaultAllocatorImpl.h"

template class KavelDefaultAllocator<LowLevelAllocator>;
