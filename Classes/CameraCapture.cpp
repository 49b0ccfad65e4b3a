/*
 * Sets up a capture session for one camera and passes its frames on to a webcam texture.
 * initCapture builds input, output and session and chooses rate and preset; start and pause then
 * run and halt the session, and stop takes it all apart. Frames come back through the delegate
 * callback on the main run loop, where the sampling record turns them into textures. Setting up
 * begins with stop, so a controller can be set up again at any time, and start and pause do
 * nothing without a session.
 */
#include "Classes/CameraCapture.h"

#include "Classes/KavelAppController.h"
#include "Platform/System/RunLoop.h"
#include "Platform/System/SystemLog.h"
#include "Runtime/Textures/Texture/WebCamTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
struct CapturePreset
{
    int32_t width;
    const char* preset;
};
// Listed by rising width, which together with the strict comparison in pickPresetFromWidth makes
// the smaller preset win a tie.
const CapturePreset kCapturePresets[] = {
    {352, sys::kCaptureSessionPreset352x288},
    {640, sys::kCaptureSessionPreset640x480},
    {1280, sys::kCaptureSessionPreset1280x720},
    {1920, sys::kCaptureSessionPreset1920x1080},
};

// One frame every 1 / (the rate's whole part) seconds; no limit (an invalid
// time) for a rate below 1 or one that is not a number.
sys::MediaTime FrameDurationForRate(float fps)
{
    // Written as a negated >= so that NaN, for which every comparison is false, also takes this
    // path.
    if (!(fps >= 1.0f))
        return sys::MediaTimeInvalid();
    // As a float the int32 maximum rounds up to 2147483648, so the >= test catches every rate
    // whose cast would overflow. A rate of 29.97 is cut to 29 and gives 1/29 s.
    const float limit = static_cast<float>(std::numeric_limits<int32_t>::max());
    return sys::MediaTimeMake(1, fps >= limit ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(fps));
}
} // namespace

CameraCaptureController::~CameraCaptureController()
{
    stop();
}

bool CameraCaptureController::initCapture(std::shared_ptr<sys::CaptureDevice> device, int32_t width, int32_t height,
                                          float fps)
{
    stop();
    // Refused access stops here; an undecided one goes on (the user is asked
    // when capture starts).
    if (GetCaptureAuthorizationStatus(1) == 2)
        return false;

    m_CaptureDevice = std::move(device);
    std::string error;
    m_CaptureInput = sys::CaptureDeviceInput::Create(m_CaptureDevice.get(), &error);
    m_CaptureOutput = std::make_unique<sys::CaptureVideoDataOutput>();
    if (m_CaptureInput == nullptr || m_CaptureOutput == nullptr)
    {
        // Also drops the device and whichever of the two objects was made.
        stop();
        return false;
    }
    m_CaptureOutput->setAlwaysDiscardsLateVideoFrames(true);

    sys::CaptureDevice& captureDevice = *m_CaptureDevice;
    // Rate settings need the device's configuration lock. If it is not granted, the rate stays as
    // it was and set-up goes on.
    if (captureDevice.lockForConfiguration())
    {
        // The range belongs to the device's active format and is only borrowed, so it is used at
        // once. Without a range the limit is put on the output instead of the device.
        if (const sys::FrameRateRange* range = pickFrameRateRange(fps))
        {
            if (captureDevice.respondsToActiveVideoMinFrameDuration())
                captureDevice.setActiveVideoMinFrameDuration(range->minFrameDuration);
            if (captureDevice.respondsToActiveVideoMaxFrameDuration())
                captureDevice.setActiveVideoMaxFrameDuration(range->maxFrameDuration);
        }
        else
            m_CaptureOutput->setMinFrameDuration(FrameDurationForRate(fps));
        captureDevice.unlockForConfiguration();
    }

    m_CaptureOutput->setPixelFormat(kCVPixelFormatType_32BGRA);
    // Frames are delivered on the main run loop, the thread that also calls stop, so the sampling
    // record needs no lock.
    m_CaptureOutput->setSampleBufferDelegate(this, &sys::RunLoop::Main());

    m_CaptureSession = std::make_unique<sys::CaptureSession>();
    m_CaptureSession->addInput(m_CaptureInput.get());
    m_CaptureSession->addOutput(m_CaptureOutput.get());
    // The session must already exist: pickPresetFromWidth asks it about each candidate and would
    // otherwise fall back to the high preset.
    m_CaptureSession->setSessionPreset(pickPresetFromWidth(width, height));

    m_Sampling.Create();
    m_Width = m_Height = 0;
    return true;
}

