#pragma once

#include "Runtime/Core/Callbacks/CallbackArray.h"

// The build's engine modules. `lists` is the block of four module callback
// lists: each module adds a function that does nothing to lists[1], its
// initialize function to lists[0] and its cleanup function to lists[2].
// The owner of the block runs this once per process.
void RegisterModuleList(CallbackArray<>* lists);
