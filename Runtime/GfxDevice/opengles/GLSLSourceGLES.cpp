/*
 * Turns one combined GLSL source into per-stage texts, adapts the vertex and fragment texts to the
 * context, and ties vertex inputs to attribute locations. Splitting comes first; the prepare
 * functions then insert lines below the preamble of a stage text. Attribute binding searches the
 * vertex text for known input names and records each match both in the GL program and in the
 * channel bindings.
 */
#include "Runtime/GfxDevice/opengles/GLSLSourceGLES.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/ShaderWarmUpDevice.h"
#include "Runtime/GfxDevice/ShaderSourceSections.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"

#include <algorithm>

#include <cctype>

namespace
{
const char kAdrenoDefine[] = "#define KAVEL_ADRENO_ES3 1\n";

// Shader input k: the names a text may use for it, its vertex channel's name
// and its attribute location.
struct GLSLAttribute
{
    const char* legacyName;
    const char* modernName;
    const char* channelName;
    int32_t location;
};
// The row index is the input number passed to ShaderChannelBindings::Bind. From row 4 on the
// location is one less than the index, because row 3 takes no location: in_TEXCOORD0 is input 4 at
// location 3.
const GLSLAttribute kAttributes[12] = {
    {"_glesVertex", "in_POSITION0", "Vertex", 0},
    {"_glesColor", "in_COLOR0", "Color", 1},
    {"_glesNormal", "in_NORMAL0", "Normal", 2},
    {"_gles_unused__", "_gles_unused__", "", -1},
    {"_glesMultiTexCoord0", "in_TEXCOORD0", "TexCoord", 3},
    {"_glesMultiTexCoord1", "in_TEXCOORD1", "TexCoord1", 4},
    {"_glesMultiTexCoord2", "in_TEXCOORD2", "TexCoord2", 5},
    {"_glesMultiTexCoord3", "in_TEXCOORD3", "TexCoord3", 6},
    {"_glesMultiTexCoord4", "in_TEXCOORD4", "TexCoord4", 7},
    {"_glesMultiTexCoord5", "in_TEXCOORD5", "TexCoord5", 8},
    {"_glesMultiTexCoord6", "in_TEXCOORD6", "TexCoord6", 9},
    {"_glesMultiTexCoord7", "in_TEXCOORD7", "TexCoord7", 10},
};

std::string Trim(const std::string& text)
{
    const char* blanks = " \n\t";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}
} // namespace

GLSLStageTexts SplitGLSLStages(const std::string& source)
{
    // Each extraction works on what the previous one left over, hence the swap between calls.
    // There is none after the last, so remainder ends up as the text common to the stages.
    std::string rest = source;
    std::string remainder;
    const std::string vertex = ExtractIfdefSections("VERTEX", rest, &remainder);
    rest.swap(remainder);
    const std::string fragment = ExtractIfdefSections("FRAGMENT", rest, &remainder);
    rest.swap(remainder);
    const std::string geometry = ExtractIfdefSections("GEOMETRY", rest, &remainder);
    rest.swap(remainder);
    const std::string domain = ExtractIfdefSections("DOMAIN", rest, &remainder);
    rest.swap(remainder);
    const std::string hull = ExtractIfdefSections("HULL", rest, &remainder);
    const std::string& common = remainder;

    // A section of at most two characters counts as absent and is trimmed without the common text.
    // A "\n\n" section thus gives an empty stage, not one made of common code alone. Vertex and
    // fragment always receive the common text.
    const auto optionalStage = [&common](const std::string& section)
    { return Trim(section.size() <= 2 ? section : common + section); };
    GLSLStageTexts stages;
    stages.vertex = Trim(common + vertex);
    stages.fragment = Trim(common + fragment);
    stages.geometry = optionalStage(geometry);
    stages.domain = optionalStage(domain);
    stages.hull = optionalStage(hull);
    return stages;
}

