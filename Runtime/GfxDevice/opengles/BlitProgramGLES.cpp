/*
 * Copies a texture, or a rectangle of it, to the current target by drawing one triangle that
 * covers the viewport. The shaders are put together from one template per stage, with defines that
 * hide the differences between GLSL versions. Prepare must succeed before anything is drawn; it
 * builds the program, buffers and state objects once and keeps them in the object. DrawFull and
 * DrawRegion only work out a texture offset and scale and then share Draw. Release deletes the GL
 * objects and resets the members.
 */
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/FramebufferCacheGLES.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <cstdio>
#include <vector>

namespace
{
// GLSL wants the version directive ahead of all other code, so both templates begin with this
// string.
const char* VersionLine(int32_t level)
{
    if (level == kGLLevelES20)
        return "";
    return IsGLESLevel(level) ? "#version 300 es" : "#version 150";
}

// Lets one template serve old and new GLSL. DECLARE_FRAG_COLOR exists only in the newer set, and
// the fragment template tests for it with #ifdef before declaring an output.
const char* Defines(int32_t level)
{
    if (level == kGLLevelES20)
        return "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n"
               "#define FRAG_COLOR gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n";
    return "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n"
           "#define DECLARE_FRAG_COLOR out vec4 fragColor\n#define FRAG_COLOR fragColor\n"
           "#define SAMPLE_TEXTURE_2D texture\n";
}

std::string Format(const char* format, std::initializer_list<const char*> args)
{
    // The templates hold only %s placeholders, filled in order.
    std::string out;
    auto next = args.begin();
    for (const char* p = format; *p != '\0'; ++p)
    {
        // Inserted text is not scanned again, so an argument may contain a percent sign.
        // Placeholders beyond the last argument are copied as they stand.
        if (p[0] == '%' && p[1] == 's' && next != args.end())
        {
            out += *next++;
            ++p;
        }
        else
            out += *p;
    }
    return out;
}
} // namespace

void SetDeviceProgram(GLApi& api, uint32_t& matrixDirtyBits, uint32_t program, bool hasTessellation,
                      int32_t patchVertices)
{
    if (api.GetCurrentProgram() != program)
        api.BindProgram(program, hasTessellation ? 1 : 0);
    if (hasTessellation && GetGLCaps().hasTessellationShaders)
        api.SetPatchVertices(patchVertices);
    // Set even when the program was already bound, so the matrices are sent again before the next
    // draw that uses them.
    matrixDirtyBits |= 7;
}

std::string BlitProgramGLES::GetVertexSource(int32_t level)
{
    // One attribute carries both inputs: xy is the clip space position and zw the texture
    // coordinate, which is scaled first and then offset.
    return Format("%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\n"
                  "VARYING_OUT vec2 texCoord;\nvoid main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n"
                  "    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n",
                  {VersionLine(level), Defines(level)});
}

std::string BlitProgramGLES::GetFragmentSource(int32_t level, int32_t variant, bool sRGB)
{
    // step picks the branch per channel: 0 takes the linear part and stays 0, while 1 takes the
    // power part and gives 1.055 - 0.055 = 1.
    const char* block = sRGB
                            ? "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * 1.055 - "
                              "vec3(0.055), step(vec3(0.003130), c));\n}\n"
                            : "";
    // Variant 0 forces alpha to 1; other variants keep the alpha of the texture.
    const char* expression = sRGB ? (variant == 0 ? "vec4(LinearToSRGB(c.rgb), 1.0)" : "vec4(LinearToSRGB(c.rgb), c.a)")
                                  : (variant == 0 ? "vec4(c.rgb, 1.0)" : "c");
    return Format("%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n"
                  "    DECLARE_FRAG_COLOR;\n#endif\nuniform sampler2D tex;\n%svoid main()\n{\n"
                  "    vec4 c = SAMPLE_TEXTURE_2D(tex, texCoord);\n    FRAG_COLOR = %s;\n}\n",
                  {VersionLine(level), Defines(level), block, expression});
}

