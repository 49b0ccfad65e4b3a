/*
 * Turns shader text into a ParserShader tree by recursive descent, with one token of lookahead.
 * ParseShaderText strips a leading byte-order mark, runs a one-shot parser over the text and
 * returns the tree, or null when parsing stopped early. Render state lives on a stack: entering a
 * Category, SubShader or Pass copies the enclosing state, commands change the copy, and a pass
 * stores a snapshot before the copy is popped. Programs and texture stages wait in pending fields
 * until their pass closes. The first failure sets a sticky status that makes the later token
 * checks fail, so the recursion unwinds quickly.
 */
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/Parser/ShaderTextLexer.h"

#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <cassert>
#include <cmath>
#include <climits>
#include <cstring>

namespace Shadeform
{
// Named, not anonymous: the library builds its files in batches, where
// file-local names of different files would meet.
namespace ParserDetail
{
// Each nested block holds about this many entries of a table-driven
// parser's stack, whose limit the nesting limit follows.
constexpr int32_t kShaderTextStackPerBlock = 4;
// With 4 entries per block, depth 2500 gives exactly 10000 and passes; depth 2501 gives 10004 and
// stops the parse. This also bounds the C++ recursion of nested Category blocks and the number of
// state copies.
constexpr int32_t kShaderTextStackLimit = 10000;

int32_t PropertyId(const std::string& name)
{
    FastPropertyName id;
    id.Init(name.c_str());
    return id.index;
}

// Changes the bytes a to z and nothing else, so the result does not depend on the locale and
// multi-byte characters stay intact. Taken by value so that callers can move a name in and assign
// the result back to the same variable.
std::string UpperAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

// The result is a 1-based slot: "vp" gives 1, "fp" gives 2, "dp" gives 5. The match is exact and
// case-sensitive. 0 means no known kind, which ParseProgram must test for before it uses the
// result as an index into m_PendingPrograms.
int32_t StageFromProgramName(const std::string& s)
{
    static const char* const kNames[] = {"vp", "fp", "gp", "hp", "dp"};
    for (int32_t i = 0; i < 5; ++i)
        if (s == kNames[i])
            return i + 1;
    return 0;
}

// Contract of the parse methods: on entry m_Token is the first token not yet consumed, and on
// success it is the token after the construct. A false result means that m_Status is already set,
// so callers just pass it on. An instance parses one text and keeps references to the errors,
// hooks and root, which must outlive it.
class ShaderTextParser
{
public:
    ShaderTextParser(const char* text, size_t length, int32_t rendererId, ShaderErrors& errors,
                     const ShaderTextHooks& hooks, ParserShader& root)
        : m_Lexer(text, length, errors), m_Errors(errors), m_Hooks(hooks), m_Root(root), m_RendererId(rendererId)
    {
        // The bottom entry holds the default state and is not tied to any block. It keeps State()
        // valid before the first Enter and gives the outermost block something to copy.
        m_States.push_back(MakeDefaultParsedPassState());
    }

