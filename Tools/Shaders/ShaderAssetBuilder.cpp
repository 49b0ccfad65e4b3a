/*
 * Turns folders of shader text and program code into serialized shader objects and writes finished
 * bytes to disk. ReadShaderSource splits the one .shader file of a folder into tokens, and
 * SourceTranslator walks them once, copying the text through and replacing each code placeholder.
 * In inline form the code lands in the text as a string; in blob form the text gets an index, and
 * the code is packed with its parameters into an entry of the blob. ShaderObject then compresses
 * that blob and lays out the fields, and BuildShaderFile gathers several shaders into one file.
 */
#include "Tools/Shaders/ShaderAssetBuilder.h"

#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/SerializedFileBuilder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <lz4.h>
#include <set>
#include <system_error>

namespace tools
{

std::vector<uint8_t> WriteCompiledEntry(const CompiledEntry& entry)
{
    ByteWriter w;
    w.U32(kCompiledEntryMagic).I32(entry.programType).U32(0).U32(0).U32(0);
    w.U32(static_cast<uint32_t>(entry.keywords.size()));
    for (const std::string& k : entry.keywords)
        w.String(k);
    w.String(entry.code);
    // One bit per vertex channel in use: bindings from channels 0 and 3 give 1 | 8 = 9. A source
    // outside 0 to 31 sets no bit, because such a shift is undefined, yet its pair is still
    // written below.
    uint32_t channelMask = 0;
    for (const auto& [source, input] : entry.bindings)
        if (source >= 0 && source < 32)
            channelMask |= 1u << source;
    w.U32(channelMask);
    w.U32(static_cast<uint32_t>(entry.bindings.size()));
    for (const auto& [source, input] : entry.bindings)
        w.I32(source).I32(input);
    // Group 0 holds the parameters outside any constant buffer; each
    // constant buffer follows as a group of its own.
    auto group = [&w](const std::string& name, int32_t size, const std::vector<CompiledParameter>& parameters)
    {
        w.String(name).I32(size).U32(static_cast<uint32_t>(parameters.size()));
        for (const CompiledParameter& p : parameters)
            w.String(p.name).I32(p.type).I32(p.rows).I32(p.columns).I32(p.matrix ? 1 : 0).I32(p.arraySize).I32(p.index);
    };
    w.U32(static_cast<uint32_t>(1 + entry.constantBuffers.size()));
    group("", 0, entry.parameters);
    for (const CompiledConstantBuffer& buffer : entry.constantBuffers)
        group(buffer.name, buffer.size, buffer.parameters);
    // Textures and constant buffer bindings share one list and one count. The number after the
    // name tells them apart: 0 for a texture, 1 for a constant buffer.
    w.U32(static_cast<uint32_t>(entry.textures.size() + entry.constantBufferBindings.size()));
    for (const CompiledTexture& t : entry.textures)
    {
        // The low byte is the dimension and the upper 24 bits the sampler: sampler 2 with
        // dimension 4 gives 0x204. A negative sampler fills the upper bits with ones, so dimension
        // 2 becomes 0xFFFFFF02.
        const uint32_t packed = t.sampler < 0 ? 0xFFFFFF00u | static_cast<uint32_t>(t.dimension & 0xFF)
                                              : (static_cast<uint32_t>(t.sampler) << 8) | (t.dimension & 0xFF);
        w.String(t.name).I32(0).I32(t.index).U32(packed);
    }
    for (const auto& [name, index] : entry.constantBufferBindings)
        w.String(name).I32(1).I32(index).U32(0);
    return w.Take();
}

std::vector<uint8_t> WriteSubProgramBlob(const std::vector<std::vector<uint8_t>>& entries)
{
    ByteWriter w;
    w.U32(static_cast<uint32_t>(entries.size()));
    // Offsets count from the start of the blob, past the count and one 8-byte pair per entry.
    // Entries of 100 and 50 bytes have a 20-byte head and start at 20 and 120; the second loop
    // must write them in the same order with nothing between.
    size_t offset = 4 + 8 * entries.size();
    for (const std::vector<uint8_t>& e : entries)
    {
        w.U32(static_cast<uint32_t>(offset)).U32(static_cast<uint32_t>(e.size()));
        offset += e.size();
    }
    for (const std::vector<uint8_t>& e : entries)
        w.Raw(e);
    return w.Take();
}

namespace fs = std::filesystem;

// Names of this file only (sources build in batches).
namespace shadersource
{

// Only regular files: a directory opens as a stream whose end lies at the
// largest offset, and reading "all" of it would ask for that much memory.
bool ReadWholeFile(const fs::path& path, std::string& out)
{
    std::error_code failed;
    if (!fs::is_regular_file(path, failed))
        return false;
    // Opening at the end makes tellg report the size, so the position must go back to the start
    // before reading. An empty file succeeds with empty text, and a read that comes up short
    // returns false.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    if (size < 0)
        return false;
    out.resize(static_cast<size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(out.data(), size));
}

// Tokens of the shader text as far as the tool needs them: enough to find
// the shader's name, the SubProgram blocks and the items inside them.
struct Token
{
    enum Kind
    {
        kString,
        kWord,
        kProperty,
        kPlaceholder,
        kChar,
        kEnd,
    } kind = kEnd;
    std::string text;
    size_t begin = 0;
    size_t end = 0;
};

bool IsWordChar(char c)
{
    // Dot and minus count as word characters so that 0.5 and -1 stay one token each and can pass
    // IsNumber. The cast is needed because isalnum is undefined for most negative values.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-';
}

// Splits the text; false with a message on an unterminated string, comment,
// property reference or placeholder.
bool Tokenize(const std::string& s, std::vector<Token>& out, std::string& error)
{
    size_t i = 0;
    const size_t n = s.size();
    auto fail = [&](const char* what)
    {
        error = std::string(what) + " not closed";
        return false;
    };
    while (i < n)
    {
        const char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c)))
        {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '/')
        {
            while (i < n && s[i] != '\n' && s[i] != '\r')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*')
        {
            int depth = 0;
            do
            {
                if (s.compare(i, 2, "/*") == 0)
                    ++depth, i += 2;
                else if (s.compare(i, 2, "*/") == 0)
                    --depth, i += 2;
                else
                    ++i;
            } while (depth > 0 && i < n);
            if (depth > 0)
                return fail("block comment");
            continue;
        }
        Token t;
        t.begin = i;
        if (c == '"')
        {
            const size_t close = s.find('"', i + 1);
            if (close == std::string::npos)
                return fail("string");
            t.kind = Token::kString;
            t.text = s.substr(i + 1, close - i - 1);
            i = close + 1;
        }
        else if (s.compare(i, 2, "{{") == 0)
        {
            const size_t close = s.find("}}", i + 2);
            if (close == std::string::npos)
                return fail("placeholder");
            t.kind = Token::kPlaceholder;
            t.text = s.substr(i + 2, close - i - 2);
            i = close + 2;
        }
        else if (c == '[')
        {
            const size_t close = s.find(']', i + 1);
            if (close == std::string::npos)
                return fail("property reference");
            t.kind = Token::kProperty;
            t.text = s.substr(i + 1, close - i - 1);
            while (!t.text.empty() && (t.text.back() == ' ' || t.text.back() == '\t'))
                t.text.pop_back();
            i = close + 1;
        }
        else if (IsWordChar(c))
        {
            t.kind = Token::kWord;
            while (i < n && IsWordChar(s[i]))
                ++i;
            t.text = s.substr(t.begin, i - t.begin);
        }
        else
        {
            t.kind = Token::kChar;
            t.text = std::string(1, c);
            ++i;
        }
        t.end = i;
        out.push_back(std::move(t));
    }
    // A closing token of kind kEnd guarantees the list is never empty, which the loop in Run and
    // the clamp in Next depend on.
    Token end;
    end.begin = end.end = n;
    out.push_back(end);
    return true;
}

