#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sys
{
// A frame as the display showed it: 8-bit RGBA, rows top to bottom, packed.
struct PresentedFrame
{
    int64_t frame = 0; // the driver's frame number at the present
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// How many presented frames stay in memory (the newest; 0 keeps none) and
// the folder each one is also written to as "frame-%06d.png" (none when
// empty). Set from the stand-in's command-line options.
void ConfigurePresentedFrames(int keepCount, const std::string& pngFolder);

// The display's present: copies the pixels (rowBytes apart, at least
// width * 4). False, with a system-log line, for a bad image or a PNG that
// could not be written; a frame that was kept stays kept. Any thread.
bool PresentFrame(int width, int height, const uint8_t* rgba, size_t rowBytes);
// Whether a present's pixels go anywhere: a frame is kept or written. When
// none is, a display need not read its pixels back and only counts the
// present (CountUnreadPresent). Any thread.
bool PresentedFramePixelsWanted();
void CountUnreadPresent();
// The kept frames, oldest first.
std::vector<PresentedFrame> PresentedFrames();
int64_t PresentedFrameCount(); // presents since the last clear
void ClearPresentedFrames();

// Writes 8-bit RGBA pixels as a PNG file; the file appears whole or not at
// all. False, with the reason, on failure.
bool WritePngFile(const std::string& path, int width, int height, const uint8_t* rgba, size_t rowBytes,
                  std::string& error);
} // namespace sys
