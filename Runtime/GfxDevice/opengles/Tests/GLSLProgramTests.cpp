// GLSL programs on Mesa's software rasteriser: creation through the
// program factory, reflection into the parameter layout, value upload and
// the per-draw built-in matrices, checked in GL's state and in the pixels.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/RuntimeStaticsScope.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GpuProgramGLSL.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace glsl_program_tests
{
// Pixels are compared as packed words with red in the highest byte and alpha in the lowest, so
// opaque red is 0xFF0000FF and the cleared black background reads 0x000000FF.
constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0x00FF00FF, kBlue = 0x0000FFFF;
const float kBlackColor[4] = {0, 0, 0, 1};

// ES 3.00 text: the position goes through the model-view-projection matrix
// declared as four row vectors; the colour comes from _Color.
const char* const kProgram300 = "#version 300 es\n"
                                "#ifdef VERTEX\n"
                                "uniform vec4 hlslcc_mtx4glstate_matrix_mvp[4];\n"
                                "in vec4 in_POSITION0;\n"
                                "void main() {\n"
                                "  gl_Position = hlslcc_mtx4glstate_matrix_mvp[0] * in_POSITION0.x +\n"
                                "    hlslcc_mtx4glstate_matrix_mvp[1] * in_POSITION0.y +\n"
                                "    hlslcc_mtx4glstate_matrix_mvp[2] * in_POSITION0.z +\n"
                                "    hlslcc_mtx4glstate_matrix_mvp[3] * in_POSITION0.w;\n"
                                "}\n"
                                "#endif\n"
                                "#ifdef FRAGMENT\n"
                                "precision mediump float;\n"
                                "uniform vec4 _Color;\n"
                                "out vec4 color;\n"
                                "void main() { color = _Color; }\n"
                                "#endif\n";

// ES 1.00 text without a precision line: one is inserted.
const char* const kProgram100 = "#version 100\n"
                                "#ifdef VERTEX\n"
                                "attribute vec4 _glesVertex;\n"
                                "void main() { gl_Position = _glesVertex; }\n"
                                "#endif\n"
                                "#ifdef FRAGMENT\n"
                                "uniform vec4 _Color;\n"
                                "void main() { gl_FragColor = _Color; }\n"
                                "#endif\n";

// Tests call Create, then Bind, then DrawQuad, and read the result back with Pixel. Create appends
// to infos on each call, so infos.back() holds the layout and channel bindings of the latest
// program; a test has to fetch them before it creates another one.
class GLSLProgram : public testing::Test, protected TestDeviceGLESOwner
{
protected:
    static void SetUpTestSuite() { InstallTestDisplay(); }
    void SetUp() override
    {
        // The registry is rebuilt before the device and the programs exist, so that property names
        // registered by an earlier test do not carry over into this one.
        CleanupPropertyNameRegistry();
        InitializePropertyNameRegistry();
        ASSERT_TRUE(MakeTestDevice()) << "no GLES 3 context on the surfaceless display";
        SetRealGfxDevice(device.get());
        SetGfxContextLevel(kGLLevelES30);
        device->SetViewport(RectInt{0, 0, kTestDisplaySize, kTestDisplaySize});
        // With culling off the quad is drawn whatever its winding, so a missing pixel points to
        // the program and not to the raster state.
        RasterStateDesc raster;
        raster.cullMode = kCullOff;
        device->SetRasterState(device->CreateRasterState(raster));
        // Three identity matrices leave positions unchanged: a corner at (-1, -1) stays at the
        // corner of clip space and the quad covers the display. Tests that need something else set
        // their own world matrix.
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetWorldMatrix(identity);
        device->SetViewMatrix(identity);
        device->SetProjectionMatrix(identity);
    }
    void TearDown() override
    {
        // Programs go first because destroying them needs the live device. The device itself goes
        // last, after the global pointer to it has been cleared.
        for (GpuProgram* program : programs)
            device->DestroyGpuProgram(program);
        for (GpuProgramCreateInfo& info : infos)
            info.Destroy();
        SetRealGfxDevice(nullptr);
        SetGfxContextLevel(kGLLevelNone);
        DestroyTestDevice();
    }

    // The fixture owns the returned program and destroys it in TearDown. A test that destroys one
    // itself must first take it out of programs. The info entry is added even if creation returns
    // null, so infos can be longer than programs.
    GpuProgram* Create(int32_t type, const std::string& source)
    {
        infos.emplace_back();
        GpuProgramCreateInfo& info = infos.back();
        info.propertyNames = &names;
        GpuProgram* program = device->CreateGpuProgram(type, source.c_str(), source.size(), nullptr, &info);
        if (program != nullptr)
            programs.push_back(program);
        return program;
    }

    void Bind(GpuProgram* program, const GpuProgramParameters& layout, const uint8_t* values)
    {
        // One GLSL program holds all its stages, so it is passed in entry 1 alone; entry 0 and the
        // remaining entries are null. Passing a null program unbinds the current one. The values
        // must be laid out as the given layout expects.
        GpuProgram* stages[kShaderTypeCount] = {nullptr, program};
        const GpuProgramParameters* layouts[kShaderTypeCount] = {nullptr, &layout};
        const uint8_t* buffers[kShaderTypeCount] = {nullptr, values};
        device->SetShadersThreadable(stages, layouts, buffers);
    }

    // A quad over the whole display, positions (x, y, 0, 1) in input 0; its
    // six indices drawn as the given primitives.
    void DrawQuad(const ShaderChannelBindings& channels, GfxPrimitiveType topology = kPrimitiveTriangles)
    {
        // The indices give the triangles 0-1-2 and 0-2-3. Drawn as lines, the same six give the
        // segments 0-1, 2-0 and 2-3; drawn as points, they give six points on the four corners.
        const float positions[] = {-1, -1, 0, 1, 1, -1, 0, 1, 1, 1, 0, 1, -1, 1, 0, 1};
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        VertexBuffer* vertices = device->CreateVertexBuffer();
        IndexBuffer* indexBuffer = device->CreateIndexBuffer();
        device->UpdateBuffer(vertices, 0, 0, sizeof(positions), positions, 0);
        device->UpdateBuffer(indexBuffer, 0, 0, sizeof(indices), indices, 0);
        VertexChannelsDesc layout;
        layout.channels[0] = {0, 0, 0, 4};
        VertexStreamBinding stream;
        stream.buffer = vertices;
        // Four floats of 4 bytes each make 16 bytes from one vertex to the next.
        stream.stride = 16;
        DrawRange range;
        range.indexCount = 6;
        range.vertexCount = 4;
        range.topology = topology;
        device->DrawBuffers(indexBuffer, &stream, 1, &range, 1, device->GetVertexDeclaration(layout), channels);
        device->DeleteBuffer(vertices);
        device->DeleteBuffer(indexBuffer);
    }

    uint32_t Pixel(int32_t x, int32_t y) { return ReadDisplayPixel(*device, x, y); }
    void ClearBlack() { device->Clear(kGfxClearAll, kBlackColor, 1.0f, 0); }

    LogCapture log;
    std::vector<GpuProgram*> programs;
    std::vector<GpuProgramCreateInfo> infos;
    GpuProgramParameters::NamesList names{kMemDynamicArray};

public:
    // Tests keep references to entries of infos while they go on creating programs. The reserve
    // keeps the vector from reallocating for up to eight Create calls, which is just what the
    // longest case table here uses; a test with more needs a larger number.
    GLSLProgram() { infos.reserve(8); }
};

TEST_F(GLSLProgram, BothGLSLVersionsDrawAQuadWithTheirColour)
{
    const float green[4] = {0, 1, 0, 1};
    const float blue[4] = {0, 0, 1, 1};
    struct Case
    {
        int32_t type;
        const char* source;
        const float* colour;
        uint32_t expected;
    };
    // The two cases use different colours, so a program or uniform value left over from the first
    // case would show up as a wrong pixel in the second.
    for (const Case& c : {Case{4, kProgram300, green, kGreen}, Case{5, kProgram100, blue, kBlue}})
    {
        SCOPED_TRACE(c.type);
        GpuProgram* program = Create(c.type, c.source);
        ASSERT_NE(program, nullptr);
        ASSERT_TRUE(program->IsSupported());
        EXPECT_EQ(program->GetProgramType(), kGpuProgramKindGLSL);
        const GpuProgramParameters& layout = *infos.back().parameters;
        // The ES 3.00 text also declares the model-view-projection matrix, but that becomes a
        // built-in matrix entry, so _Color is the one value parameter in both cases.
        ASSERT_EQ(layout.GetValueParams().size(), 1u);
        EXPECT_STREQ(layout.GetValueParams()[0].name.GetName(), "_Color");
        EXPECT_EQ(layout.GetValueParams()[0].columns, 4);
        // The vertex input is bound to the position channel.
        EXPECT_EQ(infos.back().channelBindings->channelForInput[0], 0);

        // PreparedVectorValues takes a reference to an array of four floats, while the table
        // stores a plain pointer. The cast is valid because both arrays in the table have exactly
        // four elements.
        const float(&colour)[4] = *reinterpret_cast<const float(*)[4]>(c.colour);
        const std::vector<uint8_t> values = PreparedVectorValues(colour);
        ClearBlack();
        Bind(program, layout, values.data());
        // Only one entry was filled in Bind, yet both stages count as active, because the device
        // looks at the stages the program contains.
        EXPECT_TRUE(device->IsShaderActive(kShaderVertex));
        EXPECT_TRUE(device->IsShaderActive(kShaderFragment));
        EXPECT_FALSE(device->IsShaderActive(kShaderGeometry));
        DrawQuad(*infos.back().channelBindings);
        // One pixel near a corner and one in the centre together show that the quad fills the
        // display and not just a part of it.
        EXPECT_EQ(Pixel(2, 2), c.expected);
        EXPECT_EQ(Pixel(kTestDisplaySize / 2, kTestDisplaySize / 2), c.expected);
    }
}

TEST_F(GLSLProgram, TheModelViewProjectionMatrixIsSentBeforeEachDraw)
{
    GpuProgram* program = Create(4, kProgram300);
    ASSERT_NE(program, nullptr);
    const GpuProgramParameters& layout = *infos.back().parameters;
    // The row-vector matrix became the built-in entry, not a parameter.
    const BuiltinMatrixParamIndices& mvp = layout.GetBuiltinMatrixParams()[kPerObjectMatrixMVP];
    // A location of 0 is valid in GL and -1 stands for an absent uniform, hence the comparison
    // with zero.
    EXPECT_GE(mvp.location, 0);
    EXPECT_EQ(mvp.rows, 4);
    EXPECT_EQ(mvp.rowVectors, 1);

    const float green[4] = {0, 1, 0, 1};
    const std::vector<uint8_t> values = PreparedVectorValues(green);
    Matrix4x4f half;
    half.SetIdentity();
    // Scaling x and y by 0.5 moves the corner from -1 to -0.5, a quarter of the display inwards.
    // The centre is still covered, but pixel (2, 2) lies outside the quad.
    half.Get(0, 0) = 0.5f;
    half.Get(1, 1) = 0.5f;
    device->SetWorldMatrix(half);
    ClearBlack();
    Bind(program, layout, values.data());
    DrawQuad(*infos.back().channelBindings);
    EXPECT_EQ(Pixel(kTestDisplaySize / 2, kTestDisplaySize / 2), kGreen);
    EXPECT_EQ(Pixel(2, 2), 0x000000FFu) << "the half-size quad leaves the corner clear";

    // A new world matrix reaches the next draw without rebinding.
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetWorldMatrix(identity);
    // There is no Bind and no clear before this draw. The corner was black after the first one, so
    // green there can come only from a quad drawn with the new matrix; a matrix sent at bind time
    // alone would leave it black.
    DrawQuad(*infos.back().channelBindings);
    EXPECT_EQ(Pixel(2, 2), kGreen);
}

TEST_F(GLSLProgram, UnchangedValuesAreNotSentAgain)
{
    GpuProgram* program = Create(5, kProgram100);
    ASSERT_NE(program, nullptr);
    const GpuProgramParameters& layout = *infos.back().parameters;
    const float green[4] = {0, 1, 0, 1};
    const float blue[4] = {0, 0, 1, 1};
    const std::vector<uint8_t> greenValues = PreparedVectorValues(green), blueValues = PreparedVectorValues(blue);
    // The first Bind makes the program current and fills the device's record of sent values with
    // green. Both are needed for the steps that follow.
    Bind(program, layout, greenValues.data());

    // Behind the cache's back the uniform turns red; the same green is not resent.
    GLApi& api = device->GetApi();
    const GLint location = layout.GetValueParams()[0].location;
    const float red[4] = {1, 0, 0, 1};
    // glUniform4fv writes to the program in use, so this must come after Bind. The device does not
    // see the call and still takes the uniform to be green.
    api.glUniform4fv(location, 1, red);
    Bind(program, layout, greenValues.data());
    ClearBlack();
    DrawQuad(*infos.back().channelBindings);
    EXPECT_EQ(Pixel(2, 2), kRed);

    // Blue differs from the remembered green, so it has to be sent. Without this half, a device
    // that never sent a value twice would pass the test as well.
    Bind(program, layout, blueValues.data());
    DrawQuad(*infos.back().channelBindings);
    EXPECT_EQ(Pixel(2, 2), kBlue);
}

TEST_F(GLSLProgram, ReflectionFillsTheLayout)
{
    // Declarations outside the sections reach both stages. The two precision lines make the shared
    // uniforms agree: a fragment stage has no default precision for float and a lower one for int
    // than a vertex stage, and a mismatch would stop the link. Each uniform is also used, since a
    // linker may drop those that are not.
    const char* source = "#version 300 es\n"
                         "precision highp float;\n"
                         "precision highp int;\n"
                         "uniform vec4 _Arr[3];\n"
                         "uniform vec4 hlslcc_mtx4M[4];\n"
                         "uniform mat3 _Rot;\n"
                         "uniform float _Scale;\n"
                         "uniform ivec2 _Steps;\n"
                         "uniform sampler2D _MainTex;\n"
                         "uniform samplerCube _Sky;\n"
                         "uniform Block { vec4 _InBlock; };\n"
                         "#ifdef VERTEX\n"
                         "in vec4 in_POSITION0;\n"
                         "void main() { gl_Position = M[0] * in_POSITION0.x + hlslcc_mtx4M[1] + hlslcc_mtx4M[2] +\n"
                         "  hlslcc_mtx4M[3] + _Arr[2] + vec4(_Rot[0], _Scale) + vec4(_Steps, 0, 0) + _InBlock; }\n"
                         "#endif\n"
                         "#ifdef FRAGMENT\n"
                         "out vec4 color;\n"
                         "void main() { color = texture(_MainTex, vec2(0.5)) + texture(_Sky, vec3(1.0)); }\n"
                         "#endif\n";
    // The search text is longer than the part replaced, which fixes the spot; only the four
    // characters M[0] are exchanged.
    std::string fixed = source;
    // GLSL has no M; the row vectors stand for it.
    fixed.replace(fixed.find("M[0] * in"), 4, "hlslcc_mtx4M[0]");
    GpuProgram* program = Create(4, fixed);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsSupported());
    const GpuProgramParameters& layout = *infos.back().parameters;

    struct Expected
    {
        const char* name;
        int32_t arraySize, baseType, rows, columns, flags;
    };
    // An array size of 0 marks a plain value and 3 an array of three. hlslcc_mtx4M[4] is not an
    // array of four vectors but a single matrix named M, hence its size of 1, its 4 rows and 4
    // columns and the row-vector flag. Samplers and block members do not belong in this list.
    const Expected expected[] = {
        {"_Scale", 0, kGpuParamFloat, 1, 1, 0},
        {"_Steps", 0, kGpuParamInt, 1, 2, 0},
        {"_Arr", 3, kGpuParamFloat, 1, 4, 0},
        {"_Rot", 0, kGpuParamFloat, 3, 3, kGpuParamMatrix},
        {"M", 1, kGpuParamFloat, 4, 4, kGpuParamMatrix | kGpuParamRowVectors},
    };
    ASSERT_EQ(layout.GetValueParams().size(), std::size(expected));
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.name);
        const GpuProgramValueParam* found = nullptr;
        // Parameters are looked up by name, so their order in the layout is free. Together with
        // the size check above, this still rules out extra or missing entries.
        for (const GpuProgramValueParam& p : layout.GetValueParams())
            if (std::string(p.name.GetName()) == e.name)
                found = &p;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->arraySize, e.arraySize);
        EXPECT_EQ(found->baseType, e.baseType);
        EXPECT_EQ(found->rows, e.rows);
        EXPECT_EQ(found->columns, e.columns);
        EXPECT_EQ(found->flags, e.flags);
    }

    // Samplers take units in order, and the program's sampler uniforms hold them.
    const auto& textures = layout.GetTextureParams();
    ASSERT_EQ(textures.size(), 2u);
    GLApi& api = device->GetApi();
    const uint32_t name = static_cast<GlslGpuProgramGLES*>(program)->GetProgram();
    for (size_t i = 0; i < textures.size(); ++i)
    {
        const std::string uniform = textures[i].name.GetName();
        EXPECT_EQ(textures[i].textureUnit, static_cast<int32_t>(i));
        EXPECT_EQ(textures[i].dimension, uniform == "_MainTex" ? kTexDim2D : kTexDimCUBE);
        // The unit starts at -1, which matches no expected value, so a query that writes nothing
        // fails the comparison.
        GLint unit = -1;
        api.glGetUniformiv(name, api.glGetUniformLocation(name, uniform.c_str()), &unit);
        EXPECT_EQ(unit, static_cast<int32_t>(i));
    }

    // The uniform block became a constant buffer with its one parameter.
    ASSERT_EQ(layout.GetConstantBuffers().size(), 1u);
    const GpuProgramConstantBuffer& block = layout.GetConstantBuffers()[0];
    EXPECT_STREQ(block.name.GetName(), "Block");
    // The block has a single vec4 of 4 * 4 = 16 bytes, so its one parameter starts at offset 0.
    EXPECT_EQ(block.size, 16);
    ASSERT_EQ(block.params.size(), 1u);
    EXPECT_EQ(block.params[0].location, 0);
    EXPECT_EQ(device->GetConstantBuffers().Find(static_cast<uint32_t>(block.name.index), -1, 16), 0)
        << "the device registers the block";
}