std::string InsertAfterGLSLPreamble(const std::string& text, const std::string& insertion)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    // GLSL wants #version ahead of everything else and #extension ahead of ordinary code, so the
    // insertion goes below them. For "#version 300 es\nvoid main()" it lands at offset 16. A blank
    // line ends the run, as white space is skipped only at the start.
    while (text.compare(at, 4, "#ext") == 0 || text.compare(at, 4, "#ver") == 0)
    {
        const size_t end = text.find('\n', at);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return text.substr(0, at) + insertion + text.substr(at);
}

std::string PrepareGLSLFragmentText(const std::string& text, int32_t level, bool highPrecision, bool adreno)
{
    std::string prepared = text;
    const bool esLevel = level >= 1 && level <= 4;
    // ES fragment shaders have no default float precision, so one is added unless the text already
    // states highp or mediump.
    if (esLevel && !Contains(prepared, "precision highp float") && !Contains(prepared, "precision mediump float"))
        prepared = InsertAfterGLSLPreamble(prepared,
                                           highPrecision ? "precision highp float;\n" : "precision mediump float;\n");
    // Inserted second at the same point, so the define ends up above the precision line.
    if (adreno)
        prepared = InsertAfterGLSLPreamble(prepared, kAdrenoDefine);
    return prepared;
}

bool PrepareGLSLVertexText(std::string& text, bool hasVertexTextureFetch, bool adreno)
{
    // A plain substring test, so texture2DLod counts as well. On failure the text is left
    // unchanged.
    if (!hasVertexTextureFetch && (Contains(text, "texture2D") || Contains(text, "tex2D")))
    {
        LogMessage("GLES20: vprog textures are used, but not supported.\n", 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    if (adreno)
        text = InsertAfterGLSLPreamble(text, kAdrenoDefine);
    return true;
}

void BindGLSLVertexAttributeLocations(GLApi& api, const std::string& text, ShaderChannelBindings& bindings,
                                      uint32_t program)
{
    const int32_t attributeCount = std::min(GetGLCaps().maxVertexAttribs, kGLMaxVertexAttribs);
    for (int32_t input = 0; input < 12; ++input)
    {
        const GLSLAttribute& attribute = kAttributes[input];
        for (const char* name : {attribute.legacyName, attribute.modernName})
        {
            if (!Contains(text, name))
                continue;
            // Gives up on the whole function: bindings made so far stay, and the tessellation and
            // tangent steps below are skipped. With 8 attributes, TexCoord5 at location 8 is the
            // first to fail.
            if (attribute.location >= attributeCount)
            {
                LogMessage("Shader uses too many vertex attributes for this platform", 0, __FILE__, __LINE__,
                           kLogModeError);
                return;
            }
            // The unused input has no location: binding -1 would only raise a GL error.
            if (attribute.location < 0)
                continue;
            // GL applies the location at the next link, so this function has to run before the
            // program is linked.
            api.glBindAttribLocation(program, static_cast<GLuint>(attribute.location), name);
            const int32_t channel = GetShaderChannelFromName(attribute.channelName);
            if (channel != -1)
                bindings.Bind(channel, input);
        }
    }
    if (Contains(text, "INTERNALTESSPOS"))
    {
        bindings.Bind(0, 0);
        api.glBindAttribLocation(
            program, 0, Contains(text, "in_INTERNALTESSPOS0") ? "in_INTERNALTESSPOS0" : "_glesInternalTessPos");
    }
    if (Contains(text, "TANGENT"))
    {
        // The tangent has no row of its own and takes the first free input from 6 up, so the table
        // loop must run first. If input 6 is taken by TexCoord2 and 7 is free, it gets input 7 at
        // location 6, keeping the table's offset of one.
        for (int32_t input = 6; input <= 25; ++input)
        {
            if (bindings.channelForInput[input] != -1)
                continue;
            bindings.Bind(7, input);
            api.glBindAttribLocation(program, static_cast<GLuint>(input - 1),
                                     Contains(text, "in_TANGENT0") ? "in_TANGENT0" : "_glesTANGENT");
            break;
        }
    }
}
