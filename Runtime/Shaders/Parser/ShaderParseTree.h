#pragma once

// The parse tree of one shader text: what the grammar builds and the runtime
// shader build reads.

#include "Runtime/Files/ShaderRuntimeInterface.h"
#include "Runtime/GfxDevice/ShaderSourceSections.h"
#include "Runtime/Shaders/ShaderStateValue.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ShaderErrors;

namespace Shadeform
{
struct ParsedColor
{
    std::string name;
    ShaderStateValue rgba[4];
    int32_t property = -1;
};

enum { kParsedChannelInputCount = 28 };

// Vertex channel bindings: input -> source channel.
struct ParsedChannelBindings
{
    int32_t inputs[kParsedChannelInputCount];
    uint32_t inputMask = 0;
    uint32_t channelMask = 0;

    ParsedChannelBindings() { for (int32_t& i : inputs) i = -1; }
};

// Binds without checking the pair against the valid source/input pairs;
// pairs that would index outside the table or the masks are skipped.
void BindParsedChannel(ParsedChannelBindings& bindings, int32_t source, int32_t input);
// Valid pairs only; an invalid pair is reported (line 0) and not bound.
bool ValidateChannelBinding(int32_t source, int32_t input, ShaderErrors& errors);
bool BindParsedChannelValidated(ParsedChannelBindings& bindings, int32_t source, int32_t input, ShaderErrors& errors);
void MergeChannelBindings(ParsedChannelBindings& target, const ParsedChannelBindings& source);

struct ParsedPassState
{
    std::string name;
    ShaderStateValue zTest, zWrite;
    int32_t alphaTestFunc = 0;
    ShaderStateValue alphaTestRef;
    ShaderStateValue shininess;
    ShaderStateValue cull;
    ShaderStateValue offsetFactor, offsetUnits;
    bool lighting = false;
    ShaderStateValue alphaToMask;
    ShaderStateValue srcBlend, destBlend, srcBlendAlpha, destBlendAlpha;
    ShaderStateValue blendOp, blendOpAlpha;
    ShaderStateValue colorMask;
    ParsedColor color;
    ParsedColor matDiffuse, matAmbient, matSpecular, matEmission;
    bool separateSpecular = false;
    // Groups: 0 both faces, 1 front, 2 back; each pass, fail, depth-fail, compare.
    ShaderStateValue stencilOp[3][4];
    ShaderStateValue stencilReadMask, stencilWriteMask, stencilRef;
    ShaderStateValue fogStart, fogEnd, fogDensity;
    ParsedColor fogColor;
    int32_t fogMode = 0;
    int32_t gpuProgramID = -1;
    int32_t colorMaterial = 0;
    ParsedChannelBindings channels;
    ShaderTagMap tags;
    int32_t lod = 0;
};

enum { kStencilPass = 0, kStencilFail = 1, kStencilZFail = 2, kStencilComp = 3 };

// The record every parse starts from.
ParsedPassState MakeDefaultParsedPassState();

struct ParsedTextureStage
{
    int32_t texture = -1;
    uint32_t colorCombiner = 0x01010000u;
    uint32_t alphaCombiner = 0x01050004u;
    ShaderStateValue constantColor[4];
    int32_t constantColorProperty = -1;
    bool hasConstantColor = false;
    bool usesLightmapMatrix = false;
};

struct ParserParameter
{
    std::string name;
    int32_t index = 0;
    int32_t arraySize = 0;
    int32_t type = 0;
    int32_t rowsOrColumns = 0;
};

struct ParserTextureParameter
{
    std::string name;
    int32_t index = 0;
    int32_t samplerIndex = -1;
    int32_t dimension = 0;
};

struct ParserBindingParameter
{
    std::string name;
    int32_t index = 0;
};

struct ParserConstantBuffer
{
    std::string name;
    std::vector<ParserParameter> matrixParams;
    std::vector<ParserParameter> vectorParams;
    int32_t size = 0;
};

struct ParserSubProgram
{
    int32_t programType = 0;
    std::vector<uint8_t> code;
    int32_t compiledIndex = -1;
    ParsedChannelBindings channels;
    ShaderKeywordSet keywords;
    std::vector<ParserParameter> vectorParams;
    std::vector<ParserParameter> matrixParams;
    std::vector<ParserTextureParameter> textures;
    std::vector<ParserBindingParameter> buffers;
    std::vector<ParserConstantBuffer> constantBuffers;
    std::vector<ParserBindingParameter> constantBufferBindings;

