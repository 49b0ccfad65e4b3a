#pragma once

#include "Runtime/Core/Misc/RuntimeStatic.h"

// The runtime statics for one test: created (again, if an earlier test of the
// process cleaned them up) on entry and cleaned up on exit.
struct RuntimeStaticsScope
{
    RuntimeStaticsScope() { RuntimeStaticRegistry::InitializeAll(); }
    ~RuntimeStaticsScope() { RuntimeStaticRegistry::CleanupAll(); }
    RuntimeStaticsScope(const RuntimeStaticsScope&) = delete;
    RuntimeStaticsScope& operator=(const RuntimeStaticsScope&) = delete;
};
