// The content's field values as behaviours store them, and the UI
// toolkit's behaviours.
#include "Tools/GameData/UIContent.h"

#include <optional>
#include <tuple>
#include <utility>

namespace gamedata
{
namespace
{
// Passed by the event system and input module builders in place of ToolkitBehaviour's default
// namespace; the assembly is the same for both.
constexpr char kEventSystemsNamespace[] = "KavelEngine.EventSystems";

bool IsReference(const FieldValue& f)
{
    // A "PPtr" holds at most one name in refs and a "PPtr[]" any number; CheckFieldList refuses a
    // single reference with more.
    return f.type == "PPtr" || f.type == "PPtr[]";
}

// Classes whose objects lie in files of their own.
bool IsAssetClass(const std::string& refClass)
{
    // ReferenceOf and CheckFieldList both branch on this list: such a reference is looked up by
    // asset name and not among the objects beside the field. A class added here also needs its own
    // table in ReferenceOf, since a class without one is looked up among the sprite ids.
    return refClass == "Sprite" || refClass == "AudioClip" || refClass == "Font" || refClass == "Texture" ||
           refClass == "Shader";
}

// Resolves a name to a file ID and a local ID. File ID 0 with a nonzero local ID is an object
// beside the field, and {0, 0} is the null reference. A name that cannot be resolved gives null
// without an error, so wrong names have to be caught earlier by CheckFieldValues and
// CheckUIObject.
std::pair<int32_t, int64_t> ReferenceOf(const FieldValue& f, const std::string& name, const SpriteLinks& links)
{
    // Has to come before the IsAssetClass branch, which also accepts "Font" and would search the
    // sprite ids for it. Only the built-in font resolves, and only when defaultResourcesFileID is
    // nonzero; otherwise the reference is null.
    if (f.refClass == "Font")
        return name == kBuiltinFontName && links.defaultResourcesFileID != 0
                   ? std::pair<int32_t, int64_t>{links.defaultResourcesFileID, tools::kBuiltinFontLocalID}
                   : std::pair<int32_t, int64_t>{0, 0};
    if (IsAssetClass(f.refClass))
    {
        // With fonts already handled, the last table is reached by "Sprite" alone. The checker
        // tests texture names against the sprite set, so a texture goes by the name of its sprite.
        const std::map<std::string, int64_t>& ids = f.refClass == "AudioClip" ? links.clipIDs
                                                    : f.refClass == "Texture" ? links.textureIDs
                                                    : f.refClass == "Shader"  ? links.shaderIDs
                                                                              : links.ids;
        const auto found = ids.find(name);
        return found != ids.end() ? std::pair<int32_t, int64_t>{links.fileID, found->second}
                                  : std::pair<int32_t, int64_t>{0, 0};
    }
    // An object beside the field before a resource of the same name.
    const auto object = links.objectIDs.find(name);
    // Once an object has the name, the search ends here even if that object lacks the class: the
    // result is then null, and a resource of the same name is not tried. CheckFieldList keeps the
    // same precedence, so the two must change together.
    if (object != links.objectIDs.end())
    {
        const auto component = object->second.find(f.refClass);
        return component != object->second.end() ? std::pair<int32_t, int64_t>{0, component->second}
                                                  : std::pair<int32_t, int64_t>{0, 0};
    }
    const auto resource = links.resourceIDs.find(name);
    if (resource == links.resourceIDs.end())
        return {0, 0};
    // An entry for the exact class wins; the one under kAnyClass is the fallback for resources
    // that answer to whatever class the field declares.
    auto component = resource->second.find(f.refClass);
    if (component == resource->second.end())
        component = resource->second.find(kAnyClass);
    return component != resource->second.end() ? std::pair<int32_t, int64_t>{links.fileID, component->second}
                                                : std::pair<int32_t, int64_t>{0, 0};
}

// Common last step of the UI builders. The fields are taken by value and moved in, so a builder
// that hands over its vector with std::move avoids copying nested records.
ContentBehaviour ToolkitBehaviour(const std::string& className, std::vector<FieldValue> fields,
                                  const std::string& nameSpace = tools::kUIToolkitNamespace)
{
    ContentBehaviour b;
    b.className = className;
    b.fields = std::move(fields);
    b.nameSpace = nameSpace;
    b.assembly = tools::kUIToolkitAssembly;
    return b;
}

// Leading fields shared by UIImage and UIText. WriteFieldValue emits fields in the order they are
// stored, so the order here and in every builder below is the order of the written data; moving an
// entry changes the layout.
std::vector<FieldValue> GraphicFields(const std::array<float, 4>& color, bool raycastTarget)
{
    return {
        Reference("m_Material", "Material", {}, false),
        Color("m_Color", color),
        Bool("m_RaycastTarget", raycastTarget),
    };
}

// Leading fields shared by the button, toggle, dropdown, slider, scrollbar and input field. The
// transition, normal and pressed colours, interactable flag and target graphic come from the
// caller; the rest is fixed, with navigation targets and state sprites left as null references.
std::vector<FieldValue> SelectableFields(const UISelectable& s)
{
    // The f suffix forces floating-point division: 245 / 255.0f is about 0.961 and 200 / 255.0f
    // about 0.784, whereas plain integers would both give 0.
    constexpr float kHighlighted = 245 / 255.0f;
    constexpr float kDisabled = 200 / 255.0f;
    return {
        Record("m_Navigation", "NavigationRecord",
               {Int("m_Mode", 3), ObjectReference("m_SelectOnUp", "Selectable", {}),
                ObjectReference("m_SelectOnDown", "Selectable", {}),
                ObjectReference("m_SelectOnLeft", "Selectable", {}),
                ObjectReference("m_SelectOnRight", "Selectable", {})}),
        Int("m_Transition", s.transition),
        Record("m_Colors", "ColorTransitionBlock",
               {Color("m_NormalColor", s.normalColor),
                Color("m_HighlightedColor", {kHighlighted, kHighlighted, kHighlighted, 1}),
                Color("m_PressedColor", s.pressedColor),
                Color("m_DisabledColor", {kDisabled, kDisabled, kDisabled, 128 / 255.0f}),
                Float("m_ColorMultiplier", 1), Float("m_FadeDuration", 0.1)}),
        Record("m_SpriteState", "SpriteStateRecord",
               {Reference("m_HighlightedSprite", "Sprite", {}, false), Reference("m_PressedSprite", "Sprite", {}, false),
                Reference("m_DisabledSprite", "Sprite", {}, false)}),
        Record("m_AnimationTriggers", "AnimationTriggers",
               {Text("m_NormalTrigger", "Normal"), Text("m_HighlightedTrigger", "Highlighted"),
                Text("m_PressedTrigger", "Pressed"), Text("m_DisabledTrigger", "Disabled")}),
        Bool("m_Interactable", s.interactable),
        ObjectReference("m_TargetGraphic", s.targetGraphicClass, s.targetGraphic),
    };
}
} // namespace

// For a record, refClass holds the record's own class name, which the writer passes to Begin. It
// does not make the field a reference, because IsReference looks at the type alone.
FieldValue Record(const std::string& name, const std::string& recordClass, std::vector<FieldValue> members)
{
    FieldValue f{"record", name};
    f.refClass = recordClass;
    f.members = std::move(members);
    return f;
}

// Each element must itself be of type "record", or CheckFieldList refuses the list. When written,
// every element takes the list's class and the name "data", so the elements' own names and classes
// do not reach the output.
FieldValue RecordList(const std::string& name, const std::string& recordClass, std::vector<FieldValue> records)
{
    FieldValue f{"record[]", name};
    f.refClass = recordClass;
    f.members = std::move(records);
    return f;
}

// The channels are stored in the order r, g, b, a; the writer names each part by its index, so a
// different order would swap channels.
FieldValue Color(const std::string& name, const std::array<float, 4>& rgba)
{
    FieldValue f{"ColorRGBA", name};
    f.parts.assign(rgba.begin(), rgba.end());
    return f;
}

// Needs exactly two parts, x then y: the checker refuses a "Vector2f" with any other count.
FieldValue Vector2(const std::string& name, float x, float y)
{
    FieldValue f{"Vector2f", name};
    f.parts = {x, y};
    return f;
}

// An empty object name gives an empty refs list, not a list holding an empty string. The checker
// then has no name to look up and the writer emits the null reference, which is how the builders
// leave an optional link unset.
FieldValue ObjectReference(const std::string& name, const std::string& refClass, const std::string& object)
{
    return Reference(name, refClass, object.empty() ? std::vector<std::string>{} : std::vector<std::string>{object},
                     false);
}

// Builds an event as nested records: the event class holds m_StoredListeners, which holds the
// m_Entries list with one PersistentListener per listener, in the given order. With no listeners
// the whole structure is still written, with an empty list, so the layout does not depend on the
// count.
FieldValue UIEvent(const std::string& name, const std::string& eventClass, const std::vector<UIListener>& listeners)
{
    constexpr int kCallOnAtRunTime = 2;
    std::vector<FieldValue> entries;
    // All argument slots are written for every listener, and only the one matching l.argument
    // carries a value. With kInt and number 3, m_IntValue is 3 while m_FloatValue is 0,
    // m_StringValue is empty and m_BoolValue is false. For kBool any nonzero number counts as
    // true.
    for (const UIListener& l : listeners)
        entries.push_back(Record(
            "data", "PersistentListener",
            {ObjectReference("m_Target", l.targetClass, l.target), Text("m_MethodToCall", l.method),
             Int("m_ArgumentMode", l.argument),
             Record("m_ArgumentValues", "ListenerArguments",
                    {Reference("m_ObjectValue", "Object", {}, false), Text("m_ObjectValueTypeName", ""),
                     Int("m_IntValue", l.argument == UIListener::kInt ? l.number : 0),
                     Float("m_FloatValue", l.argument == UIListener::kFloat ? l.number : 0),
                     Text("m_StringValue", l.argument == UIListener::kString ? l.text : ""),
                     Bool("m_BoolValue", l.argument == UIListener::kBool && l.number != 0.0)}),
             Int("m_State", kCallOnAtRunTime)}));
    return Record(name, eventClass,
                  {Record("m_StoredListeners", "PersistentListenerGroup",
                          {RecordList("m_Entries", "PersistentListener", std::move(entries))}),
                   Text("m_EventTypeName", "")});
}

// Turns an object into a black overlay whose strength is set by its canvas group.
void MakeDimmingBackdrop(ContentObject& o, float alpha)
{
    // This assignment replaces the whole behaviour list, so behaviours added earlier are dropped;
    // further ones have to be added after the call. The image stays fully opaque, and alpha is
    // kept only in the canvas group.
    o.behaviours = {UIImage({0, 0, 0, 1})};
    o.canvasRenderer = true;
    tools::CanvasGroupSource group;
    group.alpha = alpha;
    o.canvasGroup = group;
}

// An empty sprite name writes a null sprite reference, leaving an image of plain colour. A
// non-empty one must be in the sprite set given to CheckFieldValues.
ContentBehaviour UIImage(const std::array<float, 4>& color, const std::string& sprite, bool raycastTarget)
{
    std::vector<FieldValue> fields = GraphicFields(color, raycastTarget);
    const std::vector<FieldValue> image = {
        Bool("m_Maskable", true),
        UIEvent("m_OnCullStateChanged", "CullStateChangedEvent", {}),
        Reference("m_Sprite", "Sprite", sprite.empty() ? std::vector<std::string>{} : std::vector<std::string>{sprite},
                  false),
        Int("m_Type", 0),
        Bool("m_PreserveAspect", false),
        Bool("m_FillCenter", true),
        Int("m_FillMethod", 4),
        Float("m_FillAmount", 1),
        Bool("m_FillClockwise", true),
        Int("m_FillOrigin", 0),
    };
    // The image's own fields must follow the graphic fields, because the stored order is the
    // written order.
    fields.insert(fields.end(), image.begin(), image.end());
    return ToolkitBehaviour("Image", std::move(fields));
}

// The listeners' targets are names of objects beside the button, and each target must hold the
// listener's targetClass to pass the check.
ContentBehaviour UIButton(const UISelectable& selectable, const std::vector<UIListener>& onClick)
{
    std::vector<FieldValue> fields = SelectableFields(selectable);
    fields.push_back(UIEvent("m_OnClick", "ButtonClickedEvent", onClick));
    return ToolkitBehaviour("Button", std::move(fields));
}

// The checkmark must name an object with an Image behaviour and the group one with a ToggleGroup;
// CheckFieldList tests both through HoldsReferenceClass. An empty name leaves either link null.
ContentBehaviour UIToggle(const UISelectable& selectable, bool isOn, const std::string& checkmark,
                          const std::string& group, const std::vector<UIListener>& onValueChanged)
{
    constexpr int kFade = 1;
    std::vector<FieldValue> fields = SelectableFields(selectable);
    fields.push_back(Int("toggleTransition", kFade));
    fields.push_back(ObjectReference("graphic", "Image", checkmark));
    fields.push_back(ObjectReference("m_Group", "ToggleGroup", group));
    fields.push_back(UIEvent("onValueChanged", "ToggleEvent", onValueChanged));
    fields.push_back(Bool("m_IsOn", isOn));
    return ToolkitBehaviour("Toggle", std::move(fields));
}

// The template must name an object with a rect transform. The caption and item links are written
// as null, the value is fixed at 0, and no listeners are attached. An empty options vector gives
// an empty list.
ContentBehaviour UIDropdown(const UISelectable& selectable, const std::string& templateObject,
                            const std::vector<std::string>& options)
{
    std::vector<FieldValue> records;
    for (const std::string& option : options)
        records.push_back(Record("data", "OptionData", {Text("m_Text", option), Reference("m_Image", "Sprite", {}, false)}));
    std::vector<FieldValue> fields = SelectableFields(selectable);
    fields.push_back(ObjectReference("m_Template", "RectTransform", templateObject));
    fields.push_back(ObjectReference("m_CaptionText", "Text", {}));
    fields.push_back(ObjectReference("m_CaptionImage", "Image", {}));
    fields.push_back(ObjectReference("m_ItemText", "Text", {}));
    fields.push_back(ObjectReference("m_ItemImage", "Image", {}));
    fields.push_back(Int("m_Value", 0));
    // Two levels share the name m_Options: the outer is a record of class OptionDataList, the
    // inner the list of OptionData it contains. Both have to be written, so they cannot be merged.
    fields.push_back(Record("m_Options", "OptionDataList", {RecordList("m_Options", "OptionData", std::move(records))}));
    fields.push_back(UIEvent("m_OnValueChanged", "DropdownEvent", {}));
    return ToolkitBehaviour("Dropdown", std::move(fields));
}

ContentBehaviour UIToggleGroup(bool allowSwitchOff)
{
    return ToolkitBehaviour("ToggleGroup", {Bool("m_AllowSwitchOff", allowSwitchOff)});
}

// The minimum, maximum and value are stored as given, without ordering or clamping, so the caller
// is responsible for a value within the range. The fill must name an object with a rect transform;
// the handle link stays null.
ContentBehaviour UISlider(const UISelectable& selectable, float minValue, float maxValue, float value,
                          const std::string& fill, const std::vector<UIListener>& onValueChanged)
{
    constexpr int kLeftToRight = 0;
    std::vector<FieldValue> fields = SelectableFields(selectable);
    fields.push_back(ObjectReference("m_FillRect", "RectTransform", fill));
    fields.push_back(ObjectReference("m_HandleRect", "RectTransform", {}));
    fields.push_back(Int("m_Direction", kLeftToRight));
    fields.push_back(Float("m_MinValue", minValue));
    fields.push_back(Float("m_MaxValue", maxValue));
    fields.push_back(Bool("m_WholeNumbers", false));
    fields.push_back(Float("m_Value", value));
    fields.push_back(UIEvent("m_OnValueChanged", "SliderEvent", onValueChanged));
    return ToolkitBehaviour("Slider", std::move(fields));
}

// The handle must name an object with a rect transform. The direction is fixed; value, size and
// step count are stored as given.
ContentBehaviour UIScrollbar(const UISelectable& selectable, float value, float size, int numberOfSteps,
                             const std::string& handle, const std::vector<UIListener>& onValueChanged)
{
    constexpr int kTopToBottom = 3;
    std::vector<FieldValue> fields = SelectableFields(selectable);
    fields.push_back(ObjectReference("m_HandleRect", "RectTransform", handle));
    fields.push_back(Int("m_Direction", kTopToBottom));
    fields.push_back(Float("m_Value", value));
    fields.push_back(Float("m_Size", size));
    fields.push_back(Int("m_NumberOfSteps", numberOfSteps));
    fields.push_back(UIEvent("m_OnValueChanged", "ScrollEvent", onValueChanged));
    return ToolkitBehaviour("Scrollbar", std::move(fields));
}

// The text component must name an object that holds a Text behaviour. Only the end-edit event
// takes listeners; the value-changed event is written with an empty list.
ContentBehaviour UIInputField(const UISelectable& selectable, const std::string& textComponent,
                              const std::vector<UIListener>& onEndEdit)
{
    std::vector<FieldValue> fields = SelectableFields(selectable);
    // The asterisk is the one field built without a helper: its type "char" keeps the code in the
    // numeric value, here 42 for '*', which the writer emits as a 16-bit unit followed by
    // alignment.
    const std::vector<FieldValue> own = {
        ObjectReference("m_TextComponent", "Text", textComponent),
        ObjectReference("m_Placeholder", "Graphic", {}),
        Int("m_ContentType", 0),
        Int("m_InputType", 0),
        {"char", "m_AsteriskChar", '*'},
        Int("m_KeyboardType", 0),
        Int("m_LineType", 0),
        Bool("m_HideMobileInput", false),
        Int("m_CharacterValidation", 0),
        Int("m_CharacterLimit", 0),
        UIEvent("m_OnEndEdit", "SubmitEvent", onEndEdit),
        UIEvent("m_OnValueChanged", "OnChangeEvent", {}),
        Color("m_CaretColor", {50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1}),
        Bool("m_CustomCaretColor", false),
        Color("m_SelectionColor", {168 / 255.0f, 206 / 255.0f, 1, 192 / 255.0f}),
        Text("m_Text", ""),
        Float("m_CaretBlinkRate", 0.85),
        Int("m_CaretWidth", 1),
        Bool("m_ReadOnly", false),
    };
    fields.insert(fields.end(), own.begin(), own.end());
    return ToolkitBehaviour("InputField", std::move(fields));
}

ContentBehaviour UIMask(bool showMaskGraphic)
{
    return ToolkitBehaviour("Mask", {Bool("m_ShowMaskGraphic", showMaskGraphic)});
}

// The font is always the built-in one, named inside the nested m_FontData record. Any object with
// this behaviour therefore makes UsesBuiltinFont return true, and its font resolves only if the
// links carry a nonzero defaultResourcesFileID.
ContentBehaviour UIText(const std::string& text, int fontSize, const std::array<float, 4>& color, int alignment,
                        bool raycastTarget)
{
    std::vector<FieldValue> fields = GraphicFields(color, raycastTarget);
    const std::vector<FieldValue> own = {
        Bool("m_Maskable", true),
        UIEvent("m_OnCullStateChanged", "CullStateChangedEvent", {}),
        Record("m_FontData", "FontData",
               {ObjectReference("m_Font", "Font", kBuiltinFontName), Int("m_FontSize", fontSize), Int("m_FontStyle", 0),
                Bool("m_BestFit", false), Int("m_MinSize", 10), Int("m_MaxSize", 40), Int("m_Alignment", alignment),
                Bool("m_AlignByGeometry", false), Bool("m_RichText", true), Int("m_HorizontalOverflow", 0),
                Int("m_VerticalOverflow", 0), Float("m_LineSpacing", 1)}),
        Text("m_Text", text),
    };
    fields.insert(fields.end(), own.begin(), own.end());
    return ToolkitBehaviour("Text", std::move(fields));
}

// The caller chooses the mode, scale factor, reference resolution and match weight; the other
// values are constants here. The resolution is given as width, then height.
ContentBehaviour UICanvasScaler(int mode, float scaleFactor, const std::array<float, 2>& referenceResolution,
                                float matchWidthOrHeight)
{
    constexpr int kPoints = 3;
    return ToolkitBehaviour("CanvasScaler",
                            {Int("m_UiScaleMode", mode), Float("m_ReferencePixelsPerUnit", 100),
                             Float("m_ScaleFactor", scaleFactor),
                             Vector2("m_ReferenceResolution", referenceResolution[0], referenceResolution[1]),
                             Int("m_ScreenMatchMode", 0), Float("m_MatchWidthOrHeight", matchWidthOrHeight),
                             Int("m_PhysicalUnit", kPoints), Float("m_FallbackScreenDPI", 96),
                             Float("m_DefaultSpriteDPI", 96), Float("m_DynamicPixelsPerUnit", 1)});
}

// Lives in the event systems namespace, so it passes that explicitly; with the default, the stored
// script identity would name another class.
ContentBehaviour UIEventSystem(int dragThreshold)
{
    return ToolkitBehaviour("EventSystem",
                            {ObjectReference("m_FirstSelected", "GameObject", {}), Bool("m_SendNavigationEvents", true),
                             Int("m_DragThreshold", dragThreshold)},
                            kEventSystemsNamespace);
}

ContentBehaviour UIStandaloneInputModule()
{
    return ToolkitBehaviour("StandaloneInputModule",
                            {Text("m_HorizontalAxis", "Horizontal"), Text("m_VerticalAxis", "Vertical"),
                             Text("m_SubmitButton", "Submit"), Text("m_CancelButton", "Cancel"),
                             Float("m_InputActionsPerSecond", 10), Float("m_RepeatDelay", 0.5),
                             Bool("m_ForceModuleActive", false)},
                            kEventSystemsNamespace);
}

ContentBehaviour UIGraphicRaycaster()
{
    // A blocking mask of -1 has all 32 bits set in the written integer.
    return ToolkitBehaviour("GraphicRaycaster", {Bool("m_IgnoreReversedGraphics", true), Int("m_BlockingObjects", 0),
                                                 Int("m_BlockingMask", -1)});
}

// Callers choose the minimum and preferred sizes; the flexible sizes are always written as -1 and
// m_IgnoreLayout as false.
ContentBehaviour UILayoutElement(float minWidth, float minHeight, float preferredWidth, float preferredHeight)
{
    return ToolkitBehaviour("LayoutElement",
                            {Bool("m_IgnoreLayout", false), Float("m_MinWidth", minWidth),
                             Float("m_MinHeight", minHeight), Float("m_PreferredWidth", preferredWidth),
                             Float("m_PreferredHeight", preferredHeight), Float("m_FlexibleWidth", -1),
                             Float("m_FlexibleHeight", -1)});
}

// One distance serves both axes with y negated: 2 becomes the offset (2, -2).
ContentBehaviour UIOutline(const std::array<float, 4>& color, float distance)
{
    return ToolkitBehaviour("Outline", {Color("m_EffectColor", color), Vector2("m_EffectDistance", distance, -distance),
                                        Bool("m_UseGraphicAlpha", true)});
}

namespace
{
// The two layout groups differ only in class name, so their field list is kept here once. Padding
// is zero on all sides and child expansion is off in both directions.
ContentBehaviour UILayoutGroup(const char* className, float spacing, int childAlignment)
{
    return ToolkitBehaviour(className,
                            {Record("m_Padding", "RectOffset",
                                    {Int("m_Left", 0), Int("m_Right", 0), Int("m_Top", 0), Int("m_Bottom", 0)}),
                             Int("m_ChildAlignment", childAlignment), Float("m_Spacing", spacing),
                             Bool("m_ChildForceExpandWidth", false), Bool("m_ChildForceExpandHeight", false)});
}
} // namespace

ContentBehaviour UIVerticalLayoutGroup(float spacing, int childAlignment)
{
    return UILayoutGroup("VerticalLayoutGroup", spacing, childAlignment);
}

ContentBehaviour UIHorizontalLayoutGroup(float spacing, int childAlignment)
{
    return UILayoutGroup("HorizontalLayoutGroup", spacing, childAlignment);
}

// Writes one field, choosing the writer call by the type string and recursing into records. It
// reports no errors: a type without a branch of its own ends in the last one and is written as a
// boolean byte. The fields should therefore have passed CheckFieldValues first.
void WriteFieldValue(tools::FieldWriter& w, const FieldValue& f, const SpriteLinks& links)
{
    if (f.type == "record")
    {
        w.Begin(f.refClass, f.name);
        // Members go out between Begin and End in stored order, each by the same rules, so records
        // may nest to any depth.
        for (const FieldValue& m : f.members)
            WriteFieldValue(w, m, links);
        w.End();
    }
    else if (f.type == "record[]")
        w.Vector(f.name, f.members,
                 [&](tools::FieldWriter& e, const FieldValue& r)
                 {
                     // The class comes from the list f and not from the element r, so all elements
                     // share one layout.
                     e.Begin(f.refClass, "data");
                     for (const FieldValue& m : r.members)
                         WriteFieldValue(e, m, links);
                     e.End();
                 },
                 f.refClass);
    else if (f.type == "Vector2f" || f.type == "ColorRGBA")
    {
        // Parts are matched to these names by index, so the part count must not exceed the table:
        // two for "Vector2f", four for "ColorRGBA". CheckFieldList guarantees the exact counts.
        static const char* const kMembers[] = {"x", "y"};
        static const char* const kChannels[] = {"r", "g", "b", "a"};
        const char* const* members = f.type == "Vector2f" ? kMembers : kChannels;
        w.Begin(f.type, f.name);
        for (size_t m = 0; m < f.parts.size(); ++m)
            w.Float(members[m], static_cast<float>(f.parts[m]));
        w.End();
    }
    else if (f.type == "float")
        w.Float(f.name, static_cast<float>(f.value));
    else if (f.type == "int")
        w.Int(f.name, static_cast<int32_t>(f.value));
    else if (f.type == "int[]")
    {
        // The cast drops the fraction towards zero, so a part of 2.9 is written as 2.
        std::vector<int32_t> items;
        for (double part : f.parts)
            items.push_back(static_cast<int32_t>(part));
        w.Vector(f.name, items, [](tools::FieldWriter& e, int32_t item) { e.Int("data", item); });
    }
    else if (f.type == "byte")
        w.UInt8(f.name, static_cast<uint8_t>(f.value)).Align();
    else if (f.type == "char") // a UTF-16 code unit
        w.UInt16(f.name, static_cast<uint16_t>(f.value)).Align();
    else if (f.type == "string")
        w.String(f.name, f.text);
    else if (f.type == "string[]")
        w.StringVector(f.name, f.texts);
    else if (f.type == "PPtr")
    {
        // Only the first name is used. An empty refs list gives the null reference without calling
        // ReferenceOf.
        const auto [file, id] = f.refs.empty() ? std::pair<int32_t, int64_t>{0, 0} : ReferenceOf(f, f.refs[0], links);
        w.PPtr(f.name, "$" + f.refClass, file, id);
    }
    else if (f.type == "PPtr[]")
    {
        // A name that does not resolve still adds a {0, 0} entry, so the written list keeps the
        // length and positions of refs.
        std::vector<std::pair<int32_t, int64_t>> items;
        for (const std::string& r : f.refs)
            items.push_back(ReferenceOf(f, r, links));
        w.PPtrVector(f.name, "$" + f.refClass, items);
    }
    else // script booleans are stored as bytes
        w.UInt8(f.name, f.value != 0.0 ? 1 : 0).Align();
}

namespace
{
// Searches nested members as well, because UIText puts its font reference inside the m_FontData
// record. Any non-empty "Font" reference counts, whatever its name, since CheckFieldList accepts
// no font but the built-in one.
bool FieldsUseBuiltinFont(const std::vector<FieldValue>& fields)
{
    for (const FieldValue& f : fields)
        if ((f.refClass == "Font" && !f.refs.empty()) || FieldsUseBuiltinFont(f.members))
            return true;
    return false;
}
} // namespace

// Tells whether ReferenceOf will need a nonzero defaultResourcesFileID; if the answer is true and
// that ID is 0, the font references are written as null. Stops at the first match.
bool UsesBuiltinFont(const std::vector<ContentObject>& objects)
{
    for (const ContentObject& o : objects)
        for (const ContentBehaviour& b : o.behaviours)
            if (FieldsUseBuiltinFont(b.fields))
                return true;
    return false;
}

// Decides whether an object can be the target of a reference of this class. The checker uses it
// both for objects beside the field and for prefab roots.
bool HoldsReferenceClass(const ContentObject& o, const std::string& refClass)
{
    // Every object passes for these two classes, while "RectTransform" below needs the object to
    // have one.
    if (refClass == "GameObject" || refClass == "Transform")
        return true;
    // "Collider2D" is accepted beside "BoxCollider2D", so a field declared with the more general
    // collider class can point at a box collider.
    if ((refClass == "RectTransform" && o.rectTransform) || (refClass == "Camera" && o.camera) ||
        (refClass == "SpriteRenderer" && !o.sprite.empty()) || (refClass == "AudioSource" && o.audioSource) ||
        (refClass == "Canvas" && o.canvas) || (refClass == "CanvasRenderer" && o.canvasRenderer) ||
        (refClass == "CanvasGroup" && o.canvasGroup) || (refClass == "Rigidbody2D" && o.rigidbody2D) ||
        ((refClass == "BoxCollider2D" || refClass == "Collider2D") && o.boxCollider2D))
        return true;
    // What is left can only be a script class, so each behaviour is asked in turn.
    for (const ContentBehaviour& b : o.behaviours)
        if (b.Is(refClass))
            return true;
    return false;
}

namespace
{
// A reference by resource path: empty when the resource holds what it names,
// else what is wrong; none when the name is no prefab's or asset's path.
std::optional<std::string> CheckResourceReference(const FieldValue& f, const std::string& r, const std::string& field,
                                   const ResourceTargets* resources)
{
    // Without resource tables no path can be known, so the caller goes on to report that no object
    // has the name.
    if (resources == nullptr)
        return std::nullopt;
    // Only the prefab's root object is examined, not its children, and a field of class "Object"
    // accepts any prefab. Prefabs are tried before assets, so a path in both tables is judged by
    // the prefab.
    if (const auto prefab = resources->prefabRoots.find(r); prefab != resources->prefabRoots.end())
        return f.refClass == "Object" || HoldsReferenceClass(*prefab->second, f.refClass)
                   ? std::string()
                   : field + " refers to the " + f.refClass + " of prefab \"" + r + "\", whose root has none";
    // The script classes' bases are the game's: an asset passes for any class.
    if (resources->assets.count(r) != 0)
        return std::string();
    return std::nullopt;
}

// Walks the fields depth first and returns the message of the first problem, or an empty string
// when there is none. The objects and resources pointers may be null, meaning that there is
// nothing of that kind to refer to.
std::string CheckFieldList(const std::vector<FieldValue>& fields, const std::string& where,
                           const std::set<std::string>& sprites, const std::set<std::string>& clips,
                           const std::vector<ContentObject>* objects, const ResourceTargets* resources)
{
    for (const FieldValue& f : fields)
    {
        const std::string field = "field \"" + f.name + "\" of " + where;
        const bool reference = IsReference(f);
        const bool record = f.type == "record" || f.type == "record[]";
        // These types have to match the branches of WriteFieldValue. "bool" has no branch there
        // and is written by the final else, which is also where an unlisted type would end up
        // unnoticed.
        if (f.type != "float" && f.type != "int" && f.type != "int[]" && f.type != "byte" && f.type != "char" &&
            f.type != "bool" &&
            f.type != "string" && f.type != "string[]" && !reference && !record &&
            !((f.type == "Vector2f" && f.parts.size() == 2) || (f.type == "ColorRGBA" && f.parts.size() == 4)))
            return field + " has the type \"" + f.type + "\", which the tool cannot write";
        if (record)
        {
            if (f.refClass.empty())
                return field + " is a record without a class";
            // The description grows with each level, so a message gives the full path: the font
            // inside a text's font data appears as field "m_Font" of FontData in field
            // "m_FontData" of the outer place.
            const std::string inner = f.refClass + " in " + field;
            if (f.type == "record")
            {
                if (std::string error = CheckFieldList(f.members, inner, sprites, clips, objects, resources); !error.empty())
                    return error;
                continue;
            }
            for (const FieldValue& element : f.members)
            {
                // The writer reads only an element's members, so an element of another type would
                // lose its value.
                if (element.type != "record")
                    return field + " lists an element that is no record";
                if (std::string error = CheckFieldList(element.members, inner, sprites, clips, objects, resources);
                    !error.empty())
                    return error;
            }
            continue;
        }
        if (!reference)
            continue;
        // The writer uses only refs[0] of a single reference, so further names would be lost
        // without notice. No name at all is allowed and means null.
        if (f.refClass.empty() || (f.type == "PPtr" && f.refs.size() > 1))
            return field + " is a reference without a class or with more than one object";
        for (const std::string& r : f.refs)
        {
            // The asset classes are checked against their own name sets first; a missing name is
            // an error here because ReferenceOf would turn it into a null reference.
            if (f.refClass == "Sprite" && sprites.count(r) == 0)
                return field + " refers to sprite \"" + r + "\", which no catalogue holds";
            if (f.refClass == "Texture" && sprites.count(r) == 0)
                return field + " refers to the texture of sprite \"" + r + "\", which no catalogue holds";
            if (f.refClass == "AudioClip" && clips.count(r) == 0)
                return field + " refers to clip \"" + r + "\", which the content does not hold";
            // Shader names are known only through resources, so with a null pointer every named
            // shader is refused.
            if (f.refClass == "Shader" && (resources == nullptr || resources->shaders.count(r) == 0))
                return field + " refers to shader \"" + r + "\", which the game's effect shaders do not hold";
            if (f.refClass == "Font" && r != kBuiltinFontName)
                return field + " refers to font \"" + r + "\"; only the built-in \"" + kBuiltinFontName + "\" is there";
            // Asset names have passed their own checks by now and must not be searched for among
            // the objects, which would report them as missing.
            if (IsAssetClass(f.refClass))
                continue;
            // The object count stands for "not found". With three objects, named starts at 3; a
            // match at index 1 sets it to 1, which also ends the loop, so the first of several
            // objects with the same name wins. With no object list the loop does not run.
            size_t named = objects != nullptr ? objects->size() : 0;
            for (size_t i = 0; objects != nullptr && i < objects->size() && named == objects->size(); ++i)
                if ((*objects)[i].name == r)
                    named = i;
            // Resource paths are tried only when no object has the name, in the same order as
            // ReferenceOf.
            if (objects == nullptr || named == objects->size())
            {
                // Three outcomes: no value means the name is no resource path and the error below
                // applies, an empty string means the reference is good, and any other text is the
                // error to return.
                if (const std::optional<std::string> error = CheckResourceReference(f, r, field, resources))
                {
                    if (!error->empty())
                        return *error;
                    continue;
                }
                return field + " refers to objects of class " + f.refClass + " by the name \"" + r +
                       "\", which no object beside it holds";
            }
            // An object with the right name but without the class is an error even if a resource
            // of that name exists, since ReferenceOf would not go on to it either.
            if (!HoldsReferenceClass((*objects)[named], f.refClass))
                return field + " refers to the " + f.refClass + " of object \"" + r + "\", which has none";
        }
    }
    return std::string();
}

} // namespace

// Entry point to the recursive check, which stays private to this file. To be called before
// WriteFieldValue, which relies on the types and part counts tested here. Returns an empty string
// when all is well.
std::string CheckFieldValues(const std::vector<FieldValue>& fields, const std::string& where,
                             const std::set<std::string>& sprites, const std::set<std::string>& clips,
                             const std::vector<ContentObject>* objects, const ResourceTargets* resources)
{
    return CheckFieldList(fields, where, sprites, clips, objects, resources);
}

// Covers the canvas camera, which is a name on the object itself and so is not seen by the field
// check. An empty name means that no camera is linked and passes.
std::string CheckUIObject(const ContentObject& o, const std::vector<ContentObject>& objects, const std::string& where)
{
    if (o.canvasCamera.empty())
        return std::string();
    // The first object with the name decides: if it has no camera, a later one of the same name is
    // not considered.
    for (const ContentObject& other : objects)
        if (other.name == o.canvasCamera)
            return other.camera ? std::string()
                                : "the canvas of object \"" + o.name + "\" of " + where + " uses the camera of \"" +
                                      o.canvasCamera + "\", which has none";
    return "the canvas of object \"" + o.name + "\" of " + where + " uses the camera of \"" + o.canvasCamera +
           "\", which no object beside it is named";
}

// Carries over only what identifies the script; the behaviour's field values are not part of the
// result and are written separately through WriteFieldValue.
tools::ScriptBehaviourOption ScriptOf(const ContentBehaviour& b)
{
    tools::ScriptBehaviourOption script;
    script.className = b.className;
    script.nameSpace = b.nameSpace;
    script.assembly = b.assembly;
    return script;
}

// The rect is taken by value, so the caller's copy is unchanged. The game object ID, z, children
// and father given here replace whatever the source held.
tools::BuiltObject UIRectTransform(tools::RectTransformSource rect, int64_t gameObjectID, float z,
                                   const std::vector<int64_t>& children, int64_t father)
{
    rect.gameObjectID = gameObjectID;
    rect.z = z;
    rect.children = children;
    rect.father = father;
    return tools::RectTransformObject(rect);
}

// Builds the canvas, canvas renderer and canvas group that the object has, in that order. Each
// kind has a fixed slot in ids, used or not: an object with only a renderer and a group gives two
// entries, with ids[1] and ids[2], and ids[0] stays unused.
std::vector<tools::SceneObject> UIComponents(const ContentObject& o, int64_t gameObjectID,
                                             const std::array<int64_t, 3>& ids, const SpriteLinks& links)
{
    std::vector<tools::SceneObject> out;
    if (o.canvas)
    {
        // Works on a copy because the object is const; the IDs belong to this one built instance,
        // and the same content can be built again with others.
        tools::CanvasSource canvas = *o.canvas;
        canvas.gameObjectID = gameObjectID;
        if (!o.canvasCamera.empty())
        {
            // The temporary field only supplies the class "Camera" that ReferenceOf looks up. A
            // name that does not resolve sets both IDs to 0, so CheckUIObject should have accepted
            // the object before.
            FieldValue camera = ObjectReference("m_Camera", "Camera", o.canvasCamera);
            std::tie(canvas.cameraFileID, canvas.cameraID) = ReferenceOf(camera, o.canvasCamera, links);
        }
        out.push_back({ids[0], tools::CanvasObject(canvas)});
    }
    if (o.canvasRenderer)
        out.push_back({ids[1], tools::CanvasRendererObject(gameObjectID)});
    if (o.canvasGroup)
    {
        tools::CanvasGroupSource group = *o.canvasGroup;
        group.gameObjectID = gameObjectID;
        out.push_back({ids[2], tools::CanvasGroupObject(group)});
    }
    return out;
}
} // namespace gamedata