// Matches whole words without regard to case. A quoted string never matches, so a shader named
// "Program" is not taken for the keyword.
bool Is(const Token& t, const char* word)
{
    if (t.kind != Token::kWord || t.text.size() != std::strlen(word))
        return false;
    for (size_t i = 0; i < t.text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(t.text[i])) != std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    return true;
}

// The whole word has to be consumed: 16 and -1 are numbers, 2D is not, as strtod stops at the D.
// Item relies on this to tell an optional number from the word that follows.
bool IsNumber(const Token& t)
{
    if (t.kind != Token::kWord || t.text.empty())
        return false;
    char* end = nullptr;
    std::strtod(t.text.c_str(), &end);
    return end == t.text.c_str() + t.text.size();
}

// Drops the fraction, so 2.9 gives 2. Text that is no number would give 0, which is why callers
// test IsNumber first.
int32_t NumberOf(const Token& t)
{
    return static_cast<int32_t>(std::strtod(t.text.c_str(), nullptr));
}

// Vertex channel of a semantic name; -1 when unknown.
int32_t ChannelFromName(std::string name)
{
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The position in this table is the channel number, so entries must not be reordered: NORMAL
    // is 1, TANGENT is 7.
    static const char* const kNames[] = {"VERTEX",    "NORMAL",    "COLOR",     "TEXCOORD",
                                         "TEXCOORD1", "TEXCOORD2", "TEXCOORD3", "TANGENT"};
    for (int32_t i = 0; i < 8; ++i)
        if (name == kNames[i])
            return i;
    return -1;
}

