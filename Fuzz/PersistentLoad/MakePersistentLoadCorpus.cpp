// Writes the seed corpus of the whole-file load fuzzer:
//   MakePersistentLoadCorpus Fuzz/PersistentLoad/corpus
// Reference holders whose references point into the file, at missing objects,
// into an external file and past the externals, stored with an exact type
// tree, in big-endian order, with a tree that needs conversion, without trees,
// and loaded into a reserved id range with ids the range cannot take.

#include "Fuzz/PersistentLoad/PersistentLoadLayout.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/SerializedFileBuilder.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace tools;
using namespace persistent_load_fuzz;

namespace
{
struct Reference
{
    int32_t file;
    int64_t path;
};

struct Holder
{
    int64_t localID;
    int32_t kind;
    Reference owner;
    std::vector<Reference> targets;
    std::vector<std::pair<int32_t, Reference>> links;
};

// converted: the stored tree lacks m_Owner and adds a float, so the
// converting reader has to match fields by name.
TypeNode HolderTree(bool converted)
{
    TypeNode root = Leaf(kHolderClassName, "Base", -1);
    root.Add(Leaf("int", "m_Kind", 4));
    if (converted)
        root.Add(Leaf("float", "m_Unknown", 4));
    else
        root.Add(PPtrField("m_Owner", "Object"));
    root.Add(VectorField("m_Targets", PPtrField("data", "Object")));
    TypeNode link = Leaf(kLinkTypeName, "data", -1);
    link.Add(Leaf("int", "weight", 4));
    link.Add(PPtrField("target", "Object"));
    root.Add(VectorField("m_Links", link));
    FinishTree(root);
    return root;
}

std::vector<uint8_t> HolderData(const Holder& h, bool bigEndian, bool converted)
{
    ByteWriter w(bigEndian);
    w.I32(h.kind);
    if (converted)
        w.F32(1.5f);
    else
        w.PPtr(h.owner.file, h.owner.path);
    w.I32(static_cast<int32_t>(h.targets.size()));
    for (const Reference& r : h.targets)
        w.PPtr(r.file, r.path);
    w.I32(static_cast<int32_t>(h.links.size()));
    for (const auto& [weight, r] : h.links)
        w.I32(weight).PPtr(r.file, r.path);
    return w.Take();
}

std::vector<uint8_t> HolderFile(const std::vector<Holder>& holders, bool bigEndian, bool trees, bool converted)
{
    SerializedFileBuilder b;
    b.bigEndian = bigEndian;
    b.typeTrees = trees;
    const size_t type = b.AddType(kHolderClassID, HolderTree(converted));
    for (const Holder& h : holders)
        b.AddObject(h.localID, type, HolderData(h, bigEndian, converted));
    b.externals.push_back({"", {0, 0, 0, 0}, 0, "mem:/shared.assets"});
    return b.Build();
}

// In-file, missing, external, past-the-externals and null references.
std::vector<Holder> Holders(int64_t first, int64_t second, int64_t third)
{
    return {
        {first, 1, {0, second}, {{0, third}, {0, 0}, {0, 77}}, {{3, {1, 5}}, {4, {0, first}}}},
        {second, 2, {1, 9}, {{0, first}, {2, 1}}, {}},
        {third, 3, {0, 0}, {}, {{7, {0, second}}, {8, {-1, 4}}}},
    };
}

bool WritePersistentLoadSeed(const std::string& path, uint8_t control, const std::vector<uint8_t>& file)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
    {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::fputc(control, f);
    const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s Fuzz/PersistentLoad/corpus\n", argv[0]);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    const std::vector<Holder> plain = Holders(1, 2, 5);
    bool ok = true;
    ok &= WritePersistentLoadSeed(dir + "seed-plain", 0, HolderFile(plain, false, true, false));
    ok &= WritePersistentLoadSeed(dir + "seed-big-endian", 0, HolderFile(plain, true, true, false));
    ok &= WritePersistentLoadSeed(dir + "seed-converting", 0, HolderFile(plain, false, true, true));
    ok &= WritePersistentLoadSeed(dir + "seed-no-trees", 0, HolderFile(plain, false, false, false));
    ok &= WritePersistentLoadSeed(dir + "seed-range", kReserveRange, HolderFile(plain, false, true, false));
    // A negative id and one whose doubled value leaves the id space.
    ok &= WritePersistentLoadSeed(dir + "seed-range-wide-ids", kReserveRange,
                    HolderFile(Holders(-3, 2, int64_t(1) << 40), false, true, false));
    return ok ? 0 : 1;
}
