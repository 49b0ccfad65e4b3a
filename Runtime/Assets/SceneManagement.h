#pragma once

#include <cstdint>
#include <string>

class LoadSceneOperation;
class RuntimeScene;

// What the scene manager tells the script side: the static methods
// "Internal_SceneLoaded", "Internal_SceneUnloaded" and
// "Internal_ActiveSceneChanged" of the scripting class SceneManager. The
// scripting bridge installs these; a scene is passed as its handle (0 for none).
struct SceneManagerScriptHooks
{
    void (*sceneLoaded)(int32_t sceneHandle, int32_t loadMode) = nullptr;
    void (*sceneUnloaded)(int32_t sceneHandle) = nullptr;
    void (*activeSceneChanged)(int32_t previousSceneHandle, int32_t newSceneHandle) = nullptr;
};
// Copies the hooks; null uninstalls them.
void SetSceneManagerScriptHooks(const SceneManagerScriptHooks* hooks);

// Where a scene asked for by name (build index -1) or by build index is
// stored: a scene of a loaded asset bundle, else the build settings' scene.
// False, without a message, for a build index beyond the build's scenes;
// false with an error for a name found nowhere.
bool ResolveSceneLoadPaths(const std::string& name, int32_t buildIndex, std::string& scenePath, std::string& assetPath,
                           std::string& sharedAssetsPath, int32_t& resolvedBuildIndex);

// A scene load that scripts ask for: by name (build index -1) or by build
// index, added to the loaded scenes or replacing them. Both a name and an
// index that the build lacks are logged with the not-in-build message and give
// null. A scene loaded by name takes the requested name. The caller owns the
// returned operation's creation reference.
LoadSceneOperation* LoadSceneForScripts(const std::string& name, int32_t buildIndex, bool additive,
                                        bool mustCompleteNextFrame, RuntimeScene** outScene = nullptr);