    // 0 success, 1 syntax error, 2 nesting too deep.
    int Run()
    {
        // Loads the lookahead; the parse methods assume that m_Token already holds their first
        // token.
        Advance();
        // Text left over after the shader's closing brace is an error too. If ParseShader failed,
        // the error has been recorded and the second test is skipped.
        if (ParseShader() && m_Token != kTokEnd)
            SyntaxError();
        return m_Status;
    }

private:
    // --- tokens ---
    void Advance() { m_Token = m_Lexer.Next(m_Value); }
    bool Is(int32_t t) const { return m_Token == t; }
    void SyntaxError() { Stop(1, "syntax error"); }
    void Stop(int status, const char* message)
    {
        // The first failure wins. Callers may therefore report again after a nested failure, as
        // ParseFog does, without a second message and without turning status 2 into 1.
        if (m_Status != 0)
            return;
        // The line is where the lexer stands after reading the lookahead token. The final false
        // marks an error; Warn passes true.
        m_Errors.AddShaderError(std::string("Parse error: ") + message, m_Lexer.GetLine(), false);
        m_Status = status;
    }
    // Also refuses a matching token once the parse has failed, so no further input is consumed on
    // the way out. Other methods use "return Expect(x)" on a token they know is not x, simply to
    // record the error and return false.
    bool Expect(int32_t t)
    {
        if (m_Status != 0 || m_Token != t)
        {
            SyntaxError();
            return false;
        }
        Advance();
        return true;
    }
    // A token that carries text: a string or a property reference.
    bool TakeText(int32_t token, std::string& out)
    {
        // Expect cannot succeed here, since either the status is set or the token differs; it
        // serves to report the error and return false.
        if (m_Status != 0 || m_Token != token)
            return Expect(token);
        // The text must be taken before Advance, because the lexer writes the next token into the
        // same m_Value.
        out = std::move(m_Value.sval);
        Advance();
        return true;
    }
    bool TakeString(std::string& out) { return TakeText(kTokString, out); }
    bool TakePropRef(std::string& out) { return TakeText(kTokPropRef, out); }
    bool TakeNumber(float& out)
    {
        if (m_Status != 0 || m_Token != kTokNumber)
            return Expect(kTokNumber);
        out = m_Value.fval;
        Advance();
        return true;
    }
    // Integers arrive as floats, which hold whole numbers exactly up to 16777216. A fraction is
    // accepted and cut toward zero, so 2.9 becomes 2. On failure the output keeps its old value,
    // which may be an inherited one.
    bool TakeInt(int32_t& out)
    {
        float f;
        if (!TakeNumber(f))
            return false;
        out = SaturatingTruncateToInt32(f);
        return true;
    }
    // A keyword of the given kind (its lexer value) or a property reference.
    bool TakeValue(int32_t keywordToken, ShaderStateValue& out)
    {
        // A property reference is accepted whatever keyword kind was asked for. Callers that need
        // a fixed value have to reject it themselves, as ParseFog does for the mode.
        if (m_Status == 0 && m_Token == kTokPropRef)
        {
            out = ShaderStateValue::Property(FastPropertyName{PropertyId(m_Value.sval)});
            Advance();
            return true;
        }
        if (m_Status == 0 && m_Token == keywordToken)
        {
            // Numbers carry their value in fval, while the other keywords carry a code in ival.
            // Both end up as a float constant, so one value type serves numbers and enumerated
            // states alike.
            out = keywordToken == kTokNumber ? ShaderStateValue::Constant(m_Value.fval)
                                             : ShaderStateValue::Constant(float(m_Value.ival));
            Advance();
            return true;
        }
        SyntaxError();
        return false;
    }
    bool TakeNumberValue(ShaderStateValue& out) { return TakeValue(kTokNumber, out); }
    bool TakeBool(ShaderStateValue& out)
    {
        if (m_Status == 0 && (m_Token == kTokOn || m_Token == kTokOff))
        {
            out = ShaderStateValue::Constant(m_Token == kTokOn ? 1.0f : 0.0f);
            Advance();
            return true;
        }
        // Passing the property token as the keyword leaves a single accepted form: TakeValue tests
        // for a property first, so its constant branch cannot be reached from here.
        return TakeValue(kTokPropRef, out);
    }
    // Unlike TakeBool this takes no property reference, because the result is a plain bool with no
    // room for a property id.
    bool TakeFlag(bool& out)
    {
        if (m_Status == 0 && (m_Token == kTokOn || m_Token == kTokOff))
        {
            out = m_Token == kTokOn;
            Advance();
            return true;
        }
        SyntaxError();
        return false;
    }
    // Accepts one property reference for the whole colour, or "(r, g, b [, a])" in which each
    // component may itself be a number or a property reference.
    bool TakeColor(ParsedColor& out)
    {
        if (m_Status == 0 && m_Token == kTokPropRef)
        {
            // Resets the target first, so components set by an enclosing block do not survive
            // beside the new property.
            out = ParsedColor();
            out.name = m_Value.sval;
            out.property = PropertyId(m_Value.sval);
            Advance();
            return true;
        }
        // Built in a local because the target is often inherited state: a list that fails halfway
        // leaves it unchanged.
        ParsedColor c;
        if (!Expect('('))
            return false;
        for (int i = 0; i < 4; ++i)
        {
            // A closing brace is allowed in place of the fourth component, so "(1, 0, 0)" gets
            // alpha 1. "(1, 0, 0,)" fails, because the comma is still the current token here and
            // commits the loop to reading another value.
            if (i == 3 && Is(')'))
            {
                c.rgba[3] = ShaderStateValue::Constant(1.0f);
                break;
            }
            if ((i > 0 && !Expect(',')) || !TakeNumberValue(c.rgba[i]))
                return false;
        }
        if (!Expect(')'))
            return false;
        out = std::move(c);
        return true;
    }
    // "(" x "," y "," z ["," w] ")"; w is 1 when left out.
    bool TakeVector(float out[4])
    {
        if (!Expect('('))
            return false;
        // Preset before the loop, which stops at ")" without touching w. The components go
        // straight into the caller's array, so a failed call can leave it partly filled.
        out[3] = 1.0f;
        for (int i = 0; i < 4; ++i)
        {
            if (i == 3 && Is(')'))
                break;
            if ((i > 0 && !Expect(',')) || !TakeNumber(out[i]))
                return false;
        }
        return Expect(')');
    }
    void Warn(const std::string& message) { m_Errors.AddShaderError(message, m_Lexer.GetLine(), true); }

    // The reference points into a vector that Enter may reallocate and Leave shortens, so do not
    // hold it across either call.
    ParsedPassState& State() { return m_States.back(); }
    // Opens a nested block. The depth is checked before the state is copied, so text that nests
    // too deeply stops with status 2 instead of growing the stack further.
    bool Enter()
    {
        if (++m_Depth * kShaderTextStackPerBlock > kShaderTextStackLimit)
        {
            Stop(2, "memory exhausted");
            return false;
        }
        // The copy is how a block inherits what its parents have set so far, while its own
        // commands stay invisible to them. The standard allows push_back of an element of the same
        // vector, even when it reallocates.
        m_States.push_back(m_States.back());
        return true;
    }
    // Reached on success paths only. A failed block returns without it and leaves the stack
    // unbalanced, which does no harm because the parse is over by then. Read whatever is needed
    // from State() before this call.
    void Leave()
    {
        --m_Depth;
        m_States.pop_back();
    }

    // --- shader ---
    bool ParseShader()
    {
        if (!Expect(kTokShader) || !TakeString(m_Root.name))
            return false;
        // Set as soon as the name is known, so it is in place while the rest of the text is
        // parsed. ParseShaderText has cleared it beforehand.
        SetCurrentShaderName(m_Root.name);
        if (!Expect('{'))
            return false;
        // The block is optional but has to come first: ParseShaderItem does not accept the
        // keyword, so a later or second Properties block is a syntax error.
        if (Is(kTokProperties))
        {
            Advance();
            if (!Expect('{'))
                return false;
            while (m_Status == 0 && !Is('}'))
                if (!ParseProperty())
                    return false;
            if (!Expect('}'))
                return false;
        }
        while (m_Status == 0 && !Is('}'))
            if (!ParseShaderItem())
                return false;
        return Expect('}');
    }

