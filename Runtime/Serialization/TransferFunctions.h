/*
 * Connects one Transfer template per class to the six transfer kinds, so a single list of fields
 * serves writing, reading, pointer remapping and layout description. KAVEL_IMPLEMENT_SERIALIZE
 * defines the six slots. Four of them hand the transfer straight to the template, while the type
 * tree and converting slots go through the two helpers here, which open a root named "Base" around
 * the same call. The order of fields in the template is therefore the order each kind sees.
 * KAVEL_INSTANTIATE_TRANSFER does the matching job for structures, whose templates other .cpp
 * files can then link against.
 */
#pragma once

// Every transfer kind, for the .cpp files that define transfer functions.

#include "Runtime/Serialization/BinaryStreamReader.h"
#include "Runtime/Serialization/BinaryStreamWriter.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/PointerRemapTransfer.h"
#include "Runtime/Serialization/TransferMacros.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/ValueTypeTransfers.h"

// An object's type tree has a root "Base" typed with its class name.
template <class T> void TransferObjectBuildTypeTree(T& object, TypeTreeBuilder& transfer)
{
    // With no node open in the builder, this call fills the existing node 0 instead of adding one,
    // so the builder must be fresh or have closed its last root. The root's byte offset is the
    // distance of &object from the builder's object base, 0 when both are the same address.
    transfer.BeginTransfer(CommonString::Base, T::GetClassStringStatic(), &object, kNoMetaFlags);
    // The fields become children of the root, and each adds its size when it closes: fields of 4
    // and 8 bytes make the root 12, with no padding counted. One field of varying size makes the
    // root -1.
    object.Transfer(transfer);
    // Pairs with the BeginTransfer above; afterwards the builder has no current node again.
    transfer.EndTransfer();
}

// The converting read opens the stored root, accepting any type name.
template <class T> void TransferObjectReadConverting(T& object, ConvertingBinaryReader& transfer)
{
    ConversionFunction converter = nullptr;
    // Only kNotFound stops the read. In that case the object keeps the values it had, and
    // EndTransfer is not called, because it belongs to a root that was opened. Any other result
    // goes on to the fields, even when the stored type differs.
    if (transfer.BeginTransfer(CommonString::Base, T::GetClassStringStatic(), &converter, true) ==
        ConvertingBinaryReader::kNotFound)
        return;
    // Runs while the root is open, so the fields are looked up inside it.
    object.Transfer(transfer);
    // Closes the root opened above; an early return added between the two calls would leave it
    // open.
    transfer.EndTransfer();
}

// The six transfer slots of a class declared with KAVEL_DECLARE_SERIALIZE;
// after the definition of its Transfer template.
#define KAVEL_IMPLEMENT_SERIALIZE(ClassName)                                                                           \
    void ClassName::TransferWrite(BinaryStreamWriter& transfer)                                                        \
    {                                                                                                                  \
        Transfer(transfer);                                                                                            \
    }                                                                                                                  \
    void ClassName::TransferRead(BinaryStreamReader& transfer)                                                         \
    {                                                                                                                  \
        Transfer(transfer);                                                                                            \
    }                                                                                                                  \
    void ClassName::TransferRemapPointers(PointerRemapTransfer& transfer)                                              \
    {                                                                                                                  \
        Transfer(transfer);                                                                                            \
    }                                                                                                                  \
    void ClassName::TransferBuildTypeTree(TypeTreeBuilder& transfer)                                                   \
    {                                                                                                                  \
        TransferObjectBuildTypeTree(*this, transfer);                                                                  \
    }                                                                                                                  \
    void ClassName::TransferReadSwapped(BinaryStreamReaderSwapped& transfer)                                           \
    {                                                                                                                  \
        Transfer(transfer);                                                                                            \
    }                                                                                                                  \
    void ClassName::TransferReadConverting(ConvertingBinaryReader& transfer)                                           \
    {                                                                                                                  \
        TransferObjectReadConverting(*this, transfer);                                                                 \
    }

// Explicit instances of a structure's transfer template for the six kinds,
// for structures whose template is defined in a .cpp file.
#define KAVEL_INSTANTIATE_TRANSFER(StructName)                                                                         \
    template void StructName::Transfer(BinaryStreamWriter&);                                                           \
    template void StructName::Transfer(BinaryStreamReader&);                                                           \
    template void StructName::Transfer(BinaryStreamReaderSwapped&);                                                    \
    template void StructName::Transfer(ConvertingBinaryReader&);                                                       \
    template void StructName::Transfer(PointerRemapTransfer&);                                                         \
    template void StructName::Transfer(TypeTreeBuilder&);
