#pragma once

#include <cstdint>

// The flags word at the start of every transfer object. Bits not named here
// pass through unchanged.
enum TransferFlags : uint32_t
{
    kNoTransferFlags = 0,
    // References are {file index, local id} local to the file being read or
    // written; without it the file id carries the instance id itself.
    kTransferFileLocalReferences = 0x1,
    // The type-tree builder gives index -1 to nodes flagged kMetaUnindexed.
    kTransferOmitFlaggedIndices = 0x20,
    kTransferFromSerializedFile = 0x100,
    // Every 2-, 4- and 8-byte value is big-endian in the stream.
    kTransferSwapEndianness = 0x200,
    // Set while the current tree is generated to compare it with a stored one.
    kTransferTypeTreeForComparison = 0x2000,
    // Components leave out their game-object reference (object cloning).
    kTransferSkipGameObjectReference = 0x4000,
    // References held as direct pointers resolve without reading the target.
    kTransferOnLoadingThread = 0x800000,
    kTransferBuiltinResourceFile = 0x1000000,
};

// Per-field flags given to BeginTransfer and stored in type-tree nodes. A
// node inherits its parent's flags, except kMetaChildAligns.
enum TransferMetaFlags : uint32_t
{
    kNoMetaFlags = 0,
    kMetaHideInEditor = 0x1,
    kMetaStrongReference = 0x40,
    kMetaBoolScriptField = 0x100,
    kMetaScriptField = 0x800,
    kMetaUnindexed = 0x1000,
    kMetaAlignAfter = 0x4000,
    kMetaChildAligns = 0x8000,
    kMetaValueTypeVector = 0x200000,
    kMetaLayerMaskBits = 0x400000,
    kMetaCharScriptField = 0x2000000,
    // What m_GameObject of a component is transferred with.
    kMetaGameObjectReference = 0x10041,
};
