#pragma once

// The input of ParticleValuesRead: one mode byte, a stored type tree in the
// blob form of serialized-file version 17 (little-endian), then the value's
// bytes.

#include <cstdint>

// The low two bits pick the value read; 3 reads all three.
constexpr uint8_t kParticleFuzzCurve = 0;
constexpr uint8_t kParticleFuzzGradient = 1;
constexpr uint8_t kParticleFuzzMainSettings = 2;
constexpr uint8_t kParticleFuzzValueMask = 0x3;
// The data is big-endian.
constexpr uint8_t kParticleFuzzBigEndian = 0x4;
// The collision module is read too.
constexpr uint8_t kParticleFuzzCollisionModule = 0x8;
constexpr uint32_t kParticleFuzzTreeVersion = 17;