    // Grammar: attributes, identifier, "(" description "," type ")" "=" default. The type keyword
    // decides both the form of the default and the layout of the four values. The property is
    // added once its whole definition has parsed.
    bool ParseProperty()
    {
        std::vector<std::string> attributes;
        // Attributes reach the parser as property-reference tokens, zero or more of them, kept in
        // the order written.
        while (Is(kTokPropRef))
        {
            attributes.push_back(std::move(m_Value.sval));
            Advance();
        }
        if (!Is(kTokIdent))
            return Expect(kTokIdent);
        std::string name = std::move(m_Value.sval);
        Advance();
        std::string description;
        if (!Expect('(') || !TakeString(description) || !Expect(','))
            return false;
        float values[4] = {0, 0, 0, 0};
        switch (m_Token)
        {
            case kTokColor:
            case kTokVector:
            {
                // Both types share one grammar, so the difference must be saved before Advance
                // replaces m_Token.
                const int32_t type = Is(kTokColor) ? kParsedPropColor : kParsedPropVector;
                Advance();
                if (!Expect(')') || !Expect('=') || !TakeVector(values))
                    return false;
                AddParsedProperty(m_Root.properties, name, description, attributes, type, values);
                return true;
            }
            case kTokFloatType:
            {
                Advance();
                if (!Expect(')') || !Expect('='))
                    return false;
                // The default's form overrides the declared type. A float property with default
                // (1, 2, 3) is stored as a vector with the values 1, 2, 3, 1.
                if (Is('('))
                {
                    if (!TakeVector(values))
                        return false;
                    AddParsedProperty(m_Root.properties, name, description, attributes, kParsedPropVector, values);
                    return true;
                }
                if (!TakeNumber(values[0]))
                    return false;
                AddParsedProperty(m_Root.properties, name, description, attributes, kParsedPropFloat, values);
                return true;
            }
            case kTokRange:
            {
                Advance();
                // The default goes into slot 0 and the bounds into slots 1 and 2, although the
                // bounds are written first. Range(2, 8) with default 5 gives 5, 2, 8, 0. The two
                // closing parentheses end the range and then the property's own list.
                if (!Expect('(') || !TakeNumber(values[1]) || !Expect(',') || !TakeNumber(values[2]) ||
                    !Expect(')') || !Expect(')') || !Expect('=') || !TakeNumber(values[0]))
                    return false;
                AddParsedProperty(m_Root.properties, name, description, attributes, kParsedPropRange, values);
                return true;
            }
            case kTokTexDim:
            {
                int32_t dimension = m_Value.ival;
                Advance();
                std::string texture;
                if (!Expect(')') || !Expect('=') || !TakeString(texture))
                    return false;
                // The options get the dimension by reference and may replace the one named in the
                // type, so the property is added after them.
                if (Is('{') && !ParseTextureOptions(dimension))
                    return false;
                AddParsedProperty(m_Root.properties, name, description, attributes, kParsedPropTexture, values,
                                  texture, dimension);
                return true;
            }
            default: SyntaxError(); return false;
        }
    }

    // Called with "{" as the current token, which the first Advance consumes. Of the options, just
    // the dimension has an effect; the rest are checked for syntax and dropped, some with a
    // warning.
    bool ParseTextureOptions(int32_t& dimension)
    {
        Advance();
        while (m_Status == 0 && !Is('}'))
        {
            switch (m_Token)
            {
                case kTokTexDim:
                    // The last dimension keyword wins, over the property's type as well as over
                    // earlier options.
                    dimension = m_Value.ival;
                    Advance();
                    break;
                case kTokTexGen:
                    Advance();
                    if (!Expect(kTokTexGenMode))
                        return false;
                    Warn("Fixed function TexGen used; it doesn't do anything now");
                    break;
                case kTokMatrix:
                {
                    Advance();
                    std::string matrix;
                    if (!TakePropRef(matrix))
                        return false;
                    Warn("Fixed function texture matrix '" + matrix + "' used; they don't do anything now");
                    break;
                }
                case kTokLightmapMode: Advance(); break;
                default: SyntaxError(); return false;
            }
        }
        return Expect('}');
    }

    // Handles what may stand directly in the shader or in a Category. A Category calls this again
    // for its contents, with Enter limiting the depth. Fallbacks, dependencies and the custom
    // editor are written to the root however deeply they are nested.
    bool ParseShaderItem()
    {
        switch (m_Token)
        {
            case kTokSubShader: return ParseSubShader();
            case kTokCategory:
            {
                Advance();
                if (!Expect('{') || !Enter())
                    return false;
                // State commands must come before the first item, so that each SubShader in the
                // block inherits the complete state. One placed after an item reaches
                // ParseShaderItem and is a syntax error.
                while (m_Status == 0 && IsStateCommand())
                    if (!ParseStateCommand())
                        return false;
                while (m_Status == 0 && !Is('}'))
                    if (!ParseShaderItem())
                        return false;
                if (!Expect('}'))
                    return false;
                Leave();
                return true;
            }
            case kTokFallback:
                Advance();
                if (Is(kTokOff))
                {
                    Advance();
                    m_Root.fallbackOff = true;
                    return true;
                }
                if (!TakeString(m_Root.fallback))
                    return false;
                // A number may follow the name. It has to be well formed, but its value is
                // discarded.
                if (Is(','))
                {
                    float ignored;
                    Advance();
                    return TakeNumber(ignored);
                }
                return true;
            case kTokDependency:
            {
                Advance();
                std::pair<std::string, std::string> dependency;
                if (!TakeString(dependency.first) || !Expect('=') || !TakeString(dependency.second))
                    return false;
                // Appended in text order, with repeated names kept as separate entries.
                m_Root.dependencies.push_back(std::move(dependency));
                return true;
            }
            case kTokCustomEditor: Advance(); return TakeString(m_Root.customEditor);
            default: SyntaxError(); return false;
        }
    }

    // State commands come first and apply to the passes that follow, then at least one pass. Tags
    // and LOD belong to the SubShader itself and are taken from the state at the end, including
    // values inherited from a Category.
    bool ParseSubShader()
    {
        Advance();
        if (!Expect('{') || !Enter())
            return false;
        while (m_Status == 0 && IsStateCommand())
            if (!ParseStateCommand())
                return false;
        auto subShader = std::make_unique<ParserSubShader>();
        // Runs at least once, so a SubShader without a pass is a syntax error: ParsePass meets the
        // closing brace and fails.
        do
        {
            std::unique_ptr<ParserBasePass> pass;
            if (!ParsePass(pass))
                return false;
            subShader->passes.push_back(std::move(pass));
        } while (m_Status == 0 && !Is('}'));
        if (m_Status != 0)
            return false;
        // Each pass worked on its own copy and has popped it again, so this state still holds what
        // the SubShader's own commands set. It must be read before Leave discards it.
        subShader->tags = State().tags;
        subShader->lod = State().lod;
        m_Root.subShaders.push_back(std::move(subShader));
        // The loop above ended at the closing brace, so this consumes it without a further check.
        Advance();
        Leave();
        return true;
    }

