/*
 * Simulates video capture: a session's repeating timer on the main run loop makes patterned frames
 * and sends them to its outputs. Each tick takes the frame size from the first input's device and
 * the session preset, and each output queues the frame to its delegate's run loop. Devices hold
 * the presets, frame durations and configuration lock that the session consults. Authorization
 * answers are shared by the whole process. Sessions keep plain pointers to inputs and outputs, so
 * these must stay alive until they are removed or the session has stopped for good.
 */
#include "Platform/System/Capture.h"

#include "Platform/System/RunLoop.h"

#include <algorithm>

namespace sys
{
const char* const kCaptureSessionPreset352x288 = "352x288";
const char* const kCaptureSessionPreset640x480 = "640x480";
const char* const kCaptureSessionPreset1280x720 = "1280x720";
const char* const kCaptureSessionPreset1920x1080 = "1920x1080";
const char* const kCaptureSessionPresetHigh = "High";

namespace
{
struct CapturePresetSize
{
    const char* name;
    size_t width, height;
};
// Ordered from smallest to largest. PresetSize keeps the last match, so the order decides what
// High resolves to.
const CapturePresetSize kCapturePresetSizes[] = {
    {kCaptureSessionPreset352x288, 352, 288},
    {kCaptureSessionPreset640x480, 640, 480},
    {kCaptureSessionPreset1280x720, 1280, 720},
    {kCaptureSessionPreset1920x1080, 1920, 1080},
};

struct CaptureAuthorizationState
{
    int32_t video = kCaptureAuthorizationAuthorized;
    int32_t audio = kCaptureAuthorizationAuthorized;
    bool answers = true;
};
CaptureAuthorizationState& CaptureAuthorization()
{
    static CaptureAuthorizationState state;
    return state;
}

constexpr int32_t kCaptureTimeScale = 1000000000;

bool IsKnownPreset(const std::string& preset)
{
    // High is a valid name but has no table row, because its size depends on the device.
    return preset == kCaptureSessionPresetHigh ||
           std::any_of(std::begin(kCapturePresetSizes), std::end(kCapturePresetSizes),
                       [&](const CapturePresetSize& entry) { return preset == entry.name; });
}
} // namespace

// Rates and durations run in opposite directions: 15 to 30 frames a second gives a shortest
// duration of 1/30 s, from the highest rate, and a longest of 1/15 s.
FrameRateRange FrameRateRange::FromRates(int32_t minRate, int32_t maxRate)
{
    FrameRateRange range;
    range.minFrameRate = minRate;
    range.maxFrameRate = maxRate;
    range.minFrameDuration = MediaTimeMake(1, maxRate);
    range.maxFrameDuration = MediaTimeMake(1, minRate);
    return range;
}

// ---- CaptureDevice ----

int32_t CaptureDevice::AuthorizationStatusForMediaType(CaptureMediaType type)
{
    // Any type other than video reads the audio status.
    return type == CaptureMediaType::kVideo ? CaptureAuthorization().video : CaptureAuthorization().audio;
}

bool CaptureDevice::AnswersAuthorizationStatus()
{
    return CaptureAuthorization().answers;
}

void CaptureDevice::SetAuthorizationStatus(CaptureMediaType type, int32_t status)
{
    (type == CaptureMediaType::kVideo ? CaptureAuthorization().video : CaptureAuthorization().audio) = status;
}

void CaptureDevice::SetAnswersAuthorizationStatus(bool answers)
{
    CaptureAuthorization().answers = answers;
}

bool CaptureDevice::lockForConfiguration()
{
    if (m_RefusesLock)
        return false;
    m_Locked = true;
    return true;
}

void CaptureDevice::SetOffersFrameDurations(bool min, bool max)
{
    m_OffersMinFrameDuration = min;
    m_OffersMaxFrameDuration = max;
}

bool CaptureDevice::setActiveVideoMinFrameDuration(MediaTime duration)
{
    // Takes effect only after a successful lockForConfiguration and on a device that offers this
    // setting. Otherwise the old duration stays and the caller gets false.
    if (!m_Locked || !m_OffersMinFrameDuration)
        return false;
    m_ActiveMinFrameDuration = duration;
    return true;
}

bool CaptureDevice::setActiveVideoMaxFrameDuration(MediaTime duration)
{
    if (!m_Locked || !m_OffersMaxFrameDuration)
        return false;
    m_ActiveMaxFrameDuration = duration;
    return true;
}

// A name outside the table is refused even if the device lists it. A device with no list supports
// the whole table, while one with an empty list supports only High.
bool CaptureDevice::SupportsPreset(const std::string& preset) const
{
    if (preset == kCaptureSessionPresetHigh)
        return true;
    if (!IsKnownPreset(preset))
        return false;
    return !m_SupportedPresets ||
           std::find(m_SupportedPresets->begin(), m_SupportedPresets->end(), preset) != m_SupportedPresets->end();
}

void CaptureDevice::PresetSize(const std::string& preset, size_t& width, size_t& height) const
{
    width = height = 0;
    const bool high = preset == kCaptureSessionPresetHigh;
    for (const CapturePresetSize& entry : kCapturePresetSizes)
    {
        // For High the loop goes on past the first match, so a device listing 352x288 and 640x480
        // ends at 640x480. A named preset matches one row whether or not the device supports it,
        // and an unknown name leaves 0 x 0.
        if (high ? SupportsPreset(entry.name) : preset == entry.name)
        {
            width = entry.width;
            height = entry.height;
        }
    }
    // A device that lists none of the table still captures something at High.
    if (high && width == 0)
    {
        width = 640;
        height = 480;
    }
}

// ---- CaptureDeviceInput ----

std::unique_ptr<CaptureDeviceInput> CaptureDeviceInput::Create(CaptureDevice* device, std::string* error)
{
    // A null device and a device that reports a failure take the same way out. On success *error
    // is left untouched, so callers should test the returned pointer.
    std::string failure = device == nullptr ? "No capture device" : device->InputFailure();
    if (!failure.empty())
    {
        if (error != nullptr)
            *error = std::move(failure);
        return nullptr;
    }
    return std::unique_ptr<CaptureDeviceInput>(new CaptureDeviceInput(device));
}

// ---- CaptureVideoDataOutput ----

struct CaptureVideoDataOutput::Shared
{
    CaptureVideoDataOutput* output = nullptr; // null once the output is gone
    int pending = 0;                          // frames queued and not yet handed over
};

// Shared is a separate heap object because queued blocks hold a reference to it and may run after
// the output is destroyed.
CaptureVideoDataOutput::CaptureVideoDataOutput() : m_Shared(std::make_shared<Shared>())
{
    m_Shared->output = this;
}

CaptureVideoDataOutput::~CaptureVideoDataOutput()
{
    // Blocks still queued find null here and drop their frame instead of calling through a dead
    // output.
    m_Shared->output = nullptr;
}

void CaptureVideoDataOutput::setSampleBufferDelegate(CaptureVideoDataOutputDelegate* delegate, RunLoop* queue)
{
    m_Delegate = delegate;
    // Clearing the delegate forgets its queue as well. Frames already queued look the delegate up
    // when they run, so they go to whichever delegate is set by then, or to none.
    m_Queue = delegate != nullptr ? queue : nullptr;
}

void CaptureVideoDataOutput::Send(CVPixelBufferRef image, MediaTime time)
{
    std::shared_ptr<SampleBuffer> sample = SampleBuffer::Create(image, time);
    // An output set to any pixel format but 32BGRA receives nothing, and such frames are not
    // counted as dropped.
    if (sample == nullptr || m_Delegate == nullptr || m_Queue == nullptr || m_PixelFormat != kCVPixelFormatType_32BGRA)
        return;
    // While one frame waits in the queue, newer ones are discarded and counted. With discarding
    // off, frames pile up behind a slow delegate.
    if (m_DiscardsLateFrames && m_Shared->pending > 0)
    {
        ++m_Dropped;
        return;
    }
    ++m_Shared->pending;
    m_Queue->DispatchAsync(
        [shared = m_Shared, sample]
        {
            // Counted down before the delegate is called, so a frame sent during that call is
            // queued and not taken for late. It must also happen when no delegate is left, or
            // every later frame would be dropped.
            --shared->pending;
            CaptureVideoDataOutput* output = shared->output;
            if (output != nullptr && output->m_Delegate != nullptr)
                output->m_Delegate->captureOutputDidOutputSampleBuffer(*output, *sample);
        });
}

// ---- CaptureSession ----

CaptureSession::~CaptureSession()
{
    // The timer's callback captures this session, so it must be cancelled before the session goes
    // away.
    stopRunning();
}

bool CaptureSession::canAddInput(const CaptureDeviceInput* input) const
{
    if (input == nullptr)
        return false;
    // Two different inputs on the same device also count as duplicates. addInput ignores a refused
    // input without a report, so callers who care ask here first.
    return std::none_of(m_Inputs.begin(), m_Inputs.end(),
                        [&](const CaptureDeviceInput* added)
                        { return added == input || added->device() == input->device(); });
}

void CaptureSession::addInput(CaptureDeviceInput* input)
{
    if (canAddInput(input))
        m_Inputs.push_back(input);
}

void CaptureSession::removeInput(CaptureDeviceInput* input)
{
    m_Inputs.erase(std::remove(m_Inputs.begin(), m_Inputs.end(), input), m_Inputs.end());
}

bool CaptureSession::canAddOutput(const CaptureVideoDataOutput* output) const
{
    return output != nullptr && std::find(m_Outputs.begin(), m_Outputs.end(), output) == m_Outputs.end();
}

void CaptureSession::addOutput(CaptureVideoDataOutput* output)
{
    if (canAddOutput(output))
        m_Outputs.push_back(output);
}

void CaptureSession::removeOutput(CaptureVideoDataOutput* output)
{
    m_Outputs.erase(std::remove(m_Outputs.begin(), m_Outputs.end(), output), m_Outputs.end());
}

bool CaptureSession::canSetSessionPreset(const std::string& preset) const
{
    // With no inputs, every known preset is accepted.
    return IsKnownPreset(preset) &&
           std::all_of(m_Inputs.begin(), m_Inputs.end(),
                       [&](const CaptureDeviceInput* input) { return input->device()->SupportsPreset(preset); });
}

void CaptureSession::setSessionPreset(const std::string& preset)
{
    if (canSetSessionPreset(preset))
        m_Preset = preset;
}

// The first usable duration wins: input devices in order, then outputs, then 30 frames a second.
// The shortest frame duration is the timer interval, so 1/60 gives about 0.0167 s. Zero or
// negative durations are skipped, as they make no usable interval.
double CaptureSession::FrameInterval() const
{
    for (const CaptureDeviceInput* input : m_Inputs)
    {
        const MediaTime duration = input->device()->activeVideoMinFrameDuration();
        if (MediaTimeIsValid(duration) && duration.value > 0)
            return MediaTimeGetSeconds(duration);
    }
    for (const CaptureVideoDataOutput* output : m_Outputs)
    {
        const MediaTime duration = output->minFrameDuration();
        if (MediaTimeIsValid(duration) && duration.value > 0)
            return MediaTimeGetSeconds(duration);
    }
    return 1.0 / 30.0;
}

void CaptureSession::startRunning()
{
    if (m_Timer != 0)
        return;
    // A nonzero m_Timer marks the session as running. The interval is read once here, so a changed
    // frame duration takes effect only after a stop and a new start.
    m_Timer = RunLoop::Main().AddTimer([this] { Tick(); }, FrameInterval(), true);
}

void CaptureSession::stopRunning()
{
    if (m_Timer == 0)
        return;
    RunLoop::Main().CancelTimer(m_Timer);
    m_Timer = 0;
}

void CaptureSession::Tick()
{
    size_t width = 0;
    size_t height = 0;
    // Without inputs the size stays 0 x 0. SendFrame then creates no pixel buffer but still
    // advances the frame index.
    if (!m_Inputs.empty())
        m_Inputs.front()->device()->PresetSize(m_Preset, width, height);
    SendFrame(width, height);
}

void CaptureSession::SendFrame(size_t width, size_t height)
{
    // Advances once per call, however many outputs there are and whether or not they drop the
    // frame. A delegate can therefore spot dropped frames as jumps in the blue value.
    const int64_t index = m_FrameIndex++;
    // Read once, so all outputs get the same timestamp for a frame.
    const MediaTime time = MediaTimeMakeWithSeconds(RunLoop::Main().Now(), kCaptureTimeScale);
    for (CaptureVideoDataOutput* output : m_Outputs)
    {
        CVPixelBufferRef image = nullptr;
        if (width > 0 && height > 0 &&
            CVPixelBufferCreate(nullptr, width, height, kCVPixelFormatType_32BGRA, nullptr, &image) == kCVReturnSuccess)
        {
            // A pattern that tells frames and places apart: blue the frame
            // index, green the row, red the column.
            CVPixelBufferLockBaseAddress(image, 0);
            auto* bytes = static_cast<uint8_t*>(CVPixelBufferGetBaseAddress(image));
            const size_t stride = CVPixelBufferGetBytesPerRow(image);
            for (size_t y = 0; y < height; ++y)
            {
                // Rows are found by stride, which may be larger than width * 4 when the buffer
                // pads its rows.
                uint8_t* row = bytes + y * stride;
                for (size_t x = 0; x < width; ++x)
                {
                    // Bytes go in B, G, R, A order. The casts keep only the low byte, so the
                    // pattern repeats every 256 frames, rows or columns: column 300 gets red 44.
                    row[x * 4 + 0] = static_cast<uint8_t>(index);
                    row[x * 4 + 1] = static_cast<uint8_t>(y);
                    row[x * 4 + 2] = static_cast<uint8_t>(x);
                    row[x * 4 + 3] = 255;
                }
            }
            CVPixelBufferUnlockBaseAddress(image, 0);
        }
        output->Send(image, time);
    }
}
} // namespace sys
