#pragma once

// The UI tests with the script runtime: a small "KavelEngine.dll" whose
// RectTransform and Canvas classes record the calls the engine makes by
// name, the script manager over it and the UI binding family. Test code only.

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/UI/Tests/UITestSupport.h"

#include <cstddef>
#include <cstdint>

#include <string>
#include <vector>

class MonoManager;

namespace ui_test
{
// Script lists (List<T>) of the vertex-stream value types, with an empty
// backing array of the given capacity.
enum class UIStreamKind
{
    kVertex,
    kVector2,
    kVector3,
    kVector4,
    kColor32,
    kInt,
};
ScriptingObjectPtr NewScriptList(UIStreamKind kind, size_t capacity);
struct ScriptListFields
{
    void* items;
    int32_t size;
    int32_t version;
};
ScriptListFields& ListFieldsOf(ScriptingObjectPtr list);
// The first element of the backing array.
void* ListData(ScriptingObjectPtr list);

// "SendReapplyDrivenProperties <name>" and "SendWillRenderCanvases" as the scripts received them.
std::vector<std::string>& ScriptCalls();

// The scripts' SendWillRenderCanvases raises while this is set.
bool& WillRenderRaises();

// "Class:message" of the script exception the call raised, or "no raise".
std::string RaiseTextOf(void (*call)(void*), void* context);
template <class F> std::string RaiseText(F&& call)
{
    return RaiseTextOf([](void* c) { (*static_cast<F*>(c))(); }, &call);
}

class UIScriptTest : public UITest
{
protected:
    void SetUp() override;
    void TearDown() override;
    void RegisterMoreClasses() override;

    MonoManager* m_Manager = nullptr;
};
} // namespace ui_test
