#pragma once

// Captures frames from one camera and hands each, as a native texture, to the
// engine's webcam texture. It picks the session preset nearest the requested
// width and the frame-rate range nearest the requested rate. Main thread;
// frames arrive on the main queue.

#include "Classes/VideoSampling.h"
#include "Platform/System/Capture.h"

#include <cstdint>
#include <memory>
#include <string>

class CameraCaptureController : private sys::CaptureVideoDataOutputDelegate
{
public:
    CameraCaptureController() = default;
    ~CameraCaptureController();
    CameraCaptureController(const CameraCaptureController&) = delete;
    CameraCaptureController& operator=(const CameraCaptureController&) = delete;

    // False when camera access is refused or the device gives no input, with
    // nothing kept. A controller set up before is stopped first.
    bool initCapture(std::shared_ptr<sys::CaptureDevice> device, int32_t width, int32_t height, float fps);
    void start();
    // Stops the session; start runs it again.
    void pause();
    // Takes the session down; start does nothing until the next set-up.
    void stop();

    // Only the width counts: the nearest preset the session can use, the
    // smaller on a tie; the high preset (logged) when it can use none.
    std::string pickPresetFromWidth(int32_t width, int32_t height) const;
    // The active format's range whose clamp of the rate is nearest it, the
    // first on a tie; null without an active format or ranges (logged).
    const sys::FrameRateRange* pickFrameRateRange(float fps) const;

    sys::CaptureDevice* captureDevice() const { return m_CaptureDevice.get(); }
    sys::CaptureDeviceInput* captureInput() const { return m_CaptureInput.get(); }
    sys::CaptureVideoDataOutput* captureOutput() const { return m_CaptureOutput.get(); }
    sys::CaptureSession* captureSession() const { return m_CaptureSession.get(); }

    // The engine's webcam texture record that receives the frames.
    void* userData() const { return m_UserData; }
    void setUserData(void* userData) { m_UserData = userData; }
    // The size of the last frame; 0 until the first.
    size_t width() const { return m_Width; }
    size_t height() const { return m_Height; }

private:
    void captureOutputDidOutputSampleBuffer(sys::CaptureVideoDataOutput& output,
                                            const sys::SampleBuffer& sample) override;

    std::shared_ptr<sys::CaptureDevice> m_CaptureDevice;
    std::unique_ptr<sys::CaptureDeviceInput> m_CaptureInput;
    std::unique_ptr<sys::CaptureVideoDataOutput> m_CaptureOutput;
    std::unique_ptr<sys::CaptureSession> m_CaptureSession;
    CMVideoSampling m_Sampling;
    void* m_UserData = nullptr;
    size_t m_Width = 0;
    size_t m_Height = 0;
};
