#pragma once

#include "Runtime/Files/ShaderRuntimeInterface.h"

#include <cstdint>
#include <string>
#include <vector>

// The process-wide keyword registry: name → index 0-127, handed out in order
// of registration. Main thread only; it has no lock.
constexpr int32_t kMaxShaderKeywords = 128;

// Creates the registry with the built-in keywords (indices 0-28) and installs
// it as the shader runtime's keyword lookup; clean-up frees the names and
// uninstalls it.
void InitShaderKeywords();
void CleanupShaderKeywords();

// The name's index, registering it when new. When 128 names exist already
// the name is not registered, the limit is logged once and 127 comes back.
// The registry must exist.
int32_t GetOrCreateShaderKeyword(const char* name);
// The registered name with the index, or "" when none has it. Creates the
// registry first when it is absent.
const char* GetShaderKeywordName(int32_t index);
// How many names are registered (0 without a registry).
int32_t GetShaderKeywordCount();

// Text forms of a keyword set: a space-separated list of names. Only the
// space byte separates; empty pieces are skipped; new names are registered.
void ShaderKeywordSetFromString(ShaderKeywordSet& set, const char* text);
void ShaderKeywordSetGetSortedNames(const ShaderKeywordSet& set, std::vector<std::string>& out);
void ShaderKeywordSetToString(const ShaderKeywordSet& set, std::string& out);
