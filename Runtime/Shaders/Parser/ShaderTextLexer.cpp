/*
 * Turns shader text into tokens, one per call to Next, which skips blanks, comments and directives
 * and then recognises a string, property reference, number, word or single character. What a word
 * means depends on the current condition: a condition may have its own word table, may borrow from
 * the main one, and a matched word can switch the condition for later calls. Tokens must therefore
 * be pulled in order. Position, line count, condition and the ended flag are the shared state;
 * after a fatal error or the end of the text, further calls return kTokEnd.
 */
#include "Runtime/Shaders/Parser/ShaderTextLexer.h"

#include "Runtime/Shaders/ShaderTags.h"

#include <climits>
#include <cstring>

namespace Shadeform
{
// Named, not anonymous: the library builds its files in batches, where
// file-local names of different files would meet.
namespace LexerDetail
{
// Which vocabularies besides the main one know an entry of the main table.
enum : uint8_t
{
    kKwMainOnly = 1,    // not in the vocabularies that borrow the main words
    kKwTextureToo = 2,  // also a word of the texture block
};

// One table row. Words that share a token are told apart by value, as Front (1) and Back (2) are.
// The flags are consulted for main-table rows only.
struct ShaderKeyword
{
    const char* text;
    int32_t token;
    int32_t value;
    int8_t nextCondition; // -1: stay
    uint8_t flags;
};

constexpr int8_t kStay = -1;

// The vocabulary of the initial condition and the pool that others borrow from. A row without
// flags is unknown inside a texture block but known where a single value is expected; a row with
// both flags is the reverse. A word like 2D switches to the texture block vocabulary, and the next
// closing brace switches back.
const ShaderKeyword kMainKeywords[] = {
    {"Shader", kTokShader, 0, kStay, 0},
    {"Properties", kTokProperties, 0, kStay, 0},
    {"SubShader", kTokSubShader, 0, kStay, 0},
    {"Category", kTokCategory, 0, kStay, 0},
    {"Fallback", kTokFallback, 0, kStay, 0},
    {"Dependency", kTokDependency, 0, kStay, 0},
    {"CustomEditor", kTokCustomEditor, 0, kStay, 0},
    {"Tags", kTokTags, 0, kStay, 0},
    {"LOD", kTokLOD, 0, kStay, 0},
    {"Name", kTokName, 0, kStay, 0},
    {"Pass", kTokPass, 0, kStay, 0},
    {"GrabPass", kTokGrabPass, 0, kStay, 0},
    {"UsePass", kTokUsePass, 0, kStay, 0},
    {"Range", kTokRange, 0, kStay, 0},
    {"Float", kTokFloatType, 0, kStay, kKwMainOnly | kKwTextureToo},
    {"Int", kTokFloatType, 0, kStay, kKwMainOnly | kKwTextureToo},
    {"Vector", kTokVector, 0, kStay, kKwMainOnly | kKwTextureToo},
    {"Matrix", kTokMatrix, 0, kStay, kKwMainOnly | kKwTextureToo},
    {"MatrixHalf", kTokMatrixHalf, 0, kStay, kKwMainOnly | kKwTextureToo},
    {"Keywords", kTokKeywords, 0, kStay, kKwMainOnly | kKwTextureToo},
    {"ConstBuffer", kTokConstBuffer, 0, kStay, kKwMainOnly | kKwTextureToo},
    {"BindCB", kTokBindCB, 0, kStay, kKwMainOnly | kKwTextureToo},
    {"SetBuffer", kTokSetBuffer, 0, kStay, kKwMainOnly | kKwTextureToo},
    {"GpuProgramIndex", kTokGpuProgramIndex, 0, kStay, kKwMainOnly | kKwTextureToo},
    {"VectorInt", kTokVectorInt, 0, kStay, kKwMainOnly | kKwTextureToo},
    {"ScalarInt", kTokScalarInt, 0, kStay, kKwMainOnly | kKwTextureToo},
    {"VectorBool", kTokVectorBool, 0, kStay, kKwMainOnly | kKwTextureToo},
    {"ScalarBool", kTokScalarBool, 0, kStay, kKwMainOnly | kKwTextureToo},
    {"VectorHalf", kTokVectorHalf, 0, kStay, kKwMainOnly | kKwTextureToo},
    {"ScalarHalf", kTokScalarHalf, 0, kStay, kKwMainOnly | kKwTextureToo},
    {"VectorShort", kTokVectorShort, 0, kStay, kKwMainOnly | kKwTextureToo},
    {"ScalarShort", kTokScalarShort, 0, kStay, kKwMainOnly | kKwTextureToo},
    {"Program", kTokProgram, 0, kStay, 0},
    {"SubProgram", kTokSubProgram, 0, kStay, 0},
    {"GpuProgramID", kTokGpuProgramID, 0, kStay, 0},
    {"On", kTokOn, 0, kStay, 0},
    {"True", kTokOn, 0, kStay, 0},
    {"Off", kTokOff, 0, kStay, 0},
    {"False", kTokOff, 0, kStay, 0},
    {"Color", kTokColor, 0, kStay, 0},
    {"2D", kTokTexDim, 2, kLexTextureBlock, kKwMainOnly | kKwTextureToo},
    {"Rect", kTokTexDim, 2, kLexTextureBlock, kKwMainOnly | kKwTextureToo},
    {"3D", kTokTexDim, 3, kLexTextureBlock, kKwMainOnly | kKwTextureToo},
    {"Cube", kTokTexDim, 4, kLexTextureBlock, kKwMainOnly | kKwTextureToo},
    {"2DArray", kTokTexDim, 5, kLexTextureBlock, kKwMainOnly | kKwTextureToo},
    {"Any", kTokTexDim, 6, kLexTextureBlock, kKwMainOnly | kKwTextureToo},
    {"Cull", kTokCull, 0, kStay, 0},
    {"Front", kTokCullValue, 1, kStay, 0},
    {"Back", kTokCullValue, 2, kStay, 0},
    {"ZWrite", kTokZWrite, 0, kStay, 0},
    {"AlphaToMask", kTokAlphaToMask, 0, kStay, 0},
    {"Offset", kTokOffset, 0, kStay, 0},
    {"SeparateSpecular", kTokSeparateSpecular, 0, kStay, 0},
    {"Lighting", kTokLighting, 0, kStay, 0},
    {"Material", kTokMaterial, 0, kStay, 0},
    {"Ambient", kTokAmbient, 0, kStay, 0},
    {"Diffuse", kTokDiffuse, 0, kStay, 0},
    {"Specular", kTokSpecular, 0, kStay, 0},
    {"Emission", kTokEmission, 0, kStay, 0},
    {"Shininess", kTokShininess, 0, kStay, 0},
    {"ZTest", kTokZTest, 0, kLexCompareFunction, 0},
    {"AlphaTest", kTokAlphaTest, 0, kLexCompareFunction, 0},
    {"Blend", kTokBlend, 0, kStay, 0},
    {"BlendOp", kTokBlendOp, 0, kStay, 0},
    {"Zero", kTokBlendFactor, 0, kStay, 0},
    {"One", kTokBlendFactor, 1, kStay, 0},
    {"ConstantColor", kTokBlendFactor, 1, kStay, 0},
    {"ConstantAlpha", kTokBlendFactor, 1, kStay, 0},
    {"DstColor", kTokBlendFactor, 2, kStay, 0},
    {"SrcColor", kTokBlendFactor, 3, kStay, 0},
    {"OneMinusDstColor", kTokBlendFactor, 4, kStay, 0},
    {"SrcAlpha", kTokBlendFactor, 5, kStay, 0},
    {"OneMinusSrcColor", kTokBlendFactor, 6, kStay, 0},
    {"DstAlpha", kTokBlendFactor, 7, kStay, 0},
    {"OneMinusDstAlpha", kTokBlendFactor, 8, kStay, 0},
    {"SrcAlphaSaturate", kTokBlendFactor, 9, kStay, 0},
    {"OneMinusSrcAlpha", kTokBlendFactor, 10, kStay, 0},
    {"OneMinusConstantColor", kTokBlendFactor, 0, kStay, 0},
    {"OneMinusConstantAlpha", kTokBlendFactor, 0, kStay, 0},
    {"Add", kTokBlendOperation, 0, kStay, 0},
    {"Sub", kTokBlendOperation, 1, kStay, 0},
    {"RevSub", kTokBlendOperation, 2, kStay, 0},
    {"Min", kTokBlendOperation, 3, kStay, 0},
    {"Max", kTokBlendOperation, 4, kStay, 0},
    {"LogicalClear", kTokBlendOperation, 5, kStay, 0},
    {"LogicalSet", kTokBlendOperation, 6, kStay, 0},
    {"LogicalCopy", kTokBlendOperation, 7, kStay, 0},
    {"LogicalCopyInverted", kTokBlendOperation, 8, kStay, 0},
    {"LogicalNoop", kTokBlendOperation, 9, kStay, 0},
    {"LogicalInvert", kTokBlendOperation, 10, kStay, 0},
    {"LogicalAnd", kTokBlendOperation, 11, kStay, 0},
    {"LogicalNand", kTokBlendOperation, 12, kStay, 0},
    {"LogicalOr", kTokBlendOperation, 13, kStay, 0},
    {"LogicalNor", kTokBlendOperation, 14, kStay, 0},
    {"LogicalXor", kTokBlendOperation, 15, kStay, 0},
    {"LogicalEquiv", kTokBlendOperation, 16, kStay, 0},
    {"LogicalAndReverse", kTokBlendOperation, 17, kStay, 0},
    {"LogicalAndInverted", kTokBlendOperation, 18, kStay, 0},
    {"LogicalOrReverse", kTokBlendOperation, 19, kStay, 0},
    {"LogicalOrInverted", kTokBlendOperation, 20, kStay, 0},
    {"Multiply", kTokBlendOperation, 21, kStay, 0},
    {"Screen", kTokBlendOperation, 22, kStay, 0},
    {"Overlay", kTokBlendOperation, 23, kStay, 0},
    {"Darken", kTokBlendOperation, 24, kStay, 0},
    {"Lighten", kTokBlendOperation, 25, kStay, 0},
    {"ColorDodge", kTokBlendOperation, 26, kStay, 0},
    {"ColorBurn", kTokBlendOperation, 27, kStay, 0},
    {"HardLight", kTokBlendOperation, 28, kStay, 0},
    {"SoftLight", kTokBlendOperation, 29, kStay, 0},
    {"Difference", kTokBlendOperation, 30, kStay, 0},
    {"Exclusion", kTokBlendOperation, 31, kStay, 0},
    {"HSLHue", kTokBlendOperation, 32, kStay, 0},
    {"HSLSaturation", kTokBlendOperation, 33, kStay, 0},
    {"HSLColor", kTokBlendOperation, 34, kStay, 0},
    {"HSLLuminosity", kTokBlendOperation, 35, kStay, 0},
    {"ColorMask", kTokColorMask, 0, kLexColorMaskValue, 0},
    {"Fog", kTokFog, 0, kLexFogBlock, 0},
    {"Stencil", kTokStencil, 0, kLexStencilBlock, 0},
    {"ColorMaterial", kTokColorMaterial, 0, kLexColorMaterialMode, 0},
    {"SetTexture", kTokSetTexture, 0, kLexTextureBlock, kKwMainOnly | kKwTextureToo},
    {"Bind", kTokBind, 0, kLexBindChannel, kKwTextureToo},
    {"BindChannels", kTokBindChannels, 0, kStay, 0},
};

// These are looked up before the borrowed main words, so ConstantColor and One change meaning in a
// texture block: in the main table both are blend factors.
const ShaderKeyword kTextureKeywords[] = {
    {"ConstantColor", kTokConstantColor, 0, kStay, 0},
    {"Combine", kTokCombine, 0, kStay, 0},
    {"Previous", kTokSource, 0, kStay, 0},
    {"Texture", kTokSource, 1, kStay, 0},
    {"Constant", kTokSource, 2, kStay, 0},
    {"Primary", kTokSource, 3, kStay, 0},
    {"One", kTokOne, 0, kStay, 0},
    {"Quad", kTokQuad, 0, kStay, 0},
    {"Double", kTokDouble, 0, kStay, 0},
    {"Lerp", kTokLerp, 0, kStay, 0},
    {"Dot3", kTokDot3, 0, kStay, 0},
    {"Dot3rgba", kTokDot3rgba, 0, kStay, 0},
    {"LightmapMode", kTokLightmapMode, 0, kStay, 0},
    {"TexGen", kTokTexGen, 0, kLexTexGenMode, 0},
};

// A fog block borrows nothing from the main table, so Color, Range and Off have to be listed again
// here. Off also gets a different token, a fog mode of 0.
const ShaderKeyword kFogKeywords[] = {
    {"Color", kTokColor, 0, kStay, 0},
    {"Mode", kTokMode, 0, kStay, 0},
    {"Density", kTokDensity, 0, kStay, 0},
    {"Range", kTokRange, 0, kStay, 0},
    {"Off", kTokFogMode, 0, kStay, 0},
    {"Linear", kTokFogMode, 1, kStay, 0},
    {"Exp", kTokFogMode, 2, kStay, 0},
    {"Exp2", kTokFogMode, 3, kStay, 0},
    {"Global", kTokFogMode, -1, kStay, 0},
};

// The comparison words serve two tables and differ only in what follows: a stencil block keeps its
// vocabulary until its brace closes, while ZTest and AlphaTest return to the initial one after the
// word.
#define KAVEL_COMPARE_WORDS(tok, next)                                                              \
    {"Never", tok, 1, next, 0}, {"Less", tok, 2, next, 0}, {"Equal", tok, 3, next, 0},               \
        {"LEqual", tok, 4, next, 0}, {"Greater", tok, 5, next, 0}, {"NotEqual", tok, 6, next, 0},  \
        {"GEqual", tok, 7, next, 0}, {"Always", tok, 8, next, 0}

// Nothing is borrowed here either. Pass and Zero are also main words, but in this block they
// become a stencil token and an operation number.
const ShaderKeyword kStencilKeywords[] = {
    {"Ref", kTokRef, 0, kStay, 0},
    {"ReadMask", kTokReadMask, 0, kStay, 0},
    {"WriteMask", kTokWriteMask, 0, kStay, 0},
    {"Comp", kTokComp, 0, kStay, 0},
    {"CompFront", kTokCompFront, 0, kStay, 0},
    {"CompBack", kTokCompBack, 0, kStay, 0},
    {"Pass", kTokStencilPass, 0, kStay, 0},
    {"Fail", kTokFail, 0, kStay, 0},
    {"ZFail", kTokZFail, 0, kStay, 0},
    {"PassFront", kTokPassFront, 0, kStay, 0},
    {"FailFront", kTokFailFront, 0, kStay, 0},
    {"ZFailFront", kTokZFailFront, 0, kStay, 0},
    {"PassBack", kTokPassBack, 0, kStay, 0},
    {"FailBack", kTokFailBack, 0, kStay, 0},
    {"ZFailBack", kTokZFailBack, 0, kStay, 0},
    KAVEL_COMPARE_WORDS(kTokCompareValue, kStay),
    {"Keep", kTokStencilOp, 0, kStay, 0},
    {"Zero", kTokStencilOp, 1, kStay, 0},
    {"Replace", kTokStencilOp, 2, kStay, 0},
    {"IncrSat", kTokStencilOp, 3, kStay, 0},
    {"DecrSat", kTokStencilOp, 4, kStay, 0},
    {"Invert", kTokStencilOp, 5, kStay, 0},
    {"IncrWrap", kTokStencilOp, 6, kStay, 0},
    {"DecrWrap", kTokStencilOp, 7, kStay, 0},
};

const ShaderKeyword kCompareKeywords[] = {KAVEL_COMPARE_WORDS(kTokCompareValue, kLexInitial)};
#undef KAVEL_COMPARE_WORDS

// Each mode leads back to the texture block, because TexGen is a word of that block only. All
// carry value 0, so the token does not tell which mode was written.
const ShaderKeyword kTexGenKeywords[] = {
    {"SphereMap", kTokTexGenMode, 0, kLexTextureBlock, 0},
    {"EyeLinear", kTokTexGenMode, 0, kLexTextureBlock, 0},
    {"CubeReflect", kTokTexGenMode, 0, kLexTextureBlock, 0},
    {"CubeNormal", kTokTexGenMode, 0, kLexTextureBlock, 0},
    {"ObjectLinear", kTokTexGenMode, 0, kLexTextureBlock, 0},
};

// The values run from 0 to 27, the same range as the inputs of ParsedChannelBindings. Color0
// repeats Color, while TexCoord (3) and TexCoord0 (4) are different numbers.
const ShaderKeyword kChannelKeywords[] = {
    {"Vertex", kTokChannel, 0, kLexInitial, 0},
    {"Color", kTokChannel, 1, kLexInitial, 0},
    {"Color0", kTokChannel, 1, kLexInitial, 0},
    {"Normal", kTokChannel, 2, kLexInitial, 0},
    {"TexCoord", kTokChannel, 3, kLexInitial, 0},
    {"TexCoord0", kTokChannel, 4, kLexInitial, 0},
    {"TexCoord1", kTokChannel, 5, kLexInitial, 0},
    {"TexCoord2", kTokChannel, 6, kLexInitial, 0},
    {"TexCoord3", kTokChannel, 7, kLexInitial, 0},
    {"TexCoord4", kTokChannel, 8, kLexInitial, 0},
    {"TexCoord5", kTokChannel, 9, kLexInitial, 0},
    {"TexCoord6", kTokChannel, 10, kLexInitial, 0},
    {"TexCoord7", kTokChannel, 11, kLexInitial, 0},
    {"Attr0", kTokChannel, 12, kLexInitial, 0},
    {"Attr1", kTokChannel, 13, kLexInitial, 0},
    {"Attr2", kTokChannel, 14, kLexInitial, 0},
    {"Attr3", kTokChannel, 15, kLexInitial, 0},
    {"Attr4", kTokChannel, 16, kLexInitial, 0},
    {"Attr5", kTokChannel, 17, kLexInitial, 0},
    {"Attr6", kTokChannel, 18, kLexInitial, 0},
    {"Attr7", kTokChannel, 19, kLexInitial, 0},
    {"Attr8", kTokChannel, 20, kLexInitial, 0},
    {"Attr9", kTokChannel, 21, kLexInitial, 0},
    {"Attr10", kTokChannel, 22, kLexInitial, 0},
    {"Attr11", kTokChannel, 23, kLexInitial, 0},
    {"Attr12", kTokChannel, 24, kLexInitial, 0},
    {"Attr13", kTokChannel, 25, kLexInitial, 0},
    {"Attr14", kTokChannel, 26, kLexInitial, 0},
    {"Attr15", kTokChannel, 27, kLexInitial, 0},
};

template <size_t N>
constexpr std::pair<const ShaderKeyword*, size_t> KeywordSpan(const ShaderKeyword (&table)[N])
{
    return {table, N};
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The span at a is not terminated, so n bounds the loop, and the last test rejects a span that is
// only the start of the word: "ZT" against "ZTest" fails there because word[2] is 'T'.
bool EqualsNoCase(const char* a, size_t n, const char* word)
{
    size_t i = 0;
    for (; i < n; ++i)
        if (word[i] == '\0' || LowerAscii(a[i]) != LowerAscii(word[i]))
            return false;
    return word[i] == '\0';
}

// Tests a prefix only and does not ask whether the word ends there, so where one word starts
// another the longer must be tried first.
bool StartsWithNoCase(const char* p, const char* end, const char* word)
{
    const size_t n = std::strlen(word);
    return size_t(end - p) >= n && EqualsNoCase(p, n, word);
}

const ShaderKeyword* FindIn(std::pair<const ShaderKeyword*, size_t> table, const char* p, size_t n)
{
    for (size_t i = 0; i < table.second; ++i)
        if (EqualsNoCase(p, n, table.first[i].text))
            return &table.first[i];
    return nullptr;
}

std::pair<const ShaderKeyword*, size_t> OwnKeywords(ShaderLexCondition c)
{
    switch (c)
    {
        case kLexTextureBlock: return KeywordSpan(kTextureKeywords);
        case kLexFogBlock: return KeywordSpan(kFogKeywords);
        case kLexStencilBlock: return KeywordSpan(kStencilKeywords);
        case kLexCompareFunction: return KeywordSpan(kCompareKeywords);
        case kLexTexGenMode: return KeywordSpan(kTexGenKeywords);
        case kLexBindChannel: return KeywordSpan(kChannelKeywords);
        default: return {nullptr, 0};
    }
}

// The word's meaning in a vocabulary: its own words first, then the main
// words it borrows.
const ShaderKeyword* FindKeyword(ShaderLexCondition c, const char* p, size_t n)
{
    if (const ShaderKeyword* own = FindIn(OwnKeywords(c), p, n))
        return own;
    const ShaderKeyword* main = FindIn(KeywordSpan(kMainKeywords), p, n);
    if (main == nullptr)
        return nullptr;
    // A main word that the condition does not borrow counts as unknown, and Word then returns it
    // as an identifier. Fog and stencil blocks reach the default case.
    switch (c)
    {
        case kLexInitial: return main;
        case kLexTextureBlock: return (main->flags & kKwTextureToo) ? main : nullptr;
        case kLexTexGenMode:
        case kLexBindChannel:
        case kLexCompareFunction:
        case kLexColorMaskValue: return (main->flags & kKwMainOnly) ? nullptr : main;
        default: return nullptr;
    }
}

// Length of a number at p: optional '-', digits with an optional fraction, or
// a fraction alone; 0 when there is none.
size_t NumberLength(const char* p, const char* end)
{
    // For example, "-3.25x" gives 5, "1." gives 2 and "-.5" gives 3, while a lone "-" or "." gives
    // 0 and Next returns it as a character.
    const char* q = p;
    if (q < end && *q == '-')
        ++q;
    const char* digits = q;
    while (q < end && IsDigit(*q))
        ++q;
    if (q > digits)
    {
        if (q < end && *q == '.')
        {
            ++q;
            while (q < end && IsDigit(*q))
                ++q;
        }
        return size_t(q - p);
    }
    if (q < end && *q == '.' && q + 1 < end && IsDigit(q[1]))
    {
        q += 2;
        while (q < end && IsDigit(*q))
            ++q;
        return size_t(q - p);
    }
    return 0;
}

// Expects a span measured by NumberLength, since the fraction loop does not test for digits again.
// For "-2.5", v becomes 2, then 2 + 5 * 0.1 = 2.5, and the sign makes it -2.5.
float ReadNumber(const char* p, size_t n)
{
    // Digits only, so a plain accumulation is locale-free and exact enough.
    double sign = 1.0, v = 0.0, scale = 1.0;
    size_t i = 0;
    if (i < n && p[i] == '-')
    {
        sign = -1.0;
        ++i;
    }
    for (; i < n && IsDigit(p[i]); ++i)
        v = v * 10.0 + (p[i] - '0');
    if (i < n && p[i] == '.')
        for (++i; i < n; ++i)
        {
            scale *= 0.1;
            v += (p[i] - '0') * scale;
        }
    return float(sign * v);
}
} // namespace LexerDetail
using namespace LexerDetail;

// The text is read in place through pointers, so it must outlive the lexer. Null text becomes an
// empty range, and the first Next then returns kTokEnd.
ShaderTextLexer::ShaderTextLexer(const char* text, size_t length, ShaderErrors& errors, int32_t firstLine)
    : m_Pos(text), m_End(text + length), m_Errors(errors), m_Line(firstLine)
{
    if (text == nullptr)
        m_Pos = m_End = nullptr;
}

// Reports and also ends the lexing: m_Ended stops the loop in Next, so only kTokEnd follows the
// error.
void ShaderTextLexer::Fail(const char* message)
{
    m_Errors.AddShaderError(std::string("Parse error: ") + message, m_Line, false);
    m_Ended = true;
}

// Stops at INT32_MAX, which a large #line can bring close, because a further step would be signed
// overflow.
void ShaderTextLexer::CountLine()
{
    if (m_Line < INT32_MAX)
        ++m_Line;
}

bool ShaderTextLexer::AtLineBreak() const { return m_Pos < m_End && (*m_Pos == '\n' || *m_Pos == '\r'); }

// "\r\n", "\n\r", "\r" and "\n" are one line each.
void ShaderTextLexer::SkipLineBreak()
{
    // Must be called at a line break, as the first character is taken unchecked. Only a different
    // second character is joined to it, so "\r\n" counts once and "\n\n" twice.
    const char first = *m_Pos++;
    if (m_Pos < m_End && (*m_Pos == '\n' || *m_Pos == '\r') && *m_Pos != first)
        ++m_Pos;
    CountLine();
}

// At "/*": skips the nested comment; false when the input ends inside it.
bool ShaderTextLexer::SkipComment()
{
    // With one comment inside another the depth goes 1, 2, 1, 0, and only the outer closing mark
    // returns. Each mark is consumed as two characters, so the star of an opening mark cannot also
    // serve to close it.
    int depth = 0;
    while (m_Pos < m_End)
    {
        if (m_End - m_Pos >= 2 && m_Pos[0] == '/' && m_Pos[1] == '*')
        {
            ++depth;
            m_Pos += 2;
        }
        else if (m_End - m_Pos >= 2 && m_Pos[0] == '*' && m_Pos[1] == '/')
        {
            m_Pos += 2;
            if (--depth == 0)
                return true;
        }
        else if (AtLineBreak())
            SkipLineBreak();
        else
            ++m_Pos;
    }
    // The error carries the line where the text ran out, not the one where the comment began.
    Fail("Block comment not closed (EOF in comment)");
    return false;
}

// At '#': handles #line, #warning and #error; false when it is none of them.
bool ShaderTextLexer::Directive()
{
    // Nothing moves until a directive is recognised, so a false return leaves m_Pos at '#' and
    // Next hands that on as a plain character. The word line matches in any case; warning and
    // error must be lower case.
    const char* p = m_Pos + 1;
    if (StartsWithNoCase(p, m_End, "line"))
    {
        const char* q = p + 4;
        const char* blanks = q;
        while (q < m_End && (*q == ' ' || *q == '\t'))
            ++q;
        const char* digits = q;
        // At least one blank and one digit are required. Whatever follows the number on the line
        // is lexed as usual.
        while (q < m_End && IsDigit(*q) && q - digits < 255)
            ++q;
        if (q == blanks || q == digits)
            return false;
        int64_t value = 0;
        // Clamps while accumulating: a step from just below INT32_MAX gives at most about 2.1e10,
        // which fits in 64 bits, and from there the value drops back to the limit and stays.
        for (const char* d = digits; d < q; ++d)
            value = value >= INT32_MAX ? int64_t(INT32_MAX) : value * 10 + (*d - '0');
        if (value > INT32_MAX)
            value = INT32_MAX;
        // The line break that ends the directive brings the count to the value.
        m_Line = int32_t(value) - 1;
        m_Pos = q;
        return true;
    }
    const bool warning = m_End - p >= 7 && std::memcmp(p, "warning", 7) == 0;
    const bool error = !warning && m_End - p >= 5 && std::memcmp(p, "error", 5) == 0;
    if (!warning && !error)
        return false;
    // The message is the rest of the line as it stands, comment marks included. The line break is
    // left for Next to count.
    const char* q = p + (warning ? 7 : 5);
    while (q < m_End && (*q == ' ' || *q == '\t'))
        ++q;
    const char* message = q;
    while (q < m_End && *q != '\n' && *q != '\r')
        ++q;
    m_Pos = q;
    // A missing message ends the lexing through Fail, whereas a complete #error is only recorded
    // and tokens keep coming.
    if (q == message)
    {
        Fail(warning ? "#warning not terminated" : "#error not terminated");
        return true;
    }
    m_Errors.AddShaderError(std::string(message, q), m_Line, warning);
    return true;
}

// Reads the word at m_Pos and gives it its meaning in the current condition. Next calls this only
// on a letter or underscore, so the word is never empty. A known word returns its token and number
// and may change the condition; an unknown one is returned as text in its original spelling.
int32_t ShaderTextLexer::Word(ShaderTokenValue& value)
{
    const char* start = m_Pos;
    const char* q = m_Pos;
    while (q < m_End && IsWordChar(*q))
        ++q;
    const size_t n = size_t(q - start);

    // Mask letters may come in any order and case and are combined: "RGB" gives 8 | 4 | 2 = 14. A
    // word with any other character falls through to the keyword lookup, and the condition is not
    // reset here.
    if (m_Condition == kLexColorMaskValue)
    {
        size_t run = 0;
        while (run < n && std::strchr("rgbaRGBA", start[run]) != nullptr)
            ++run;
        if (run == n)
        {
            int32_t mask = 0;
            for (size_t i = 0; i < n; ++i)
                switch (LowerAscii(start[i]))
                {
                    case 'r': mask |= 8; break;
                    case 'g': mask |= 4; break;
                    case 'b': mask |= 2; break;
                    default: mask |= 1; break;
                }
            m_Pos = q;
            m_Condition = kLexInitial;
            value.ival = mask;
            return kTokColorMaskValue;
        }
    }

    const ShaderKeyword* kw = FindKeyword(m_Condition, start, n);
    size_t length = n;
    int32_t extra = 0;
    // The combiner sources take an "Alpha" after exactly one blank.
    if (kw != nullptr && kw->token == kTokSource && q < m_End && *q == ' ' && StartsWithNoCase(q + 1, m_End, "alpha"))
    {
        // The six extra characters are the blank and the five letters. "Texture Alpha" is thus one
        // token of 13 characters with value 1 + 4 = 5.
        length = n + 6;
        extra = 4;
    }
    m_Pos = start + length;
    if (kw == nullptr)
    {
        value.sval.assign(start, n);
        return kTokIdent;
    }
    value.ival = kw->value + extra;
    // Takes effect with the next token, as when ZTest makes LEqual a comparison word instead of an
    // identifier.
    if (kw->nextCondition != kStay)
        m_Condition = ShaderLexCondition(kw->nextCondition);
    return kw->token;
}

// Returns the next token with its data in value: ival for keywords and masks, fval for numbers,
// sval for strings, names and property references. Fields the token does not use are cleared. The
// order of the tests matters, since '/', '#' and digits can each begin more than one thing.
int32_t ShaderTextLexer::Next(ShaderTokenValue& value)
{
    value.ival = 0;
    value.fval = 0.0f;
    value.sval.clear();
    while (!m_Ended && m_Pos < m_End)
    {
        const char c = *m_Pos;
        // Tested before blanks, comments and strings, which therefore mean nothing here and are
        // passed over like other characters. Line breaks still go through SkipLineBreak to keep
        // the count right. If neither word turns up, the rest of the text is used up and the
        // result is kTokEnd.
        if (m_Condition == kLexColorMaterialMode)
        {
            // Knows only its two words; anything else is passed over.
            static const char* const kModes[] = {"AmbientAndDiffuse", "Emission"};
            static const int32_t kModeValues[] = {2, 1};
            for (int i = 0; i < 2; ++i)
                if (StartsWithNoCase(m_Pos, m_End, kModes[i]))
                {
                    m_Pos += std::strlen(kModes[i]);
                    m_Condition = kLexInitial;
                    value.ival = kModeValues[i];
                    return kTokColorMaterialMode;
                }
            if (AtLineBreak())
                SkipLineBreak();
            else
                ++m_Pos;
            continue;
        }
        if (c == ' ' || c == '\t')
        {
            ++m_Pos;
            continue;
        }
        if (c == '\n' || c == '\r')
        {
            SkipLineBreak();
            continue;
        }
        // Stops before the line break so that the next turn counts it.
        if (c == '/' && m_End - m_Pos >= 2 && m_Pos[1] == '/')
        {
            while (m_Pos < m_End && *m_Pos != '\n' && *m_Pos != '\r')
                ++m_Pos;
            continue;
        }
        if (c == '/' && m_End - m_Pos >= 2 && m_Pos[1] == '*')
        {
            if (!SkipComment())
                break;
            continue;
        }
        // A '#' that starts no directive falls through to the end of the loop and is returned as a
        // character.
        if (c == '#' && Directive())
            continue;
        if (c == '"')
        {
            // There are no escapes: the string runs to the next quote, across line breaks too, and
            // a backslash is an ordinary character.
            const char* q = m_Pos + 1;
            while (q < m_End && *q != '"')
                ++q;
            if (q < m_End)
            {
                value.sval.assign(m_Pos + 1, q);
                // Line breaks inside count like those outside.
                for (const char* s = m_Pos + 1; s < q; ++s)
                    if (*s == '\n' || *s == '\r')
                    {
                        // A two-character break is counted once, by the same rule as in
                        // SkipLineBreak.
                        if (s + 1 < q && (s[1] == '\n' || s[1] == '\r') && s[1] != *s)
                            ++s;
                        CountLine();
                    }
                m_Pos = q + 1;
                return kTokString;
            }
            // With no closing quote in the rest of the text, the quote alone is the token and
            // lexing goes on right after it.
            ++m_Pos;
            return '"';
        }
        if (c == '[')
        {
            // Dots are allowed in the name, and blanks may follow it but not precede it: "[_Tint
            // ]" is a reference, "[ _Tint]" is not. Without a match only the bracket is returned
            // and the inside is lexed by itself.
            const char* q = m_Pos + 1;
            while (q < m_End && (IsWordChar(*q) || *q == '.'))
                ++q;
            const char* nameEnd = q;
            while (q < m_End && (*q == ' ' || *q == '\t'))
                ++q;
            if (nameEnd > m_Pos + 1 && q < m_End && *q == ']')
            {
                value.sval.assign(m_Pos + 1, nameEnd);
                m_Pos = q + 1;
                // A property reference is the whole value of ZTest, AlphaTest
                // or ColorMask: staying in their vocabulary would lex the
                // program parameters of a following Program block as names.
                if (m_Condition == kLexCompareFunction || m_Condition == kLexColorMaskValue)
                    m_Condition = kLexInitial;
                return kTokPropRef;
            }
            ++m_Pos;
            return '[';
        }
        const size_t numberLength = NumberLength(m_Pos, m_End);
        if (IsDigit(c))
        {
            // Texture dimensions that start with a digit, where they are words.
            const ShaderKeyword* dim = nullptr;
            size_t dimLength = 0;
            // 2DArray comes before 2D because the test is for a prefix and would otherwise stop at
            // 2D. Where the condition does not know these words, dim stays null and "2D" becomes
            // the number 2 followed by the word D.
            for (const char* word : {"2DArray", "2D", "3D"})
                if (StartsWithNoCase(m_Pos, m_End, word))
                {
                    dim = FindKeyword(m_Condition, m_Pos, std::strlen(word));
                    dimLength = std::strlen(word);
                    if (dim != nullptr)
                        break;
                }
            if (dim != nullptr && dimLength > numberLength)
            {
                m_Pos += dimLength;
                value.ival = dim->value;
                if (dim->nextCondition != kStay)
                    m_Condition = ShaderLexCondition(dim->nextCondition);
                return dim->token;
            }
            // A lone 0 is a mask with no channels and ends the condition, just as mask letters do.
            // "0.5" has length 3 and stays an ordinary number.
            if (m_Condition == kLexColorMaskValue && c == '0' && numberLength == 1)
            {
                ++m_Pos;
                m_Condition = kLexInitial;
                value.ival = 0;
                return kTokColorMaskValue;
            }
        }
        // Also reached with a leading '-' or '.', so a minus directly before digits belongs to the
        // number: "1-2" gives 1 and then -2.
        if (numberLength > 0)
        {
            value.fval = ReadNumber(m_Pos, numberLength);
            m_Pos += numberLength;
            return kTokNumber;
        }
        if (IsLetter(c) || c == '_')
            return Word(value);
        ++m_Pos;
        // Braces are not counted, so the first closing one ends the block's vocabulary. After a 2D
        // property with the default "white" {}, this is what brings the initial words back.
        if (m_Condition == kLexTextureBlock || m_Condition == kLexFogBlock || m_Condition == kLexStencilBlock)
            if (c == '}')
                m_Condition = kLexInitial;
        // The cast keeps bytes above 127 positive where char is signed.
        return static_cast<unsigned char>(c);
    }
    // Set when the text runs out as well, so later calls return kTokEnd at once.
    m_Ended = true;
    return kTokEnd;
}
} // namespace Shadeform
