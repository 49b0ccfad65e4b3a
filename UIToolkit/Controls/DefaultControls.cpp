/*
 * Builds ready-made UI controls as trees of GameObjects, adding the components, sprites, colours
 * and layout and returning the root. A creator first runs the class constructor for the shared
 * sizes and colours, makes a root with no parent, hangs children below it, then wires components
 * to each other and sets the rects. Placing the returned root in a scene is left to the caller.
 * The dropdown and the scroll view reuse the scrollbar creator and adapt its result. At the end
 * the types are registered with the script runtime under their script names.
 */
#include "UIToolkit/Controls/DefaultControls.h"

#include "ScriptAPI/Core/NewObject.h"
#include "UIToolkit/Controls/ControlsTexts.h"
#include "UIToolkit/Controls/Dropdown.h"
#include "UIToolkit/Controls/InputField.h"
#include "UIToolkit/Controls/ScrollRect.h"
#include "UIToolkit/Controls/Toggles.h"
#include "UIToolkit/Controls/ValueControls.h"
#include "UIToolkit/Core/Masks.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/RawImage.h"
#include "UIToolkit/Graphics/Text.h"
#include "UIToolkit/UIToolkitRegistration.h"

namespace KavelEngine::UI
{
namespace
{
// The greys of the created selectables' transition states.
constexpr float kHighlightedGrey = 0.882f;
constexpr float kPressedGrey = 0.698f;
constexpr float kDisabledGrey = 0.521f;

// Turns a C string into a script string, for object names and visible labels alike. Each use makes
// its own call, so nothing here keeps or shares the result.
srt::String* Name(const char* text)
{
    return srt::StringNew(text);
}
// Adds the component and unwraps the returned reference to a raw pointer, so that callers can go
// straight on to the setters.
template <class T> T* AddTo(GameObject* go)
{
    return go->AddComponent<T>().object();
}
// A checked downcast: a missing transform or one of another class raises an invalid cast instead
// of yielding a bad pointer. Use it on objects that were given a RectTransform, as
// CreateUIElementRoot and CreateUIObject do.
RectTransform* RectOf(GameObject* go)
{
    Transform* t = go->get_transform().object();
    if (t == nullptr || !srt::ClassIsSubclassOf(t->klass, srt::ClassOf<RectTransform>()))
        srt::RaiseInvalidCast("Specified cast is not valid.");
    return static_cast<RectTransform*>(t);
}
// Pins the corners to the parent's corners but leaves size and offsets alone. From then on
// sizeDelta is the difference from the parent's size, not a size: with a parent 160 wide, a
// sizeDelta x of -20 gives 140. Callers therefore set sizeDelta or the offsets as well.
void Stretch(RectTransform* rect)
{
    rect->set_anchorMin(Vector2{0.0f, 0.0f});
    rect->set_anchorMax(Vector2{1.0f, 1.0f});
}
void Anchors(RectTransform* rect, Vector2 min, Vector2 max)
{
    rect->set_anchorMin(min);
    rect->set_anchorMax(max);
}
// Returns the image so that the caller can make it a control's target graphic. It suits sprites
// with borders; the knob, checkmark and arrow images are added without it and keep the default
// image type.
Image* SlicedImage(GameObject* go, Sprite* sprite, Color color)
{
    Image* image = AddTo<Image>(go);
    image->set_sprite(sprite);
    image->set_type(Image::Type::Sliced);
    image->set_color(color);
    return image;
}
} // namespace

// Fills the shared sizes and colours the creators read. Until it has run those statics hold no
// useful values, which is why each public creator, and SetDefaultTextValues too, calls
// RunClassConstructor before reading them. The text grey works out at 50 / 255, about 0.196 per
// channel.
void DefaultControls::StaticInitializer()
{
    s_ThickElementSize = Vector2{160.0f, 30.0f};
    s_ThinElementSize = Vector2{160.0f, 20.0f};
    s_ImageElementSize = Vector2{100.0f, 100.0f};
    s_DefaultSelectableColor = Color{1.0f, 1.0f, 1.0f, 1.0f};
    s_PanelColor = Color{1.0f, 1.0f, 1.0f, 0.392f};
    s_TextColor = Color{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};
}

// ---- helpers ----------------------------------------------------------------------------------

GameObject* DefaultControls::CreateUIElementRoot(srt::String* name, Vector2 size)
{
    // Allocation and construction are separate steps here: NewObject gives the object and the
    // explicit ctor call passes the name. The object must not be used between the two.
    auto* go = kvapi::NewObject<GameObject>();
    go->ctor(name);
    RectTransform* rect = go->AddComponent<RectTransform>().object();
    rect->set_sizeDelta(size);
    return go;
}

// Like CreateUIElementRoot, but attaches the object at once and leaves its size to the caller. The
// parent must therefore exist first, so the creators build their trees from the top down.
GameObject* DefaultControls::CreateUIObject(srt::String* name, GameObject* parent)
{
    auto* go = kvapi::NewObject<GameObject>();
    go->ctor(name);
    go->AddComponent<RectTransform>();
    SetParentAndAlign(go, parent);
    return go;
}

void DefaultControls::SetParentAndAlign(GameObject* child, GameObject* parent)
{
    // With no parent the child stays where it is and keeps its own layer. The pointer is wrapped
    // in a Ref so that the comparison is the one Ref defines, not a plain pointer test.
    if (Ref<GameObject>(parent) == nullptr)
        return;
    child->get_transform()->SetParent(parent->get_transform().object(), false);
    // The whole subtree takes the parent's layer, which matters when the child already has
    // children, as a finished scrollbar does when it is moved below a dropdown template or a
    // scroll view.
    SetLayerRecursively(child, parent->get_layer());
}

// Sets the object itself, then descends into each child, depth first. It recurses once per level,
// and an object without children ends the descent.
void DefaultControls::SetLayerRecursively(GameObject* go, int32_t layer)
{
    go->set_layer(layer);
    Transform* t = go->get_transform().object();
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        SetLayerRecursively(t->GetChild(i)->get_gameObject().object(), layer);
}

// Colours the text and gives it the default font. The alignment, font style and string are not
// touched, so callers may set those before or after; a colour set earlier would be overwritten.
void DefaultControls::SetDefaultTextValues(Text* lbl)
{
    kvapi::RunClassConstructor<DefaultControls>();
    lbl->set_color(s_TextColor);
    lbl->UseDefaultFont();
}

// Works for any Selectable, despite the parameter's name. The colour block is a local copy: three
// states are changed, the rest of the block keeps what the control had, and nothing takes effect
// until set_colors writes it back.
void DefaultControls::SetDefaultColorTransitionValues(Selectable* slider)
{
    ColorBlock colors = slider->get_colors();
    colors.m_HighlightedColor = Color{kHighlightedGrey, kHighlightedGrey, kHighlightedGrey, 1.0f};
    colors.m_PressedColor = Color{kPressedGrey, kPressedGrey, kPressedGrey, 1.0f};
    colors.m_DisabledColor = Color{kDisabledGrey, kDisabledGrey, kDisabledGrey, 1.0f};
    slider->set_colors(colors);
}

// ---- creators ---------------------------------------------------------------------------------

GameObject* DefaultControls::CreatePanel(Resources resources)
{
    kvapi::RunClassConstructor<DefaultControls>();
    GameObject* panelRoot = CreateUIElementRoot(Name(Texts::kPanelName), s_ThickElementSize);
    RectTransform* rect = RectOf(panelRoot);
    // With the anchors on the parent's corners, a zero position and a zero sizeDelta make the
    // panel fill its parent. The 160 by 30 size given to the root a moment ago is thereby
    // replaced.
    Stretch(rect);
    rect->set_anchoredPosition(Vector2{0.0f, 0.0f});
    rect->set_sizeDelta(Vector2{0.0f, 0.0f});
    SlicedImage(panelRoot, resources.background.object(), s_PanelColor);
    return panelRoot;
}

GameObject* DefaultControls::CreateButton(Resources resources)
{
    kvapi::RunClassConstructor<DefaultControls>();
    GameObject* buttonRoot = CreateUIElementRoot(Name(Texts::kButtonName), s_ThickElementSize);
    // The label object is made by hand rather than by CreateUIObject, so no RectTransform is added
    // to it explicitly. Its rect is asked of the Text component further down, once that has been
    // added.
    auto* childText = kvapi::NewObject<GameObject>();
    childText->ctor(Name(Texts::kTextName));
    SetParentAndAlign(childText, buttonRoot);
    SlicedImage(buttonRoot, resources.standard.object(), s_DefaultSelectableColor);
    Button* bt = AddTo<Button>(buttonRoot);
    SetDefaultColorTransitionValues(bt);
    Text* text = AddTo<Text>(childText);
    text->set_text(Name(Texts::kButtonLabel));
    text->set_alignment(static_cast<TextAnchor>(4));
    SetDefaultTextValues(text);
    RectTransform* textRect = text->get_rectTransform();
    // The label covers the whole button: stretched anchors and a zero sizeDelta leave no margin.
    Stretch(textRect);
    textRect->set_sizeDelta(Vector2{0.0f, 0.0f});
    return buttonRoot;
}

// The resources go unused, as they do for the image and raw image, which are created without a
// sprite or texture. The parameter keeps one signature for all the public creators.
GameObject* DefaultControls::CreateText(Resources)
{
    kvapi::RunClassConstructor<DefaultControls>();
    GameObject* go = CreateUIElementRoot(Name(Texts::kTextName), s_ThickElementSize);
    Text* lbl = AddTo<Text>(go);
    lbl->set_text(Name(Texts::kTextLabel));
    SetDefaultTextValues(lbl);
    return go;
}

GameObject* DefaultControls::CreateImage(Resources)
{
    kvapi::RunClassConstructor<DefaultControls>();
    GameObject* go = CreateUIElementRoot(Name(Texts::kImageName), s_ImageElementSize);
    AddTo<Image>(go);
    return go;
}

GameObject* DefaultControls::CreateRawImage(Resources)
{
    kvapi::RunClassConstructor<DefaultControls>();
    GameObject* go = CreateUIElementRoot(Name(Texts::kRawImageName), s_ImageElementSize);
    AddTo<RawImage>(go);
    return go;
}

GameObject* DefaultControls::CreateSlider(Resources resources)
{
    kvapi::RunClassConstructor<DefaultControls>();
    GameObject* root = CreateUIElementRoot(Name(Texts::kSliderName), s_ThinElementSize);
    // The fill and the handle each get an area of their own as parent, so that the range each one
    // moves in can be inset separately from the slider's full width.
    GameObject* background = CreateUIObject(Name(Texts::kBackgroundName), root);
    GameObject* fillArea = CreateUIObject(Name(Texts::kFillAreaName), root);
    GameObject* fill = CreateUIObject(Name(Texts::kFillName), fillArea);
    GameObject* handleArea = CreateUIObject(Name(Texts::kHandleSlideAreaName), root);
    GameObject* handle = CreateUIObject(Name(Texts::kHandleName), handleArea);

    SlicedImage(background, resources.background.object(), s_DefaultSelectableColor);
    RectTransform* backgroundRect = RectOf(background);
    // The bar takes the middle half of the height: from 0.25 to 0.75 of 20 units is 10 units, over
    // the full width.
    Anchors(backgroundRect, Vector2{0.0f, 0.25f}, Vector2{1.0f, 0.75f});
    backgroundRect->set_sizeDelta(Vector2{0.0f, 0.0f});

    RectTransform* fillAreaRect = RectOf(fillArea);
    Anchors(fillAreaRect, Vector2{0.0f, 0.25f}, Vector2{1.0f, 0.75f});
    // The area is 160 - 20 = 140 wide. Centred it would span 10 to 150, and the shift by -5 makes
    // that 5 to 145. The fill is 10 wider than its anchors, so when these cover the whole area it
    // reaches from 0 to 150, assuming a centred pivot.
    fillAreaRect->set_anchoredPosition(Vector2{-5.0f, 0.0f});
    fillAreaRect->set_sizeDelta(Vector2{-20.0f, 0.0f});

    SlicedImage(fill, resources.standard.object(), s_DefaultSelectableColor);
    RectTransform* fillRect = RectOf(fill);
    fillRect->set_sizeDelta(Vector2{10.0f, 0.0f});

    RectTransform* handleAreaRect = RectOf(handleArea);
    // The handle's area spans 10 to 150 of the 160 units. A handle 20 wide centred on either end
    // then just touches the slider's edge, so the inset and the handle width must change together.
    // Setting sizeDelta before the anchors is fine, as Stretch does not touch it.
    handleAreaRect->set_sizeDelta(Vector2{-20.0f, 0.0f});
    Stretch(handleAreaRect);

    Image* handleImage = AddTo<Image>(handle);
    handleImage->set_sprite(resources.knob.object());
    handleImage->set_color(s_DefaultSelectableColor);
    RectTransform* handleRect = RectOf(handle);
    handleRect->set_sizeDelta(Vector2{20.0f, 0.0f});

    Slider* slider = AddTo<Slider>(root);
    slider->set_fillRect(fillRect);
    slider->set_handleRect(handleRect);
    // The handle is the graphic that shows the highlighted, pressed and disabled greys; the
    // background and the fill keep their colour.
    slider->set_targetGraphic(handleImage);
    slider->set_direction(SliderDirection::LeftToRight);
    SetDefaultColorTransitionValues(slider);
    return root;
}

GameObject* DefaultControls::CreateScrollbar(Resources resources)
{
    kvapi::RunClassConstructor<DefaultControls>();
    GameObject* scrollbarRoot = CreateUIElementRoot(Name(Texts::kScrollbarName), s_ThinElementSize);
    GameObject* slidingArea = CreateUIObject(Name(Texts::kSlidingAreaName), scrollbarRoot);
    GameObject* handle = CreateUIObject(Name(Texts::kHandleName), slidingArea);

    SlicedImage(scrollbarRoot, resources.background.object(), s_DefaultSelectableColor);
    Image* handleImage = SlicedImage(handle, resources.standard.object(), s_DefaultSelectableColor);

    RectTransform* slidingAreaRect = RectOf(slidingArea);
    // The inset applies on both axes: 160 by 20 becomes 140 by 0. The handle adds 20 to each axis
    // again, so it is 0 + 20 = 20 high, the full thickness, and its ends can reach the scrollbar's
    // ends. Both numbers belong together.
    slidingAreaRect->set_sizeDelta(Vector2{-20.0f, -20.0f});
    Stretch(slidingAreaRect);
    RectTransform* handleRect = RectOf(handle);
    handleRect->set_sizeDelta(Vector2{20.0f, 20.0f});

    Scrollbar* scrollbar = AddTo<Scrollbar>(scrollbarRoot);
    scrollbar->set_handleRect(handleRect);
    scrollbar->set_targetGraphic(handleImage);
    SetDefaultColorTransitionValues(scrollbar);
    return scrollbarRoot;
}

// Takes a finished horizontal scrollbar, renames and attaches it, turns it upright and docks it to
// the parent's right edge. It returns the component, not the object, because both callers pass it
// straight to a ScrollRect.
Scrollbar* DefaultControls::CreateVerticalScrollbar(Resources resources, const char* name, GameObject* parent)
{
    GameObject* scrollbar = CreateScrollbar(resources);
    scrollbar->set_name(Name(name));
    SetParentAndAlign(scrollbar, parent);
    Scrollbar* component = scrollbar->GetComponent<Scrollbar>().object();
    component->SetDirection(ScrollbarDirection::BottomToTop, true);
    RectTransform* rect = RectOf(scrollbar);
    Anchors(rect, Vector2{1.0f, 0.0f}, Vector2{1.0f, 1.0f});
    rect->set_pivot(Vector2{1.0f, 1.0f});
    // The height is zero relative to anchors that span the parent's height, so the bar runs its
    // full length. The width kept is the one found after SetDirection, so this line has to stay
    // behind that call.
    rect->set_sizeDelta(Vector2{rect->get_sizeDelta().x, 0.0f});
    return component;
}

GameObject* DefaultControls::CreateToggle(Resources resources)
{
    kvapi::RunClassConstructor<DefaultControls>();
    GameObject* toggleRoot = CreateUIElementRoot(Name(Texts::kToggleName), s_ThinElementSize);
    // The checkmark lies below the background box, so it moves with the box, while the label is a
    // sibling of the box and is laid out against the toggle itself.
    GameObject* background = CreateUIObject(Name(Texts::kBackgroundName), toggleRoot);
    GameObject* checkmark = CreateUIObject(Name(Texts::kCheckmarkName), background);
    GameObject* childLabel = CreateUIObject(Name(Texts::kLabelName), toggleRoot);

    Toggle* toggle = AddTo<Toggle>(toggleRoot);
    toggle->set_isOn(true);

    Image* bgImage = SlicedImage(background, resources.standard.object(), s_DefaultSelectableColor);
    Image* checkmarkImage = AddTo<Image>(checkmark);
    checkmarkImage->set_sprite(resources.checkmark.object());

    Text* label = AddTo<Text>(childLabel);
    label->set_text(Name(Texts::kToggleName));
    SetDefaultTextValues(label);

    // The two graphics have different jobs: the checkmark is the one that shows the on state, and
    // the box is the one that takes the transition colours.
    toggle->graphic = checkmarkImage;
    toggle->set_targetGraphic(bgImage);
    SetDefaultColorTransitionValues(toggle);

    RectTransform* bgRect = RectOf(background);
    // The box hangs from the top left corner. With a centred pivot, the centre at (10, -10) and a
    // size of 20 by 20 put its edges exactly on the toggle's left and top edges.
    Anchors(bgRect, Vector2{0.0f, 1.0f}, Vector2{0.0f, 1.0f});
    bgRect->set_anchoredPosition(Vector2{10.0f, -10.0f});
    bgRect->set_sizeDelta(Vector2{20.0f, 20.0f});

    RectTransform* checkmarkRect = RectOf(checkmark);
    Anchors(checkmarkRect, Vector2{0.5f, 0.5f}, Vector2{0.5f, 0.5f});
    checkmarkRect->set_anchoredPosition(Vector2{0.0f, 0.0f});
    checkmarkRect->set_sizeDelta(Vector2{20.0f, 20.0f});

    RectTransform* labelRect = RectOf(childLabel);
    Stretch(labelRect);
    // The offsets are margins from the toggle's corners. At 160 by 20 the label runs from 23 to
    // 155, leaving 3 units between it and the 20 wide box, and is 20 - 1 - 2 = 17 high.
    labelRect->set_offsetMin(Vector2{23.0f, 1.0f});
    labelRect->set_offsetMax(Vector2{-5.0f, -2.0f});
    return toggleRoot;
}

GameObject* DefaultControls::CreateInputField(Resources resources)
{
    kvapi::RunClassConstructor<DefaultControls>();
    GameObject* root = CreateUIElementRoot(Name(Texts::kInputFieldName), s_ThickElementSize);
    GameObject* childPlaceholder = CreateUIObject(Name(Texts::kPlaceholderName), root);
    GameObject* childText = CreateUIObject(Name(Texts::kTextName), root);

    SlicedImage(root, resources.inputField.object(), s_DefaultSelectableColor);
    InputField* inputField = AddTo<InputField>(root);
    SetDefaultColorTransitionValues(inputField);

    Text* text = AddTo<Text>(childText);
    text->set_text(Name(""));
    text->set_richText(false);
    SetDefaultTextValues(text);

    Text* placeholder = AddTo<Text>(childPlaceholder);
    placeholder->set_text(Name(Texts::kPlaceholderLabel));
    placeholder->set_fontStyle(static_cast<FontStyle>(2));
    // The placeholder's colour is derived from the text's, so SetDefaultTextValues must have run
    // on the text first. Only the alpha changes: 1.0 becomes 0.5. The placeholder itself does not
    // go through SetDefaultTextValues and so gets no explicit default font here.
    Color placeholderColor = text->get_color();
    placeholderColor.a *= 0.5f;
    placeholder->set_color(placeholderColor);

    // Both texts get the same rect, so the placeholder lies exactly where typed text appears. In a
    // field of 160 by 30 the margins leave 140 by 17. The offsets fix position and size together
    // and so replace the zero sizeDelta set just before.
    for (GameObject* child : {childText, childPlaceholder})
    {
        RectTransform* rect = RectOf(child);
        Stretch(rect);
        rect->set_sizeDelta(Vector2{0.0f, 0.0f});
        rect->set_offsetMin(Vector2{10.0f, 6.0f});
        rect->set_offsetMax(Vector2{-10.0f, -7.0f});
    }
    inputField->set_textComponent(text);
    inputField->set_placeholder(placeholder);
    return root;
}

GameObject* DefaultControls::CreateDropdown(Resources resources)
{
    kvapi::RunClassConstructor<DefaultControls>();
    GameObject* root = CreateUIElementRoot(Name(Texts::kDropdownName), s_ThickElementSize);
    GameObject* label = CreateUIObject(Name(Texts::kLabelName), root);
    GameObject* arrow = CreateUIObject(Name(Texts::kArrowName), root);
    // The template subtree is the pattern for the opened list. It meets the rules stated in the
    // dropdown's template errors: a child object holds a Toggle, that item's parent has a
    // RectTransform, and the item text lies below the item.
    GameObject* templateRoot = CreateUIObject(Name(Texts::kTemplateName), root);
    GameObject* viewport = CreateUIObject(Name(Texts::kViewportName), templateRoot);
    GameObject* content = CreateUIObject(Name(Texts::kContentName), viewport);
    GameObject* item = CreateUIObject(Name(Texts::kItemName), content);
    GameObject* itemBackground = CreateUIObject(Name(Texts::kItemBackgroundName), item);
    GameObject* itemCheckmark = CreateUIObject(Name(Texts::kItemCheckmarkName), item);
    GameObject* itemLabel = CreateUIObject(Name(Texts::kItemLabelName), item);

    // The list's scrollbar, along its right edge, filling from the bottom.
    Scrollbar* scrollbarScrollbar = CreateVerticalScrollbar(resources, Texts::kScrollbarName, templateRoot);

    Text* itemLabelText = AddTo<Text>(itemLabel);
    SetDefaultTextValues(itemLabelText);
    itemLabelText->set_alignment(static_cast<TextAnchor>(3));

    Image* itemBackgroundImage = AddTo<Image>(itemBackground);
    itemBackgroundImage->set_color(static_cast<Color>(Color32{245, 245, 245, 255}));

    Image* itemCheckmarkImage = AddTo<Image>(itemCheckmark);
    itemCheckmarkImage->set_sprite(resources.checkmark.object());

    Toggle* itemToggle = AddTo<Toggle>(item);
    itemToggle->set_targetGraphic(itemBackgroundImage);
    itemToggle->graphic = itemCheckmarkImage;
    itemToggle->set_isOn(true);

    Image* templateImage = AddTo<Image>(templateRoot);
    templateImage->set_sprite(resources.standard.object());
    templateImage->set_type(Image::Type::Sliced);
    ScrollRect* templateScrollRect = AddTo<ScrollRect>(templateRoot);
    // The scroll view sits on the template's root and refers down to the content and viewport made
    // above. Only vertical scrolling is left on, and no horizontal scrollbar is made for it.
    templateScrollRect->set_content(RectOf(content));
    templateScrollRect->set_viewport(RectOf(viewport));
    templateScrollRect->set_horizontal(false);
    templateScrollRect->set_movementType(ScrollRect::MovementType::Clamped);
    templateScrollRect->set_verticalScrollbar(scrollbarScrollbar);
    templateScrollRect->set_verticalScrollbarVisibility(ScrollRect::ScrollbarVisibility::AutoHideAndExpandViewport);
    templateScrollRect->set_verticalScrollbarSpacing(-3.0f);

    // The mask and the image work as a pair on one object: the image supplies the shape to clip
    // to, and turning the mask graphic off keeps that shape from being drawn.
    Mask* scrollRectMask = AddTo<Mask>(viewport);
    scrollRectMask->set_showMaskGraphic(false);
    Image* viewportImage = AddTo<Image>(viewport);
    viewportImage->set_sprite(resources.mask.object());
    viewportImage->set_type(Image::Type::Sliced);

    Text* labelText = AddTo<Text>(label);
    SetDefaultTextValues(labelText);
    labelText->set_alignment(static_cast<TextAnchor>(3));

    Image* arrowImage = AddTo<Image>(arrow);
    arrowImage->set_sprite(resources.dropdownArrow.object());

    Image* backgroundImage = SlicedImage(root, resources.standard.object(), s_DefaultSelectableColor);
    Dropdown* dropdown = AddTo<Dropdown>(root);
    dropdown->set_targetGraphic(backgroundImage);
    SetDefaultColorTransitionValues(dropdown);
    // The dropdown receives its template and both texts before any options are added, so the later
    // calls that use the options find a complete control.
    dropdown->set_template(RectOf(templateRoot));
    dropdown->set_captionText(labelText);
    dropdown->set_itemText(itemLabelText);

    // This is only the text the template's own item carries; the choices themselves come from the
    // list built next.
    itemLabelText->set_text(Name(Texts::kDropdownOptions[0]));
    auto* options = kvapi::NewObject<srt::List<OptionData*>>();
    options->ctor();
    // Each text gets an OptionData of its own, added in array order, so the options appear as A,
    // B, C. The caption is given no text directly; RefreshShownValue is called once the options
    // are in.
    for (const char* option : Texts::kDropdownOptions)
    {
        auto* data = kvapi::NewObject<OptionData>();
        data->ctor(Name(option));
        options->Add(data);
    }
    dropdown->AddOptions(options);
    dropdown->RefreshShownValue();

    RectTransform* labelRT = RectOf(label);
    Stretch(labelRT);
    // The right margin of 25 makes room for the arrow, whose centre is 15 from the right edge and
    // which is 20 wide, so it covers 25 to 5 units from that edge.
    labelRT->set_offsetMin(Vector2{10.0f, 6.0f});
    labelRT->set_offsetMax(Vector2{-25.0f, -7.0f});

    RectTransform* arrowRT = RectOf(arrow);
    Anchors(arrowRT, Vector2{1.0f, 0.5f}, Vector2{1.0f, 0.5f});
    arrowRT->set_sizeDelta(Vector2{20.0f, 20.0f});
    arrowRT->set_anchoredPosition(Vector2{-15.0f, 0.0f});

    RectTransform* templateRT = RectOf(templateRoot);
    // Anchored to the dropdown's bottom edge with the pivot on its own top edge, the list hangs
    // downward. The position of 2 lifts it to overlap the dropdown by 2 units; it is as wide as
    // the dropdown and 150 high.
    Anchors(templateRT, Vector2{0.0f, 0.0f}, Vector2{1.0f, 0.0f});
    templateRT->set_pivot(Vector2{0.5f, 1.0f});
    templateRT->set_anchoredPosition(Vector2{0.0f, 2.0f});
    templateRT->set_sizeDelta(Vector2{0.0f, 150.0f});

    RectTransform* viewportRT = RectOf(viewport);
    Stretch(viewportRT);
    // The viewport is 18 narrower than the template. With the pivot at its left edge the whole gap
    // falls on the right, where the scrollbar stands.
    viewportRT->set_sizeDelta(Vector2{-18.0f, 0.0f});
    viewportRT->set_pivot(Vector2{0.0f, 1.0f});

    RectTransform* contentRT = RectOf(content);
    Anchors(contentRT, Vector2{0.0f, 1.0f}, Vector2{1.0f, 1.0f});
    contentRT->set_pivot(Vector2{0.5f, 1.0f});
    contentRT->set_anchoredPosition(Vector2{0.0f, 0.0f});
    // The content is fixed to the viewport's top and 28 high. The item is centred in it and 20
    // high, which leaves (28 - 20) / 2 = 4 units above and below.
    contentRT->set_sizeDelta(Vector2{0.0f, 28.0f});

    RectTransform* itemRT = RectOf(item);
    Anchors(itemRT, Vector2{0.0f, 0.5f}, Vector2{1.0f, 0.5f});
    itemRT->set_sizeDelta(Vector2{0.0f, 20.0f});

    RectTransform* itemBackgroundRT = RectOf(itemBackground);
    Stretch(itemBackgroundRT);
    itemBackgroundRT->set_sizeDelta(Vector2{0.0f, 0.0f});

    RectTransform* itemCheckmarkRT = RectOf(itemCheckmark);
    Anchors(itemCheckmarkRT, Vector2{0.0f, 0.5f}, Vector2{0.0f, 0.5f});
    itemCheckmarkRT->set_sizeDelta(Vector2{20.0f, 20.0f});
    // The checkmark occupies the first 20 units from the item's left edge, and the label's left
    // offset of 20 starts right after it.
    itemCheckmarkRT->set_anchoredPosition(Vector2{10.0f, 0.0f});

    RectTransform* itemLabelRT = RectOf(itemLabel);
    Stretch(itemLabelRT);
    itemLabelRT->set_offsetMin(Vector2{20.0f, 1.0f});
    itemLabelRT->set_offsetMax(Vector2{-10.0f, -2.0f});

    // The template stays hidden in the finished control. Switching it off comes last, after all
    // its components have been added and wired while the object was active.
    templateRoot->SetActive(false);
    return root;
}

GameObject* DefaultControls::CreateScrollView(Resources resources)
{
    kvapi::RunClassConstructor<DefaultControls>();
    GameObject* root = CreateUIElementRoot(Name(Texts::kScrollViewName), Vector2{200.0f, 200.0f});
    GameObject* viewport = CreateUIObject(Name(Texts::kViewportName), root);
    GameObject* content = CreateUIObject(Name(Texts::kContentName), viewport);

    GameObject* hScrollbar = CreateScrollbar(resources);
    hScrollbar->set_name(Name(Texts::kScrollbarHorizontalName));
    SetParentAndAlign(hScrollbar, root);
    RectTransform* hScrollbarRT = RectOf(hScrollbar);
    Anchors(hScrollbarRT, Vector2{0.0f, 0.0f}, Vector2{1.0f, 0.0f});
    hScrollbarRT->set_pivot(Vector2{0.0f, 0.0f});
    // The bar stays horizontal, so its height is its thickness: the 20 from CreateScrollbar is
    // kept, and the former width of 160 becomes 0, which means the full width between the anchors
    // at the bottom edge.
    hScrollbarRT->set_sizeDelta(Vector2{0.0f, hScrollbarRT->get_sizeDelta().y});

    Scrollbar* vScrollbar = CreateVerticalScrollbar(resources, Texts::kScrollbarVerticalName, root);

    RectTransform* viewportRT = RectOf(viewport);
    Stretch(viewportRT);
    viewportRT->set_sizeDelta(Vector2{0.0f, 0.0f});
    // With the pivot in the top left corner, a later change of the viewport's size moves its right
    // and bottom edges, on the sides where the scrollbars are.
    viewportRT->set_pivot(Vector2{0.0f, 1.0f});

    RectTransform* contentRT = RectOf(content);
    Anchors(contentRT, Vector2{0.0f, 1.0f}, Vector2{1.0f, 1.0f});
    // The content is as wide as the viewport and 300 high, against a view of 200, so a new scroll
    // view has 100 units or more to scroll vertically.
    contentRT->set_sizeDelta(Vector2{0.0f, 300.0f});
    contentRT->set_pivot(Vector2{0.0f, 1.0f});

    ScrollRect* scrollRect = AddTo<ScrollRect>(root);
    scrollRect->set_content(contentRT);
    scrollRect->set_viewport(viewportRT);
    scrollRect->set_horizontalScrollbar(hScrollbar->GetComponent<Scrollbar>().object());
    scrollRect->set_verticalScrollbar(vScrollbar);
    scrollRect->set_horizontalScrollbarVisibility(ScrollRect::ScrollbarVisibility::AutoHideAndExpandViewport);
    scrollRect->set_verticalScrollbarVisibility(ScrollRect::ScrollbarVisibility::AutoHideAndExpandViewport);
    scrollRect->set_horizontalScrollbarSpacing(-3.0f);
    scrollRect->set_verticalScrollbarSpacing(-3.0f);

    SlicedImage(root, resources.background.object(), s_PanelColor);

    Mask* viewportMask = AddTo<Mask>(viewport);
    viewportMask->set_showMaskGraphic(false);
    Image* viewportImage = AddTo<Image>(viewport);
    viewportImage->set_sprite(resources.mask.object());
    viewportImage->set_type(Image::Type::Sliced);
    return root;
}

// ---- registration -----------------------------------------------------------------------------

void DefaultControlsResources::RegisterClass(srt::ClassBuilder<DefaultControlsResources>& c)
{
    // The strings are the names the script side sees, so renaming a C++ member must leave them
    // unchanged.
    c.field<&DefaultControlsResources::standard>("standard");
    c.field<&DefaultControlsResources::background>("background");
    c.field<&DefaultControlsResources::inputField>("inputField");
    c.field<&DefaultControlsResources::knob>("knob");
    c.field<&DefaultControlsResources::checkmark>("checkmark");
    c.field<&DefaultControlsResources::dropdownArrow>("dropdownArrow");
    c.field<&DefaultControlsResources::mask>("mask");
}

void DefaultControls::RegisterClass(srt::ClassBuilder<DefaultControls>& c)
{
    // Abstract and sealed together are how the .NET type system marks a static class: it can be
    // neither instantiated nor derived from.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.static_field<&DefaultControls::s_ThickElementSize>("s_ThickElementSize", srt::Private);
    c.static_field<&DefaultControls::s_ThinElementSize>("s_ThinElementSize", srt::Private);
    c.static_field<&DefaultControls::s_ImageElementSize>("s_ImageElementSize", srt::Private);
    c.static_field<&DefaultControls::s_DefaultSelectableColor>("s_DefaultSelectableColor", srt::Private);
    c.static_field<&DefaultControls::s_PanelColor>("s_PanelColor", srt::Private);
    c.static_field<&DefaultControls::s_TextColor>("s_TextColor", srt::Private);
    // The creators are registered without an access argument, while the shared statics and the
    // helpers are marked private. CreateVerticalScrollbar has no entry, so it can be called from
    // C++ only.
    c.method<&DefaultControls::CreatePanel>("CreatePanel");
    c.method<&DefaultControls::CreateButton>("CreateButton");
    c.method<&DefaultControls::CreateText>("CreateText");
    c.method<&DefaultControls::CreateImage>("CreateImage");
    c.method<&DefaultControls::CreateRawImage>("CreateRawImage");
    c.method<&DefaultControls::CreateSlider>("CreateSlider");
    c.method<&DefaultControls::CreateScrollbar>("CreateScrollbar");
    c.method<&DefaultControls::CreateToggle>("CreateToggle");
    c.method<&DefaultControls::CreateInputField>("CreateInputField");
    c.method<&DefaultControls::CreateDropdown>("CreateDropdown");
    c.method<&DefaultControls::CreateScrollView>("CreateScrollView");
    c.method<&DefaultControls::CreateUIElementRoot>("CreateUIElementRoot", srt::Private);
    c.method<&DefaultControls::CreateUIObject>("CreateUIObject", srt::Private);
    c.method<&DefaultControls::SetParentAndAlign>("SetParentAndAlign", srt::Private);
    c.method<&DefaultControls::SetLayerRecursively>("SetLayerRecursively", srt::Private);
    c.method<&DefaultControls::SetDefaultTextValues>("SetDefaultTextValues", srt::Private);
    c.method<&DefaultControls::SetDefaultColorTransitionValues>("SetDefaultColorTransitionValues", srt::Private);
}
} // namespace KavelEngine::UI

namespace kvui
{
void RegisterDefaultControlTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine::UI;
    image.add<DefaultControls>("KavelEngine.UI", "DefaultControls");
    // The resources type appears to scripts as Resources nested in DefaultControls, not under its
    // C++ name. Its outer class is registered first.
    image.add_nested<DefaultControls, DefaultControlsResources>("Resources");
}
} // namespace kvui
