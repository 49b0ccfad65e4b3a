#pragma once

// Hands the director's binding families (Playable, Playables,
// GenericMixerPlayable, DirectorPlayer) to the build's binding list; runs at
// install, before the script runtime starts.
void AddDirectorBindingFamilies();

// The families one by one, for tests that register them without the list.
void RegisterPlayableBindings();
void RegisterPlayablesBindings();
void RegisterGenericMixerPlayableBindings();
void RegisterDirectorPlayerBindings();