    // Three forms produce a pass: UsePass with just a name, GrabPass with a small block of its
    // own, and a full Pass. Only the last one enters a state block, so the other two carry no
    // inherited render state or tags.
    bool ParsePass(std::unique_ptr<ParserBasePass>& out)
    {
        if (Is(kTokUsePass))
        {
            Advance();
            std::string name;
            if (!TakeString(name))
                return false;
            out = std::make_unique<ParserUsePass>(std::move(name));
            return true;
        }
        if (Is(kTokGrabPass))
        {
            Advance();
            auto grab = std::make_unique<ParserGrabPass>();
            if (!Expect('{'))
                return false;
            // The items may come in any order or be absent. A repeated texture or pass name
            // replaces the earlier one, while repeated tag blocks add to the same map.
            while (m_Status == 0 && !Is('}'))
            {
                if (Is(kTokString))
                {
                    grab->textureName = std::move(m_Value.sval);
                    Advance();
                }
                else if (Is(kTokName))
                {
                    Advance();
                    if (!TakeString(grab->name))
                        return false;
                    grab->name = UpperAscii(std::move(grab->name));
                }
                else if (Is(kTokTags))
                {
                    Advance();
                    if (!ParseTags(grab->tags))
                        return false;
                }
                else
                {
                    SyntaxError();
                    return false;
                }
            }
            if (!Expect('}'))
                return false;
            out = std::move(grab);
            return true;
        }
        if (!Expect(kTokPass) || !Expect('{') || !Enter())
            return false;
        // Program and SetTexture also parse as state commands in Category and SubShader blocks and
        // fill these same pending fields. Clearing them here keeps such leftovers out of this
        // pass.
        for (auto& program : m_PendingPrograms)
            program.reset();
        m_PendingStages.clear();
        // No IsStateCommand test is needed: a pass contains nothing but commands, and
        // ParseStateCommand reports anything else, including the end of the text.
        while (m_Status == 0 && !Is('}'))
            if (!ParseStateCommand())
                return false;
        if (m_Status != 0)
            return false;
        // Snapshots the inherited state together with the pass's own commands. This has to happen
        // before Leave pops the entry.
        auto pass = std::make_unique<ParserPass>(State());
        pass->stages = std::move(m_PendingStages);
        // A moved-from vector is valid but its content is unspecified, so clearing makes it surely
        // empty for the next pass.
        m_PendingStages.clear();
        for (int i = 0; i < kParserStageCount; ++i)
            pass->programs[i] = std::move(m_PendingPrograms[i]);
        out = std::move(pass);
        Advance();
        Leave();
        return true;
    }

    // After the Tags keyword.
    bool ParseTags(ShaderTagMap& tags)
    {
        if (!Expect('{'))
            return false;
        // Without a registry the block is still parsed and checked, but no tags are stored.
        ShaderTagRegistry* registry = GetShaderTagRegistry();
        while (m_Status == 0 && !Is('}'))
        {
            std::string key, value;
            if (!TakeString(key) || !Expect('=') || !TakeString(value))
                return false;
            // Keys and values are both stored as registry ids. A repeated key takes the later
            // value, and in an inherited map the keys not mentioned here keep their values.
            if (registry != nullptr)
                tags[registry->GetID(key)] = registry->GetID(value);
        }
        return Expect('}');
    }

    // Tells Category and SubShader blocks where their leading commands end. The list must match
    // the cases of ParseStateCommand: a command missing here would end the list early and then
    // fail as an unknown item or pass.
    bool IsStateCommand() const
    {
        switch (m_Token)
        {
            case kTokName: case kTokTags: case kTokLOD: case kTokCull: case kTokZWrite: case kTokZTest:
            case kTokAlphaTest: case kTokAlphaToMask: case kTokOffset: case kTokBlend: case kTokBlendOp:
            case kTokColorMask: case kTokColor: case kTokLighting: case kTokSeparateSpecular:
            case kTokColorMaterial: case kTokMaterial: case kTokFog: case kTokStencil: case kTokBindChannels:
            case kTokGpuProgramID: case kTokProgram: case kTokSetTexture:
                return true;
            default: return false;
        }
    }

