/*
 * Divides the bytes left by the average rate since the start: 250 of 1000 bytes after 5 s is 50
 * bytes/s, so 15 s remain.
 */
#include "Runtime/Core/Misc/DownloadEstimate.h"

#include "Runtime/Core/Platform/PlatformInfo.h"

double EstimateDownloadTimeRemaining(int32_t bytesReceived, int32_t bytesExpected, double startTime)
{
    int64_t remaining = static_cast<int64_t>(bytesExpected) - static_cast<int64_t>(bytesReceived);
    if (remaining <= 0)
        return 0.0; // also when nothing was expected and nothing came: not 0 / 0
    double elapsed = GetTimeSinceStartup() - startTime;
    if (elapsed < 0.1)
        elapsed = 0.1;
    // Zero bytes received make this 0.0, and dividing by it yields infinity.
    const double rate = static_cast<double>(bytesReceived) / elapsed;
    return static_cast<double>(remaining) / rate;
}
