#pragma once

struct MonoBehaviourModuleHooks;

// Hands the audio classes, the audio script bindings and the audio module
// down to the build's class, binding and module lists, and follows the
// player's pause; called once by the player's install before the engine
// starts.
void AddAudioClassesAndModule();

// The audio module's start-up and clean-up: they make and free the IAudio
// and fill and empty the player loop's audio slots.
void InitializeAudioModule();
void CleanupAudioModule();

// The script behaviours' filter slots: each goes through GetIAudio and does
// nothing while the module is not started.
void FillAudioFilterHooks(MonoBehaviourModuleHooks& hooks);

// The eight audio source bindings, handed to the build's binding list.
void AddAudioScriptBindings();
