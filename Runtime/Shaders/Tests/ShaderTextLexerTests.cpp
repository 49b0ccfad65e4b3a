/*
 * Drives ShaderTextLexer over short texts and checks the tokens, values, line numbers and messages
 * it gives. The LexText helpers pull tokens with Next until kTokEnd and keep copies, while
 * LexMessages flattens the collected errors into comparable pairs. The vocabulary test runs its
 * own loop, because it also needs the condition the lexer ends in: the same word can give a
 * different token depending on the commands and braces read before it.
 */
#include "Runtime/Shaders/Parser/ShaderTextLexer.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Shadeform;

namespace
{
// A copy of one token, needed because the same ShaderTokenValue is handed to Next again for the
// following token.
struct LexedToken
{
    int32_t token;
    int32_t ival;
    float fval;
    std::string sval;
    int32_t line;
};

std::vector<LexedToken> LexText(const std::string& text, ShaderErrors& errors)
{
    ShaderTextLexer lexer(text.data(), text.size(), errors);
    std::vector<LexedToken> out;
    ShaderTokenValue v;
    // The cap makes a lexer that never reports the end fail a check instead of hanging. A text of
    // more than 1000 tokens would be cut short here without notice.
    for (int guard = 0; guard < 1000; ++guard)
    {
        const int32_t t = lexer.Next(v);
        if (t == kTokEnd)
            break;
        // GetLine is read after Next has consumed the token, so a string that spans lines is given
        // the line it ends on.
        out.push_back({t, v.ival, v.fval, v.sval, lexer.GetLine()});
    }
    return out;
}

std::vector<LexedToken> LexText(const std::string& text)
{
    ShaderErrors errors;
    return LexText(text, errors);
}

std::vector<int32_t> LexTokens(const std::string& text)
{
    std::vector<int32_t> out;
    for (const LexedToken& t : LexText(text))
        out.push_back(t.token);
    return out;
}

// The severity is put in front of the message so that one comparison covers kind, text and line.
// The pairs follow the order of GetErrors.
std::vector<std::pair<std::string, int32_t>> LexMessages(const ShaderErrors& errors)
{
    std::vector<std::pair<std::string, int32_t>> out;
    for (const ShaderError& e : errors.GetErrors())
        out.emplace_back((e.warning ? "W:" : "E:") + e.message, e.line);
    return out;
}
} // namespace

TEST(ShaderTextLexerTest, KeywordsIgnoreCaseAndLongerWordsAreIdentifiers)
{
    for (const char* text : {"SubShader", "SUBSHADER", "subshader", "sUbShAdEr"})
        EXPECT_EQ(LexTokens(text), std::vector<int32_t>{kTokSubShader}) << text;
    const auto ident = LexText("SubShaderX");
    ASSERT_EQ(ident.size(), 1u);
    EXPECT_EQ(ident[0].token, kTokIdent);
    EXPECT_EQ(ident[0].sval, "SubShaderX");
}

TEST(ShaderTextLexerTest, NumbersHaveNoExponent)
{
    // Five words give six tokens, as "1e3" splits into the number 1 and the identifier e3. A
    // leading minus belongs to the number, and the digits may be left out on either side of the
    // point.
    const auto t = LexText("1e3 -2.5 .5 7. -.25");
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[0].token, kTokNumber);
    EXPECT_EQ(t[0].fval, 1.0f);
    EXPECT_EQ(t[1].token, kTokIdent);
    EXPECT_EQ(t[1].sval, "e3");
    EXPECT_EQ(t[2].fval, -2.5f);
    EXPECT_EQ(t[3].fval, 0.5f);
    EXPECT_EQ(t[4].fval, 7.0f);
    EXPECT_EQ(t[5].fval, -0.25f);
}

TEST(ShaderTextLexerTest, CommonClasses)
{
    // Spaces before the closing bracket are dropped from the property name. The minus stands alone
    // because no number follows it, "2D" is one dimension token, and a bracket that is never
    // closed comes back as a plain '[' with x lexed after it.
    const auto t = LexText("[_Main.Tex  ] \"a\nb\" { , = * + - ( ) 2D [ x");
    ASSERT_EQ(t.size(), 13u);
    EXPECT_EQ(t[0].token, kTokPropRef);
    EXPECT_EQ(t[0].sval, "_Main.Tex");
    EXPECT_EQ(t[1].token, kTokString);
    EXPECT_EQ(t[1].sval, "a\nb");
    EXPECT_EQ(t[1].line, 2);
    const int32_t chars[] = {'{', ',', '=', '*', '+', '-', '(', ')'};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(t[2 + i].token, chars[i]);
    EXPECT_EQ(t[10].token, kTokTexDim);
    EXPECT_EQ(t[10].ival, 2);
    EXPECT_EQ(t[11].token, '[');
    EXPECT_EQ(t[12].token, kTokIdent);
}