// Shader input of a Bind item's channel word; -1 when unknown.
int32_t InputFromWord(const Token& t)
{
    struct Named
    {
        const char* word;
        int32_t input;
    };
    // TexCoord without a digit is input 3, apart from TexCoord0, which is 4. The numbered words
    // fill 4 to 11 and Attr0 to Attr15 fill 12 to 27; Is compares lengths, so Attr1 does not match
    // Attr12.
    static const Named kFixed[] = {{"Vertex", 0}, {"Color", 1}, {"Color0", 1}, {"Normal", 2}, {"TexCoord", 3}};
    for (const Named& n : kFixed)
        if (Is(t, n.word))
            return n.input;
    for (int32_t i = 0; i < 8; ++i)
        if (Is(t, ("TexCoord" + std::to_string(i)).c_str()))
            return 4 + i;
    for (int32_t i = 0; i < 16; ++i)
        if (Is(t, ("Attr" + std::to_string(i)).c_str()))
            return 12 + i;
    return -1;
}

int32_t DimensionFromWord(const Token& t)
{
    struct Named
    {
        const char* word;
        int32_t dimension;
    };
    static const Named kDimensions[] = {{"2D", 2}, {"Rect", 2}, {"3D", 3}, {"Cube", 4}, {"2DArray", 5}, {"Any", 6}};
    for (const Named& n : kDimensions)
        if (Is(t, n.word))
            return n.dimension;
    return -1;
}

std::string Trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t");
    const size_t last = s.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// Program type of a variant from its platform and stage; 0 when unknown.
int32_t ProgramTypeFor(const std::string& platform, const std::string& stage)
{
    const std::string p = Trimmed(platform);
    if (p == "gles3")
        return 4;
    if (p == "gles")
        return 5;
    // Only metal has a type per stage; for the two others the stage plays no part. Close turns a 0
    // into an error when a blob-form block holds code.
    if (p == "metal")
        return stage == "vp" ? 23 : stage == "fp" ? 24 : 0;
    return 0;
}

