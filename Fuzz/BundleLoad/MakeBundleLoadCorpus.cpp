// Writes the seed corpus of bundle_load_fuzzer into the folder given on the
// command line: one control byte (Fuzz/BundleLoad/BundleLoadLayout.h), then
// a bundle archive made with the tools' builders.

#include "Fuzz/BundleLoad/BundleLoadLayout.h"
#include "Runtime/Assets/Tests/AssetBundleTestFiles.h"

#include <algorithm>
#include <cstdio>
#include <string>

using namespace bundle_load_fuzz;
using namespace bundletestfiles;

namespace
{
// Builds a few serialized bundle files in memory, wraps them in archives of different
// compressions, entry names and contents, and stores each behind the byte that selects the
// target's load options. Several seeds reuse the same file bytes, so they differ in the container
// or the options and not in the objects.
bool WriteBundleSeed(const std::string& folder, const char* name, uint8_t control, const BundleBytes& archive)
{
    // One byte longer than the archive, because the target mounts everything after byte 0 as the
    // bundle.
    BundleBytes seed(archive.size() + 1);
    seed[0] = control;
    std::copy(archive.begin(), archive.end(), seed.begin() + 1);
    return archivebuilder::WriteFile(folder + "/" + name, seed);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeBundleLoadCorpus <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const BundleBytes file = BuildBundleFile(NamedBundleSpec("seed"));
    BundleFileSpec withoutBundle;
    withoutBundle.bundleLocalID = 0;
    BundleFileSpec hashed;
    hashed.typeHashByte = 3;
    hashed.withScriptType = true;
    hashed.externals = {"archive:/CAB-other/CAB-other", "/etc/passwd", "sharedassets0.assets"};
    hashed.preload = {{1, 1}, {2, 1}, {3, 1}, {0, 5}};

    // The &= does not short-circuit, so a failed write still lets the later seeds be written and
    // only changes the exit code.
    bool ok = true;
    ok &= WriteBundleSeed(folder, "seed-raw", 3, BuildBundleArchive("CAB-seed", file));
    ok &= WriteBundleSeed(folder, "seed-lz4", 3, BuildBundleArchive("CAB-seed", file, archivebuilder::kLz4));
    // 3 | 0x8 is 11: checks 3 stay selected and the target also sets its fixed CRC, which makes
    // the open read through the LZMA data.
    ok &= WriteBundleSeed(folder, "seed-lzma-crc", 3 | kCheckCRC,
                          BuildBundleArchive("CAB-seed", file, archivebuilder::kLzma));
    // 0x10 has none of bits 0-2 set, so no compatibility checks are chosen, and a successful load
    // is unloaded with unloadObjects false.
    ok &= WriteBundleSeed(folder, "seed-keep-objects", kKeepObjects, BuildBundleArchive("BuildPlayer-Level.sharedAssets", file));
    ok &= WriteBundleSeed(folder, "seed-no-bundle-object", 1, BuildBundleArchive("CAB-none", BuildBundleFile(withoutBundle)));
    ok &= WriteBundleSeed(folder, "seed-type-hashes", 7, BuildBundleArchive("CAB-hash", BuildBundleFile(hashed)));
    ok &= WriteBundleSeed(folder, "seed-no-serialized-file", 3, BuildBundleArchive("CAB-plain", file, archivebuilder::kRaw, 0));
    // The archive is built as usual around 64 bytes of 0x5A, so the damage lies in the file inside
    // it.
    ok &= WriteBundleSeed(folder, "seed-junk-file", 3, BuildBundleArchive("CAB-junk", BundleBytes(64, 0x5A)));
    ok &= WriteBundleSeed(folder, "seed-streamed", 3,
                          archivebuilder::BuildKavelFS({{"CAB-s", file, 4}},
                                                       {archivebuilder::Block(archivebuilder::kLz4, true)},
                                                       archivebuilder::KavelFSOptions()));
    return ok ? 0 : 1;
}
