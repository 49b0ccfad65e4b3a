#pragma once

#include <cstdint>

class Object;

// The identity of every engine object; 0 means none. Runtime objects have even
// negative ids, persistent ones positive ids from the persistent manager.
// Transfers carry object references as these ids.
using InstanceID = int32_t;