    // Parses one command into the current block's state. Most cases overwrite a field of the
    // inherited copy; Program and SetTexture go to the pending fields instead, and tags and
    // channel bindings are combined with what is already there.
    bool ParseStateCommand()
    {
        // The reference stays valid throughout, because none of the cases below calls Enter or
        // Leave.
        ParsedPassState& s = State();
        // Saved before Advance, so that the cases can test the token after the keyword with Is().
        const int32_t token = m_Token;
        Advance();
        switch (token)
        {
            case kTokName:
                if (!TakeString(s.name))
                    return false;
                s.name = UpperAscii(std::move(s.name));
                return true;
            case kTokTags: return ParseTags(s.tags);
            case kTokLOD: return TakeInt(s.lod);
            case kTokCull:
                // Off is a token of its own rather than a cull value, so TakeValue would reject
                // it.
                if (Is(kTokOff))
                {
                    Advance();
                    s.cull = ShaderStateValue::Constant(0.0f);
                    return true;
                }
                return TakeValue(kTokCullValue, s.cull);
            case kTokZWrite: return TakeBool(s.zWrite);
            case kTokZTest:
                if (Is(kTokOn) || Is(kTokOff))
                {
                    // On becomes 4 and Off becomes 0, the same codes that AlphaTest uses. The
                    // token has to be read before Advance.
                    s.zTest = ShaderStateValue::Constant(Is(kTokOn) ? 4.0f : 0.0f);
                    Advance();
                    return true;
                }
                return TakeValue(kTokCompareValue, s.zTest);
            case kTokAlphaTest:
                // Off leaves the reference value alone, because the command has no operand for it.
                // The other forms require one: "On 0.5" stores function 4 and reference 0.5.
                if (Is(kTokOff))
                {
                    Advance();
                    s.alphaTestFunc = 0;
                    return true;
                }
                if (Is(kTokOn) || Is(kTokCompareValue))
                {
                    s.alphaTestFunc = Is(kTokOn) ? 4 : m_Value.ival;
                    Advance();
                    return TakeNumberValue(s.alphaTestRef);
                }
                SyntaxError();
                return false;
            case kTokAlphaToMask: return TakeBool(s.alphaToMask);
            case kTokOffset:
                return TakeNumberValue(s.offsetFactor) && Expect(',') && TakeNumberValue(s.offsetUnits);
            case kTokBlend:
                if (Is(kTokOff))
                {
                    Advance();
                    // Off is stored as the factors 1 and 0 for colour and alpha alike, so an
                    // inherited alpha pair is overwritten too.
                    s.srcBlend = s.srcBlendAlpha = ShaderStateValue::Constant(1.0f);
                    s.destBlend = s.destBlendAlpha = ShaderStateValue::Constant(0.0f);
                    return true;
                }
                // One pair sets both colour and alpha, while a second pair after a comma sets
                // alpha separately. Each factor may be a property reference.
                if (!TakeValue(kTokBlendFactor, s.srcBlend) || !TakeValue(kTokBlendFactor, s.destBlend))
                    return false;
                if (Is(','))
                {
                    Advance();
                    return TakeValue(kTokBlendFactor, s.srcBlendAlpha) && TakeValue(kTokBlendFactor, s.destBlendAlpha);
                }
                // Without this copy, a Blend with one pair would keep the alpha factors of an
                // enclosing block.
                s.srcBlendAlpha = s.srcBlend;
                s.destBlendAlpha = s.destBlend;
                return true;
            case kTokBlendOp:
                if (!TakeValue(kTokBlendOperation, s.blendOp))
                    return false;
                if (Is(','))
                {
                    Advance();
                    return TakeValue(kTokBlendOperation, s.blendOpAlpha);
                }
                // Alpha follows colour when it is not given, for the same reason as in Blend.
                s.blendOpAlpha = s.blendOp;
                return true;
            case kTokColorMask: return TakeValue(kTokColorMaskValue, s.colorMask);
            case kTokColor: return TakeColor(s.color);
            case kTokLighting: return TakeFlag(s.lighting);
            case kTokSeparateSpecular: return TakeFlag(s.separateSpecular);
            case kTokColorMaterial:
                if (!Is(kTokColorMaterialMode))
                    return Expect(kTokColorMaterialMode);
                s.colorMaterial = m_Value.ival;
                Advance();
                return true;
            case kTokMaterial: return ParseMaterial(s);
            case kTokFog: return ParseFog(s);
            case kTokStencil: return ParseStencil(s);
            case kTokBindChannels: return ParseBindChannels(s);
            case kTokGpuProgramID: return TakeInt(s.gpuProgramID);
            case kTokProgram: return ParseProgram();
            case kTokSetTexture: return ParseTextureStage();
            default: SyntaxError(); return false;
        }
    }

    // "{" {item} "}" where each item starts with a keyword; `item` gets the
    // keyword, already consumed, and answers whether it parsed.
    template <class Item>
    bool KeywordBlock(Item&& item)
    {
        if (!Expect('{'))
            return false;
        while (m_Status == 0 && !Is('}'))
        {
            // Saved before Advance moves on to the operand. At the end of the text this is
            // kTokEnd, which the callers' default cases report as an error, so an unclosed block
            // cannot loop forever.
            const int32_t token = m_Token;
            Advance();
            if (!item(token))
                return false;
        }
        return Expect('}');
    }

    bool ParseMaterial(ParsedPassState& s)
    {
        return KeywordBlock([&](int32_t token) {
            switch (token)
            {
                case kTokAmbient: return TakeColor(s.matAmbient);
                case kTokDiffuse: return TakeColor(s.matDiffuse);
                case kTokSpecular: return TakeColor(s.matSpecular);
                case kTokEmission: return TakeColor(s.matEmission);
                case kTokShininess: return TakeNumberValue(s.shininess);
                default: SyntaxError(); return false;
            }
        });
    }

    bool ParseFog(ParsedPassState& s)
    {
        return KeywordBlock([&](int32_t token) {
            switch (token)
            {
                case kTokMode:
                {
                    ShaderStateValue mode;
                    // The mode is stored as a plain integer, so a property reference, which
                    // TakeValue lets through, is turned down here. If TakeValue has already
                    // failed, the extra report has no effect.
                    if (!TakeValue(kTokFogMode, mode) || mode.name.IsValid())
                    {
                        SyntaxError();
                        return false;
                    }
                    s.fogMode = int32_t(mode.val);
                    return true;
                }
                case kTokColor: return TakeColor(s.fogColor);
                case kTokDensity: return TakeNumberValue(s.fogDensity);
                case kTokRange: return TakeNumberValue(s.fogStart) && Expect(',') && TakeNumberValue(s.fogEnd);
                default: SyntaxError(); return false;
            }
        });
    }

    // The switch only picks a destination and a value kind; the single TakeValue at the end does
    // the reading. The first index of stencilOp is 0 for plain keywords, 1 for Front and 2 for
    // Back, so PassBack writes stencilOp[2][kStencilPass]. A plain keyword leaves the front and
    // back rows alone.
    bool ParseStencil(ParsedPassState& s)
    {
        return KeywordBlock([&](int32_t token) {
            ShaderStateValue* target = nullptr;
            // The default suits the pass, fail and zfail keywords; the reference, the masks and
            // the comparisons override it.
            int32_t kind = kTokStencilOp;
            switch (token)
            {
                case kTokRef: target = &s.stencilRef; kind = kTokNumber; break;
                case kTokReadMask: target = &s.stencilReadMask; kind = kTokNumber; break;
                case kTokWriteMask: target = &s.stencilWriteMask; kind = kTokNumber; break;
                case kTokComp: target = &s.stencilOp[0][kStencilComp]; kind = kTokCompareValue; break;
                case kTokCompFront: target = &s.stencilOp[1][kStencilComp]; kind = kTokCompareValue; break;
                case kTokCompBack: target = &s.stencilOp[2][kStencilComp]; kind = kTokCompareValue; break;
                case kTokStencilPass: target = &s.stencilOp[0][kStencilPass]; break;
                case kTokFail: target = &s.stencilOp[0][kStencilFail]; break;
                case kTokZFail: target = &s.stencilOp[0][kStencilZFail]; break;
                case kTokPassFront: target = &s.stencilOp[1][kStencilPass]; break;
                case kTokFailFront: target = &s.stencilOp[1][kStencilFail]; break;
                case kTokZFailFront: target = &s.stencilOp[1][kStencilZFail]; break;
                case kTokPassBack: target = &s.stencilOp[2][kStencilPass]; break;
                case kTokFailBack: target = &s.stencilOp[2][kStencilFail]; break;
                case kTokZFailBack: target = &s.stencilOp[2][kStencilZFail]; break;
                default: SyntaxError(); return false;
            }
            return TakeValue(kind, *target);
        });
    }