// Turns one shader source into its text and blob.
class SourceTranslator
{
public:
    // An object serves a single Run, since tokens, entries and the brace depth carry over and are
    // not reset.
    SourceTranslator(const fs::path& folder, const fs::path& file, ShaderCodeForm form)
        : m_Folder(folder), m_File(file), m_Form(form)
    {
    }

    bool Run(const std::string& source, ShaderAsset& out, std::string& error)
    {
        if (!Tokenize(source, m_Tokens, error))
            return Fail(error, m_File);
        size_t copied = 0;
        for (m_At = 0; m_Tokens[m_At].kind != Token::kEnd; ++m_At)
        {
            const Token& t = m_Tokens[m_At];
            // Only the first Shader word outside all braces that has a string after it names the
            // shader, and out.name has to be empty on entry for that.
            if (out.name.empty() && m_Depth == 0 && Is(t, "Shader") && Next().kind == Token::kString)
                out.name = Next().text;
            else if (Is(t, "Program") && Next().kind == Token::kString)
                m_Stage = Next().text;
            else if (Is(t, "SubProgram"))
                m_PendingSub = true, m_Platform = Next().kind == Token::kString ? Next().text : std::string();
            else if (t.kind == Token::kChar && t.text == "{")
                Open();
            else if (t.kind == Token::kChar && t.text == "}")
            {
                if (!Close(error))
                    return false;
            }
            else if (m_InSub && !Item(error))
                return false;
            // Script text is copied lazily: everything since the last placeholder goes out
            // unchanged, comments and spacing included, then the replacement, and copying resumes
            // behind the closing braces.
            if (t.kind == Token::kPlaceholder)
            {
                std::string replacement;
                if (!Placeholder(t, replacement, error))
                    return false;
                out.script.append(source, copied, t.begin - copied);
                out.script += replacement;
                copied = t.end;
            }
        }
        out.script.append(source, copied, std::string::npos);
        if (out.name.empty())
            return Fail(error, m_File, "declares no shader name");
        if (!m_Entries.empty())
            out.blob = WriteSubProgramBlob(m_Entries);
        out.entries = std::move(m_Records);
        return true;
    }

private:
    static bool Fail(std::string& error, const fs::path& file, const std::string& what = std::string())
    {
        error = file.string() + ": " + (what.empty() ? error : what);
        return false;
    }

    // Looking past the end yields the end token, so Item can peek several tokens ahead without
    // checking bounds.
    const Token& Next(size_t k = 1) const { return m_Tokens[std::min(m_At + k, m_Tokens.size() - 1)]; }

    void Open()
    {
        ++m_Depth;
        // SubProgram only announces a block; its state starts at the brace that follows.
        // Remembering the depth lets Close tell the block's own brace from inner ones such as
        // those of the Keywords list.
        if (m_PendingSub)
        {
            m_PendingSub = false;
            m_InSub = true;
            m_SubDepth = m_Depth;
            m_Entry = CompiledEntry();
            m_Entry.programType = ProgramTypeFor(m_Platform, m_Stage);
            m_EntryCode = false;
        }
    }

    bool Close(std::string& error)
    {
        if (m_InSub && m_Depth == m_SubDepth)
        {
            m_InSub = false;
            // Only blob form with code yields an entry. Bytes and record are added together, so an
            // index in m_Entries also fits m_Records; m_Entry is moved from here and set afresh
            // when the next block opens.
            if (m_Form == ShaderCodeForm::kBlob && m_EntryCode)
            {
                if (m_Entry.programType == 0)
                    return Fail(error, m_File, "no program type for platform \"" + m_Platform + "\"");
                std::vector<uint8_t> bytes = WriteCompiledEntry(m_Entry);
                if (bytes.size() > kMaxCompiledEntrySize)
                    return Fail(error, m_CodeFile,
                                "compiled entry of " + std::to_string(bytes.size()) + " bytes is over " +
                                    std::to_string(kMaxCompiledEntrySize));
                m_Entries.push_back(std::move(bytes));
                m_Records.push_back(std::move(m_Entry));
            }
        }
        --m_Depth;
        return true;
    }

