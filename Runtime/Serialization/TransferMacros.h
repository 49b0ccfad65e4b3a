#pragma once

// What a class header needs to declare a serialized class: the transfer
// template and the six transfer slots. The definitions go into the class's
// .cpp file, which includes TransferFunctions.h and names the class in
// KAVEL_IMPLEMENT_SERIALIZE, so the template is instantiated there only.

#include "Runtime/Serialization/TransferFlags.h"

class BinaryStreamWriter;
class BinaryStreamReader;
class BinaryStreamReaderSwapped;
class ConvertingBinaryReader;
class PointerRemapTransfer;
class TypeTreeBuilder;

// Inside the body of a class derived from Object.
#define KAVEL_DECLARE_SERIALIZE(ClassName)                                                                             \
public:                                                                                                                \
    template <class TransferFunction> void Transfer(TransferFunction& transfer);                                       \
    void TransferWrite(BinaryStreamWriter& transfer) override;                                                         \
    void TransferRead(BinaryStreamReader& transfer) override;                                                          \
    void TransferRemapPointers(PointerRemapTransfer& transfer) override;                                               \
    void TransferBuildTypeTree(TypeTreeBuilder& transfer) override;                                                    \
    void TransferReadSwapped(BinaryStreamReaderSwapped& transfer) override;                                            \
    void TransferReadConverting(ConvertingBinaryReader& transfer) override;                                            \
                                                                                                                       \
private:

// Inside the body of a structure transferred as a field: its type name and
// its transfer template.
#define KAVEL_DECLARE_TRANSFER_STRUCT(StructName)                                                                      \
public:                                                                                                                \
    static const char* GetTypeString()                                                                                 \
    {                                                                                                                  \
        return #StructName;                                                                                            \
    }                                                                                                                  \
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

// One field of a transfer function, named as the member.
#define TRANSFER(x) transfer.Transfer(x, #x)
#define TRANSFER_WITH_FLAGS(x, metaFlags) transfer.Transfer(x, #x, metaFlags)