    bool ParseBindChannels(ParsedPassState& s)
    {
        if (!Expect('{'))
            return false;
        // Collected apart from the state and merged after the closing brace, so that the block is
        // handled as a unit and a failed one leaves the inherited bindings as they were.
        ParsedChannelBindings table;
        while (m_Status == 0 && !Is('}'))
        {
            std::string source;
            if (!Expect(kTokBind) || !TakeString(source) || !Expect(','))
                return false;
            if (!Is(kTokChannel))
                return Expect(kTokChannel);
            const int32_t input = m_Value.ival;
            Advance();
            // Passes the error list along, so that binding problems can be reported against it.
            // The bindings inside a subprogram use the variant without one.
            BindParsedChannelValidated(table, ChannelFromName(source), input, m_Errors);
        }
        if (!Expect('}'))
            return false;
        MergeChannelBindings(s.channels, table);
        return true;
    }

    // Gives -1 when no hook is installed. The result goes to the binding functions unchecked, so
    // they have to cope with -1.
    int32_t ChannelFromName(const std::string& name) const
    {
        return m_Hooks.channelFromName != nullptr ? m_Hooks.channelFromName(name.c_str()) : -1;
    }

    // --- programs ---
    bool ParseProgram()
    {
        std::string kind;
        if (!TakeString(kind) || !Expect('{'))
            return false;
        // An unknown kind does not stop the parse here. The body is still read, so that the text
        // after it can be parsed, and the problem is reported at the end of the block.
        const int32_t stage = StageFromProgramName(kind);
        auto program = std::make_unique<ParserProgram>();
        while (m_Status == 0 && !Is('}'))
            if (!ParseSubProgram(*program))
                return false;
        // Reported at the block's closing brace.
        const int32_t line = m_Lexer.GetLine();
        // The line was saved first because Expect loads the next token, which may lie further
        // down.
        if (!Expect('}'))
            return false;
        if (stage == 0)
        {
            // Goes to the error list directly rather than through Stop, so the status stays 0 and
            // the tree is still returned, without this program.
            m_Errors.AddShaderError("Shader program had errors", line, false);
            return true;
        }
        // A second program of the same kind is reported, but it then replaces the first and
        // parsing goes on.
        if (m_PendingPrograms[stage] != nullptr)
            m_Errors.AddShaderError("Shader program of type '" + kind + "' already exists", line, false);
        m_PendingPrograms[stage] = std::move(program);
        return true;
    }

    bool ParseSubProgram(ParserProgram& program)
    {
        if (!Expect(kTokSubProgram))
            return false;
        bool skip = false;
        if (Is(kTokString))
        {
            // The optional string is judged by the hook together with the renderer id. Without a
            // hook nothing is skipped.
            skip = m_Hooks.isProgramForOtherPlatform != nullptr &&
                   m_Hooks.isProgramForOtherPlatform(m_RendererId, m_Value.sval.c_str());
            Advance();
        }
        if (!Expect('{'))
            return false;
        // A skipped subprogram is parsed in full as well: its syntax still has to be valid, and
        // this is how the parser finds its end. Only the storing is left out.
        auto record = std::make_unique<ParserSubProgram>();
        while (m_Status == 0 && !Is('}'))
            if (!ParseSubProgramItem(*record))
                return false;
        if (!Expect('}'))
            return false;
        if (!skip)
            program.subPrograms.push_back(std::move(record));
        return true;
    }

    // Grammar: index, name, then for vectors and matrices a size and an array length. A float
    // vector or a matrix may omit the size and gets 4; the other vector types must give it.
    // Scalars take no numbers after the name, so one there is a syntax error at the next item.
    bool ParseParameter(ParserSubProgram& record, int32_t token)
    {
        ParserParameter p;
        if (!TakeInt(p.index) || !TakePropRef(p.name))
            return false;
        bool matrix = false;
        bool needsCount = false;
        // The type code follows the element kind: 0 float, 1 int, 2 bool, 3 half, 4 short.
        // Scalars, vectors and matrices of the same kind share it and differ in rowsOrColumns and
        // in the list they join.
        switch (token)
        {
            case kTokFloatType: p.type = 0; p.rowsOrColumns = 1; break;
            case kTokScalarInt: p.type = 1; p.rowsOrColumns = 1; break;
            case kTokScalarBool: p.type = 2; p.rowsOrColumns = 1; break;
            case kTokScalarHalf: p.type = 3; p.rowsOrColumns = 1; break;
            case kTokScalarShort: p.type = 4; p.rowsOrColumns = 1; break;
            case kTokVector: p.type = 0; p.rowsOrColumns = 4; break;
            case kTokVectorInt: p.type = 1; needsCount = true; break;
            case kTokVectorBool: p.type = 2; needsCount = true; break;
            case kTokVectorHalf: p.type = 3; needsCount = true; break;
            case kTokVectorShort: p.type = 4; needsCount = true; break;
            case kTokMatrix: p.type = 0; p.rowsOrColumns = 4; matrix = true; break;
            case kTokMatrixHalf: p.type = 3; p.rowsOrColumns = 4; matrix = true; break;
            default: break;
        }
        const bool takesCount = matrix || token == kTokVector || needsCount;
        // For a float vector the numbers "3 8" after the name give rowsOrColumns 3 and arraySize
        // 8. A lone "3" leaves arraySize at its default.
        if (takesCount && (needsCount || Is(kTokNumber)))
        {
            if (!TakeInt(p.rowsOrColumns))
                return false;
            if (Is(kTokNumber) && !TakeInt(p.arraySize))
                return false;
        }
        if (matrix)
            record.AddMatrixParam(std::move(p));
        else
            record.AddVectorParam(std::move(p));
        return true;
    }

