#pragma once

// The bindings of asynchronous operations and their requests, resources,
// scenes, the scene manager and the 128-bit hash's text; the build's binding
// list calls them in its class order.
void RegisterAssetBundleRequestBindings();
void RegisterAsyncOperationBindings();
void RegisterHash128Bindings();
void RegisterResourcesBindings();
void RegisterSceneBindings();

// Points the scene manager's script events at the scene-loaded, -unloaded and
// active-changed methods of the scripting class table; removed again before
// the runtime stops.
void InstallSceneManagerScriptHooks();
void RemoveSceneManagerScriptHooks();
