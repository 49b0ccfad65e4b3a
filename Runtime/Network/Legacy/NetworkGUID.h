/*
 * Gives a 128-bit id equality, serialization word by word, and a strict order in which two equal
 * ids are never less than each other, as an ordered map key needs.
 */
#pragma once

// A 128-bit asset GUID: four 32-bit words, ordered unsigned, first word first.

#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>

struct GUID
{
    KAVEL_DECLARE_TRANSFER_STRUCT(GUID)

    uint32_t data[4] = {0, 0, 0, 0};

    bool operator==(const GUID& other) const
    {
        return data[0] == other.data[0] && data[1] == other.data[1] && data[2] == other.data[2] &&
               data[3] == other.data[3];
    }
    bool operator!=(const GUID& other) const { return !(*this == other); }
    bool operator<(const GUID& other) const
    {
        // The first differing word decides: {1, 9, 0, 0} sorts before {2, 0, 0, 0} because 1 < 2,
        // whatever follows.
        for (int i = 0; i < 4; ++i)
            if (data[i] != other.data[i])
                return data[i] < other.data[i];
        return false;
    }
};

template <class TransferFunction> void GUID::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(data[0], "data[0]");
    transfer.Transfer(data[1], "data[1]");
    transfer.Transfer(data[2], "data[2]");
    transfer.Transfer(data[3], "data[3]");
}
