#pragma once

// The UI tests with the script runtime: a small "KavelEngine.dll" whose
// RectTransform and Canvas classes record the calls the engine makes by
// name, the script manager over it and the UI binding family. Test code only.

#include "Runtime/UI/Tests/UITestSupport.h"

#include <string>
#include <vector>

class MonoManager;

namespace ui_test
{
// "SendReapplyDrivenProperties <name>" and "SendWillRenderCanvases" as the scripts received them.
std::vector<std::string>& ScriptCalls();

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