    bool ParseSubProgramItem(ParserSubProgram& record)
    {
        const int32_t token = m_Token;
        switch (token)
        {
            case kTokString:
                // Copied by length rather than as a C string, so zero bytes inside the code are
                // kept. A second string in the same subprogram replaces the first.
                record.code.assign(m_Value.sval.begin(), m_Value.sval.end());
                Advance();
                return true;
            case kTokGpuProgramIndex: Advance(); return TakeInt(record.compiledIndex);
            case kTokKeywords:
            {
                Advance();
                if (!Expect('{'))
                    return false;
                std::vector<std::string> names;
                // Stops at the first token that is not a string; Expect then decides whether that
                // was a proper end. An empty list is allowed and still reaches SetKeywords.
                while (Is(kTokString))
                {
                    names.push_back(std::move(m_Value.sval));
                    Advance();
                }
                if (!Expect('}'))
                    return false;
                record.SetKeywords(names);
                return true;
            }
            case kTokBind:
            {
                Advance();
                std::string source;
                if (!TakeString(source))
                    return false;
                if (!Is(kTokChannel))
                    return Expect(kTokChannel);
                // The channel code must be read before Advance replaces m_Value.
                BindParsedChannel(record.channels, ChannelFromName(source), m_Value.ival);
                Advance();
                return true;
            }
            case kTokFloatType: case kTokScalarInt: case kTokScalarBool: case kTokScalarHalf: case kTokScalarShort:
            case kTokVector: case kTokVectorInt: case kTokVectorBool: case kTokVectorHalf: case kTokVectorShort:
            case kTokMatrix: case kTokMatrixHalf:
                Advance();
                return ParseParameter(record, token);
            case kTokSetTexture:
            {
                Advance();
                ParserTextureParameter t;
                // Taken before the new entry is added, so a texture without an explicit index gets
                // its position in the list: the third one gets 2, for both texture and sampler.
                const int32_t count = int32_t(record.textures.size());
                if (Is(kTokPropRef))
                {
                    t.name = std::move(m_Value.sval);
                    Advance();
                    if (!Is(kTokTexDim))
                        return Expect(kTokTexDim);
                    t.dimension = m_Value.ival;
                    Advance();
                    t.index = t.samplerIndex = count;
                }
                else
                {
                    if (!TakeInt(t.index) || !TakePropRef(t.name))
                        return false;
                    if (!Is(kTokTexDim))
                        return Expect(kTokTexDim);
                    t.dimension = m_Value.ival;
                    Advance();
                    // The sampler shares the texture's index unless a number follows the
                    // dimension. Index 3 alone gives 3 and 3; with a trailing 5 it gives texture 3
                    // and sampler 5.
                    t.samplerIndex = t.index;
                    if (Is(kTokNumber) && !TakeInt(t.samplerIndex))
                        return false;
                }
                record.textures.push_back(std::move(t));
                return true;
            }
            case kTokConstBuffer:
            {
                Advance();
                ParserConstantBuffer cb;
                if (!TakeString(cb.name) || !TakeInt(cb.size))
                    return false;
                record.constantBuffers.push_back(std::move(cb));
                return true;
            }
            case kTokBindCB:
            case kTokSetBuffer:
            {
                Advance();
                ParserBindingParameter b;
                // The two commands write their operands in opposite order: BindCB has a string and
                // then the index, SetBuffer the index and then a property reference. The same
                // token picks the list that receives the entry.
                if (token == kTokBindCB ? !(TakeString(b.name) && TakeInt(b.index))
                                        : !(TakeInt(b.index) && TakePropRef(b.name)))
                    return false;
                (token == kTokBindCB ? record.constantBufferBindings : record.buffers).push_back(std::move(b));
                return true;
            }
            default: SyntaxError(); return false;
        }
    }

    // --- fixed-function texture stages ---
    bool ParseTextureStage()
    {
        // Filled locally and appended at the end. The block in braces is optional, so a bare
        // texture name yields a stage with the default settings.
        ParsedTextureStage stage;
        std::string name;
        if (!TakePropRef(name))
            return false;
        stage.texture = PropertyId(name);
        if (Is('{'))
        {
            Advance();
            while (m_Status == 0 && !Is('}'))
            {
                const int32_t token = m_Token;
                Advance();
                if (token == kTokConstantColor)
                {
                    ParsedColor c;
                    if (!TakeColor(c))
                        return false;
                    // Copies the components in either case. With a property reference they are
                    // ParsedColor's defaults, and constantColorProperty holds the id.
                    for (int i = 0; i < 4; ++i)
                        stage.constantColor[i] = c.rgba[i];
                    stage.constantColorProperty = c.property;
                    stage.hasConstantColor = true;
                }
                else if (token == kTokMatrix)
                {
                    std::string matrix;
                    if (!TakePropRef(matrix))
                        return false;
                    // This one matrix name sets a flag on the stage. Others are accepted with a
                    // warning and have no effect.
                    if (matrix == "kavel_LightmapMatrix")
                        stage.usesLightmapMatrix = true;
                    else
                        Warn("Fixed function texture matrix '" + matrix + "' used; they don't do anything now");
                }
                else if (token == kTokCombine)
                {
                    uint32_t color;
                    if (!ParseCombiner(color))
                        return false;
                    // One combiner serves both colour and alpha. A second one after a comma
                    // replaces the alpha part.
                    stage.colorCombiner = stage.alphaCombiner = color;
                    if (Is(','))
                    {
                        Advance();
                        uint32_t alpha;
                        if (!ParseCombiner(alpha))
                            return false;
                        // Sets bit 2 in the first and last source bytes of a separately written
                        // alpha combiner, leaving the operation and scale bytes alone: 0x01010000
                        // becomes 0x01050004.
                        stage.alphaCombiner = alpha | 0x00040004u;
                    }
                }
                else
                {
                    SyntaxError();
                    return false;
                }
            }
            if (!Expect('}'))
                return false;
        }
        // Text order is stage order. The list waits here until the enclosing pass closes and takes
        // it.
        m_PendingStages.push_back(stage);
        return true;
    }

