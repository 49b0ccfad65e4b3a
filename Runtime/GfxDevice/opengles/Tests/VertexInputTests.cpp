// Vertex input set-up against a recording GL table.

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/opengles/Tests/GLRecorder.h"
#include "Runtime/GfxDevice/opengles/VertexInputGLES.h"

namespace
{
// Stands in for the device's default vertex buffers. Each request is recorded, and the name handed
// back is 900 plus the index, so a bind of buffer 901 in the GL record proves that index 1 was
// asked for.
class DefaultStreams : public DefaultVertexStreamsGLES
{
public:
    VertexStreamGLES GetDefaultStream(int32_t index, int32_t vertexCount) override
    {
        requests.push_back({index, vertexCount});
        return {static_cast<uint32_t>(900 + index), 12};
    }
    std::vector<std::pair<int32_t, int32_t>> requests;
};

class VertexInput : public RecordedGLTest
{
protected:
    void SetUp() override
    {
        RecordedGLTest::SetUp();
        ResetAndClear();
    }
    // Binds an input to a channel described by (stream, offset, format, dimension).
    void Bind(int32_t input, int32_t channel, uint8_t stream, uint8_t offset, uint8_t format, uint8_t dimension)
    {
        bindings.inputMask |= 1u << input;
        bindings.channelForInput[input] = static_cast<int8_t>(channel);
        channels.channels[channel] = {stream, offset, format, dimension};
    }
    void Run(uint32_t firstVertex, int32_t streamCount, int32_t vertexCount)
    {
        // The record is emptied but the vertex state set by earlier runs stays, so the
        // expectations after a run see just the calls that this run had to make.
        calls().clear();
        SetupVertexInputs(api, bindings, channels, streams, firstVertex, streamCount, vertexCount, defaults);
    }
    std::string Pointer(int32_t attribute, int32_t components, uint32_t type, bool normalized, int32_t stride,
                        uint64_t offset)
    {
        // With a buffer bound, GL takes the pointer argument as a byte offset, so the expected
        // offset is cast to a pointer before it is printed.
        return glrec::Call("glVertexAttribPointer", attribute, components, type, normalized ? 1 : 0, stride,
                           reinterpret_cast<const void*>(offset));
    }

    ShaderChannelBindings bindings;
    VertexChannelsDesc channels;
    VertexStreamGLES streams[2] = {{500, 32}, {501, 8}};
    DefaultStreams defaults;
};
} // namespace

TEST_F(VertexInput, InputsMapToAttributesByTable)
{
    Bind(0, 0, 0, 0, 0, 3);   // position: float, attribute 0
    Bind(1, 2, 1, 4, 2, 3);   // colour bytes: 4 normalized components
    Bind(5, 4, 0, 12, 1, 2);  // texcoord: attribute 4, half floats
    Bind(13, 5, 0, 20, 4, 1); // integer format: always integer
    // The first vertex moves each pointer by first vertex times stride: 2 * 32 + 0 = 64 for the
    // position, 2 * 8 + 4 = 20 for the colour, 2 * 32 + 12 = 76 for the texcoord and 2 * 32 + 20 =
    // 84 for the integer input, which lands on attribute 1.
    Run(2, 2, 10);
    EXPECT_EQ(
        glrec::Calls("glVertexAttribPointer"),
        (std::vector<std::string>{Pointer(0, 3, GL_FLOAT, false, 32, 64), Pointer(1, 4, GL_UNSIGNED_BYTE, true, 8, 20),
                                  Pointer(4, 2, GL_HALF_FLOAT, false, 32, 76)}));
    EXPECT_EQ(glrec::Calls("glVertexAttribIPointer"),
              std::vector<std::string>{
                  glrec::Call("glVertexAttribIPointer", 1, 1, GL_UNSIGNED_INT, 32, reinterpret_cast<const void*>(84))});
}

TEST_F(VertexInput, SkippedInputsWarnOrTakeDefaultStreams)
{
    struct Case
    {
        const char* name;
        int32_t input, channel;
        uint8_t stream;
        int32_t vertexCount, maxAttribs;
        const char* warning;
        bool bound;
        size_t defaultRequests;
    } cases[] = {
        {"unspecified texcoord", 3, 3, 0, 4, 11, "Warning: unspecified texcoord bound\n", false, 0},
        {"past the attribute limit", 9, 3, 0, 4, 8, "Warning: Exceeds maximum vertex attributes.\n", false, 0},
        {"no stream, vertices", 2, 1, 2, 4, 11, nullptr, true, 1},
        {"no stream, no vertices", 2, 1, 2, 0, 11, nullptr, false, 0},
        {"stream beyond the count", 2, 1, 3, 4, 11, nullptr, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // SetUp runs once per test, not once per row, so bindings, channels, default requests and
        // GL state are put back by hand; otherwise one row's input would still be set in the next.
        bindings = ShaderChannelBindings();
        channels = VertexChannelsDesc();
        defaults.requests.clear();
        GetGLCaps().maxVertexAttribs = c.maxAttribs;
        ResetAndClear();
        Bind(c.input, c.channel, c.stream, 0, 0, 3);
        LogCapture log;
        // Two streams are passed, so stream 2 is the first index past them and selects the default
        // stream, while stream 3 is skipped without a log line.
        Run(0, 2, c.vertexCount);
        if (c.warning != nullptr)
            EXPECT_TRUE(log.Contains(c.warning));
        else
            EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(glrec::Calls("glVertexAttribPointer").size(), c.bound ? 1u : 0u);
        EXPECT_EQ(defaults.requests.size(), c.defaultRequests);
        if (c.defaultRequests > 0)
        {
            // The normal channel takes default buffer 1.
            EXPECT_EQ(defaults.requests[0], std::make_pair(1, c.vertexCount));
            EXPECT_EQ(glrec::Calls("glBindBuffer").back(), glrec::Call("glBindBuffer", GL_ARRAY_BUFFER, 901));
        }
    }
}

TEST_F(VertexInput, UnusedAttributesAreDisabledButNeverAttributeZero)
{
    Bind(0, 0, 0, 0, 0, 3);
    Bind(2, 1, 0, 12, 0, 3);
    Run(0, 1, 3);
    // The channel descriptions stay as they were; dropping input 2 from the mask alone must make
    // the set-up turn attribute 2 off.
    bindings.inputMask = 1u; // position only
    Run(0, 1, 3);
    EXPECT_EQ(glrec::Calls("glDisableVertexAttribArray"),
              std::vector<std::string>{glrec::Call("glDisableVertexAttribArray", 2)});
    // Re-pointing the same position costs nothing.
    EXPECT_TRUE(glrec::Calls("glVertexAttribPointer").empty());
    // Now attribute 0 is the unused one, and it is expected to stay enabled.
    bindings.inputMask = 1u << 2; // the normal only
    Run(0, 1, 3);
    EXPECT_TRUE(glrec::Calls("glDisableVertexAttribArray").empty());
}