// Each text ends in the word under test; its token, value and the
// vocabulary the lexer is left in.
TEST(ShaderTextLexerTest, VocabularyOfEachCondition)
{
    // The text has to include the commands that lead up to the word: One is a blend factor at the
    // top level but kTokOne inside a SetTexture block.
    struct Case
    {
        const char* text;
        int32_t token;
        // The ival of the last token, which must not carry over from the one before: in "combine
        // Texture  Alpha" the source gives 1, but the identifier after it gives 0.
        int32_t value;
        // A condition that waits for a value ends once it gets one: "ZTest less" returns to
        // kLexInitial, while "ZTest On" stays in kLexCompareFunction because On is no comparison.
        ShaderLexCondition after;
    };
    // Mask letters are bits, R 8, G 4, B 2 and A 1, so RBR gives 8 | 2 = 10. Numbered vertex
    // inputs count up from a base: texcoord7 is 4 + 7 = 11 and Attr15 is 12 + 15 = 27, while
    // TexCoord without a digit has its own value 3. In a combiner, Alpha after one space joins the
    // source and adds 4, but after two spaces it is a separate identifier. A property reference
    // also ends a waiting condition, so Vector after "ColorMask [_M]" is a keyword again.
    const Case cases[] = {
        {"ColorMask R", kTokColorMaskValue, 8, kLexInitial},
        {"ColorMask G", kTokColorMaskValue, 4, kLexInitial},
        {"ColorMask B", kTokColorMaskValue, 2, kLexInitial},
        {"ColorMask A", kTokColorMaskValue, 1, kLexInitial},
        {"ColorMask rgba", kTokColorMaskValue, 15, kLexInitial},
        {"ColorMask RBR", kTokColorMaskValue, 10, kLexInitial},
        {"ColorMask 0", kTokColorMaskValue, 0, kLexInitial},
        {"ColorMask [_M]", kTokPropRef, 0, kLexInitial},
        {"ColorMask [_M] Vector", kTokVector, 0, kLexInitial},
        {"ColorMask RGBX", kTokIdent, 0, kLexColorMaskValue},
        {"ZTest Never", kTokCompareValue, 1, kLexInitial},
        {"ZTest less", kTokCompareValue, 2, kLexInitial},
        {"ZTest Equal", kTokCompareValue, 3, kLexInitial},
        {"ZTest LEqual", kTokCompareValue, 4, kLexInitial},
        {"ZTest Greater", kTokCompareValue, 5, kLexInitial},
        {"ZTest NotEqual", kTokCompareValue, 6, kLexInitial},
        {"AlphaTest GEqual", kTokCompareValue, 7, kLexInitial},
        {"AlphaTest Always", kTokCompareValue, 8, kLexInitial},
        {"ZTest [_Z]", kTokPropRef, 0, kLexInitial},
        {"AlphaTest [_F] [_C] Float", kTokFloatType, 0, kLexInitial},
        {"ZTest On", kTokOn, 0, kLexCompareFunction},
        {"ZTest On SetTexture", kTokIdent, 0, kLexCompareFunction},
        {"Stencil { Comp Always", kTokCompareValue, 8, kLexStencilBlock},
        {"Stencil { Pass Keep", kTokStencilOp, 0, kLexStencilBlock},
        {"Stencil { Pass", kTokStencilPass, 0, kLexStencilBlock},
        {"Stencil { Fail Zero", kTokStencilOp, 1, kLexStencilBlock},
        {"Stencil { Replace", kTokStencilOp, 2, kLexStencilBlock},
        {"Stencil { IncrSat", kTokStencilOp, 3, kLexStencilBlock},
        {"Stencil { DecrSat", kTokStencilOp, 4, kLexStencilBlock},
        {"Stencil { Invert", kTokStencilOp, 5, kLexStencilBlock},
        {"Stencil { IncrWrap", kTokStencilOp, 6, kLexStencilBlock},
        {"Stencil { DecrWrap", kTokStencilOp, 7, kLexStencilBlock},
        {"Stencil { Cull", kTokIdent, 0, kLexStencilBlock},
        {"Stencil { }", '}', 0, kLexInitial},
        {"Fog { Mode Off", kTokFogMode, 0, kLexFogBlock},
        {"Fog { Linear", kTokFogMode, 1, kLexFogBlock},
        {"Fog { Exp", kTokFogMode, 2, kLexFogBlock},
        {"Fog { Exp2", kTokFogMode, 3, kLexFogBlock},
        {"Fog { Global", kTokFogMode, -1, kLexFogBlock},
        {"Fog { Color", kTokColor, 0, kLexFogBlock},
        {"Fog { Range", kTokRange, 0, kLexFogBlock},
        {"Fog { } Off", kTokOff, 0, kLexInitial},
        {"Bind \"v\", Vertex", kTokChannel, 0, kLexInitial},
        {"Bind \"c\", Color", kTokChannel, 1, kLexInitial},
        {"Bind \"c\", Color0", kTokChannel, 1, kLexInitial},
        {"Bind \"n\", Normal", kTokChannel, 2, kLexInitial},
        {"Bind \"t\", TexCoord", kTokChannel, 3, kLexInitial},
        {"Bind \"t\", TexCoord0", kTokChannel, 4, kLexInitial},
        {"Bind \"t\", texcoord7", kTokChannel, 11, kLexInitial},
        {"Bind \"a\", Attr0", kTokChannel, 12, kLexInitial},
        {"Bind \"a\", Attr15", kTokChannel, 27, kLexInitial},
        {"SetTexture [_T] { combine Previous", kTokSource, 0, kLexTextureBlock},
        {"SetTexture [_T] { combine Texture", kTokSource, 1, kLexTextureBlock},
        {"SetTexture [_T] { combine Constant", kTokSource, 2, kLexTextureBlock},
        {"SetTexture [_T] { combine Primary", kTokSource, 3, kLexTextureBlock},
        {"SetTexture [_T] { combine Previous Alpha", kTokSource, 4, kLexTextureBlock},
        {"SetTexture [_T] { combine Texture alpha", kTokSource, 5, kLexTextureBlock},
        {"SetTexture [_T] { combine Constant Alpha", kTokSource, 6, kLexTextureBlock},
        {"SetTexture [_T] { combine Primary Alpha", kTokSource, 7, kLexTextureBlock},
        {"SetTexture [_T] { combine Texture  Alpha", kTokIdent, 0, kLexTextureBlock},
        {"SetTexture [_T] { One", kTokOne, 0, kLexTextureBlock},
        {"SetTexture [_T] { ConstantColor", kTokConstantColor, 0, kLexTextureBlock},
        {"SetTexture [_T] { Vector", kTokVector, 0, kLexTextureBlock},
        {"SetTexture [_T] { Cube", kTokTexDim, 4, kLexTextureBlock},
        {"SetTexture [_T] { Range", kTokIdent, 0, kLexTextureBlock},
        {"SetTexture [_T] { TexGen CubeNormal", kTokTexGenMode, 0, kLexTextureBlock},
        {"SetTexture [_T] { TexGen", kTokTexGen, 0, kLexTexGenMode},
        {"SetTexture [_T] { }", '}', 0, kLexInitial},
        {"One", kTokBlendFactor, 1, kLexInitial},
        {"OneMinusSrcAlpha", kTokBlendFactor, 10, kLexInitial},
        {"ConstantColor", kTokBlendFactor, 1, kLexInitial},
        {"HSLLuminosity", kTokBlendOperation, 35, kLexInitial},
        {"Front", kTokCullValue, 1, kLexInitial},
        {"2DArray", kTokTexDim, 5, kLexTextureBlock},
        {"3D", kTokTexDim, 3, kLexTextureBlock},
        {"Rect", kTokTexDim, 2, kLexTextureBlock},
        {"Any", kTokTexDim, 6, kLexTextureBlock},
        {"True", kTokOn, 0, kLexInitial},
        {"False", kTokOff, 0, kLexInitial},
        {"Int", kTokFloatType, 0, kLexInitial},
        {"ColorMaterial", kTokColorMaterial, 0, kLexColorMaterialMode},
        {"ColorMaterial Emission", kTokColorMaterialMode, 1, kLexInitial},
        {"ColorMaterial ,;x\n/* AmbientAndDiffuse", kTokColorMaterialMode, 2, kLexInitial},
    };
    for (const Case& c : cases)
    {
        ShaderErrors errors;
        const std::string text = c.text;
        ShaderTextLexer lexer(text.data(), text.size(), errors);
        ShaderTokenValue v;
        int32_t last = kTokEnd, value = 0;
        // Token and value are copied inside the loop, so whatever the final call leaves in v does
        // not count. The condition is read once the text has ended.
        for (int32_t t; (t = lexer.Next(v)) != kTokEnd;)
        {
            last = t;
            value = v.ival;
        }
        EXPECT_EQ(last, c.token) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(lexer.GetCondition(), c.after) << c.text;
        EXPECT_TRUE(errors.GetErrors().empty()) << c.text;
    }
}