TEST_F(GLSLProgram, ReflectionSkipsArraysWithoutElementSuffix)
{
    // Only the reflection step is exercised: a fake answers GL's uniform queries.
    struct FakeUniform
    {
        const char* name;
        GLint size;
        GLenum type;
    };
    // GL normally reports an array uniform with the suffix [0]. Here _Weights has four elements
    // but no suffix, so it must be skipped with a message, while _Tint, which has one element,
    // needs no suffix. The table is static because the lambdas below become plain function
    // pointers and cannot capture it.
    static const FakeUniform uniforms[] = {{"_Weights", 4, GL_FLOAT_VEC4}, {"_Tint", 1, GL_FLOAT_VEC4}};
    GLApi& api = device->GetApi();
    // The device shares this function table, so the real entries are kept and put back directly
    // after the reflection, before the checks and the teardown.
    const auto savedProgramiv = api.glGetProgramiv;
    const auto savedActiveUniform = api.glGetActiveUniform;
    const auto savedLocation = api.glGetUniformLocation;
    // Two active uniforms are reported and 0 for every other property.
    api.glGetProgramiv = [](GLuint, GLenum pname, GLint* out) { *out = pname == GL_ACTIVE_UNIFORMS ? 2 : 0; };
    api.glGetActiveUniform = [](GLuint, GLuint i, GLsizei, GLsizei* length, GLint* size, GLenum* type, GLchar* name)
    {
        std::strcpy(name, uniforms[i].name);
        *length = static_cast<GLsizei>(std::strlen(name));
        *size = uniforms[i].size;
        *type = uniforms[i].type;
    };
    // The two names get different locations, so the 7 checked at the end shows that _Tint was
    // stored with its own location and not with that of the skipped array.
    api.glGetUniformLocation = [](GLuint, const GLchar* name) { return std::string(name) == "_Tint" ? 7 : 3; };
    // The fakes answer for plain uniforms only, so uniform buffers are turned off before the
    // reflection runs.
    GetGLCaps().hasUniformBuffers = false;

    GpuProgramParameters layout;
    log.clear();
    ReflectGLSLProgram(api, 1, layout, nullptr);
    api.glGetProgramiv = savedProgramiv;
    api.glGetActiveUniform = savedActiveUniform;
    api.glGetUniformLocation = savedLocation;
    EXPECT_TRUE(log.Contains("GLSL: unsupported array parameter '_Weights'"));
    ASSERT_EQ(layout.GetValueParams().size(), 1u);
    EXPECT_STREQ(layout.GetValueParams()[0].name.GetName(), "_Tint");
    EXPECT_EQ(layout.GetValueParams()[0].location, 7);
}

