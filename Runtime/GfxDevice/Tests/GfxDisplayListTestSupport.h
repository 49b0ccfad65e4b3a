/*
 * Builds the client under test around a device whose notes show what a replay really executed, so
 * a test can compare depths and floats without decoding commands. SetUp puts that device into the
 * GLES creation slot, so Make has to come after it. Destroy releases the kept lists and then
 * deletes the client, and both Make and TearDown go through it.
 */
#pragma once

// A client on a recording device for display-list tests: the device notes
// the worker's list depth at every SetWireframe and the floats of every
// constant-buffer update.

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/GfxDisplayList.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

class DisplayListDevice : public RecordingGfxDevice
{
public:
    using RecordingGfxDevice::RecordingGfxDevice;
    // Make sets this only once the client exists, so a SetWireframe reaching the device before
    // that notes -1. Depth 0 is the main stream and 1 the outermost list.
    static inline GfxDeviceWorker* worker = nullptr;

    void SetWireframe(bool on) override
    {
        RecordingGfxDevice::SetWireframe(on);
        depths.push_back(worker != nullptr ? worker->GetDisplayListDepth() : -1);
    }
    void UpdateConstantBuffer(int32_t nameId, int32_t size, const void* data) override
    {
        RecordingGfxDevice::UpdateConstantBuffer(nameId, size, data);
        const float* values = static_cast<const float*>(data);
        // The size is in bytes, so 16 gives four floats. They are copied, so a later replay that
        // patches other values leaves earlier notes unchanged.
        updates.emplace_back(values, values + size / 4);
    }

    std::vector<int32_t> depths;
    std::vector<std::vector<float>> updates;
};

class DisplayListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CleanupPropertyNameRegistry();
        InitializePropertyNameRegistry();
        m_SavedSlots = GetGfxDeviceCreationSlots();
        GetGfxDeviceCreationSlots().createGLESDevice = [](GfxDeviceRenderer renderer) -> GfxDevice*
        { return KavelNew<DisplayListDevice>(kMemGfxDevice, renderer); };
    }
    void TearDown() override
    {
        // The client and its lists go first, while the creation slots and the property names they
        // were made with are still in place.
        Destroy();
        GetGfxDeviceCreationSlots() = m_SavedSlots;
        CleanupPropertyNameRegistry();
    }
    GfxDeviceClient& Make(bool threaded, bool startThread)
    {
        // Lets a test call Make once per mode in a loop without leaking the previous client.
        Destroy();
        GfxDeviceClientOptions options;
        options.startRenderThread = startThread;
        m_Client = static_cast<GfxDeviceClient*>(
            CreateThreadedGfxDeviceClient(kGfxRendererOpenGLES3x, threaded ? kGfxCreateThreaded : 0u, options));
        DisplayListDevice::worker = m_Client->GetWorker();
        return *m_Client;
    }
    void Destroy()
    {
        for (GfxDisplayList* list : m_Lists)
            list->ReleaseWithLabel(kMemGfxDevice);
        m_Lists.clear();
        if (m_Client != nullptr)
            KavelDelete(m_Client, kMemGfxDevice);
        m_Client = nullptr;
        DisplayListDevice::worker = nullptr;
    }
    DisplayListDevice& Real() { return *static_cast<DisplayListDevice*>(m_Client->GetRealDevice()); }
    // Kept until the test ends.
    GfxDisplayList* Keep(GfxDisplayList* list)
    {
        if (list != nullptr)
            m_Lists.push_back(list);
        return list;
    }

    // Records a constant-buffer update of one vector whose value a patch
    // fills from the property name on every call, as the parameter code does.
    void RecordPatchedVector(FastPropertyName name)
    {
        const float zeros[4] = {};
        m_Client->UpdateConstantBuffer(7, 16, zeros);
        DisplayListRecordingContext& context = m_Client->GetRecordingContext();
        // The vector's 16 bytes are the last ones written, so they start 16 before the end: a
        // stream of 40 bytes gives offset 24. Nothing may be recorded between the update and this
        // line.
        const int64_t offset = int64_t(context.stream->GetCurrentSize()) - 16;
        // Position -1 names no place in a sheet, so the value is looked up by name on every call.
        context.patches.patches[kPatchVector].push_back({-1, name.index, offset, 1, 0, 0});
        context.patches.valueCounts[kPatchVector] += 1;
    }

    // Lists that each set wireframe, then call the one recorded before;
    // answers the last, the outermost (all kept), or null on failure.
    GfxDisplayList* RecordChain(int levels)
    {
        GfxDisplayList* inner = nullptr;
        for (int level = 0; level < levels; ++level)
        {
            if (!m_Client->BeginRecording())
                return nullptr;
            m_Client->SetWireframe(true);
            if (inner != nullptr)
                inner->Call(nullptr);
            GfxDisplayList* list = nullptr;
            if (!m_Client->EndRecording(&list, nullptr))
                return nullptr;
            inner = Keep(list);
        }
        return inner;
    }

    static FastPropertyName Name(const char* text)
    {
        FastPropertyName name;
        name.Init(text);
        return name;
    }

    GfxDeviceCreationSlots m_SavedSlots;
    GfxDeviceClient* m_Client = nullptr;
    // Holds one reference to each list, which Destroy gives back.
    std::vector<GfxDisplayList*> m_Lists;
};
