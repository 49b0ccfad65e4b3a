#pragma once

// Tokens of shader text. Each keyword switches the lexer into the small
// vocabulary of the value that follows and back again, so the lexer, not the
// parser, decides what a word means.

#include <cstddef>
#include <cstdint>
#include <string>

class ShaderErrors;

namespace Shadeform
{
enum ShaderToken : int32_t
{
    // 1-255: single characters.
    kTokEnd = 0,
    kTokNumber = 256, kTokPropRef, kTokString, kTokIdent,
    kTokShader, kTokProperties, kTokSubShader, kTokCategory, kTokFallback, kTokDependency, kTokCustomEditor,
    kTokTags, kTokLOD, kTokName, kTokPass, kTokGrabPass, kTokUsePass, kTokRange, kTokFloatType,
    kTokVector, kTokMatrix, kTokMatrixHalf, kTokKeywords, kTokConstBuffer, kTokBindCB, kTokSetBuffer,
    kTokGpuProgramIndex, kTokVectorInt, kTokScalarInt, kTokVectorBool, kTokScalarBool, kTokVectorHalf,
    kTokScalarHalf, kTokVectorShort, kTokScalarShort, kTokProgram, kTokSubProgram, kTokGpuProgramID,
    kTokOn, kTokOff, kTokColor, kTokTexDim, kTokCull, kTokCullValue, kTokZWrite, kTokAlphaToMask, kTokOffset,
    kTokSeparateSpecular, kTokLighting, kTokMaterial, kTokAmbient, kTokDiffuse, kTokSpecular, kTokEmission,
    kTokShininess, kTokZTest, kTokAlphaTest, kTokBlend, kTokBlendOp, kTokBlendFactor, kTokBlendOperation,
    kTokColorMask, kTokFog, kTokStencil, kTokColorMaterial, kTokSetTexture, kTokBind, kTokBindChannels,
    // Texture block.
    kTokConstantColor, kTokCombine, kTokSource, kTokOne, kTokQuad, kTokDouble, kTokLerp, kTokDot3,
    kTokDot3rgba, kTokLightmapMode, kTokTexGen,
    // Fog block.
    kTokMode, kTokDensity, kTokFogMode,
    // Stencil block.
    kTokRef, kTokReadMask, kTokWriteMask, kTokComp, kTokCompFront, kTokCompBack, kTokStencilPass, kTokFail,
    kTokZFail, kTokPassFront, kTokFailFront, kTokZFailFront, kTokPassBack, kTokFailBack, kTokZFailBack,
    kTokStencilOp,
    // Values of the other vocabularies.
    kTokCompareValue, kTokColorMaskValue, kTokColorMaterialMode, kTokTexGenMode, kTokChannel,
};

enum ShaderLexCondition : int32_t
{
    kLexInitial = 0,
    kLexTextureBlock,
    kLexFogBlock,
    kLexColorMaterialMode,
    kLexStencilBlock,
    kLexTexGenMode,
    kLexBindChannel,
    kLexCompareFunction,
    kLexColorMaskValue,
    kLexConditionCount
};

struct ShaderTokenValue
{
    int32_t ival = 0;
    float fval = 0.0f;
    std::string sval;
};

class ShaderTextLexer
{
public:
    ShaderTextLexer(const char* text, size_t length, ShaderErrors& errors, int32_t firstLine = 1);

    // The next token (0 at the end or after a directive or comment error).
    int32_t Next(ShaderTokenValue& value);
    int32_t GetLine() const { return m_Line; }
    ShaderLexCondition GetCondition() const { return m_Condition; }

private:
    bool AtLineBreak() const;
    void SkipLineBreak();
    void CountLine();
    bool SkipComment();
    bool Directive();
    int32_t Word(ShaderTokenValue& value);
    void Fail(const char* message);

    const char* m_Pos;
    const char* m_End;
    ShaderErrors& m_Errors;
    int32_t m_Line;
    ShaderLexCondition m_Condition = kLexInitial;
    bool m_Ended = false;
};
} // namespace Shadeform