TEST_F(GLSLProgram, FailedCreationsLeaveAnUnsupportedProgram)
{
    // The capability has to be off before the programs are created, since the first case depends
    // on the vertex text being refused at creation.
    GetGLCaps().hasVertexTextureFetch = false;
    struct Case
    {
        const char* what;
        std::string source;
        const char* message;
    };
    // A null message means that only the general note is checked. In the second case the fragment
    // section is empty and so gives no stage; the third uses an undeclared name, which the GLSL
    // compiler rejects.
    const Case cases[] = {
        {"vertex texture without fetch",
         "#version 100\n#ifdef VERTEX\nuniform sampler2D t;\nattribute vec4 _glesVertex;\n"
         "void main() { gl_Position = texture2D(t, _glesVertex.xy); }\n#endif\n"
         "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n",
         "GLES20: vprog textures are used, but not supported."},
        {"empty fragment section",
         "#version 300 es\n#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n"
         "#endif\n#ifdef FRAGMENT\n#endif\n",
         nullptr},
        {"compile error", "#version 300 es\n#ifdef VERTEX\nvoid main() { nonsense; }\n#endif\n", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // All cases log the same general note, so without this an earlier case could satisfy the
        // check of a later one.
        log.clear();
        GpuProgram* program = Create(4, c.source);
        // A failed creation still returns an object. Callers have to ask IsSupported, because a
        // null check does not detect the failure; the GL program name of such an object is 0.
        ASSERT_NE(program, nullptr);
        EXPECT_FALSE(program->IsSupported());
        EXPECT_EQ(static_cast<GlslGpuProgramGLES*>(program)->GetProgram(), 0u);
        EXPECT_TRUE(log.Contains("Note: Creation of internal variant of shader '<unknown>' failed.\n"));
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message));
        }
    }
}

