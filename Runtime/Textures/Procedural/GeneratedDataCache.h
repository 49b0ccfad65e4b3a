#pragma once

// The disk cache of generated textures for materials that load from it
// (loading behaviours 4 and 5): one folder per material hash in the current
// download cache, one LZ4-compressed file per output, and the folder's
// "__info" list of files.

#include "Runtime/Textures/Procedural/ProceduralMaterialData.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

class Cache;

const uint32_t kGeneratedCacheMagic = 0xF0000D01;
const size_t kGeneratedCacheHeaderSize = 20;

// The sixteen hash bytes as unsigned decimal numbers, one after the other.
std::string CacheFolderName(const ProceduralMaterialData& job);
// folder + "/" + "<package UID>.cache".
std::string CacheFilePath(const std::string& folder, const ProceduralTextureParameters& output);

// A cache file's bytes into a result whose pixels come from SubstanceOnMalloc;
// false for a file that is not exactly a header and the block it describes,
// whose sizes disagree with its own description, or that does not decompress
// to them.
bool ParseCacheFile(const uint8_t* data, size_t size, ProceduralOutputResult& result);
bool ReadCacheFile(const std::string& path, ProceduralOutputResult& result);
// The file's bytes for a result of the output; false when it cannot be compressed.
bool EncodeCacheFile(const ProceduralTextureParameters& output, const ProceduralOutputResult& result,
                     std::vector<uint8_t>& file);

// Fills outputs with whatever the cache holds for the job and cachedUIDs with
// the package UIDs found; true only when every output came from the cache.
bool ReadGeneratedCache(const ProceduralMaterialData& job, Cache& cache, ProceduralResultMap& outputs,
                        std::set<uint32_t>& cachedUIDs);
// Writes the results the cache does not hold yet; sets the job's 0x10000.
void WriteGeneratedCache(ProceduralMaterialData& job, Cache& cache, const ProceduralResultMap& results,
                         const std::set<uint32_t>& cachedUIDs);
