#pragma once

// A skin for the script-side GUI tests, shared by the programs that test skins
// on fake engine records. Test code only.

#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/IMGUI/GUISkin.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"

#include <cstdint>
#include <vector>

namespace skin_test
{
// A skin over the stand-in engine object `native`, with what its constructor
// sets on the script side. Rooted through `roots`, which the caller frees.
inline KavelEngine::GUISkin* NewTestSkin(const scriptapi_test::FakeNativeObject* native, std::vector<uint32_t>& roots)
{
    auto* skin = scriptapi_test::NewWrapper<KavelEngine::GUISkin>(native);
    roots.push_back(srt::GCHandleNew(skin, false));
    auto* settings = kvapi::NewObject<KavelEngine::GUISettings>();
    settings->ctor();
    skin->m_Settings = settings;
    skin->m_CustomStyles = srt::Array<KavelEngine::GUIStyle*>::New(1);
    return skin;
}
} // namespace skin_test