// A full-screen program whose colour is the fragment expression over the
// declarations given.
std::string ColourProgram(const char* declarations, const char* expression)
{
    // The declarations land after the precision line and so need no precision of their own. The
    // expression must yield a vec4: "_Tint" becomes "color = _Tint;". The vertex stage passes
    // positions through, so the matrices of the device have no effect.
    return std::string("#version 300 es\n#ifdef VERTEX\nin vec4 in_POSITION0;\n"
                       "void main() { gl_Position = in_POSITION0; }\n#endif\n"
                       "#ifdef FRAGMENT\nprecision mediump float;\n") +
           declarations + "out vec4 color;\nvoid main() { color = " + expression + "; }\n#endif\n";
}

TEST_F(GLSLProgram, BlockValuesAndThreeByThreeMatricesReachTheShader)
{
    struct Case
    {
        const char* what;
        std::string source;
        std::vector<uint32_t> words; // the prepared buffer
    };
    // 0x3F800000 is the bit pattern of the float 1.0, so the run zero, one, zero, one is the
    // colour green. In the matrix case sixteen such words form the 4 x 4 value; the shader sees
    // (0, 1, 0) as its first column and adds the alpha of 1.0 itself.
    const uint32_t one = 0x3F800000, zero = 0;
    const Case cases[] = {
        // Global section empty, then the block's section with _Tint = green.
        {"uniform block",
         ColourProgram("uniform Colors { vec4 _Tint; };\n", "_Tint"),
         {0xFFFF, 0, zero, one, zero, one, 0xFFFF, 0, 0xFFFFFFFF}},
        // A 4 x 4 value whose first column is green, cut to 3 x 3.
        {"3x3 matrix",
         ColourProgram("uniform mat3 _Rot;\n", "vec4(_Rot[0], 1.0)"),
         {0,    zero, one,  zero, one,  zero, zero, zero,   zero, zero,
          zero, zero, zero, zero, zero, zero, zero, 0xFFFF, 0,    0xFFFFFFFF}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GpuProgram* program = Create(4, c.source);
        ASSERT_NE(program, nullptr);
        ASSERT_TRUE(program->IsSupported());
        // The words are appended in table order, so each row must follow the order in which the
        // device walks the layout of its program.
        std::vector<uint8_t> values;
        for (uint32_t word : c.words)
            PutPreparedWord(values, word);
        ClearBlack();
        Bind(program, *infos.back().parameters, values.data());
        DrawQuad(*infos.back().channelBindings);
        EXPECT_EQ(Pixel(2, 2), kGreen);
    }
}

TEST_F(GLSLProgram, MoreSamplersThanTextureUnitsMakeTheProgramUnsupported)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The capabilities are global, so the old limit is put back directly after creation, before an
    // assertion can leave the test early.
    const int32_t savedUnits = caps.maxTextureUnits;
    caps.maxTextureUnits = 1;
    GpuProgram* program = Create(4, ColourProgram("uniform sampler2D _A;\nuniform sampler2D _B;\n",
                                                  "texture(_A, vec2(0.5)) + texture(_B, vec2(0.5))"));
    caps.maxTextureUnits = savedUnits;
    ASSERT_NE(program, nullptr);
    EXPECT_FALSE(program->IsSupported());
    // Unlike a compile error, this failure is found on a program that has linked, so the GL name
    // is not 0 although IsSupported returns false.
    EXPECT_NE(static_cast<GlslGpuProgramGLES*>(program)->GetProgram(), 0u) << "the linked program stays";
    EXPECT_TRUE(log.Contains(
        "Warning: Shader '<unknown>' exceeds the number of texture image units, marking as unsupported.\n"));
}

