#pragma once

#include <cstdint>
#include <string>

class Image;

// Screenshots a script asks for. The request is kept until the next present,
// which captures the frame (super-sized when asked) and hands it to one
// writer thread that stores it as a PNG file; the frame does not wait for the
// encoding. Request and capture run on the main thread.

// The largest super-size factor.
constexpr int32_t kMaxScreenshotSuperSize = 16;

// Records the request: the documents folder joined with the name, and the
// factor clamped to 0-16. A request still pending is replaced.
void RequestScreenshot(const std::string& fileName, int32_t superSize);
bool IsScreenshotPending();

// Before each present: captures a pending request and starts its store after
// the previous store has finished. The request is consumed either way; a
// capture that reads no image logs "Failed to capture screen shot".
void CaptureScreenshotIfPending();

// Fills the image (RGBA32) with the current frame: at the screen's size for a
// factor below 2, else rendered factor x factor times with sub-pixel camera
// offsets and interleaved into an image factor times larger each way; every
// setting changed for that is restored. False when nothing could be read.
bool CaptureScreenshotImage(int32_t superSize, Image& result);

// The writer thread's entry: takes a ScreenshotWriteJob, stores its image as
// a PNG file without alpha (logging "Failed to store screen shot" on failure)
// and frees the job.
void* WriteScreenshotJob(void* job);

// Returns once a store in progress has ended; at once when none runs. Engine
// cleanup calls it.
void WaitForScreenshotThread();
