/*
 * Transfers the enabled flag that opens a module's data, then aligns so the next field starts on a
 * boundary.
 */
#include "Runtime/Particles/ParticleSystemModule.h"

#include "Runtime/Serialization/TransferFunctions.h"

template <class TransferFunction> void ParticleSystemModule::TransferEnabled(TransferFunction& transfer)
{
    transfer.Transfer(enabled, "enabled");
    transfer.Align();
}

// The template's body is visible only in this source, so a transfer kind used elsewhere needs a
// line here to link.
template void ParticleSystemModule::TransferEnabled(BinaryStreamWriter&);
template void ParticleSystemModule::TransferEnabled(BinaryStreamReader&);
template void ParticleSystemModule::TransferEnabled(BinaryStreamReaderSwapped&);
template void ParticleSystemModule::TransferEnabled(ConvertingBinaryReader&);
template void ParticleSystemModule::TransferEnabled(PointerRemapTransfer&);
template void ParticleSystemModule::TransferEnabled(TypeTreeBuilder&);