TEST_F(GLSLProgram, DestroyingTheCurrentProgramClearsIt)
{
    GpuProgram* program = Create(5, kProgram100);
    ASSERT_NE(program, nullptr);
    const float green[4] = {0, 1, 0, 1};
    const std::vector<uint8_t> values = PreparedVectorValues(green);
    Bind(program, *infos.back().parameters, values.data());
    ASSERT_EQ(device->GetCurrentProgram(), program);
    // The test destroys the program itself, so it first leaves the fixture's list; otherwise
    // TearDown would destroy it a second time.
    programs.clear();
    device->DestroyGpuProgram(program);
    EXPECT_EQ(device->GetCurrentProgram(), nullptr);
    EXPECT_FALSE(device->IsShaderActive(kShaderVertex));
    // With no program current, the device must hand out matrix entries without a location, or the
    // next draw would send matrices to a program that is gone.
    EXPECT_EQ(device->GetBuiltinMatrixParamIndices(kShaderNone)[kPerObjectMatrixMVP].location, -1);

    // Binding anything but a GLSL program clears the current one too.
    Bind(Create(5, kProgram100), *infos.back().parameters, values.data());
    Bind(nullptr, *infos.back().parameters, values.data());
    EXPECT_EQ(device->GetCurrentProgram(), nullptr);
}
// ES 3.20 text whose geometry stage takes the given primitives and, for any
// it is given, emits a quad over the whole display in the colour _Color.
std::string GeometryProgram(const char* input)
{
    // The geometry stage ignores the positions it receives and emits a four-vertex strip from
    // corner to corner. A single accepted point therefore fills the display just as a triangle
    // does, and one pixel is enough to tell whether the stage ran.
    return std::string("#version 320 es\n"
                       "#ifdef VERTEX\n"
                       "in vec4 in_POSITION0;\n"
                       "void main() { gl_Position = in_POSITION0; }\n"
                       "#endif\n"
                       "#ifdef GEOMETRY\n"
                       "layout(") +
           input +
           ") in;\n"
           "layout(triangle_strip, max_vertices = 4) out;\n"
           "void main() {\n"
           "  gl_Position = vec4(-1.0, -1.0, 0.0, 1.0); EmitVertex();\n"
           "  gl_Position = vec4(1.0, -1.0, 0.0, 1.0); EmitVertex();\n"
           "  gl_Position = vec4(-1.0, 1.0, 0.0, 1.0); EmitVertex();\n"
           "  gl_Position = vec4(1.0, 1.0, 0.0, 1.0); EmitVertex();\n"
           "  EndPrimitive();\n"
           "}\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "precision mediump float;\n"
           "uniform vec4 _Color;\n"
           "out vec4 color;\n"
           "void main() { color = _Color; }\n"
           "#endif\n";
}