    // The items of a SubProgram block that a compiled entry carries.
    bool Item(std::string& error)
    {
        const Token& t = m_Tokens[m_At];
        if (Is(t, "Keywords") && Next().text == "{")
        {
            // This only looks ahead. Run still visits the list's braces and strings one by one,
            // which keeps the depth balanced.
            size_t k = 2;
            for (; Next(k).kind == Token::kString; ++k)
                m_Entry.keywords.push_back(Next(k).text);
        }
        else if (Is(t, "Bind") && Next().kind == Token::kString)
        {
            const int32_t source = ChannelFromName(Next().text);
            const int32_t input = InputFromWord(Next(2));
            if (source < 0 || input < 0)
                return Fail(error, m_File, "cannot bind \"" + Next().text + "\" to " + Next(2).text);
            m_Entry.bindings.emplace_back(source, input);
        }
        else if ((Is(t, "Vector") || Is(t, "Float") || Is(t, "Matrix")) && IsNumber(Next()) &&
                 Next(2).kind == Token::kProperty)
        {
            CompiledParameter p;
            p.name = Next(2).text;
            p.index = NumberOf(Next());
            p.matrix = Is(t, "Matrix");
            p.columns = Is(t, "Float") ? 1 : 4;
            p.rows = p.matrix ? 4 : 1;
            // The optional numbers are a size and an array length. Vector 16 [v] 3 8 gives index
            // 16, 3 columns and array size 8; for a Matrix the first number replaces the rows, and
            // the columns stay 4. Float takes neither.
            if (!Is(t, "Float") && IsNumber(Next(3)))
            {
                (p.matrix ? p.rows : p.columns) = NumberOf(Next(3));
                if (IsNumber(Next(4)))
                    p.arraySize = NumberOf(Next(4));
            }
            // Parameters after a ConstBuffer item lie inside that buffer.
            (m_Entry.constantBuffers.empty() ? m_Entry.parameters : m_Entry.constantBuffers.back().parameters)
                .push_back(p);
        }
        else if (Is(t, "ConstBuffer"))
        {
            if (Next().kind != Token::kString || !IsNumber(Next(2)))
                return Fail(error, m_File, "unreadable ConstBuffer item");
            m_Entry.constantBuffers.push_back({Next().text, NumberOf(Next(2)), {}});
        }
        else if (Is(t, "BindCB"))
        {
            if (Next().kind != Token::kString || !IsNumber(Next(2)))
                return Fail(error, m_File, "unreadable BindCB item");
            m_Entry.constantBufferBindings.emplace_back(Next().text, NumberOf(Next(2)));
        }
        else if (Is(t, "SetTexture"))
        {
            CompiledTexture tex;
            size_t k = 1;
            const bool indexed = IsNumber(Next());
            tex.index = indexed ? NumberOf(Next()) : static_cast<int32_t>(m_Entry.textures.size());
            if (indexed)
                ++k;
            if (Next(k).kind != Token::kProperty || DimensionFromWord(Next(k + 1)) < 0)
                return Fail(error, m_File, "unreadable SetTexture item");
            tex.name = Next(k).text;
            tex.dimension = DimensionFromWord(Next(k + 1));
            // A sampler number is read only after an explicit index; otherwise the sampler equals
            // the index. A written -1 is accepted and selects the all-ones form in
            // WriteCompiledEntry.
            tex.sampler = indexed && IsNumber(Next(k + 2)) ? NumberOf(Next(k + 2)) : tex.index;
            m_Entry.textures.push_back(tex);
        }
        return true;
    }

