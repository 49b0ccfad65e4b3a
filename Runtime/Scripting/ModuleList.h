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

// The build's modules, numbered in list order.
enum class EngineModule
{
    kAnimation = 1,
    kAudio,
    kCloudServicesSettings,
    kParticleSystem,
    kPhysics,
    kPhysics2D,
    kTextRendering,
    kUI,
    kAnalytics,
    kConnect,
    kImmediateModeGUI,
    kWebRequest,
};
constexpr int kEngineModuleCount = 12;

// A module whose code lives above the bridge, handed down by its layer before
// the first registration run; it registers at its place in the list. A second
// entry for the same module replaces the first, including a built-in one; one
// without functions takes the module off the list.
void AddModuleRegistration(EngineModule module, CallbackArray<>::FunctionType initialize,
                           CallbackArray<>::FunctionType cleanup);

// The build's module list, in module order.
void RegisterModuleList(ModuleCallbacks& callbacks);
