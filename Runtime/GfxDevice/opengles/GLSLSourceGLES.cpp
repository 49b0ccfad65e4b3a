#include "Runtime/GfxDevice/opengles/GLSLSourceGLES.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ShaderSourceSections.h"

#include <cctype>

namespace
{
const char kAdrenoDefine[] = "#define KAVEL_ADRENO_ES3 1\n";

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
    if (esLevel && !Contains(prepared, "precision highp float") && !Contains(prepared, "precision mediump float"))
        prepared = InsertAfterGLSLPreamble(prepared,
                                           highPrecision ? "precision highp float;\n" : "precision mediump float;\n");
    if (adreno)
        prepared = InsertAfterGLSLPreamble(prepared, kAdrenoDefine);
    return prepared;
}

bool PrepareGLSLVertexText(std::string& text, bool hasVertexTextureFetch, bool adreno)
{
    if (!hasVertexTextureFetch && (Contains(text, "texture2D") || Contains(text, "tex2D")))
    {
        LogMessage("GLES20: vprog textures are used, but not supported.\n", 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    if (adreno)
        text = InsertAfterGLSLPreamble(text, kAdrenoDefine);
    return true;
}
