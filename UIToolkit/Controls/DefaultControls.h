#pragma once

#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "UIToolkit/Controls/Selectable.h"

namespace KavelEngine::UI
{
struct Text;
struct Scrollbar;

// The sprites the standard controls are built with; any may be empty.
struct DefaultControlsResources
{
    KV_CLASS(DefaultControlsResources);
    Ref<Sprite> standard;
    Ref<Sprite> background;
    Ref<Sprite> inputField;
    Ref<Sprite> knob;
    Ref<Sprite> checkmark;
    Ref<Sprite> dropdownArrow;
    Ref<Sprite> mask;
};

// Builds the standard controls as complete hierarchies; each creator
// returns the root, without a parent.
struct DefaultControls : srt::Object
{
    KV_CLASS(DefaultControls);
    using Resources = DefaultControlsResources;

    static inline Vector2 s_ThickElementSize{};
    static inline Vector2 s_ThinElementSize{};
    static inline Vector2 s_ImageElementSize{};
    static inline Color s_DefaultSelectableColor{};
    static inline Color s_PanelColor{};
    static inline Color s_TextColor{};

    static void StaticInitializer();

    static GameObject* CreatePanel(Resources resources);
    static GameObject* CreateButton(Resources resources);
    static GameObject* CreateText(Resources resources);
    static GameObject* CreateImage(Resources resources);
    static GameObject* CreateRawImage(Resources resources);
    static GameObject* CreateSlider(Resources resources);
    static GameObject* CreateScrollbar(Resources resources);
    static GameObject* CreateToggle(Resources resources);
    static GameObject* CreateInputField(Resources resources);
    static GameObject* CreateDropdown(Resources resources);
    static GameObject* CreateScrollView(Resources resources);

    static GameObject* CreateUIElementRoot(srt::String* name, Vector2 size);
    static GameObject* CreateUIObject(srt::String* name, GameObject* parent);
    static void SetParentAndAlign(GameObject* child, GameObject* parent);
    static void SetLayerRecursively(GameObject* go, int32_t layer);
    static void SetDefaultTextValues(Text* lbl);
    static void SetDefaultColorTransitionValues(Selectable* slider);
    // A scrollbar along the parent's right edge that fills from the bottom.
    static Scrollbar* CreateVerticalScrollbar(Resources resources, const char* name, GameObject* parent);
};
} // namespace KavelEngine::UI

// The record holds object references: native code never takes it by value.
template <> struct srt::MarshalRefusal<KavelEngine::UI::DefaultControlsResources>
{
    static constexpr const char* kType = "Resources";
    static constexpr const char* kField = "standard";
};
