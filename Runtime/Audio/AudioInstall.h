#pragma once

// Hands the audio classes and the audio module down to the build's class and
// module lists; called once by the player's install before the engine starts.
void AddAudioClassesAndModule();

// The audio module's start-up and clean-up: they fill and empty the player
// loop's audio slots.
void InitializeAudioModule();
void CleanupAudioModule();
