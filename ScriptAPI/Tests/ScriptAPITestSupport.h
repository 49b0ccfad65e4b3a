#pragma once

// The script runtime with "KavelEngine.dll" for the scripting API's tests.
// Test files that need classes of their own declare their images at program
// start (a namespace-scope initializer calling srt::DeclareImage), so they
// are there whichever test starts the runtime.
namespace scriptapi_test
{
// Starts the runtime once per process; false (with the reason on stderr) when
// registration failed.
bool StartScriptAPIRuntime();
} // namespace scriptapi_test
