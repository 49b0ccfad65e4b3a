#pragma once

#include "Platform/ScriptRuntime/Runtime.h"

#include <cstddef>

// Fills the iOS layer's engine interface and the player's subsystem slots
// from the player, the script runtime and the build's module list. Called
// once by the process entry, before the application starts.
void InstallPlayerEngineInterface();

// A further script image the player declares at the runtime's start, after
// the engine's and the game's images, in the order added (a program that
// runs the player with scripts of its own). Before the runtime starts.
void AddPlayerScriptImage(const char* name, const srt::ImageRegistration* registrations, size_t count);

// Routes the web layer's transport over the shell's connections and the
// connections' callbacks back into it; part of InstallPlayerEngineInterface.
void InstallWebConnectionEntryPoints();
