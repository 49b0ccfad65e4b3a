#pragma once

// The stored form of the reference holder the whole-file load fuzzer reads,
// shared by the fuzzer and the program that writes its seeds. Each seed is
// one control byte (bit 0: load into a reserved id range) followed by a
// serialized file.

#include <cstdint>

namespace persistent_load_fuzz
{
constexpr int32_t kHolderClassID = 240;
constexpr const char* kHolderClassName = "ReferenceHolder";
constexpr const char* kLinkTypeName = "ReferenceLink";
constexpr uint8_t kReserveRange = 0x01;

// Field names in stored order:
//   int m_Kind; PPtr<Object> m_Owner; vector<PPtr<Object>> m_Targets;
//   vector<ReferenceLink{int weight; PPtr<Object> target}> m_Links
} // namespace persistent_load_fuzz