TEST(ShaderTextLexerTest, LineBreakVariantsCountOneLineEach)
{
    const struct
    {
        const char* breaks;
        int32_t line;
    } cases[] = {{"\n", 2}, {"\r", 2}, {"\r\n", 2}, {"\n\r", 2}, {"\n\n", 3}, {"\r\r", 3}, {"\r\n\r\n", 3},
                 {"\n\r\n", 3}, {"// x\n", 2}, {"/* \n\r\n */", 3}};
    for (const auto& c : cases)
    {
        // The second round puts the same characters inside a string, where breaks must count alike
        // and comment marks are plain text.
        for (const char* quote : {"", "\""})
        {
            const std::string text = std::string("A ") + quote + c.breaks + quote + " B";
            const auto t = LexText(text);
            ASSERT_FALSE(t.empty());
            EXPECT_EQ(t.back().sval, "B");
            EXPECT_EQ(t.back().line, c.line) << "quoted " << (*quote != '\0');
        }
    }
}

TEST(ShaderTextLexerTest, CommentsAndDirectives)
{
    {
        ShaderErrors errors;
        // Comments nest: the first closing mark ends the inner comment and the second the outer
        // one, which leaves X to be lexed.
        const auto t = LexText("/* a /* b */ c */ X", errors);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].sval, "X");
        EXPECT_TRUE(errors.GetErrors().empty());
    }
    {
        ShaderErrors errors;
        // Here the outer comment stays open, so X is swallowed and Y is the single token. The
        // message carries the line where the text ends, 3, not the line where the comment began.
        EXPECT_TRUE(LexText("Y\n/* a /* b */ c X\n", errors).size() == 1u);
        EXPECT_EQ(LexMessages(errors),
                  (std::vector<std::pair<std::string, int32_t>>{
                      {"E:Parse error: Block comment not closed (EOF in comment)", 3}}));
    }
    {
        ShaderErrors errors;
        // The number in #line is given to the line after it, so B is on 40 and C on 7, then #error
        // is on 8 and E on 9. The directive name ignores case, and #warning works behind a token
        // on the same line.
        const auto t = LexText("A\n#line 40\nB\n#LINE\t7\nC #warning  careful now\n#error bad thing\nE", errors);
        ASSERT_EQ(t.size(), 4u);
        EXPECT_EQ(t[1].line, 40);
        EXPECT_EQ(t[2].line, 7);
        EXPECT_EQ(t[3].line, 9);
        // The error comes first although the warning was met earlier, so this list is not in text
        // order.
        EXPECT_EQ(LexMessages(errors),
                  (std::vector<std::pair<std::string, int32_t>>{{"E:bad thing", 8}, {"W:careful now", 7}}));
    }
    {
        ShaderErrors errors;
        // A number too large for int32_t is clamped, not wrapped.
        const auto t = LexText("#line 99999999999999999999\nA", errors);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].line, INT32_MAX);
    }
    const struct
    {
        const char* text;
        const char* message;
    } unterminated[] = {{"A\n#warning\nB", "E:Parse error: #warning not terminated"},
                        {"A\n#error   \r\nB", "E:Parse error: #error not terminated"},
                        {"A\n#warning", "E:Parse error: #warning not terminated"}};
    for (const auto& c : unterminated)
    {
        ShaderErrors errors;
        // A directive without a message stops the lexer, whether a line break, blanks or the end
        // of the text follows it. B is therefore not returned, and A is the one token.
        EXPECT_EQ(LexText(c.text, errors).size(), 1u) << c.text;
        EXPECT_EQ(LexMessages(errors), (std::vector<std::pair<std::string, int32_t>>{{c.message, 2}})) << c.text;
    }
}
