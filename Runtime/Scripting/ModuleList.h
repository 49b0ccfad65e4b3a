#pragma once

#include "Runtime/Core/Callbacks/CallbackArray.h"

// The engine modules' callback lists. Each module of the build adds a
// function that does nothing to `registered` (start-up never runs that list),
// its initialize function to `initialize` and its cleanup function to
// `cleanup`. Engine start-up asks for the registration, then runs
// `initialize`; engine cleanup runs `cleanup`. Main thread only.
struct ModuleCallbacks
{
    CallbackArray<> initialize;
    CallbackArray<> registered;
    CallbackArray<> cleanup;
    // Runs after every registration request.
    CallbackArray<> afterRegistration;

    // Registers the build's modules on the first request of the process only
    // (a second engine start-up finds them registered), then runs
    // `afterRegistration`.
    void RegisterModules();

private:
    bool m_ModulesRegistered = false;
};

// Created on first use; lives for the process.
ModuleCallbacks& GetModuleCallbacks();

// The build's module list, in module order.
void RegisterModuleList(ModuleCallbacks& callbacks);
