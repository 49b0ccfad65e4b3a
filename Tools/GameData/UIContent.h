#pragma once

// UI content: the UI toolkit's behaviours as content behaviours with their
// stored fields in declaration order (records nested, references to objects
// of the same scene or prefab by name), and the field writing and checks
// the content writer runs on every behaviour.

#include "Tools/GameData/GameData.h"

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace gamedata
{
// Field values of the record and reference kinds.
FieldValue Record(const std::string& name, const std::string& recordClass, std::vector<FieldValue> members);
FieldValue RecordList(const std::string& name, const std::string& recordClass, std::vector<FieldValue> records);
FieldValue Color(const std::string& name, const std::array<float, 4>& rgba);
FieldValue Vector2(const std::string& name, float x, float y);
// A reference to the game object or component of `refClass` on the object
// named `object` of the same scene or prefab; none when object is empty.
FieldValue ObjectReference(const std::string& name, const std::string& refClass, const std::string& object);

// A stored persistent listener: `method` of the component of `targetClass`
// on the object named `target` (or of that game object, "GameObject"),
// without argument or with a bool, int, float or string one.
struct UIListener
{
    std::string target;
    std::string targetClass = "GameObject";
    std::string method;
    enum Argument
    {
        kFromEvent = 0, // the event's own value (a toggle's state, a slider's value)
        kNone = 1,
        kInt = 3,
        kFloat = 4,
        kString = 5,
        kBool = 6,
    };
    Argument argument = kNone;
    double number = 0.0; // the int, float or bool (non-zero) argument
    std::string text = {};
};
// A stored event record of the class `eventClass` with these listeners.
FieldValue UIEvent(const std::string& name, const std::string& eventClass, const std::vector<UIListener>& listeners);

// The toolkit behaviours, with the toolkit's defaults where not given.
// Graphics: an image of a sprite (none: a white quad) in a colour.
ContentBehaviour UIImage(const std::array<float, 4>& color = {1, 1, 1, 1}, const std::string& sprite = {},
                         bool raycastTarget = true);
// A dimming backdrop under a fader: the fader gives every picture under it
// the alpha it fades to, so the backdrop's own see-through comes from a
// canvas group on it, and its picture is opaque black.
void MakeDimmingBackdrop(ContentObject& o, float alpha);
// The interactable part every control shares: colour-tint transition over
// the target graphic (a graphic on the object named targetGraphic),
// automatic navigation and the default colours and triggers.
struct UISelectable
{
    std::string targetGraphic;
    std::string targetGraphicClass = "Image";
    bool interactable = true;
    int transition = 1; // none, colour tint, sprite swap, animation
    std::array<float, 4> normalColor = {1, 1, 1, 1};
    std::array<float, 4> pressedColor = {200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1};
};
ContentBehaviour UIButton(const UISelectable& selectable, const std::vector<UIListener>& onClick = {});
// A toggle showing the graphic on the object named `checkmark` while on, in
// the group on the object named `group` (none when empty).
ContentBehaviour UIToggle(const UISelectable& selectable, bool isOn, const std::string& checkmark = {},
                          const std::string& group = {}, const std::vector<UIListener>& onValueChanged = {});
ContentBehaviour UIToggleGroup(bool allowSwitchOff = false);
// A left-to-right slider from minValue to maxValue whose fill is the rect
// transform of the object named fill (none when empty).
ContentBehaviour UISlider(const UISelectable& selectable, float minValue, float maxValue, float value,
                          const std::string& fill = {}, const std::vector<UIListener>& onValueChanged = {});
// A top-to-bottom scrollbar of `numberOfSteps` steps (0: continuous) whose
// handle is the rect transform of the object named handle (none when empty).
ContentBehaviour UIScrollbar(const UISelectable& selectable, float value, float size, int numberOfSteps,
                             const std::string& handle = {}, const std::vector<UIListener>& onValueChanged = {});
// A drop-down whose list is made from the rect transform of the object named
// templateObject, with these option texts; no caption or item text.
ContentBehaviour UIDropdown(const UISelectable& selectable, const std::string& templateObject,
                            const std::vector<std::string>& options);
// A single-line input field of standard content whose text shows in the
// text on the object named textComponent; onEndEdit runs when typing ends.
ContentBehaviour UIInputField(const UISelectable& selectable, const std::string& textComponent,
                              const std::vector<UIListener>& onEndEdit = {});
// A mask limiting the graphics below its object to its own graphic's shape.
ContentBehaviour UIMask(bool showMaskGraphic = true);
// A text of the built-in font (kBuiltinFontName), anchored 0-8 row by row
// from the upper left, wrapping and overflowing as the toolkit's defaults.
inline constexpr char kBuiltinFontName[] = "Arial.ttf";
ContentBehaviour UIText(const std::string& text, int fontSize = 14, const std::array<float, 4>& color = {0, 0, 0, 1},
                        int alignment = 0, bool raycastTarget = true);
// A canvas scaler: constant pixel size (mode 0) by scaleFactor, or scaled
// with the screen size (mode 1) against the reference resolution, matching
// width (0) to height (1).
ContentBehaviour UICanvasScaler(int mode = 0, float scaleFactor = 1, const std::array<float, 2>& referenceResolution = {800, 600},
                                float matchWidthOrHeight = 0);
ContentBehaviour UIEventSystem(int dragThreshold = 5);
ContentBehaviour UIStandaloneInputModule();
ContentBehaviour UIGraphicRaycaster();
// Sizes below 0 are not used, as the toolkit's defaults.
ContentBehaviour UILayoutElement(float minWidth = -1, float minHeight = -1, float preferredWidth = -1,
                                 float preferredHeight = -1);

// An outline of `distance` around the graphic on its object.
ContentBehaviour UIOutline(const std::array<float, 4>& color = {0, 0, 0, 0.5f}, float distance = 1);
// A column that stacks its children from the top, `spacing` apart, each at
// its own size, aligned 0-8 as texts are; no padding.
ContentBehaviour UIVerticalLayoutGroup(float spacing = 0, int childAlignment = 1);
ContentBehaviour UIHorizontalLayoutGroup(float spacing = 0, int childAlignment = 3);
// What the content writer uses (not for content).
// Whether a field of the objects' behaviours refers to the built-in font,
// which lies in the default resources.
bool UsesBuiltinFont(const std::vector<ContentObject>& objects);
tools::ScriptBehaviourOption ScriptOf(const ContentBehaviour& b);
// The rect transform of a UI object and its canvas, canvas renderer and
// canvas group at their ids (0: none), in that order.
tools::BuiltObject UIRectTransform(tools::RectTransformSource rect, int64_t gameObjectID, float z,
                                   const std::vector<int64_t>& children, int64_t father);
std::vector<tools::SceneObject> UIComponents(const ContentObject& o, int64_t gameObjectID,
                                             const std::array<int64_t, 3>& ids, const SpriteLinks& links);
void WriteFieldValue(tools::FieldWriter& w, const FieldValue& f, const SpriteLinks& links);
// What the resources hold for references by resource path: each prefab's
// root object and the script assets' paths.
struct ResourceTargets
{
    std::map<std::string, const ContentObject*> prefabRoots;
    std::set<std::string> assets;
    std::set<std::string> shaders; // the folders of the game's effect shaders
};
// Empty when the fields can be written; `objects` are those of the file the
// behaviour lies in (none for assets).
std::string CheckFieldValues(const std::vector<FieldValue>& fields, const std::string& where,
                             const std::set<std::string>& sprites, const std::set<std::string>& clips,
                             const std::vector<ContentObject>* objects, const ResourceTargets* resources = nullptr);
// Empty when the object's UI parts can be written.
std::string CheckUIObject(const ContentObject& o, const std::vector<ContentObject>& objects, const std::string& where);
// Whether the object has a component or game object of that class, as
// references name it.
bool HoldsReferenceClass(const ContentObject& o, const std::string& refClass);
} // namespace gamedata
