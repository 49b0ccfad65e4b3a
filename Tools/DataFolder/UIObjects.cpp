// The UI's components and the first scene's canvas.
#include "Tools/DataFolder/UIObjects.h"

#include <iterator>
#include <string>

namespace tools
{
namespace
{
constexpr uint32_t kUIValueTypeVector = 0x200000;
constexpr uint32_t kUIHideInEditor = 0x1;
// The canvas's camera is stored and remapped with this flag.
constexpr uint32_t kUICanvasCameraFlags = 0x800;
constexpr int32_t kUICameraClassID = 20;
constexpr int32_t kUIBehaviourClassID = 114;

void UIVector2(FieldWriter& w, const char* name, const std::array<float, 2>& v)
{
    w.Begin("Vector2f", name, kUIValueTypeVector).Float("x", v[0]).Float("y", v[1]).End();
}

// A component's owner and a behaviour's flag, stored one byte and aligned.
void UIBehaviourFields(FieldWriter& w, int64_t gameObjectID, bool enabled)
{
    // The owner is written with file id 0, so it is looked up in the file that holds the
    // component.
    w.PPtr("m_GameObject", "GameObject", 0, gameObjectID, kSceneReferenceFlags);
    w.UInt8("m_Enabled", enabled ? 1 : 0, 0x101).Align();
}

// Script booleans are stored as aligned bytes.
void UIScriptBool(FieldWriter& w, const char* name, bool v)
{
    w.UInt8(name, v ? 1 : 0).Align();
}

void UIScriptColor(FieldWriter& w, const char* name, const std::array<float, 4>& c)
{
    w.Begin("ColorRGBA", name).Float("r", c[0]).Float("g", c[1]).Float("b", c[2]).Float("a", c[3]).End();
}

// One persistent listener: target, method, argument mode and values, state.
struct PersistentListenerSource
{
    std::pair<int32_t, int64_t> target = {0, 0};
    std::string method;
    int32_t mode = 1; // no argument
    int32_t state = 2; // on at run time
};

// Writes one element of m_Entries. The argument values are fixed to null, zero, empty or false,
// which fits the default mode of no argument; a listener with another mode would need its value
// added to the source struct. The two Begin calls must each be closed by an End, or the fields
// that follow would nest inside the listener.
void PersistentListenerFields(FieldWriter& w, const PersistentListenerSource& l)
{
    w.Begin("PersistentListener", "data");
    w.PPtr("m_Target", "$Object", l.target.first, l.target.second);
    w.String("m_MethodToCall", l.method);
    w.Int("m_ArgumentMode", l.mode);
    w.Begin("ListenerArguments", "m_ArgumentValues");
    w.PPtr("m_ObjectValue", "$Object", 0, 0);
    w.String("m_ObjectValueTypeName", "");
    w.Int("m_IntValue", 0);
    w.Float("m_FloatValue", 0);
    w.String("m_StringValue", "");
    UIScriptBool(w, "m_BoolValue", false);
    w.End();
    w.Int("m_State", l.state);
    w.End();
}
} // namespace

BuiltObject RectTransformObject(const RectTransformSource& r)
{
    FieldWriter w(kRectTransformClassID, "RectTransform", 1);
    // The plain transform fields come first and the rectangle's follow. The position's x and y are
    // stored as 0 because the layout computes them from the anchors, position, size and pivot
    // below; z comes from the source.
    TransformFields(w, r.gameObjectID, {0, 0, r.z}, r.children, r.father, r.scale);
    UIVector2(w, "m_AnchorMin", r.anchorMin);
    UIVector2(w, "m_AnchorMax", r.anchorMax);
    UIVector2(w, "m_AnchoredPosition", r.anchoredPosition);
    UIVector2(w, "m_SizeDelta", r.sizeDelta);
    UIVector2(w, "m_Pivot", r.pivot);
    return w.Finish();
}

BuiltObject CanvasObject(const CanvasSource& c)
{
    FieldWriter w(kCanvasClassID, "Canvas", 2);
    // The owner and enabled flag lead the layout, as in CanvasGroupObject. A canvas renderer has
    // no enabled flag, so it writes its owner directly.
    UIBehaviourFields(w, c.gameObjectID, c.enabled);
    w.Int("m_RenderMode", c.renderMode);
    w.PPtr("m_Camera", "Camera", c.cameraFileID, c.cameraID, kUICanvasCameraFlags);
    w.Float("m_PlaneDistance", c.planeDistance);
    w.Bool("m_PixelPerfect", c.pixelPerfect);
    w.Bool("m_ReceivesEvents", c.receivesEvents);
    w.Bool("m_OverrideSorting", c.overrideSorting);
    w.Bool("m_OverridePixelPerfect", c.overridePixelPerfect);
    w.Float("m_SortingBucketNormalizedSize", c.sortingBucketNormalizedSize);
    // The four flags and the float are written back to back, and padding comes once, before the
    // sorting layer.
    w.Align();
    w.Int("m_SortingLayerID", c.sortingLayerID, kUIHideInEditor);
    w.Int16("m_SortingOrder", c.sortingOrder, kUIHideInEditor);
    w.Int8("m_TargetDisplay", c.targetDisplay, kUIHideInEditor);
    return w.Finish();
}

BuiltObject CanvasRendererObject(int64_t gameObjectID)
{
    FieldWriter w(kCanvasRendererClassID, "CanvasRenderer", 1);
    w.PPtr("m_GameObject", "GameObject", 0, gameObjectID, kSceneReferenceFlags);
    return w.Finish();
}

BuiltObject CanvasGroupObject(const CanvasGroupSource& g)
{
    FieldWriter w(kCanvasGroupClassID, "CanvasGroup", 1);
    UIBehaviourFields(w, g.gameObjectID, g.enabled);
    w.Float("m_Alpha", g.alpha);
    w.Bool("m_Interactable", g.interactable);
    w.Bool("m_BlocksRaycasts", g.blocksRaycasts);
    w.Bool("m_IgnoreParentGroups", g.ignoreParentGroups);
    // The three flags share one Align, unlike script booleans, which UIScriptBool pads one by one.
    w.Align();
    return w.Finish();
}

void EmptyPersistentEvent(FieldWriter& w, std::string_view name, std::string_view type)
{
    w.Begin(type, name);
    w.Begin("PersistentListenerGroup", "m_StoredListeners");
    // The vector is empty, so no listener is stored. PersistentListenerFields is still passed
    // because it defines the layout of an element.
    w.Vector("m_Entries", std::vector<PersistentListenerSource>{}, &PersistentListenerFields);
    w.End();
    w.String("m_EventTypeName", "");
    w.End();
}

// The first five fields, from the material to the cull event, are the same as those at the start
// of UITextFields; the image's own begin at the sprite. A change to the shared part has to be made
// in both functions.
void UIImageFields(FieldWriter& w, const UIImageSource& i)
{
    w.PPtr("m_Material", "$Material", i.material.first, i.material.second);
    UIScriptColor(w, "m_Color", i.color);
    UIScriptBool(w, "m_RaycastTarget", i.raycastTarget);
    UIScriptBool(w, "m_Maskable", i.maskable);
    EmptyPersistentEvent(w, "m_OnCullStateChanged", "CullStateChangedEvent");
    w.PPtr("m_Sprite", "$Sprite", i.sprite.first, i.sprite.second);
    w.Int("m_Type", i.type);
    UIScriptBool(w, "m_PreserveAspect", i.preserveAspect);
    UIScriptBool(w, "m_FillCenter", i.fillCenter);
    w.Int("m_FillMethod", i.fillMethod);
    w.Float("m_FillAmount", i.fillAmount);
    UIScriptBool(w, "m_FillClockwise", i.fillClockwise);
    w.Int("m_FillOrigin", i.fillOrigin);
}

std::vector<CanvasSceneGraphic> CanvasSceneGraphics()
{
    // With the default centred anchors and pivot, red covers -40 to 8 on both axes and green -16
    // to 32, so they overlap from -16 to 8. Blue covers 20 to 52 across and -52 to -20 down, which
    // keeps it right of red and below green.
    return {
        {"Red", {-16, -16}, {48, 48}, {1, 0, 0, 1}},
        {"Green", {8, 8}, {48, 48}, {0, 1, 0, 1}},
        {"Blue", {36, -36}, {32, 32}, {0, 0, 1, 1}},
    };
}

// Only the colour, font, size and text come from the source; the rest is fixed. Best fit is off,
// so the minimum and maximum sizes are stored but do not alter the font size.
void UITextFields(FieldWriter& w, const UITextSource& t)
{
    constexpr int32_t kMiddleCenter = 4;
    constexpr int32_t kOverflow = 1;
    w.PPtr("m_Material", "$Material", 0, 0);
    UIScriptColor(w, "m_Color", t.color);
    UIScriptBool(w, "m_RaycastTarget", true);
    UIScriptBool(w, "m_Maskable", true);
    EmptyPersistentEvent(w, "m_OnCullStateChanged", "CullStateChangedEvent");
    w.Begin("FontData", "m_FontData");
    w.PPtr("m_Font", "$Font", t.font.first, t.font.second);
    w.Int("m_FontSize", t.fontSize);
    w.Int("m_FontStyle", 0);
    UIScriptBool(w, "m_BestFit", false);
    w.Int("m_MinSize", 10);
    w.Int("m_MaxSize", 40);
    w.Int("m_Alignment", kMiddleCenter);
    UIScriptBool(w, "m_AlignByGeometry", false);
    UIScriptBool(w, "m_RichText", true);
    w.Int("m_HorizontalOverflow", kOverflow);
    w.Int("m_VerticalOverflow", kOverflow);
    w.Float("m_LineSpacing", 1);
    w.End();
    w.String("m_Text", t.text);
}

// Collects which kinds of graphic occur on any canvas, then lists one script per kind, however
// many graphics use it. A single masked graphic with the text "Hi" gives Mask and Text but no
// Image. Without graphics the list is empty.
std::vector<ScriptBehaviourOption> CanvasSceneScripts(const std::vector<std::vector<CanvasSceneGraphic>>& canvases)
{
    bool image = false, mask = false, text = false;
    for (const auto& canvas : canvases)
        for (const CanvasSceneGraphic& g : canvas)
        {
            // A graphic is an image exactly when its text is empty. CanvasSceneObjects picks the
            // script by the same test, so both must change together.
            image = image || g.text.empty();
            mask = mask || g.mask;
            text = text || !g.text.empty();
        }
    std::vector<ScriptBehaviourOption> scripts;
    for (const auto& [used, name] : {std::pair{image, "Image"}, std::pair{mask, "Mask"}, std::pair{text, "Text"}})
        if (used)
            scripts.push_back({0, name, kUIToolkitNamespace, kUIToolkitAssembly});
    return scripts;
}

// Applies the same test as CanvasSceneScripts, so this is true exactly when that function lists
// the Text script.
bool CanvasSceneHasText(const std::vector<std::vector<CanvasSceneGraphic>>& canvases)
{
    for (const auto& canvas : canvases)
        for (const CanvasSceneGraphic& g : canvas)
            if (!g.text.empty())
                return true;
    return false;
}

// Builds the camera, then each canvas followed by its graphics. Ids are handed out in the order
// the objects are appended, so the object at index i has the id firstLocalID + i. From 1, the
// camera takes 1 to 3, the first canvas 4 to 6 and its first graphic 7 to 10, plus 11 if it has a
// mask. Every push_back must keep to the order in which the ids were taken.
std::vector<SceneObject> CanvasSceneObjects(int64_t firstLocalID, const CanvasSceneLinks& links,
                                            const std::vector<std::vector<CanvasSceneGraphic>>& canvases)
{
    // Turns a toolkit script name into its local id by its position in links.scripts. That list
    // has to hold the scripts named by CanvasSceneScripts, with the same namespace and assembly.
    const auto script = [&links](const char* name)
    { return ScriptLocalID(ScriptIndexOf(links.scripts, {0, name, kUIToolkitNamespace, kUIToolkitAssembly})); };
    constexpr int32_t kTransformClassID = 4;
    int64_t next = firstLocalID;
    const int64_t cameraObject = next++;
    const int64_t cameraTransform = next++;
    const int64_t camera = next++;
    CameraSource cameraSource;
    cameraSource.gameObjectID = cameraObject;
    cameraSource.clearColor = {kCanvasSceneClearColor[0], kCanvasSceneClearColor[1], kCanvasSceneClearColor[2],
                               kCanvasSceneClearColor[3]};
    std::vector<SceneObject> out = {
        {cameraObject,
         GameObjectObject("UI Camera", {{kTransformClassID, cameraTransform}, {kUICameraClassID, camera}})},
        {cameraTransform, TransformObject(cameraObject, {0, 0, -10})},
        {camera, CameraObject(cameraSource)},
    };
    // The ids of one graphic's game object and its components. A mask of 0 means there is none, so
    // firstLocalID must be positive to keep 0 from being handed out.
    struct Ids
    {
        int64_t object, rect, renderer, graphic, mask;
    };
    for (size_t c = 0; c < canvases.size(); ++c)
    {
        const int64_t canvasObject = next++;
        const int64_t canvasRect = next++;
        const int64_t canvas = next++;
        // Ids for the whole canvas are assigned before any graphic is built, because a graphic can
        // refer to a parent or child that comes later in the list.
        std::vector<Ids> graphics;
        for (const CanvasSceneGraphic& g : canvases[c])
        {
            // Braced initialisers are evaluated from left to right, so the four increments fill
            // the members in their declared order.
            Ids ids{next++, next++, next++, next++, 0};
            if (g.mask)
                ids.mask = next++;
            graphics.push_back(ids);
        }
        const std::string name = c == 0 ? "Canvas" : "Canvas " + std::to_string(c);
        out.push_back({canvasObject,
                       GameObjectObject(name, {{kRectTransformClassID, canvasRect}, {kCanvasClassID, canvas}})});
        // The root canvas's rectangle follows the screen; what is stored is
        // kept until the first fit.
        RectTransformSource root;
        root.gameObjectID = canvasObject;
        // Graphics with a negative parent hang directly from the canvas, in list order. The others
        // are linked below their parent graphic instead.
        for (size_t g = 0; g < graphics.size(); ++g)
            if (canvases[c][g].parent < 0)
                root.children.push_back(graphics[g].rect);
        out.push_back({canvasRect, RectTransformObject(root)});
        // The render mode and camera keep their defaults, so the canvas is an overlay and does not
        // refer to the UI Camera built above.
        CanvasSource canvasSource;
        canvasSource.gameObjectID = canvasObject;
        canvasSource.sortingOrder = static_cast<int16_t>(c);
        out.push_back({canvas, CanvasObject(canvasSource)});
        for (size_t g = 0; g < graphics.size(); ++g)
        {
            const CanvasSceneGraphic& source = canvases[c][g];
            const Ids& ids = graphics[g];
            // The graphic and the mask are both behaviours with the same class id; what tells them
            // apart is the script each one stores.
            std::vector<SceneComponent> components = {{kRectTransformClassID, ids.rect},
                                                      {kCanvasRendererClassID, ids.renderer},
                                                      {kUIBehaviourClassID, ids.graphic}};
            if (ids.mask != 0)
                components.push_back({kUIBehaviourClassID, ids.mask});
            out.push_back({ids.object, GameObjectObject(source.name, components)});
            RectTransformSource rect;
            rect.gameObjectID = ids.object;
            rect.anchoredPosition = source.position;
            rect.sizeDelta = source.size;
            // The parent is an index into this canvas's own list, not a local id, and must be
            // smaller than the list's size. If graphic 2 has parent 0, its father is the rectangle
            // of graphic 0.
            rect.father = source.parent < 0 ? canvasRect : graphics[static_cast<size_t>(source.parent)].rect;
            // Finds the children by scanning for graphics that name this one as parent, so both
            // directions of the link come from the same parent index.
            for (size_t child = 0; child < graphics.size(); ++child)
                if (canvases[c][child].parent == static_cast<int>(g))
                    rect.children.push_back(graphics[child].rect);
            out.push_back({ids.rect, RectTransformObject(rect)});
            out.push_back({ids.renderer, CanvasRendererObject(ids.object)});
            if (source.text.empty())
            {
                UIImageSource image;
                image.color = source.color;
                // The callback holds the image by reference, which works because the local
                // outlives the call. The text below is passed in the same way.
                out.push_back({ids.graphic, MonoBehaviourObject(ids.object, script("Image"), [&image](FieldWriter& w)
                                                                { UIImageFields(w, image); })});
            }
            else
            {
                UITextSource text;
                text.color = source.color;
                // The built-in font lies in another file, so the reference needs the file id from
                // links; without it the id would be looked up in the scene itself.
                text.font = {links.defaultResourcesFileID, kBuiltinFontLocalID};
                text.fontSize = source.fontSize;
                text.text = source.text;
                out.push_back({ids.graphic, MonoBehaviourObject(ids.object, script("Text"),
                                                                [&text](FieldWriter& w) { UITextFields(w, text); })});
            }
            if (ids.mask != 0)
                out.push_back({ids.mask, MonoBehaviourObject(ids.object, script("Mask"), [](FieldWriter& w)
                                                             { UIScriptBool(w, "m_ShowMaskGraphic", true); })});
        }
    }
    return out;
}

} // namespace tools
