#pragma once

// A fake engine for the toolkit's mask tests: materials keep their
// properties and keywords here, canvas renderers their stencil pops, clip
// rectangles and moved flags, and transforms place their children by their
// positions alone (no rotation or scale).
#include "Platform/ScriptRuntime/Object.h"
#include "ScriptAPI/Math/Rect.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace uitest
{
struct UiMaterialState
{
    std::set<std::string> properties;
    std::map<std::string, float> values;
    std::set<std::string> keywords;
    srt::Object* source = nullptr; // the material it was copied from
};
struct UiClipState
{
    bool hasPopInstruction = false;
    int32_t popMaterialCount = 0;
    srt::Object* popMaterial = nullptr;
    bool clipping = false;
    KavelEngine::Rect clipRect{0, 0, 0, 0};
    int32_t clipCalls = 0;
    bool hasMoved = true;
};
struct UiMaskFakeState
{
    std::map<srt::Object*, UiMaterialState> materials;
    std::map<srt::Object*, UiClipState> renderers;
    std::map<srt::Object*, bool> rootCanvasOf; // none: every canvas is its own root unless listed
    std::vector<srt::Object*> destroyed;
    bool isEditor = false;
};
UiMaskFakeState& UiMasks();

// Registers the fake bindings (once); the state starts again.
void StartUiMaskFakes();
// A live material with the stencil properties (or without them).
srt::Object* UiMakeUIMaterial(const char* name, bool stencilProperties = true);
float UiMaterialValue(srt::Object* material, const char* property);
} // namespace uitest
