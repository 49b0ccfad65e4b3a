#pragma once

// The kit's control messages on channel 1 (formats in Peer.h), written and
// read in one place. Every reader fails on a short or malformed message.

#include "Platform/NetworkingKit/BitStream.h"

#include <cstdint>
#include <string>

namespace netkit
{
enum ControlTag : uint8_t
{
    kControlHello = 1,
    kControlAnswer = 2,
    kControlPing = 3,
    kControlPong = 4,
};

struct HelloMessage
{
    uint16_t version = 0;
    std::string password;
    uint64_t guid = 0;
    uint64_t clock = 0;
};

struct AnswerMessage
{
    uint8_t result = 0;
    uint64_t guid = 0;
    uint64_t clock = 0;
    uint32_t seenAddress = 0;
    uint16_t seenPort = 0;
};

struct PongMessage
{
    uint64_t echoed = 0;
    uint64_t clock = 0;
};

// The tag of a control message; false on an empty one.
bool ReadControlTag(BitStream& stream, uint8_t& tag);
void WriteHello(BitStream& stream, const HelloMessage& hello);
bool ReadHello(BitStream& stream, HelloMessage& hello);
void WriteAnswer(BitStream& stream, const AnswerMessage& answer);
bool ReadAnswer(BitStream& stream, AnswerMessage& answer);
void WritePing(BitStream& stream, uint64_t clock);
bool ReadPing(BitStream& stream, uint64_t& clock);
void WritePong(BitStream& stream, const PongMessage& pong);
bool ReadPong(BitStream& stream, PongMessage& pong);
} // namespace netkit