    bool Placeholder(const Token& t, std::string& replacement, std::string& error)
    {
        const size_t colon = t.text.find(':');
        const std::string kind = colon == std::string::npos ? std::string() : t.text.substr(0, colon);
        if (kind != "GLSL" && kind != "MSL")
            return Fail(error, m_File, "unknown placeholder {{" + t.text + "}}");
        // Several files joined by '+' make one code, in order: programs that
        // share their opening parts keep them in one file.
        std::string code;
        fs::path codeFile;
        // GLSL:a.vert+b.vert reads a.vert, then b.vert, and stops once start passes the end. The
        // <= lets an empty last name through, which resolves to the folder itself and fails as
        // unreadable.
        for (size_t start = colon + 1; start <= t.text.size();)
        {
            const size_t plus = std::min(t.text.find('+', start), t.text.size());
            codeFile = m_Folder / t.text.substr(start, plus - start);
            std::string part;
            if (!ReadWholeFile(codeFile, part))
                return Fail(error, codeFile, "cannot read the file");
            // The shader language has no escapes: a string ends at the next quote.
            if (part.find('"') != std::string::npos)
                return Fail(error, codeFile, "code holds a double quote, which a shader text string cannot carry");
            code += part;
            start = plus + 1;
        }
        if (code.size() > kMaxCompiledEntrySize)
            return Fail(error, codeFile,
                        "code of " + std::to_string(code.size()) + " bytes is over " +
                            std::to_string(kMaxCompiledEntrySize));
        if (m_Form == ShaderCodeForm::kInline)
        {
            replacement = "\"" + code + "\"";
            return true;
        }
        // A block holds one entry and one index, so a second code, or one outside a block, has no
        // place in the blob.
        if (!m_InSub || m_EntryCode)
            return Fail(error, m_File, "{{" + t.text + "}} is not the one code of a SubProgram block");
        m_Entry.code = std::move(code);
        m_EntryCode = true;
        m_CodeFile = codeFile;
        // The entry is appended when the block closes, so the present count is the index it will
        // get: the first code becomes GpuProgramIndex 0.
        replacement = "GpuProgramIndex " + std::to_string(m_Entries.size());
        return true;
    }

    fs::path m_Folder;
    fs::path m_File;
    fs::path m_CodeFile;
    ShaderCodeForm m_Form;
    std::vector<Token> m_Tokens;
    size_t m_At = 0;
    int m_Depth = 0;
    std::string m_Stage;
    std::string m_Platform;
    bool m_PendingSub = false;
    bool m_InSub = false;
    int m_SubDepth = 0;
    CompiledEntry m_Entry;
    bool m_EntryCode = false;
    std::vector<std::vector<uint8_t>> m_Entries;
    std::vector<CompiledEntry> m_Records;
};
} // namespace shadersource

bool ReadShaderSource(const std::string& folder, ShaderCodeForm form, ShaderAsset& out, std::string& error)
{
    std::error_code ec;
    std::vector<fs::path> texts;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".shader")
            texts.push_back(e.path());
    // A folder that cannot be opened gives an empty loop, so the failure shows up here and is not
    // mistaken for a missing .shader file.
    if (ec)
    {
        error = folder + ": " + ec.message();
        return false;
    }
    if (texts.size() != 1)
    {
        error = folder + ": " + (texts.empty() ? "no .shader file" : "more than one .shader file");
        return false;
    }
    std::string source;
    if (!shadersource::ReadWholeFile(texts[0], source))
    {
        error = texts[0].string() + ": cannot read the file";
        return false;
    }
    // Run takes the name only while it is empty and appends to the script, so leftovers from an
    // earlier shader must go first. After a failure out may be partly filled.
    out = ShaderAsset();
    return shadersource::SourceTranslator(folder, texts[0], form).Run(source, out, error);
}

