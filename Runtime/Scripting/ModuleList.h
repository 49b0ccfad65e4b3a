#pragma once

#include "Runtime/Core/Callbacks/CallbackArray.h"

// The engine modules' callback lists. Each module of the build adds a
// function that does nothing to `registered` (start-up never runs that list),
// its initialize function to `initialize` and its cleanup function to
// `cleanup`. Engine start-up runs the registrations, then `initialize`;
// engine cleanup runs the registrations too, then `cleanup`. Main thread only.
struct ModuleCallbacks
{
    CallbackArray<> initialize;
    CallbackArray<> registered;
    CallbackArray<> cleanup;
    // Runs once, after the modules registered, with this block.
    CallbackArray<ModuleCallbacks&> afterRegistration;

    bool registrationsDone = false;
};

// Created on first use; lives for the process.
ModuleCallbacks& GetModuleCallbacks();

// Once per process, whatever the start-ups and cleanups that ask: registers
// the build's modules, runs the runtime-static initialisers not yet run, then
// `afterRegistration`.
void RunModuleRegistrations(ModuleCallbacks& callbacks);

// The build's module list, in module order.
void RegisterModuleList(ModuleCallbacks& callbacks);
