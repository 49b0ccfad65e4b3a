#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

#include <cstddef>

// Handles of the engine's scripting assembly, looked up once by name. Built on
// first use and rebuilt whenever the class-cache rebuild list runs; read-only
// in between, from any attached thread.
struct ScriptingClassTable
{
#define KAVEL_TABLE_OPTIONAL_CLASS(field, nameSpace, name) ScriptingClassPtr field = nullptr;
#define KAVEL_TABLE_CLASS(field, nameSpace, name) ScriptingClassPtr field = nullptr;
#define KAVEL_TABLE_METHOD(field, nameSpace, name, method) ScriptingMethodPtr field = nullptr;
#include "Runtime/Scripting/ScriptingClassTableEntries.h"
#undef KAVEL_TABLE_OPTIONAL_CLASS
#undef KAVEL_TABLE_CLASS
#undef KAVEL_TABLE_METHOD
};

constexpr size_t kScriptingClassTableEntryCount = 126;
static_assert(sizeof(ScriptingClassTable) == kScriptingClassTableEntryCount * sizeof(void*));

const ScriptingClassTable& GetScriptingClassTable();
