// Writes the seed corpora of the serialized-file fuzz targets:
//   MakeSerializedFileCorpus Fuzz/SerializedFileHeader/corpus Fuzz/SerializedTypeTree/corpus
// Each header seed starts with the fuzzer's control byte (cache block size
// and options), each tree seed with its version byte (top bit: big-endian).
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/SerializedFileBuilder.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace tools;

namespace
{
// Puts the control or version byte ahead of the payload. The folder must already exist, since
// fopen creates only the file.
bool WriteFile(const std::string& path, uint8_t first, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
    {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::fputc(first, f);
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first in the condition so that the file is closed even after a short write,
    // and its result counts because buffered bytes may fail only at that point.
    return std::fclose(f) == 0 && ok;
}

// Describes the layout that SampleObject writes, so a field added, removed or reordered here needs
// the same change there.
TypeNode SampleTree(const char* className)
{
    TypeNode root = Leaf(className, "Base", -1);
    root.Add(PPtrField("m_GameObject", "GameObject"));
    // The align flag matches the Align4 call after the U8 in SampleObject; without that pairing
    // m_Script would be read from the wrong offset.
    root.Add(Leaf("UInt8", "m_Enabled", 1, kNodeAlignAfter));
    root.Add(PPtrField("m_Script", "MonoScript"));
    root.Add(StringField("m_Name"));
    root.Add(VectorField("m_Values", Leaf("SInt32", "data", 4)));
    FinishTree(root);
    return root;
}

std::vector<uint8_t> SampleObject(bool bigEndian)
{
    ByteWriter w(bigEndian);
    // Follows SampleTree field by field: a null m_GameObject, m_Enabled 1 with padding, m_Script
    // as 1 and 12000, m_Name "seed", then m_Values as a count of 2 followed by -1 and 7.
    w.PPtr(0, 0).U8(1).Align4().PPtr(1, 12000).String("seed").I32(2).I32(-1).I32(7);
    return w.Take();
}

SerializedFileBuilder SampleFile(uint32_t version, bool bigEndian, bool trees)
{
    SerializedFileBuilder b;
    b.version = version;
    b.bigEndian = bigEndian;
    b.typeTrees = trees;
    const size_t behaviour = b.AddType(114, SampleTree("MonoBehaviour"));
    b.types[behaviour].scriptTypeIndex = 0;
    const size_t other = b.AddType(1012, SampleTree("Thing"));
    // Both the type and this object use script index 0, the scriptTypes entry pushed below; its
    // pair 1, 12000 is the one SampleObject stores in m_Script. The second object has no script
    // index set here.
    b.AddObject(1, behaviour, SampleObject(bigEndian)).scriptTypeIndex = 0;
    b.AddObject(2, other, SampleObject(bigEndian));
    b.scriptTypes.push_back({1, 12000});
    b.externals.push_back({"", {0, 0, 14, 0}, 0, "library/kavel default resources"});
    return b;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s Fuzz/SerializedFileHeader/corpus Fuzz/SerializedTypeTree/corpus\n", argv[0]);
        return 2;
    }
    const std::string headerDir = argv[1];
    const std::string treeDir = argv[2];
    bool ok = true;

    const struct
    {
        uint32_t version;
        bool bigEndian;
        bool trees;
        uint8_t control;
    } files[] = {
        {17, false, true, 2}, {17, true, false, 4}, {16, false, true, 0}, {15, true, true, 3}, {13, false, false, 1},
        {12, true, true, 5},  {11, false, true, 2}, {10, true, true, 0},  {9, false, true, 4}, {8, true, true, 2},
        {7, false, true, 9},  {5, false, true, 11}, {3, true, true, 1},   {2, false, true, 6},
    };
    for (const auto& f : files)
    {
        // The name joins version, byte order and tree flag, so 17, little-endian with trees gives
        // "v17-le-trees" and the row for 13 gives "v13-le". Two rows alike in all three would
        // overwrite one another.
        const std::string name =
            headerDir + "/v" + std::to_string(f.version) + (f.bigEndian ? "-be" : "-le") + (f.trees ? "-trees" : "");
        // The &= still runs WriteFile after an earlier failure, so the remaining seeds are written
        // and the exit code reports the failure.
        ok &= WriteFile(name, f.control, SampleFile(f.version, f.bigEndian, f.trees).Build());
    }

    const TypeNode tree = SampleTree("MonoBehaviour");
    // The version byte stores the version minus 2, here 15; the big-endian seed below sets the top
    // bit as well, giving 0x8F. The flag passed to the builder has to agree with that bit.
    ok &= WriteFile(treeDir + "/blob-le", 17 - 2, SerializedFileBuilder::BuildTreeBlob(tree, false));
    ok &= WriteFile(treeDir + "/blob-be", 0x80 | (17 - 2), SerializedFileBuilder::BuildTreeBlob(tree, true));
    ok &= WriteFile(treeDir + "/blob-local-names", 10 - 2, SerializedFileBuilder::BuildTreeBlob(tree, false, false));
    // These seeds use the node form instead of the blob, all big-endian: versions 2, 3, 9 and 11
    // give first bytes 0x80, 0x81, 0x87 and 0x89.
    for (uint32_t version : {2u, 3u, 9u, 11u})
        ok &= WriteFile(treeDir + "/nodes-v" + std::to_string(version), static_cast<uint8_t>(0x80 | (version - 2)),
                        SerializedFileBuilder::BuildTreeNodes(tree, version, true));
    ok &= WriteFile(treeDir + "/nodes-v11-le", 11 - 2, SerializedFileBuilder::BuildTreeNodes(tree, 11, false));
    return ok ? 0 : 1;
}
