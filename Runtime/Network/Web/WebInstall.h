#pragma once

// Hands the web layer down to the player: the `WWW` and web request script
// bindings, the web request module and the coroutine wait for a yielded
// `WWW`. Called once by the player's install before the engine starts; the
// install also fills the connection entry points (SetWebConnectionEntryPoints)
// and routes the connection callbacks to WebTransportCallbacks.
void AddWebEngineParts();

// The six `KavelEngine.WWW` bindings, handed to the build's binding list.
void AddWWWScriptBindings();
// The 43 `KavelEngine.Networking` request and handler bindings.
void AddWebRequestScriptBindings();
// The coroutine machinery's wait for a yielded `WWW`.
void InstallWWWCoroutineWait();
