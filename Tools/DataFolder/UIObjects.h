#pragma once

// The UI's components as scenes store them: rect transforms, canvases,
// canvas renderers and canvas groups, and the stored fields of the UI
// toolkit's images; with the canvases of the first scene
// (DataFolderOptions::canvases).

#include "Tools/DataFolder/DataFolderBuilder.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tools
{
inline constexpr int32_t kCanvasRendererClassID = 222;
inline constexpr int32_t kCanvasClassID = 223;
inline constexpr int32_t kRectTransformClassID = 224;
inline constexpr int32_t kCanvasGroupClassID = 225;

// The transform of a UI element: a transform (children and father link as
// transforms do) whose rectangle is laid out against its parent's. The
// layout drives the local position's x and y; z is kept.
struct RectTransformSource
{
    int64_t gameObjectID = 0;
    std::array<float, 2> anchorMin = {0.5f, 0.5f};
    std::array<float, 2> anchorMax = {0.5f, 0.5f};
    std::array<float, 2> anchoredPosition = {0, 0};
    std::array<float, 2> sizeDelta = {100, 100};
    std::array<float, 2> pivot = {0.5f, 0.5f};
    float z = 0;
    std::array<float, 3> scale = {1, 1, 1};
    std::vector<int64_t> children;
    int64_t father = 0;
};
BuiltObject RectTransformObject(const RectTransformSource& rect);

// How a canvas reaches the screen.
enum CanvasRenderMode : int32_t
{
    kCanvasScreenSpaceOverlay = 0,
    kCanvasScreenSpaceCamera = 1,
    kCanvasWorldSpace = 2,
};
struct CanvasSource
{
    int64_t gameObjectID = 0;
    bool enabled = true;
    int32_t renderMode = kCanvasScreenSpaceOverlay;
    // The camera of a camera-mode canvas; none when both are 0.
    int32_t cameraFileID = 0;
    int64_t cameraID = 0;
    float planeDistance = 100;
    bool pixelPerfect = false;
    bool receivesEvents = true;
    bool overrideSorting = false;
    bool overridePixelPerfect = false;
    float sortingBucketNormalizedSize = 0;
    int32_t sortingLayerID = 0;
    int16_t sortingOrder = 0;
    int8_t targetDisplay = 0;
};
BuiltObject CanvasObject(const CanvasSource& canvas);
// A canvas renderer stores nothing of its own.
BuiltObject CanvasRendererObject(int64_t gameObjectID);
struct CanvasGroupSource
{
    int64_t gameObjectID = 0;
    bool enabled = true;
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};
BuiltObject CanvasGroupObject(const CanvasGroupSource& group);

// The UI toolkit's image (assembly kUIToolkitAssembly, namespace
// kUIToolkitNamespace): the graphic's material, colour and raycast flag, the
// maskable flag with an empty cull-state event, and the image's sprite and
// how it is drawn. No sprite draws a white quad in the colour.
inline constexpr char kUIToolkitAssembly[] = "KavelEngine.UI.dll";
inline constexpr char kUIToolkitNamespace[] = "KavelEngine.UI";
struct UIImageSource
{
    std::pair<int32_t, int64_t> material = {0, 0};
    std::array<float, 4> color = {1, 1, 1, 1};
    bool raycastTarget = true;
    bool maskable = true;
    std::pair<int32_t, int64_t> sprite = {0, 0};
    int32_t type = 0; // simple, sliced, tiled, filled
    bool preserveAspect = false;
    bool fillCenter = true;
    int32_t fillMethod = 4; // radial 360
    float fillAmount = 1;
    bool fillClockwise = true;
    int32_t fillOrigin = 0;
};
void UIImageFields(FieldWriter& w, const UIImageSource& image);
// The toolkit's text: the graphic's and maskable fields, the font data (the
// font, its size, centred, overflowing both ways, rich text) and the text.
struct UITextSource
{
    std::array<float, 4> color = {1, 1, 1, 1};
    std::pair<int32_t, int64_t> font = {0, 0};
    int32_t fontSize = 14;
    std::string text;
};
void UITextFields(FieldWriter& w, const UITextSource& text);
// A stored event without persistent listeners, of the event class `type`.
void EmptyPersistentEvent(FieldWriter& w, std::string_view name, std::string_view type);

// The canvases of the first scene: screen-space overlay canvases on game
// objects "Canvas", "Canvas 1", ... (sorting orders 0, 1, ...) over a camera
// "UI Camera" clearing to kCanvasSceneClearColor, each with its images as
// child game objects with canvas renderers, drawn in list order (later ones
// over earlier ones).
inline constexpr float kCanvasSceneClearColor[4] = {0.2f, 0.2f, 0.2f, 1.0f};
// Three images in the canvas's middle: red and green overlap, blue stands apart.
std::vector<CanvasSceneGraphic> CanvasSceneGraphics();
// The scripts the canvases use, in the order they join the folder's: the
// image's, then the mask's and the text's when used.
std::vector<ScriptBehaviourOption> CanvasSceneScripts(const std::vector<std::vector<CanvasSceneGraphic>>& canvases);
// Whether a canvas holds a text (whose font lies in the default resources).
bool CanvasSceneHasText(const std::vector<std::vector<CanvasSceneGraphic>>& canvases);
// Where the canvases' objects find what they refer to.
struct CanvasSceneLinks
{
    std::vector<ScriptBehaviourOption> scripts; // of the scripts file, in order
    int32_t defaultResourcesFileID = 0;         // for the built-in font
};
// The scene objects, numbered from firstLocalID.
std::vector<SceneObject> CanvasSceneObjects(int64_t firstLocalID, const CanvasSceneLinks& links,
                                            const std::vector<std::vector<CanvasSceneGraphic>>& canvases);

} // namespace tools
