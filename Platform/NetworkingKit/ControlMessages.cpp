/*
 * Turns the control messages into bits and back. Each writer puts its tag first, but the matching
 * reader starts after it: the caller takes the tag with ReadControlTag, chooses the reader by it
 * and passes on the same stream. Nothing marks the fields, so a writer and its reader must agree
 * on their order and widths.
 */
#include "Platform/NetworkingKit/ControlMessages.h"

#include "Platform/NetworkingKit/Peer.h"

namespace netkit
{
bool ReadControlTag(BitStream& stream, uint8_t& tag)
{
    return stream.ReadUInt8(tag);
}

// The fallback for the password relies on a refused EncodeString writing nothing. The stream then
// holds exactly one password field, and the guid text follows where ReadHello expects it.
void WriteHello(BitStream& stream, const HelloMessage& hello)
{
    stream.WriteUInt8(kControlHello);
    stream.WriteUInt16(hello.version);
    // A password the encoding refuses goes as an empty one: the server refuses it.
    if (!EncodeString(hello.password, stream))
        EncodeString(std::string(), stream);
    EncodeString(GuidToText(hello.guid), stream);
    stream.WriteUInt64(hello.clock);
}

bool ReadHello(BitStream& stream, HelloMessage& hello)
{
    std::string guidText;
    if (!stream.ReadUInt16(hello.version) || !DecodeString(hello.password, stream) ||
        !DecodeString(guidText, stream) || !stream.ReadUInt64(hello.clock))
        return false;
    // The guid travels as text and is converted only once every field has been read. After a
    // failure the fields read earlier may already have changed, so the caller must not use the
    // message.
    hello.guid = GuidFromText(guidText);
    return true;
}

void WriteAnswer(BitStream& stream, const AnswerMessage& answer)
{
    stream.WriteUInt8(kControlAnswer);
    stream.WriteUInt8(answer.result);
    EncodeString(GuidToText(answer.guid), stream);
    stream.WriteUInt64(answer.clock);
    stream.WriteUInt32(answer.seenAddress);
    stream.WriteUInt16(answer.seenPort);
}

bool ReadAnswer(BitStream& stream, AnswerMessage& answer)
{
    std::string guidText;
    if (!stream.ReadUInt8(answer.result) || !DecodeString(guidText, stream) || !stream.ReadUInt64(answer.clock) ||
        !stream.ReadUInt32(answer.seenAddress) || !stream.ReadUInt16(answer.seenPort))
        return false;
    answer.guid = GuidFromText(guidText);
    return true;
}

void WritePing(BitStream& stream, uint64_t clock)
{
    stream.WriteUInt8(kControlPing);
    stream.WriteUInt64(clock);
}

bool ReadPing(BitStream& stream, uint64_t& clock)
{
    return stream.ReadUInt64(clock);
}

void WritePong(BitStream& stream, const PongMessage& pong)
{
    stream.WriteUInt8(kControlPong);
    stream.WriteUInt64(pong.echoed);
    stream.WriteUInt64(pong.clock);
}

bool ReadPong(BitStream& stream, PongMessage& pong)
{
    return stream.ReadUInt64(pong.echoed) && stream.ReadUInt64(pong.clock);
}
} // namespace netkit
