/*
 * Tests the reading of shader folders, the packing of compiled entries into a blob and the program
 * that writes the result. The fixture gives a test an empty temporary root, and its helpers write
 * a .shader text plus the code files named by its placeholders. A test then calls ReadShaderSource
 * on one folder, or ReadShaderSources on the parent of such folders, in inline or blob form. Byte
 * checks compare against words written out by hand or against WriteCompiledEntry, whose layout the
 * CompiledEntry tests pin down.
 */
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>

using namespace tools;
namespace fs = std::filesystem;

namespace
{
// A folder of shader sources, removed with the fixture.
class ShaderSourceFolder : public ::testing::Test
{
public:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in the buffer it is given, so the path has to
        // sit in a writable string, and root is taken from that string only after the call.
        std::string pattern = (fs::temp_directory_path() / "shader-sources-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    // Writes the text byte for byte and replaces a file already there. The stream is a temporary
    // that closes at the end of its statement, so the content is flushed before a reader opens the
    // file.
    void Put(const std::string& relative, const std::string& text) const
    {
        const fs::path path = root / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // A shader whose vertex and fragment programs each have a "gles3 " and a
    // "metal " variant filled from the given files.
    void PutShader(const std::string& folder, const std::string& name, const std::string& glsl = "{{GLSL:a.glsl}}",
                   const std::string& msl = "{{MSL:a.metal}}") const
    {
        std::string text = "// " + folder + "\nShader \"" + name + "\" {\nSubShader { Pass {\n";
        // Vertex comes before fragment and gles3 before metal, which gives four variants numbered
        // 0 to 3 in text order. Tests rely on this when they index entries: entry 1 is the vertex
        // metal one.
        for (const char* stage : {"vp", "fp"})
            text += std::string("Program \"") + stage + "\" {\n SubProgram \"gles3 \" { Keywords { \"A\" \"B\" } " +
                    glsl +
                    " }\n SubProgram \"metal \" { Bind \"vertex\" Vertex Matrix 0 [glstate_matrix_mvp] "
                    "SetTexture 0 [_MainTex] 2D 1 " +
                    msl + " }\n}\n";
        // The text file is named after the last folder of the path: "src/One" gives
        // src/One/One.shader.
        Put(folder + "/" + fs::path(folder).filename().string() + ".shader", text + "} }\n}\n");
        // Both default code files are written whatever placeholders the shader uses. A test that
        // wants other content in them has to call Put after PutShader, or these lines would
        // replace it.
        Put(folder + "/a.glsl", "#ifdef VERTEX\nvoid main() {}\n#endif\n");
        Put(folder + "/a.metal", "vertex float4 vertexMain() { return float4(0.0); }\n");
    }

    fs::path root;
};

uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    return Load32(bytes, at, false);
}
} // namespace

TEST_F(ShaderSourceFolder, InlineFormFillsTheCodeStringsAndLeavesNoBlob)
{
    PutShader("One", "Test/One");
    std::vector<ShaderAsset> shaders;
    std::string error;
    ASSERT_TRUE(ReadShaderSources(root.string(), ShaderCodeForm::kInline, shaders, error)) << error;
    ASSERT_EQ(shaders.size(), 1u);
    EXPECT_EQ(shaders[0].name, "Test/One");
    EXPECT_TRUE(shaders[0].blob.empty());
    EXPECT_EQ(shaders[0].script.find("{{"), std::string::npos);
    // The file's final newline is kept inside the quotes, so the closing quote starts a new line.
    EXPECT_NE(shaders[0].script.find("{ Keywords { \"A\" \"B\" } \"#ifdef VERTEX\nvoid main() {}\n#endif\n\" }"),
              std::string::npos);
    EXPECT_NE(shaders[0].script.find("\"vertex float4 vertexMain() { return float4(0.0); }\n\" }"), std::string::npos);
}

TEST_F(ShaderSourceFolder, JoinedFilesMakeOneCodeInOrder)
{
    // A plus sign joins files left to right with nothing put between them, so head.glsl needs its
    // own newline to keep #version on a separate line. The metal placeholder reverses the order to
    // show that position decides.
    PutShader("One", "Test/One", "{{GLSL:head.glsl+a.glsl}}", "{{MSL:a.metal+head.glsl}}");
    Put("One/head.glsl", "#version 100\n");
    ShaderAsset shader;
    std::string error;
    ASSERT_TRUE(ReadShaderSource((root / "One").string(), ShaderCodeForm::kBlob, shader, error)) << error;
    ASSERT_EQ(shader.entries.size(), 4u);
    EXPECT_EQ(shader.entries[0].code, "#version 100\n#ifdef VERTEX\nvoid main() {}\n#endif\n");
    EXPECT_EQ(shader.entries[1].code, "vertex float4 vertexMain() { return float4(0.0); }\n#version 100\n");
    // A missing part fails the whole code, naming that part.
    PutShader("Two", "Test/Two", "{{GLSL:a.glsl+gone.glsl}}");
    EXPECT_FALSE(ReadShaderSource((root / "Two").string(), ShaderCodeForm::kBlob, shader, error));
    EXPECT_NE(error.find("gone.glsl"), std::string::npos) << error;
}

TEST_F(ShaderSourceFolder, BlobFormIndexesOneEntryPerVariantWithItsTypeAndItems)
{
    PutShader("One", "Test/One");
    ShaderAsset shader;
    std::string error;
    ASSERT_TRUE(ReadShaderSource((root / "One").string(), ShaderCodeForm::kBlob, shader, error)) << error;
    // The closing " }" in the search text keeps index 1 from matching a longer number such as 10.
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(shader.script.find("GpuProgramIndex " + std::to_string(i) + " }"), std::string::npos) << i;
    EXPECT_EQ(shader.script.find("GpuProgramIndex 4"), std::string::npos);

    const std::vector<uint8_t>& blob = shader.blob;
    // The blob starts with a count, then an offset and a length for each entry, so four entries
    // need a header of 4 + 32 = 36 bytes.
    ASSERT_GE(blob.size(), 4u + 4 * 8);
    ASSERT_EQ(WordAt(blob, 0), 4u);
    // Entries in text order: vertex gles3, vertex metal, fragment gles3, fragment metal.
    const int32_t types[] = {4, 23, 4, 24};
    // The first entry follows the header directly, at byte 36. Adding each length gives the next
    // expected offset, so a gap or overlap between entries fails, and the final sum has to equal
    // the blob size.
    size_t expectedOffset = 4 + 4 * 8;
    for (uint32_t i = 0; i < 4; ++i)
    {
        const uint32_t offset = WordAt(blob, 4 + 8 * i), length = WordAt(blob, 8 + 8 * i);
        EXPECT_EQ(offset, expectedOffset);
        expectedOffset += length;
        EXPECT_EQ(WordAt(blob, offset), kCompiledEntryMagic);
        EXPECT_EQ(static_cast<int32_t>(WordAt(blob, offset + 4)), types[i]);
    }
    EXPECT_EQ(expectedOffset, blob.size());

    // The GLSL entry's keywords are the strings of its Keywords block.
    CompiledEntry glsl;
    glsl.programType = 4;
    glsl.keywords = {"A", "B"};
    glsl.code = "#ifdef VERTEX\nvoid main() {}\n#endif\n";
    const std::vector<uint8_t> expectedGLSL = WriteCompiledEntry(glsl);
    EXPECT_EQ(std::vector<uint8_t>(blob.begin() + WordAt(blob, 4), blob.begin() + WordAt(blob, 4) + WordAt(blob, 8)),
              expectedGLSL);
    // The Metal vertex entry carries its binding, matrix and texture.
    CompiledEntry metal;
    // The metal variant has no Keywords block, so no keywords are set. Of SetTexture 0 [_MainTex]
    // 2D 1, the trailing 1 becomes the third texture value and 2D the fourth, 2.
    metal.programType = 23;
    metal.code = "vertex float4 vertexMain() { return float4(0.0); }\n";
    metal.bindings = {{0, 0}};
    metal.parameters = {{"glstate_matrix_mvp", 0, 0, 0, 4, 4, true}};
    metal.textures = {{"_MainTex", 0, 1, 2}};
    EXPECT_EQ(std::vector<uint8_t>(blob.begin() + WordAt(blob, 12), blob.begin() + WordAt(blob, 12) + WordAt(blob, 16)),
              WriteCompiledEntry(metal));
}

// Spells out one entry word by word. Strings are stored as a length, the bytes and zeros up to a
// multiple of four: "K" takes 3 zeros, "_Color" 2 and "_MainTex" none.
TEST(CompiledEntry, FieldsFollowTheStoredLayout)
{
    CompiledEntry e;
    e.programType = 24;
    e.keywords = {"K"};
    e.code = "abcde";
    e.bindings = {{2, 1}};
    e.parameters = {{"_Color", 64, 0, 0, 1, 4, false}};
    e.textures = {{"_MainTex", 0, -1, 2}};
    ByteWriter w;
    w.U32(kCompiledEntryMagic).U32(24).U32(0).U32(0).U32(0);
    w.U32(1).U32(1).Raw("K", 1).Zeros(3);
    w.U32(5).Raw("abcde", 5).Zeros(3);
    // Bindings begin with a mask that has a bit set for the first number of the pair, here bit 2,
    // followed by the count and the pair itself.
    w.U32(1u << 2).U32(1).U32(2).U32(1);
    // Parameters outside a constant buffer still form a group: one group, with an empty name, size
    // 0 and one parameter.
    w.U32(1).U32(0).U32(0).U32(1);
    w.U32(6).Raw("_Color", 6).Zeros(2).U32(0).U32(1).U32(4).U32(0).U32(0).U32(64);
    // The last word packs two texture values: -1 fills the upper 24 bits and 2 the low byte,
    // giving 0xFFFFFF02. With 0 in place of -1, as in the next test, the word is plain 2.
    w.U32(1).U32(8).Raw("_MainTex", 8).U32(0).U32(0).U32(0xFFFFFF02u);
    EXPECT_EQ(WriteCompiledEntry(e), w.Bytes());
}

TEST(CompiledEntry, ConstantBuffersFollowAsGroupsAndTheirBindingsAsKindOne)
{
    CompiledEntry e;
    e.programType = 23;
    e.constantBuffers = {{"Globals", 80, {{"_Color", 64, 0, 0, 1, 4, false}}}};
    e.textures = {{"_MainTex", 0, 0, 2}};
    e.constantBufferBindings = {{"Globals", 0}};
    ByteWriter w;
    w.U32(kCompiledEntryMagic).U32(23).U32(0).U32(0).U32(0);
    w.U32(0).U32(0);
    w.U32(0).U32(0);
    // The unnamed group is written even with no parameters in it, so one constant buffer gives a
    // group count of 2, and the buffer's own group comes second.
    w.U32(2).U32(0).U32(0).U32(0);
    w.U32(7).Raw("Globals", 7).Zeros(1).U32(80).U32(1);
    w.U32(6).Raw("_Color", 6).Zeros(2).U32(0).U32(1).U32(4).U32(0).U32(0).U32(64);
    // Textures and constant buffer bindings share one counted list, textures first. The word after
    // the name tells them apart: 0 for _MainTex, 1 for Globals.
    w.U32(2).U32(8).Raw("_MainTex", 8).U32(0).U32(0).U32(2);
    w.U32(7).Raw("Globals", 7).Zeros(1).U32(1).U32(0).U32(0);
    EXPECT_EQ(WriteCompiledEntry(e), w.Bytes());
}

// The position of an item decides its owner: _Outside stands before ConstBuffer and stays with the
// entry, while the matrix and the vector after it belong to Globals.
TEST_F(ShaderSourceFolder, ParametersAfterAConstBufferItemGoIntoThatBuffer)
{
    Put("S/S.shader", "Shader \"Test/S\" { SubShader { Pass { Program \"vp\" { SubProgram \"metal \" {\n"
                      "Vector 0 [_Outside] ConstBuffer \"Globals\" 80 Matrix 0 [glstate_matrix_mvp] "
                      "Vector 64 [_Color] BindCB \"Globals\" 0 {{MSL:a.metal}} } } } } }\n");
    Put("S/a.metal", "vertex float4 xlatMtlMain() { return float4(0.0); }\n");
    ShaderAsset shader;
    std::string error;
    ASSERT_TRUE(ReadShaderSource((root / "S").string(), ShaderCodeForm::kBlob, shader, error)) << error;
    ASSERT_EQ(shader.entries.size(), 1u);
    const CompiledEntry& e = shader.entries[0];
    ASSERT_EQ(e.parameters.size(), 1u);
    EXPECT_EQ(e.parameters[0].name, "_Outside");
    ASSERT_EQ(e.constantBuffers.size(), 1u);
    EXPECT_EQ(e.constantBuffers[0].name, "Globals");
    EXPECT_EQ(e.constantBuffers[0].size, 80);
    ASSERT_EQ(e.constantBuffers[0].parameters.size(), 2u);
    EXPECT_EQ(e.constantBuffers[0].parameters[0].name, "glstate_matrix_mvp");
    EXPECT_TRUE(e.constantBuffers[0].parameters[0].matrix);
    EXPECT_EQ(e.constantBuffers[0].parameters[1].index, 64);
    EXPECT_EQ(e.constantBufferBindings, (std::vector<std::pair<std::string, int32_t>>{{"Globals", 0}}));
    // With one entry the header is 4 + 8 = 12 bytes, and the entry is the rest of the blob.
    EXPECT_EQ(std::vector<uint8_t>(shader.blob.begin() + 12, shader.blob.end()), WriteCompiledEntry(e));
}

// What a Metal device needs of each built-in program: one function of the
// stage's kind named "xlatMtlMain", and every parameter inside the first
// constant buffer, which it binds at buffer index 0.
TEST(BuiltinShaderSources, MetalEntriesHaveTheDeviceEntryPointAndKeepParametersInTheirFirstConstantBuffer)
{
    std::vector<ShaderAsset> shaders;
    std::string error;
    ASSERT_TRUE(ReadShaderSources(BuiltinShaderSourceFolder(), ShaderCodeForm::kBlob, shaders, error)) << error;
    ASSERT_FALSE(shaders.empty());
    // Counted so that the test can't pass when no entry has a Metal type and the checks in the
    // loop never run.
    size_t metalEntries = 0;
    for (const ShaderAsset& shader : shaders)
        for (const CompiledEntry& e : shader.entries)
        {
            if (e.programType != 23 && e.programType != 24)
                continue;
            SCOPED_TRACE(shader.name + " type " + std::to_string(e.programType));
            ++metalEntries;
            const std::string own = e.programType == 23 ? "vertex " : "fragment ";
            const std::string other = e.programType == 23 ? "fragment " : "vertex ";
            EXPECT_NE(e.code.find(own), std::string::npos);
            EXPECT_EQ(e.code.find(other), std::string::npos);
            const size_t entry = e.code.find(" xlatMtlMain(");
            EXPECT_NE(entry, std::string::npos);
            // Searching from one past the first match finds a second definition. When there is no
            // first match, npos + 1 wraps to 0 and the search covers the whole code again.
            EXPECT_EQ(e.code.find(" xlatMtlMain(", entry + 1), std::string::npos);
            EXPECT_TRUE(e.parameters.empty());
            if (e.constantBuffers.empty())
                continue;
            const CompiledConstantBuffer& buffer = e.constantBuffers[0];
            EXPECT_EQ(e.constantBuffers.size(), 1u);
            EXPECT_EQ(e.constantBufferBindings, (std::vector<std::pair<std::string, int32_t>>{{buffer.name, 0}}));
            EXPECT_NE(e.code.find("constant " + buffer.name + "& "), std::string::npos);
            for (const CompiledParameter& p : buffer.parameters)
            {
                // A matrix takes 64 bytes, sixteen floats, and a vector 4 bytes per column. A
                // four-column vector at index 64 ends at 80 and just fits a buffer of 80.
                const int32_t bytes = p.matrix ? 64 : 4 * p.columns;
                EXPECT_LE(p.index + bytes, buffer.size) << p.name;
                EXPECT_NE(e.code.find(" " + p.name + ";"), std::string::npos) << p.name;
            }
        }
    EXPECT_GT(metalEntries, 0u);
}

// Rebuilds the folder for each case and expects the error to start with the path of the file or
// folder at fault, followed by a colon.
TEST_F(ShaderSourceFolder, BadSourcesStopWithTheFileNamed)
{
    struct Case
    {
        const char* what;
        // A plain function pointer works since the lambdas capture nothing; they get the fixture
        // as an argument instead.
        void (*make)(const ShaderSourceFolder&);
        const char* file; // relative to the root
        const char* message;
        bool blobOnly = false; // only compiled entries have a size limit beyond the code's
    };
    const Case cases[] = {
        {"unknown placeholder", [](const ShaderSourceFolder& f) { f.PutShader("S", "Test/S", "{{HLSL:a.glsl}}"); },
         "S/S.shader", "unknown placeholder {{HLSL:a.glsl}}"},
        {"missing code file", [](const ShaderSourceFolder& f) { f.PutShader("S", "Test/S", "{{GLSL:gone.glsl}}"); },
         "S/gone.glsl", "cannot read"},
        {"duplicate name",
         [](const ShaderSourceFolder& f)
         {
             f.PutShader("S", "Test/Same");
             f.PutShader("T", "Test/Same");
         },
         "T", "duplicate shader name \"Test/Same\""},
        {"quote in code",
         [](const ShaderSourceFolder& f)
         {
             f.PutShader("S", "Test/S");
             f.Put("S/a.glsl", "#line 1 \"file\"\n");
         },
         "S/a.glsl", "double quote"},
        {"entry over 16 MiB",
         [](const ShaderSourceFolder& f)
         {
             f.PutShader("S", "Test/S");
             // The code alone is 8 bytes under the limit, but the entry's magic, type and other
             // words take it over. Inline form writes no entry, hence the true that restricts this
             // case to blob form.
             f.Put("S/a.glsl", std::string(kMaxCompiledEntrySize - 8, 'x'));
         },
         "S/a.glsl", "is over 16777216", true},
        {"unreadable constant buffer",
         [](const ShaderSourceFolder& f) { f.PutShader("S", "Test/S", "ConstBuffer 80 {{GLSL:a.glsl}}"); },
         "S/S.shader", "unreadable ConstBuffer item"},
        {"no shader text", [](const ShaderSourceFolder& f) { f.Put("S/a.glsl", ""); }, "S", "no .shader file"},
        {"no shader name", [](const ShaderSourceFolder& f) { f.Put("S/S.shader", "SubShader { }"); }, "S/S.shader",
         "declares no shader name"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A file left from the previous case could raise its own error and hide the one expected
        // here.
        fs::remove_all(root);
        fs::create_directories(root);
        c.make(*this);
        for (ShaderCodeForm form : {ShaderCodeForm::kBlob, ShaderCodeForm::kInline})
        {
            if (c.blobOnly && form == ShaderCodeForm::kInline)
                continue;
            std::vector<ShaderAsset> shaders;
            std::string error;
            EXPECT_FALSE(ReadShaderSources(root.string(), form, shaders, error));
            // rfind with start position 0 can match only at the beginning, so this is a
            // starts-with test.
            EXPECT_EQ(error.rfind((root / c.file).string() + ": ", 0), 0u) << error;
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        }
    }
}

TEST_F(ShaderSourceFolder, TheProgramWritesItsOutputWholeOrNotAtAll)
{
    const fs::path output = root / "out.assets";
    // Runs the program through the shell with its error output dropped. system returns a wait
    // status, so the exit code has to be taken out of it; -1 stands for any end other than a
    // normal exit.
    auto run = [&](const std::string& arguments)
    {
        const std::string command = std::string(KAVEL_MAKE_SHADERS) + " " + arguments + " 2>/dev/null";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    auto content = [&]
    {
        std::ifstream in(output, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    PutShader("src/One", "Test/One");
    // Existing content lets the failed run show that the old file is left as it was.
    Put("out.assets", "earlier");
    PutShader("bad/One", "Test/One", "{{GLSL:gone.glsl}}");
    EXPECT_EQ(run((root / "bad").string() + " " + output.string()), 1);
    EXPECT_EQ(content(), "earlier");
    EXPECT_EQ(run("--blob " + (root / "src").string() + " " + output.string()), 0);
    std::vector<ShaderAsset> shaders;
    std::string error;
    ASSERT_TRUE(ReadShaderSources((root / "src").string(), ShaderCodeForm::kBlob, shaders, error));
    const std::vector<uint8_t> expected = BuildShaderFile(shaders);
    EXPECT_EQ(content(), std::string(expected.begin(), expected.end()));
    // Leaving out the output path gives exit code 2, distinct from the 1 for a source that can't
    // be read.
    EXPECT_EQ(run((root / "src").string()), 2);
    EXPECT_FALSE(fs::exists(root / "out.assets.tmp"));
}
