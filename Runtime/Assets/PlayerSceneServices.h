#pragma once

// The player's steps around a scene change, run by the scene loader.

// Destroys every game object that is neither persistent nor marked to stay
// (hide flag 4), root game objects first; drops the unloaded scenes and
// prints the time it took.
void UnloadPreviousSceneObjects();
// The player's bookkeeping after a single-mode level was woken.
void AfterLevelLoaded();
// The preload manager's pause between waiting steps: 10 ms on the caller's thread.
void PreloadSleep();
