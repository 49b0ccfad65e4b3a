#pragma once

#include <string>

// The engine's top level: start-up in a no-graphics and a graphics phase,
// focus and quit, and the teardown. Main thread only; each phase reports its
// failure once on the console and answers false.

// Runs once; later calls return at once (arguments are not read).
void InitializeRuntime(int argc, const char* const* argv);
void CleanupRuntime();

bool PlayerInitEngineNoGraphics(const char* dataFolder, const char* bundleFolder);
bool InitializeEngine();
bool PlayerInitEngineGraphics();
bool InitializeEngineGraphics();

class LoadSceneOperation;

// Loads the build's first scene before the first frame.
void PlayerLoadFirstLevel();
// Loads the first scene from "level0" in single mode: synchronously (answers
// null) or asynchronously (answers the operation, whose creation reference the
// caller owns).
LoadSceneOperation* PlayerLoadFirstScene(bool asynchronous);

void PlayerSetFocus(bool focused);
bool PlayerQuit();
bool NotifyPlayerQuit();
void CleanupEngine();
void CleanupEngineGraphics();
void DestroyAllObjects();
void RegisterBuiltinResourceFiles(const char* bundleFolder);

// The global managers of each start-up phase; empty on success, else the error.
std::string LoadGlobalManagersNoGraphics(const char* managersFile);
std::string LoadGlobalManagersGraphics(const char* managersFile, const char* assetsFile);

// Release number and source revision, printed by the graphics start-up.
const char* GetPlayerEngineVersion();
bool IsEngineGraphicsInitialized();
