#pragma once

// Media times and decoded sample buffers, shared by the media player and
// camera capture stand-ins (defined in Media.cpp).

#include "Platform/System/CoreVideo.h"

#include <cstdint>
#include <memory>

namespace sys
{
// A media time: value / timescale seconds, with flags and an epoch.
enum : uint32_t
{
    kMediaTimeFlagValid = 1,
    kMediaTimeFlagHasBeenRounded = 2,
    kMediaTimeFlagPositiveInfinity = 4,
    kMediaTimeFlagNegativeInfinity = 8,
    kMediaTimeFlagIndefinite = 16,
};

struct MediaTime
{
    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
    int64_t epoch = 0;
};

// 0/1, valid.
MediaTime MediaTimeZero();
// All zero: not valid.
MediaTime MediaTimeInvalid();
MediaTime MediaTimeMake(int64_t value, int32_t timescale);
// The nearest time on the timescale (2.6 s on 1 is 3 s), marked rounded
// when inexact; invalid for a non-finite or out-of-range value.
MediaTime MediaTimeMakeWithSeconds(double seconds, int32_t timescale);
bool MediaTimeIsValid(const MediaTime& time);
// 0 for an invalid time.
double MediaTimeGetSeconds(const MediaTime& time);
// -1, 0 or 1, exact across timescales; epochs compare first; invalid times
// equal one another and are later than every valid time.
int MediaTimeCompare(const MediaTime& a, const MediaTime& b);

// A decoded or captured frame: its image (retained) and presentation time.
class SampleBuffer
{
public:
    // Takes over the caller's reference to the image; null for no image.
    static std::shared_ptr<SampleBuffer> Create(CVPixelBufferRef image, const MediaTime& time);
    ~SampleBuffer();
    SampleBuffer(const SampleBuffer&) = delete;
    SampleBuffer& operator=(const SampleBuffer&) = delete;
    CVPixelBufferRef ImageBuffer() const { return m_Image; }
    MediaTime PresentationTimeStamp() const { return m_Time; }

private:
    SampleBuffer(CVPixelBufferRef image, const MediaTime& time) : m_Image(image), m_Time(time) {}
    CVPixelBufferRef m_Image;
    MediaTime m_Time;
};
} // namespace sys
