/*
 * Serializes where the streamed bytes lie: source path, offset, then size, each field flagged as
 * hidden in the editor.
 */
#include "Runtime/Files/StreamedResource.h"

#include "Runtime/Serialization/TransferFunctions.h"

template <class TransferFunction> void StreamedResource::Transfer(TransferFunction& transfer)
{
    TRANSFER_WITH_FLAGS(m_Source, kMetaHideInEditor);
    TRANSFER_WITH_FLAGS(m_Offset, kMetaHideInEditor);
    TRANSFER_WITH_FLAGS(m_Size, kMetaHideInEditor);
}

KAVEL_INSTANTIATE_TRANSFER(StreamedResource)