bool ReadShaderSources(const std::string& folder, ShaderCodeForm form, std::vector<ShaderAsset>& out,
                       std::string& error)
{
    std::error_code ec;
    std::vector<fs::path> folders;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
        if (e.is_directory())
            folders.push_back(e.path());
    if (ec)
    {
        error = folder + ": " + ec.message();
        return false;
    }
    // Directory order is unspecified. Sorting gives a repeatable sequence, which matters as
    // BuildShaderFile numbers shaders by position.
    std::sort(folders.begin(), folders.end());
    out.clear();
    std::set<std::string> names;
    for (const fs::path& f : folders)
    {
        ShaderAsset shader;
        if (!ReadShaderSource(f.string(), form, shader, error))
            return false;
        // Names are compared exactly, case included. On this or an earlier failure in the loop,
        // out keeps the shaders read so far.
        if (!names.insert(shader.name).second)
        {
            error = f.string() + ": duplicate shader name \"" + shader.name + "\"";
            return false;
        }
        out.push_back(std::move(shader));
    }
    return true;
}

std::vector<uint8_t> CompressLz4(const std::vector<uint8_t>& bytes)
{
    // Room for the worst case is reserved, then cut to the real size. The block carries no length
    // of its own, so the uncompressed size must be stored beside it; a failed compression gives an
    // empty vector.
    std::vector<uint8_t> out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(bytes.size()))));
    const int size =
        LZ4_compress_default(reinterpret_cast<const char*>(bytes.data()), reinterpret_cast<char*>(out.data()),
                             static_cast<int>(bytes.size()), static_cast<int>(out.size()));
    out.resize(size > 0 ? static_cast<size_t>(size) : 0u);
    return out;
}

BuiltObject ShaderObjectFromParts(const std::string& name, const std::string& script, uint32_t decompressedSize,
                                  const std::vector<uint8_t>& compressed,
                                  const std::vector<std::pair<int32_t, int64_t>>& dependencies, bool bigEndian)
{
    // The sequence of calls is the stored layout. The blob can have any length and the flag is
    // short, so Align follows each before anything else is written.
    FieldWriter w(48, "Shader", 2, bigEndian);
    w.String("m_Name", name);
    w.String("m_Script", script);
    w.String("m_PathName", "");
    w.UInt("decompressedSize", decompressedSize);
    w.Bytes("m_SubProgramBlob", compressed, "vector");
    w.Align();
    w.PPtrVector("m_Dependencies", "Shader", dependencies);
    w.Bool("m_ShaderIsBaked", true);
    w.Align();
    return w.Finish();
}

BuiltObject ShaderObject(const ShaderAsset& shader, const std::vector<std::pair<int32_t, int64_t>>& dependencies,
                         bool bigEndian)
{
    // A shader without entries, as in inline form, stores size 0 and no bytes; compressing nothing
    // would still give LZ4 output.
    if (shader.blob.empty())
        return ShaderObjectFromParts(shader.name, shader.script, 0, {}, dependencies, bigEndian);
    return ShaderObjectFromParts(shader.name, shader.script, static_cast<uint32_t>(shader.blob.size()),
                                 CompressLz4(shader.blob), dependencies, bigEndian);
}

std::vector<uint8_t> BuildShaderFile(const std::vector<ShaderAsset>& shaders, bool bigEndian)
{
    SerializedFileBuilder file;
    file.bigEndian = bigEndian;
    // IDs start at 1 and follow the list, so three shaders get 1, 2 and 3. The byte order goes to
    // the file and to each object, and the two must agree.
    for (size_t i = 0; i < shaders.size(); ++i)
        AddBuiltObject(file, static_cast<int64_t>(i + 1), ShaderObject(shaders[i], {}, bigEndian));
    return file.Build();
}

bool WriteFileWhole(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    // The bytes go to a neighbouring file first and replace the target only when complete, so a
    // failed write leaves an existing file as it was.
    const std::string temporary = path + ".tmp";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr)
    {
        error = path + ": cannot write the file";
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that it runs even after a short write. Its result counts because
    // buffered bytes may be written out only then.
    if (std::fclose(f) != 0 || !written)
    {
        std::remove(temporary.c_str());
        error = path + ": cannot write the file";
        return false;
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec)
    {
        std::remove(temporary.c_str());
        error = path + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace tools
