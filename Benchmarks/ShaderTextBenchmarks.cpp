// Parsing shader text beside a loop that only splits the same text into
// words at white space and punctuation (a table lookup per character, each
// word kept as its place in the text), in one run; and building a 4-pass
// runtime shader from text beside parsing that text alone.
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/RuntimeShaderBuild.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderProgramTestSupport.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cctype>
#include <string>

namespace
{
// About 200 KB of passes with state, texture stages and programs.
std::string MakeShaderText()
{
    std::string text = "Shader \"Bench/Generated\" {\nProperties {\n"
                       "  _Color (\"Tint\", Color) = (1, 1, 1, 1)\n  _MainTex (\"Base\", 2D) = \"white\" { }\n}\n";
    // Runs on across sub-shaders, so pass names and program indices never repeat: the first
    // sub-shader has P0 to P3, the second P4 to P7.
    int pass = 0;
    // The size is tested only between whole sub-shaders, so the text ends a little past 204,800
    // bytes and its braces stay balanced.
    while (text.size() < 200 * 1024)
    {
        text += "SubShader { Tags { \"Queue\" = \"Geometry\" } LOD 100\n";
        for (int i = 0; i < 4; ++i, ++pass)
        {
            text += "  Pass { Name \"P" + std::to_string(pass) +
                    "\" ZWrite On ZTest LEqual Cull Back Blend SrcAlpha OneMinusSrcAlpha ColorMask RGB\n"
                    "    Stencil { Ref 1 Comp Always Pass Replace }\n"
                    "    SetTexture [_MainTex] { combine Texture * Primary Double, Texture Alpha }\n"
                    "    Program \"vp\" { SubProgram \"gles3 \" { Keywords { } Bind \"vertex\" Vertex\n"
                    "      Vector 0 [_Color] Matrix 16 [_Matrix] SetTexture 0 [_MainTex] 2D 0\n"
                    "      \"void main() { gl_Position = vec4(0.0); }\" } }\n"
                    "    Program \"fp\" { SubProgram \"gles3 \" { GpuProgramIndex " +
                    std::to_string(pass) + " } }\n  }\n";
        }
        text += "}\n";
    }
    text += "Fallback Off\n}\n";
    return text;
}

const std::string& ShaderText()
{
    // Generated on the first call and then shared, so the parser and both splitters work on the
    // same bytes. The rows fetch it before their loops, which keeps the generation out of the
    // time.
    static const std::string text = MakeShaderText();
    return text;
}

void BM_ParseShaderText(benchmark::State& state)
{
    // The text names both properties and tags, so both registries are set up before the first
    // parse.
    InitializePropertyNameRegistry();
    InitializeShaderTagRegistry();
    const std::string& text = ShaderText();
    for (auto _ : state)
    {
        // A new error list for each parse keeps messages from piling up over the iterations. The
        // tree is also released inside the loop, so its destruction is part of the measured time.
        ShaderErrors errors;
        auto tree = Shadeform::ParseShaderText(text.data(), text.size(), 11, errors);
        if (tree == nullptr)
            state.SkipWithError("the generated shader did not parse");
        benchmark::DoNotOptimize(tree.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    CleanupShaderTagRegistry();
}
BENCHMARK(BM_ParseShaderText);

// Reference of the target: cut the text into words and punctuation with one
// table lookup per character, keeping each word as its place in the text.
void BM_SplitShaderTextTableReference(benchmark::State& state)
{
    const std::string& text = ShaderText();
    enum : uint8_t
    {
        kSpace,
        kWord,
        kMark
    };
    // Filled once, for all 256 byte values, so that the timed loop makes no library calls to
    // classify a character.
    static const std::array<uint8_t, 256> kinds = []
    {
        std::array<uint8_t, 256> table{};
        // Letters, digits, underscore and dot form words, so "0.5" stays one word; "vec4(0.0)"
        // gives vec4, an opening bracket, 0.0 and a closing bracket.
        for (int c = 0; c < 256; ++c)
            table[size_t(c)] = std::isalnum(c) || c == '_' || c == '.' ? kWord : std::isspace(c) ? kSpace : kMark;
        return table;
    }();
    struct Word
    {
        uint32_t start, length;
    };
    sys::vector<Word> words;
    // Reserved ahead of the timing. clear() keeps the capacity, so once one iteration has run the
    // later ones add words without allocating.
    words.reserve(text.size() / 2 + 1);
    for (auto _ : state)
    {
        words.clear();
        // Read as unsigned bytes because they index the table; a plain char may be negative above
        // 127.
        const auto* p = reinterpret_cast<const uint8_t*>(text.data());
        const uint32_t size = uint32_t(text.size());
        uint32_t i = 0;
        while (i < size)
        {
            const uint8_t kind = kinds[p[i]];
            if (kind == kWord)
            {
                const uint32_t start = i;
                // Steps before it tests, so a word has at least one character, and stops on the
                // first character that is not part of it or at the end of the text. "LOD 100"
                // gives {0, 3} and {4, 3}.
                while (++i < size && kinds[p[i]] == kWord)
                {
                }
                words.push_back({start, i - start});
                // i already stands on the next unread character, so the step at the bottom of the
                // loop must be skipped or that character would be lost.
                continue;
            }
            // Each punctuation character is an entry of its own; white space only separates and
            // leaves none.
            if (kind == kMark)
                words.push_back({i, 1});
            ++i;
        }
        benchmark::DoNotOptimize(words.data());
    }
    state.counters["words"] = double(words.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_SplitShaderTextTableReference);
// bench-target: BM_ParseShaderText <= 10x BM_SplitShaderTextTableReference

// The first reference, kept to show what it is: a library call per character
// and a growing string per word make it slower than a plain splitter.
void BM_SplitShaderTextReference(benchmark::State& state)
{
    const std::string& text = ShaderText();
    for (auto _ : state)
    {
        size_t words = 0;
        std::string word;
        for (char c : text)
        {
            // The cast is needed because isalnum is undefined for negative values other than EOF.
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')
            {
                word += c;
                continue;
            }
            // A word is counted only when the character after it arrives. The text ends with a
            // brace and a newline, so no word is left open when the loop finishes.
            if (!word.empty())
            {
                ++words;
                benchmark::DoNotOptimize(word.data());
                word.clear();
            }
            // The character that ended the word is counted too unless it is white space, which
            // gives the same total as the table splitter.
            if (!std::isspace(static_cast<unsigned char>(c)))
                ++words;
        }
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_SplitShaderTextReference);

// One sub-shader of four passes, each with state, a stencil block and
// vertex and fragment programs of two variants.
std::string MakeFourPassShaderText()
{
    // The text holds exactly one sub-shader, and BM_BuildFourPassRuntimeShader checks for that
    // count.
    std::string text = "Shader \"Bench/FourPass\" {\nProperties {\n  _Color (\"Tint\", Color) = (1, 1, 1, 1)\n"
                       "  _MainTex (\"Base\", 2D) = \"white\" { }\n  _Cut (\"Cut\", Range(0, 1)) = 0.5\n}\n"
                       "SubShader { Tags { \"Queue\" = \"Geometry\" } LOD 100\n";
    for (int pass = 0; pass < 4; ++pass)
        text += "  Pass { Name \"P" + std::to_string(pass) +
                "\" ZWrite On ZTest LEqual Cull Back Blend SrcAlpha OneMinusSrcAlpha\n"
                "    Stencil { Ref 1 Comp Always Pass Replace }\n"
                "    Program \"vp\" { SubProgram \"gles3 \" { Bind \"vertex\" Vertex Vector 0 [_Color] "
                "Matrix 16 [_Matrix] \"vertex\" }\n"
                "      SubProgram \"gles3 \" { Keywords { \"FOG_EXP\" } \"vertex fog\" } }\n"
                "    Program \"fp\" { SubProgram \"gles3 \" { SetTexture 0 [_MainTex] 2D 0 "
                "ConstBuffer \"Globals\" 32 Vector 0 [_Color] \"fragment\" } }\n  }\n";
    text += "}\nFallback Off\n}\n";
    return text;
}

// Answers every dependency lookup with "not found" and leaves the output pointer untouched. The
// four-pass text asks for no other shader, as its fallback is Off.
class NoShaders : public Shadeform::ShaderDependencyLookup
{
public:
    bool FindShader(const std::string&, const Shadeform::RuntimeShader*&) override { return false; }
};

// Holds the surroundings a build needs for the length of one row: the registries come first, then
// the device is made current. A row declares it before anything that uses them, so it is torn down
// last.
struct ShaderBuildSetup
{
    ShaderBuildSetup()
    {
        InitializePropertyNameRegistry();
        InitializeShaderTagRegistry();
        SetGfxDevice(&device);
    }
    ~ShaderBuildSetup()
    {
        // The device is a member and is destroyed right after this body, so the global pointer to
        // it has to be cleared here.
        SetGfxDevice(nullptr);
        CleanupShaderTagRegistry();
    }
    VariantTestDevice device;
};

void BM_BuildFourPassRuntimeShader(benchmark::State& state)
{
    ShaderBuildSetup setup;
    const std::string text = MakeFourPassShaderText();
    NoShaders lookup;
    for (auto _ : state)
    {
        ShaderErrors errors;
        // Receives the parse tree, which lives until the end of the iteration; releasing it is
        // timed along with the build.
        std::unique_ptr<Shadeform::ParserShader> parsed;
        Shadeform::RuntimeShader* shader = Shadeform::CreateRuntimeShaderFromText(
            text.data(), text.size(), lookup, parsed, errors, kGfxRendererNull, nullptr);
        // A null result is tested first, so the sub-shader count is read only from a shader that
        // exists. The row owns the shader it gets and deletes it in the same iteration, or they
        // would pile up over the run.
        if (shader == nullptr || shader->GetSubShaderCount() != 1)
            state.SkipWithError("the four-pass shader did not build");
        else
            KavelDelete(shader, kMemShader);
    }
}
BENCHMARK(BM_BuildFourPassRuntimeShader);

// Reference: only parsing the same text.
void BM_ParseFourPassShaderReference(benchmark::State& state)
{
    ShaderBuildSetup setup;
    const std::string text = MakeFourPassShaderText();
    for (auto _ : state)
    {
        ShaderErrors errors;
        // Uses the same set-up, text and renderer argument as the build row, so the gap between
        // the two times is what building adds to parsing.
        auto tree = Shadeform::ParseShaderText(text.data(), text.size(), kGfxRendererNull, errors);
        if (tree == nullptr)
            state.SkipWithError("the four-pass shader did not parse");
        benchmark::DoNotOptimize(tree.get());
    }
}
BENCHMARK(BM_ParseFourPassShaderReference);
} // namespace

BENCHMARK_MAIN();