    // Reads a source or "one - source". The inverted form adds 8 to the source code, so source 3
    // gives 3 and "one - 3" gives 11. Packing relies on the result fitting into four bits where it
    // is combined with an operation code.
    bool ParseCombinerSource(uint32_t& out)
    {
        uint32_t add = 0;
        if (Is(kTokOne))
        {
            Advance();
            if (!Expect('-'))
                return false;
            add = 8;
        }
        if (!Is(kTokSource))
            return Expect(kTokSource);
        out = uint32_t(m_Value.ival) + add;
        Advance();
        return true;
    }

    bool IsCombinerSourceStart() const { return Is(kTokOne) || Is(kTokSource); }

    // Reads one combiner expression and packs it into 32 bits, from the top byte down: scale,
    // first source, operation, last source. A single source leaves operation and last source at 0,
    // so source 3 alone gives 0x01030000.
    bool ParseCombiner(uint32_t& out)
    {
        uint32_t first = 0, op = 0, last = 0;
        if (!ParseCombinerSource(first))
            return false;
        if (Is('*'))
        {
            Advance();
            uint32_t second;
            if (!ParseCombinerSource(second))
                return false;
            // Assumes a plain product, with the second factor as the last source. The branch below
            // rewrites both values if a third operand follows.
            op = 1;
            last = second;
            if (Is('+') || Is('-'))
            {
                const bool plus = Is('+');
                Advance();
                const bool plusMinus = plus && Is('-');
                if (plusMinus)
                    Advance();
                // The retired forms still parse: they warn and are packed exactly like "a * b +
                // c".
                if (!plus)
                    Warn("Support for SetTexture combiner *- has been removed");
                else if (plusMinus)
                    Warn("Support for SetTexture combiner *+- has been removed");
                if (!ParseCombinerSource(last))
                    return false;
                // With three operands the middle one moves into the low four bits of the
                // operation. Sources 1 * 2 + 3 give operation 0xA2 and, unscaled, the word
                // 0x0101A203.
                op = 0xA0u | second;
            }
        }
        else if (Is('+') || Is('-') || Is(kTokLerp) || Is(kTokDot3) || Is(kTokDot3rgba))
        {
            const int32_t token = m_Token;
            Advance();
            // Addition is the starting value. The retired "+-", dot3 and dot3rgba forms warn and
            // keep it, while subtraction and lerp replace it.
            op = 2;
            if (token == '+' && Is('-'))
            {
                Advance();
                Warn("Support for SetTexture combiner +- has been removed");
            }
            else if (token == '-')
                op = 4;
            else if (token == kTokDot3)
                Warn("Support for SetTexture combiner dot3 has been removed");
            else if (token == kTokDot3rgba)
                Warn("Support for SetTexture combiner dot3rgba has been removed");
            else if (token == kTokLerp)
            {
                uint32_t by;
                if (!Expect('(') || !ParseCombinerSource(by) || !Expect(')'))
                    return false;
                // The blend source in parentheses shares the byte with the operation: source 3
                // gives 0x83, and its inverted form, 11, gives 0x8B.
                op = 0x80u | by;
            }
            if (!ParseCombinerSource(last))
                return false;
        }
        // The suffix is optional and applies to the whole expression, so it is read after the last
        // operand.
        uint32_t scale = 1;
        if (Is(kTokDouble) || Is(kTokQuad))
        {
            scale = Is(kTokDouble) ? 2 : 4;
            Advance();
        }
        // For example, sources 1 * 2 with a double suffix have scale 2, operation 1 and last
        // source 2, which packs to 0x02010102.
        out = (scale << 24) | ((first & 0xFF) << 16) | ((op & 0xFF) << 8) | (last & 0xFF);
        return true;
    }

    // Declared first and so constructed first; the constructor hands it the errors parameter
    // because m_Errors is not bound yet at that point.
    ShaderTextLexer m_Lexer;
    ShaderErrors& m_Errors;
    const ShaderTextHooks& m_Hooks;
    ParserShader& m_Root;
    int32_t m_RendererId;
    // The current token, read but not yet consumed. m_Value belongs to it and is refilled by the
    // same Advance.
    int32_t m_Token = 0;
    ShaderTokenValue m_Value;
    // Sticky: once Stop has set it to 1 or 2, it does not change again.
    int m_Status = 0;
    // Counts the open Category, SubShader and Pass blocks. While parsing succeeds, m_States holds
    // one entry more than this.
    int32_t m_Depth = 0;
    std::vector<ParsedPassState> m_States;
    // Indexed by the result of StageFromProgramName, so kParserStageCount must be greater than 5.
    // Slot 0 is not filled by ParseProgram.
    std::unique_ptr<ParserProgram> m_PendingPrograms[kParserStageCount];
    std::vector<ParsedTextureStage> m_PendingStages;
};

// Set while ParseShaderText runs. It is a plain flag and not a lock, so callers must keep calls
// from overlapping, across threads as well as through a hook that calls back in.
bool g_ShaderTextParseRunning = false;
} // namespace ParserDetail
using namespace ParserDetail;

// Returns null after a syntax error or too deep nesting, with the message in the error list. A
// returned tree does not mean an empty list: warnings, unknown program kinds and duplicate
// programs are reported there without stopping the parse.
std::unique_ptr<ParserShader> ParseShaderText(const char* text, size_t length, int32_t rendererId,
                                              ShaderErrors& errors, const ShaderTextHooks& hooks)
{
    assert(!g_ShaderTextParseRunning && "shader text parsing is not re-entrant");
    g_ShaderTextParseRunning = true;
    // Skips a UTF-8 byte-order mark, so the lexer starts at the real text. The null and length
    // tests come first because memcmp reads three bytes.
    if (text != nullptr && length > 2 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0)
    {
        text += 3;
        length -= 3;
    }
    // Clears the name left by an earlier call, so errors found before this shader's name is read
    // are not tied to the wrong shader.
    SetCurrentShaderName(std::string());
    auto root = std::make_unique<ParserShader>();
    int status;
    {
        // The parser fills the root through a reference. The inner scope destroys it, with its
        // state stack, before the running flag is cleared and the tree is handed over.
        ShaderTextParser parser(text, length, rendererId, errors, hooks, *root);
        status = parser.Run();
    }
    g_ShaderTextParseRunning = false;
    // The partly built tree is freed on return, so callers do not get to see an incomplete shader.
    if (status != 0)
        return nullptr;
    return root;
}
} // namespace Shadeform
