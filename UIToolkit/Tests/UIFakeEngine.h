#pragma once

// A small fake engine for the UI toolkit's tests: game objects, transforms
// and components are wrappers whose engine side is a table here, reached
// through the bindings the scripting API calls. Every test file of the suite
// shares it, since a binding is resolved once per process.
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace uitest
{
struct UiNode
{
    KavelEngine::GameObject* gameObject = nullptr;
    KavelEngine::Transform* transform = nullptr;
    UiNode* parent = nullptr;
    bool active = true;
    std::vector<KavelEngine::Component*> components;
    std::vector<UiNode*> children;    // in child order
    float rect[4] = {0, 0, 100, 100}; // x, y, width, height of a rect transform
    float position[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1}; // x, y, z, w
    // A laid-out rect transform: its rectangle and local position follow
    // from these values and its parent's rectangle, as the engine computes
    // them; otherwise rect and position above are taken as they stand.
    bool layout = false;
    float anchorMin[2] = {0.5f, 0.5f};
    float anchorMax[2] = {0.5f, 0.5f};
    float anchoredPosition[2] = {0, 0};
    float sizeDelta[2] = {100, 100};
    float pivot[2] = {0.5f, 0.5f};
    int32_t layer = 0; // of the node's game object
    float localRotation[4] = {0, 0, 0, 1};
    float localScale[3] = {1, 1, 1};
};

// A canvas renderer's engine side as the fake keeps it.
struct UiRendererState
{
    int32_t materialCount = 0;
    srt::Object* material = nullptr;
    srt::Object* texture = nullptr;
    int32_t setMeshCalls = 0;
    int32_t clears = 0;
    bool cull = false;
    int32_t depth = 0;
    float color[4] = {1, 1, 1, 1};
    std::vector<float> positions; // x, y, z of the mesh at SetMesh
    std::vector<float> uv0;       // u, v
    std::vector<uint8_t> colors;  // r, g, b, a
    std::vector<int32_t> indices;
};
struct UiMeshState
{
    std::vector<float> positions;
    std::vector<float> uv0;
    std::vector<uint8_t> colors;
    std::vector<int32_t> indices;
};
struct UiCanvasState
{
    int32_t renderMode = 0;
    bool overrideSorting = false;
    bool pixelPerfect = false;
    int32_t sortingOrder = 0;
    int32_t renderOrder = 0;
    int32_t sortingLayerID = 0;
};
struct UiGroupState
{
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
    float alpha = 1.0f;
};

// What the fake engine saw and answers; tests read and set these.
struct UiFakeState
{
    // Hashed: every component query of a layout pass looks these up.
    std::unordered_map<srt::Object*, UiNode*> nodeOf; // game objects, transforms and components
    std::unordered_map<srt::Object*, bool> enabled;
    std::map<srt::Object*, std::string> names;
    std::map<srt::Object*, float> cameraDepth;
    // The cameras' near and far clip planes; 0.3 and 1000 when not set.
    std::map<srt::Object*, std::pair<float, float>> cameraClip;
    std::vector<std::string> logged;      // "log:<text>" / "exception:<text>"
    std::vector<srt::Object*> logContext; // the context of each logged line
    std::vector<std::string> queried;     // names of objects whose components were asked for
    bool recordQueries = true;
    std::vector<srt::ScriptIterator*> coroutines;
    std::map<srt::Object*, UiRendererState> renderers;
    std::map<srt::Object*, UiMeshState> meshes;
    std::map<srt::Object*, UiCanvasState> canvases;
    std::map<srt::Object*, UiGroupState> groups;
    std::vector<std::string> rendererCalls; // "<name>:<call>" in order
    srt::Object* defaultMaterial = nullptr;
    srt::Object* whiteTexture = nullptr;
    srt::Object* worldCamera = nullptr; // every canvas's; its rays start at (x, y, 0) along +z
    int32_t screenWidth = 800;
    int32_t screenHeight = 600;
    float screenDpi = 0.0f;
    bool isPlaying = true;
    std::map<srt::Object*, float> canvasScaleFactor; // written through the setters
    std::map<srt::Object*, float> canvasReferencePixelsPerUnit;
    std::map<srt::Object*, int32_t> canvasWrites;
    std::map<srt::Object*, bool> nestedCanvas; // canvases that are not roots
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    float realtime = 0.0f; // real seconds since start-up
    std::map<srt::Object*, int32_t> hideFlags; // as last set
};
UiFakeState& Ui();

// Registers the fake bindings (once) and starts the runtime; false when the
// runtime did not start.
bool StartUiFakeEngine();
// Clears the logs and the coroutine list.
void ResetUiFakeLog();

template <class T> T* UiKeep(T* object)
{
    srt::GCHandleNew(object);
    return object;
}

// A live engine object for wrappers.
const void* UiNative();
UiNode* UiMakeNode(const char* name, UiNode* parent = nullptr, bool active = true);
// A node whose transform is a rect transform.
UiNode* UiMakeRectNode(const char* name, UiNode* parent = nullptr, bool active = true);
template <class T> T* UiAddComponent(UiNode* node, const char* name, bool enabled = true)
{
    T* component = UiKeep(scriptapi_test::NewWrapper<T>(UiNative()));
    node->components.push_back(component);
    Ui().nodeOf[component] = node;
    Ui().names[component] = name;
    Ui().enabled[component] = enabled;
    return component;
}
// A laid-out rect transform node (see UiNode::layout).
UiNode* UiMakeLayoutNode(const char* name, UiNode* parent = nullptr, bool active = true);
// The rectangle (x, y, width, height) of a node's rect transform.
void UiRectOf(const UiNode* node, float out[4]);
// The node's offset from its parent, and its world position (no rotation or scale).
void UiLocalOffset(const UiNode* node, float out[3]);
void UiWorldOffset(const UiNode* node, float out[3]);
// Runs every started coroutine one step; finished ones are dropped.
void UiStepCoroutines();
// The engine's destruction: a game object leaves its parent and it, its
// components and its descendants count as destroyed; a component leaves its
// object.
void UiDestroyObject(srt::Object* object);
} // namespace uitest