// Once a program exists the call returns at once, so variant and sRGB count only for the first
// success. Another combination needs its own object or a Release in between.
bool BlitProgramGLES::Prepare(GfxDevice& device, GLApi& api, int32_t variant, bool sRGB)
{
    if (m_Program != 0)
        return true;
    const int32_t level = GetGLCaps().level;
    uint32_t vertex = api.CreateShader(0, GetVertexSource(level).c_str());
    uint32_t fragment = api.CreateShader(4, GetFragmentSource(level, variant, sRGB).c_str());
    uint32_t program = api.CreateGraphicsProgram(vertex, 0, 0, 0, fragment);
    // Attribute locations take effect at link time, so this must come before LinkProgram. Draw
    // relies on location 0.
    api.glBindAttribLocation(program, 0, "vertex");
    api.LinkProgram(program);
    // The linked program no longer needs the shader objects.
    api.DeleteShader(vertex);
    api.DeleteShader(fragment);
    // A program that did not link would draw nothing: keep none instead.
    if (!api.CheckProgram(program))
    {
        m_Program = 0;
        return false;
    }
    m_Program = program;
    m_TextureLocation = api.glGetUniformLocation(program, "tex");
    m_OffsetAndScaleLocation = api.glGetUniformLocation(program, "uvOffsetAndScale");

    // Each row of x, y, u, v is a corner: (-1, 3), (-1, -1) and (3, -1). The triangle reaches past
    // the viewport, and at its corner (1, 1) the interpolated texture coordinate is exactly (1,
    // 1).
    const float vertices[12] = {-1.0f, 3.0f, 0.0f, 2.0f, -1.0f, -1.0f, 0.0f, 0.0f, 3.0f, -1.0f, 2.0f, 0.0f};
    const uint16_t indices[3] = {0, 1, 2};
    m_VertexBuffer = api.CreateBuffer(kGLBufferArray, sizeof(vertices), vertices, GL_STATIC_DRAW);
    m_IndexBuffer = api.CreateBuffer(kGLBufferElementArray, sizeof(indices), indices, GL_STATIC_DRAW);

    DepthStateDesc depth;
    depth.depthWrite = 0;
    depth.depthFunc = 0;
    m_DepthState = device.CreateDepthState(depth);
    m_StencilState = device.CreateStencilState(StencilStateDesc());
    m_BlendState = device.CreateBlendState(BlendStateDesc());
    RasterStateDesc raster;
    raster.cullMode = kCullOff;
    m_RasterState = device.CreateRasterState(raster);
    return true;
}

void BlitProgramGLES::Draw(BlitTargetGLES& target, TextureID texture, const float offsetAndScale[4])
{
    GLApi& api = target.api;
    // Has to come first, because the glUniform calls below write to the program that is bound.
    SetDeviceProgram(api, target.matrixDirtyBits, m_Program, false, 0);
    api.EnableVertexArrayAttrib(0, m_VertexBuffer, 0, 4, 0, 0, 0);
    api.BindElementArrayBuffer(m_IndexBuffer);
    // Unit 0 here must match the 0 given to the sampler uniform below.
    SetUnitTexture(api, target.units, target.textures.GetTextureName(texture), kTexDim2D, 0, 4);
    api.glUniform1i(m_TextureLocation, 0);
    api.glUniform4fv(m_OffsetAndScaleLocation, 1, offsetAndScale);
    target.device.SetBlendState(m_BlendState);
    target.device.SetDepthState(m_DepthState);
    target.device.SetStencilState(m_StencilState, 0);
    target.device.SetRasterState(m_RasterState);
    api.DrawElements(kPrimitiveTriangles, 0, 3, 0, 1);
    api.BindElementArrayBuffer(0);
}

void BlitProgramGLES::DrawFull(BlitTargetGLES& target, TextureID texture)
{
    // Offset 0 and scale 1 leave the coordinates unchanged. Viewport and scissor stay as the
    // caller set them.
    const float full[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    Draw(target, texture, full);
}

void BlitProgramGLES::DrawRegion(BlitTargetGLES& target, int32_t sourceWidth, int32_t sourceHeight, TextureID texture,
                                 int32_t x, int32_t y, int32_t width, int32_t height, const RectInt& destination)
{
    const float w = static_cast<float>(sourceWidth), h = static_cast<float>(sourceHeight);
    // For a 200 by 100 source, a region at (50, 25) of 100 by 50 gives offset 0.25, 0.25 and scale
    // 0.5, 0.5, so sampling runs from 0.25 to 0.75. Both source sizes must be non-zero.
    const float offsetAndScale[4] = {static_cast<float>(x) / w, static_cast<float>(y) / h,
                                     static_cast<float>(width) / w, static_cast<float>(height) / h};
    GfxDevice& device = target.device;
    // Restores what the blit changed, also when the draw leaves early.
    struct Restore
    {
        GfxDevice& device;
        bool scissor;
        RectInt scissorRect, viewport;
        ~Restore()
        {
            device.SetViewport(viewport);
            // The rectangle is set again only if the scissor was on; otherwise it stays disabled,
            // as the blit left it.
            if (scissor)
                device.SetScissorRect(scissorRect);
        }
    } restore{device, device.IsScissorEnabled(), device.GetScissorRect(), device.GetViewport()};
    // The old values were read when restore was built, so changes may start only here.
    device.SetViewport(destination);
    device.DisableScissor();
    Draw(target, texture, offsetAndScale);
}

// Needs the GL context that owns the objects. Zero names are skipped, so calling it on an object
// that was never prepared is harmless.
void BlitProgramGLES::Release(GLApi& api)
{
    if (m_Program != 0)
        api.DeleteProgram(m_Program);
    if (m_VertexBuffer != 0)
        api.DeleteBuffer(m_VertexBuffer);
    if (m_IndexBuffer != 0)
        api.DeleteBuffer(m_IndexBuffer);
    *this = BlitProgramGLES();
}
