#pragma once

#include <cstdint>

// Estimated seconds left of a running download: the bytes still expected over
// the rate so far, with at least 0.1 s counted as elapsed since the start (a
// time on the GetTimeSinceStartup clock). 0 when nothing is left; +infinity
// while nothing has arrived and bytes are still expected.
double EstimateDownloadTimeRemaining(int32_t bytesReceived, int32_t bytesExpected, double startTime);
