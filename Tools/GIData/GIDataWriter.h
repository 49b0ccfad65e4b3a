#pragma once

// Writes a scene's realtime GI data folder: one file per system or probe set
// and kind, "<2 hex>/<32 hex>.<tag>" below the folder.

#include "Runtime/Core/Utilities/Hash128.h"
#include "Tools/Archive/ArchiveBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gidata
{
// The extension of a tag as the player asks for it (iws, rsc and rpc carry
// the default solver's suffix).
std::string ExtensionOf(const char* tag);
std::string RelativePathOf(const Hash128& hash, const char* tag);

// Creates the folders on the way; false when the file cannot be written.
bool WriteFile(const std::string& dataFolder, const Hash128& hash, const char* tag, const std::vector<uint8_t>& bytes);

// The engine's own layouts.
std::vector<uint8_t> TexelIdMapBytes(int32_t width, int32_t height, const std::vector<int32_t>& values);
std::vector<uint8_t> ProbeSetPositionsBytes(const std::vector<float>& xyzw);

// A small system: an albedo of 2 × 2 texels, an output of 2 × 2, four
// points in one cluster.
struct SystemFiles
{
    std::vector<uint8_t> iws, vis, caw, rsc, rgb, ecm;
};
SystemFiles MakeSmallSystem(const Hash128& hash);
bool WriteSystem(const std::string& dataFolder, const Hash128& hash, const SystemFiles& files);

struct ProbeSetFiles
{
    std::vector<uint8_t> rpc, pos;
};
ProbeSetFiles MakeProbeSet(const Hash128& hash, uint32_t probeCount);
bool WriteProbeSet(const std::string& dataFolder, const Hash128& hash, const ProbeSetFiles& files);
// The system's files as nodes of a player data archive, below the folder
// (in the archive, "Lightmaps" beside the scenes' folders).
std::vector<archivebuilder::Node> SystemArchiveNodes(const std::string& archiveFolder, const Hash128& hash,
                                                     const SystemFiles& files);
} // namespace gidata
