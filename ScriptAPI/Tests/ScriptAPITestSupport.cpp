/*
 * Declares the engine image during static initialization, before main, so it is in place when the
 * first caller starts the runtime; the outcome, failure included, is kept for later callers.
 */
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/KavelEngineImage.h"

#include <cstdio>

namespace scriptapi_test
{
namespace
{
const bool g_ScriptAPIImageAtStart = (kvapi::DeclareKavelEngineImage(), true);
} // namespace

bool StartScriptAPIRuntime()
{
    static const bool started = []
    {
        bool ok = srt::Start("Kavel Root Domain");
        if (!ok)
            std::fprintf(stderr, "%s", srt::StartError().c_str());
        return ok;
    }();
    return g_ScriptAPIImageAtStart && started;
}
} // namespace scriptapi_test
