/*
 * Formats audio failures into stack buffers and logs them; a failed kit call lets its caller go
 * on, while a call from the wrong thread can end the process.
 */
#include "Runtime/Audio/AudioErrors.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Threads/ThreadId.h"

#include <cstdio>
#include <cstdlib>

FMOD_RESULT ReportAudioError(FMOD_RESULT result, const char* file, int line, const char* callText)
{
    if (result == FMOD_OK)
        return result;
    char message[1024];
    // Longer text is cut to 1023 characters plus the terminator.
    std::snprintf(message, sizeof(message), "%s(%d) : Error executing %s (%s)", file, line, callText,
                  FMOD_ErrorText(result));
    LogMessage(message, 0, file, line, kLogModeError, 0);
    return result;
}

void CheckAudioMainThread(const char* signature)
{
    if (IsMainThread())
        return;
    char message[512];
    std::snprintf(message, sizeof(message), "Function %s may only be called from main thread!", signature);
    LogMessage(message, 0, "", __LINE__, kLogModeError, 0);
    if (!ShouldRunNativeTests())
    {
        // abort need not flush open streams, so the message could otherwise be lost.
        std::fflush(nullptr);
        std::abort();
    }
}
