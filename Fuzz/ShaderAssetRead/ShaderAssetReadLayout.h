#pragma once

// Input of ShaderAssetReadFuzzer: one mode byte, then the object's bytes.
namespace shader_asset_read_fuzz
{
// Bit 0: the name map instead of a shader; bit 1: the name map's read gate.
constexpr unsigned kReadScriptMapper = 0x1;
constexpr unsigned kReadGated = 0x2;
} // namespace shader_asset_read_fuzz