TEST_F(GLSLProgram, DrawsOfOtherPrimitivesThanTheGeometryStageTakesAreReportedOnceAndDrawNothing)
{
    // Geometry programs are core in ES 3.2, which Mesa's context offers.
    ASSERT_TRUE(GetGLCaps().hasGeometryShaders) << device->GetApi().glGetString(GL_VERSION);
    const char* const message =
        "The given primitive topology does not match with the topology expected by the geometry shader";
    struct Case
    {
        const char* input; // the geometry stage's input; null for a program without one
        GfxPrimitiveType draw;
        bool matches;
    };
    // The first three rows pair each input with its own primitive, the next four mix them. The
    // last has no geometry stage and so nothing to mismatch, which makes points acceptable there.
    const Case cases[] = {
        {"triangles", kPrimitiveTriangles, true}, {"points", kPrimitivePoints, true},
        {"lines", kPrimitiveLines, true},         {"triangles", kPrimitivePoints, false},
        {"points", kPrimitiveTriangles, false},   {"lines", kPrimitivePoints, false},
        {"points", kPrimitiveLines, false},       {nullptr, kPrimitivePoints, true},
    };
    const float green[4] = {0, 1, 0, 1};
    const std::vector<uint8_t> values = PreparedVectorValues(green);
    GLApi& api = device->GetApi();
    // The set of messages logged once is a runtime static.
    RuntimeStaticsScope statics;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.input != nullptr ? c.input : "no geometry stage") + " drawn as " +
                     std::to_string(c.draw));
        // The message is logged once per run of the program, so the set is emptied for each case;
        // otherwise only the first mismatching row would report anything. Clearing the log makes
        // the count start at 0 as well.
        ClearLogMessageOnceSet();
        log.clear();
        GpuProgram* program = Create(4, c.input != nullptr ? GeometryProgram(c.input) : kProgram300);
        ASSERT_NE(program, nullptr);
        ASSERT_TRUE(program->IsSupported());
        EXPECT_EQ(static_cast<GlslGpuProgramGLES*>(program)->HasStage(kShaderGeometry), c.input != nullptr);
        Bind(program, *infos.back().parameters, values.data());
        ClearBlack();
        // Twice: the second mismatch is not reported again.
        DrawQuad(*infos.back().channelBindings, c.draw);
        DrawQuad(*infos.back().channelBindings, c.draw);
        EXPECT_EQ(log.Count(message), c.matches ? 0 : 1);
        // A draw the stage takes raises no error (point draws once raised
        // GL_INVALID_ENUM on ES); GL refuses the others.
        const GLenum error = api.glGetError();
        if (c.matches)
            EXPECT_EQ(error, static_cast<GLenum>(GL_NO_ERROR));
        // GL can hold more than one error flag. All are drained here, so that errors from refused
        // draws do not reach the check of the next case.
        while (api.glGetError() != GL_NO_ERROR)
        {
        }
        // Without a geometry stage the points lie on the corners of the quad and need not touch
        // (2, 2), so the pixel is checked only where a geometry stage would fill the display. A
        // refused draw leaves the cleared black.
        if (c.input != nullptr)
            EXPECT_EQ(Pixel(2, 2), c.matches ? kGreen : 0x000000FFu);
    }
}
} // namespace glsl_program_tests
