#pragma once

// Camera capture: devices with their formats and frame-rate ranges, device
// inputs, video data outputs and sessions. Nothing is captured here: a
// running session makes synthetic 32-bit BGRA frames at the preset's size and
// the configured rate, on a timer of the main run loop, and each output hands
// them to its delegate through the queue it was given. Main thread only.

#include "Platform/System/MediaSample.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sys
{
class RunLoop;

enum class CaptureMediaType
{
    kVideo,
    kAudio,
};

// Authorization statuses, numbered as the platform numbers them.
enum : int32_t
{
    kCaptureAuthorizationNotDetermined = 0,
    kCaptureAuthorizationRestricted = 1,
    kCaptureAuthorizationDenied = 2,
    kCaptureAuthorizationAuthorized = 3,
};

// Session presets. High takes the device's best size.
extern const char* const kCaptureSessionPreset352x288;
extern const char* const kCaptureSessionPreset640x480;
extern const char* const kCaptureSessionPreset1280x720;
extern const char* const kCaptureSessionPreset1920x1080;
extern const char* const kCaptureSessionPresetHigh;

struct FrameRateRange
{
    double minFrameRate = 0.0;
    double maxFrameRate = 0.0;
    MediaTime minFrameDuration; // 1 / maxFrameRate
    MediaTime maxFrameDuration; // 1 / minFrameRate

    // A range of whole rates, with its durations.
    static FrameRateRange FromRates(int32_t minRate, int32_t maxRate);
};

struct CaptureDeviceFormat
{
    std::vector<FrameRateRange> videoSupportedFrameRateRanges;
};

class CaptureDevice
{
public:
    explicit CaptureDevice(CaptureMediaType type = CaptureMediaType::kVideo) : m_Type(type) {}

    // The user's answer for a media type; authorized until set otherwise.
    static int32_t AuthorizationStatusForMediaType(CaptureMediaType type);
    // Whether the class answers the status query at all (older systems do not).
    static bool AnswersAuthorizationStatus();
    static void SetAuthorizationStatus(CaptureMediaType type, int32_t status);
    static void SetAnswersAuthorizationStatus(bool answers);

    CaptureMediaType mediaType() const { return m_Type; }

    // The device's active format, or null when it offers none.
    const CaptureDeviceFormat* activeFormat() const { return m_ActiveFormat ? &*m_ActiveFormat : nullptr; }
    void SetActiveFormat(std::optional<CaptureDeviceFormat> format) { m_ActiveFormat = std::move(format); }

    // Configuration needs the lock; a device in use elsewhere refuses it.
    bool lockForConfiguration();
    void unlockForConfiguration() { m_Locked = false; }
    bool IsLockedForConfiguration() const { return m_Locked; }
    void SetRefusesLock(bool refuses) { m_RefusesLock = refuses; }

    // Whether the device offers the active frame-duration settings.
    bool respondsToActiveVideoMinFrameDuration() const { return m_OffersMinFrameDuration; }
    bool respondsToActiveVideoMaxFrameDuration() const { return m_OffersMaxFrameDuration; }
    void SetOffersFrameDurations(bool min, bool max);
    // Set only while locked and offered; false otherwise.
    bool setActiveVideoMinFrameDuration(MediaTime duration);
    bool setActiveVideoMaxFrameDuration(MediaTime duration);
    MediaTime activeVideoMinFrameDuration() const { return m_ActiveMinFrameDuration; }
    MediaTime activeVideoMaxFrameDuration() const { return m_ActiveMaxFrameDuration; }

    // The presets a session with this device can use (all by default); High
    // is always usable and takes the largest of them.
    bool SupportsPreset(const std::string& preset) const;
    void SetSupportedPresets(std::vector<std::string> presets) { m_SupportedPresets = std::move(presets); }
    // The frame size of a preset on this device; 0 x 0 for an unknown one.
    void PresetSize(const std::string& preset, size_t& width, size_t& height) const;

    // The next inputs for this device fail with the description (empty: succeed).
    void SetInputFailure(std::string description) { m_InputFailure = std::move(description); }
    const std::string& InputFailure() const { return m_InputFailure; }

private:
    CaptureMediaType m_Type;
    std::optional<CaptureDeviceFormat> m_ActiveFormat;
    std::optional<std::vector<std::string>> m_SupportedPresets;
    std::string m_InputFailure;
    MediaTime m_ActiveMinFrameDuration;
    MediaTime m_ActiveMaxFrameDuration;
    bool m_Locked = false;
    bool m_RefusesLock = false;
    bool m_OffersMinFrameDuration = true;
    bool m_OffersMaxFrameDuration = true;
};

class CaptureDeviceInput
{
public:
    // Null with the error's description when the device gives no input.
    static std::unique_ptr<CaptureDeviceInput> Create(CaptureDevice* device, std::string* error);
    CaptureDevice* device() const { return m_Device; }

private:
    explicit CaptureDeviceInput(CaptureDevice* device) : m_Device(device) {}
    CaptureDevice* m_Device;
};

class CaptureVideoDataOutput;

class CaptureVideoDataOutputDelegate
{
public:
    virtual void captureOutputDidOutputSampleBuffer(CaptureVideoDataOutput& output, const SampleBuffer& sample) = 0;

protected:
    ~CaptureVideoDataOutputDelegate() = default;
};

class CaptureVideoDataOutput
{
public:
    CaptureVideoDataOutput();
    ~CaptureVideoDataOutput();
    CaptureVideoDataOutput(const CaptureVideoDataOutput&) = delete;
    CaptureVideoDataOutput& operator=(const CaptureVideoDataOutput&) = delete;

    // A late frame (the previous one not yet handed over) is dropped when set.
    bool alwaysDiscardsLateVideoFrames() const { return m_DiscardsLateFrames; }
    void setAlwaysDiscardsLateVideoFrames(bool discards) { m_DiscardsLateFrames = discards; }
    MediaTime minFrameDuration() const { return m_MinFrameDuration; }
    void setMinFrameDuration(MediaTime duration) { m_MinFrameDuration = duration; }
    // Only 32-bit BGRA is produced; another format gets no frames.
    uint32_t pixelFormat() const { return m_PixelFormat; }
    void setPixelFormat(uint32_t format) { m_PixelFormat = format; }
    // Frames reach the delegate through the queue's run loop; null stops them.
    void setSampleBufferDelegate(CaptureVideoDataOutputDelegate* delegate, RunLoop* queue);
    CaptureVideoDataOutputDelegate* sampleBufferDelegate() const { return m_Delegate; }

    // Frames dropped as late.
    int64_t FramesDropped() const { return m_Dropped; }

private:
    friend class CaptureSession;
    // Hands the frame to the delegate's queue; takes over the image. Without
    // an image there is no frame to hand over.
    void Send(CVPixelBufferRef image, MediaTime time);

    struct Shared;
    std::shared_ptr<Shared> m_Shared; // outlives the output for frames still queued
    CaptureVideoDataOutputDelegate* m_Delegate = nullptr;
    RunLoop* m_Queue = nullptr;
    MediaTime m_MinFrameDuration;
    uint32_t m_PixelFormat = 0;
    int64_t m_Dropped = 0;
    bool m_DiscardsLateFrames = true;
};

class CaptureSession
{
public:
    CaptureSession() = default;
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    // One input per device; each object once.
    bool canAddInput(const CaptureDeviceInput* input) const;
    void addInput(CaptureDeviceInput* input);
    void removeInput(CaptureDeviceInput* input);
    bool canAddOutput(const CaptureVideoDataOutput* output) const;
    void addOutput(CaptureVideoDataOutput* output);
    void removeOutput(CaptureVideoDataOutput* output);
    const std::vector<CaptureDeviceInput*>& inputs() const { return m_Inputs; }
    const std::vector<CaptureVideoDataOutput*>& outputs() const { return m_Outputs; }

    // A preset every input's device supports; an unusable one is ignored.
    bool canSetSessionPreset(const std::string& preset) const;
    void setSessionPreset(const std::string& preset);
    const std::string& sessionPreset() const { return m_Preset; }

    // Frames every frame duration (the device's active minimum, else the
    // output's minimum, else 1/30 s) on a timer of the main run loop.
    void startRunning();
    void stopRunning();
    bool isRunning() const { return m_Timer != 0; }

    // Makes one frame of the given size now, as the timer does; 0 x 0 makes
    // no image, so nothing reaches the outputs' delegates.
    void SendFrame(size_t width, size_t height);
    // The interval the running timer uses.
    double FrameInterval() const;

private:
    void Tick();

    std::vector<CaptureDeviceInput*> m_Inputs;
    std::vector<CaptureVideoDataOutput*> m_Outputs;
    std::string m_Preset = kCaptureSessionPresetHigh;
    uint64_t m_Timer = 0;
    int64_t m_FrameIndex = 0;
};
} // namespace sys