    // Registers each name with the installed shader runtime and sets its bit.
    void SetKeywords(const std::vector<std::string>& names);
    // Value parameters go to the last constant buffer, or to the record's own
    // lists while there is none.
    void AddVectorParam(ParserParameter p);
    void AddMatrixParam(ParserParameter p);
};

struct ParserProgram
{
    std::vector<std::unique_ptr<ParserSubProgram>> subPrograms;
};

enum ParserPropertyType
{
    kParsedPropColor = 0,
    kParsedPropVector = 1,
    kParsedPropFloat = 2,
    kParsedPropRange = 3,
    kParsedPropTexture = 4,
};

struct ParserProperty
{
    std::string name;
    std::string description;
    std::vector<std::string> attributes;
    int32_t type = 0;
    int32_t flags = 0;
    float values[4] = {0, 0, 0, 0};
    std::string defaultTexture;
    int32_t textureDimension = 6;
};

// Appends a property; the attribute names known to the inspector become flag
// bits, others are kept in order.
void AddParsedProperty(std::vector<ParserProperty>& list, const std::string& name, const std::string& description,
                       const std::vector<std::string>& attributes, int32_t type, const float values[4],
                       const std::string& defaultTexture = std::string(), int32_t dimension = 6);

enum ParserPassKind
{
    kParserPassNormal = 0,
    kParserPassUse = 1,
    kParserPassGrab = 2,
};

class ParserBasePass
{
public:
    explicit ParserBasePass(int32_t kind) : m_Kind(kind) {}
    virtual ~ParserBasePass() = default;
    int32_t GetKind() const { return m_Kind; }

private:
    int32_t m_Kind;
};

enum { kParserStageCount = 6 };

class ParserPass : public ParserBasePass
{
public:
    explicit ParserPass(const ParsedPassState& s) : ParserBasePass(kParserPassNormal), state(s) {}
    // Name, render state, tags and LOD as the pass block left them.
    ParsedPassState state;
    std::vector<ParsedTextureStage> stages;
    std::array<std::unique_ptr<ParserProgram>, kParserStageCount> programs;
};

class ParserUsePass : public ParserBasePass
{
public:
    explicit ParserUsePass(std::string n) : ParserBasePass(kParserPassUse), name(std::move(n)) {}
    std::string name;
};

class ParserGrabPass : public ParserBasePass
{
public:
    ParserGrabPass() : ParserBasePass(kParserPassGrab) {}
    std::string name;
    std::string textureName;
    ShaderTagMap tags;
};

struct ParserSubShader
{
    std::vector<std::unique_ptr<ParserBasePass>> passes;
    ShaderTagMap tags;
    int32_t lod = 0;
};

struct ParserShader
{
    std::vector<ParserProperty> properties;
    std::vector<std::unique_ptr<ParserSubShader>> subShaders;
    std::string name;
    std::string customEditor;
    std::string fallback;
    std::vector<std::pair<std::string, std::string>> dependencies;
    bool fallbackOff = false;
};

// What the parser asks of neighbours that live elsewhere: whether a program
// block belongs to another platform, and a vertex input name's channel
// (GetShaderChannelFromName unless replaced; without one every name is -1).
struct ShaderTextHooks
{
    bool (*isProgramForOtherPlatform)(int32_t rendererId, const char* text) = nullptr;
    int32_t (*channelFromName)(const char* name) = &GetShaderChannelFromName;
};

// Parses one shader text on the main thread. Null on a syntax error, with the
// messages in `errors`. Not re-entrant.
std::unique_ptr<ParserShader> ParseShaderText(const char* text, size_t length, int32_t rendererId,
                                              ShaderErrors& errors, const ShaderTextHooks& hooks = {});
} // namespace Shadeform