void CameraCaptureController::start()
{
    if (m_CaptureSession != nullptr)
        m_CaptureSession->startRunning();
}

void CameraCaptureController::pause()
{
    if (m_CaptureSession != nullptr)
        m_CaptureSession->stopRunning();
}

void CameraCaptureController::stop()
{
    if (m_CaptureSession != nullptr)
    {
        // The session was given plain pointers to the input and output, so it is stopped, detached
        // and destroyed before they are.
        m_CaptureSession->stopRunning();
        m_CaptureSession->removeInput(m_CaptureInput.get());
        m_CaptureSession->removeOutput(m_CaptureOutput.get());
    }
    // Frames still queued for the output go with it.
    m_CaptureSession.reset();
    m_CaptureOutput.reset();
    m_CaptureInput.reset();
    m_CaptureDevice.reset();
    m_Sampling.Destroy();
}

std::string CameraCaptureController::pickPresetFromWidth(int32_t width, int32_t) const
{
    const CapturePreset* best = nullptr;
    int64_t bestDistance = 0;
    for (const CapturePreset& candidate : kCapturePresets)
    {
        if (m_CaptureSession == nullptr || !m_CaptureSession->canSetSessionPreset(candidate.preset))
            continue;
        // Taken in 64 bits, so that no pair of int32 widths can overflow the subtraction.
        const int64_t distance = std::llabs(int64_t(width) - int64_t(candidate.width));
        // Strictly nearer wins. A width of 960 is 320 away from both 640 and 1280, and the 640
        // preset, met first, stays.
        if (best == nullptr || distance < bestDistance)
        {
            best = &candidate;
            bestDistance = distance;
        }
    }
    if (best != nullptr)
        return best->preset;
    sys::SystemLog("Cannot pick capture preset");
    return sys::kCaptureSessionPresetHigh;
}

const sys::FrameRateRange* CameraCaptureController::pickFrameRateRange(float fps) const
{
    const sys::CaptureDeviceFormat* format = m_CaptureDevice != nullptr ? m_CaptureDevice->activeFormat() : nullptr;
    if (format == nullptr)
        return nullptr;
    const sys::FrameRateRange* best = nullptr;
    double bestDifference = 0.0;
    for (const sys::FrameRateRange& range : format->videoSupportedFrameRateRanges)
    {
        // The clamp gives the closest rate the range can reach. For 60 fps a 2 to 30 range gives
        // 30, a difference of 30, while a 2 to 60 range gives 60, a difference of 0, and wins.
        const double clamped = std::min(std::max<double>(fps, range.minFrameRate), range.maxFrameRate);
        const double difference = std::fabs(clamped - fps);
        if (best == nullptr || difference < bestDifference)
        {
            best = &range;
            bestDifference = difference;
        }
    }
    if (best == nullptr)
        sys::SystemLog("Cannot pick frame rate range");
    return best;
}

void CameraCaptureController::captureOutputDidOutputSampleBuffer(sys::CaptureVideoDataOutput&,
                                                                 const sys::SampleBuffer& sample)
{
    // A frame without pixels is refused and leaves the size alone; one the
    // cache could not wrap has reported its failure and reaches nothing.
    const uintptr_t texture = m_Sampling.Sample(&sample, &m_Width, &m_Height);
    if (texture == 0)
        return;
    WebCamTexture::SetNativeFrame(texture, static_cast<WebCamTexture*>(m_UserData));
}
