#pragma once

#include <cstdint>

// The four per-class callbacks that the build's class list hands over.
using ClassCallbackFunction = void (*)();

struct ClassCallbacks
{
    ClassCallbackFunction registerClass = nullptr;
    ClassCallbackFunction initialize = nullptr;
    ClassCallbackFunction postInitialize = nullptr;
    ClassCallbackFunction cleanup = nullptr;
};

// Stores the row of a class id; a row that already has a callback is logged as
// a duplicate and overwritten. Ids outside 0..326 are refused.
void RegisterClassCallbacks(int32_t classID, ClassCallbackFunction registerClass, ClassCallbackFunction initialize,
                            ClassCallbackFunction postInitialize, ClassCallbackFunction cleanup);

// Position and subtree size of a class in the derived-class table.
struct DerivedClassRange
{
    int32_t position;
    int32_t count;
};
// The table entry of a class id; {0x80000000, 0} for ids that are not
// registered (or outside the table).
DerivedClassRange GetDerivedClassRange(int32_t classID);
