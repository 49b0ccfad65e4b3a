#pragma once

// The script side's reach into the immediate-mode GUI: events, styles and
// their states, the GUI utility, the copy buffer and the default skin.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Serialization/InstanceID.h"

#include <cstdint>

struct GUIContent;

// The records the script side fills for the two drawing bindings that take
// one; named outside the bindings' file so that the script side's function
// types name the same records.
struct GUIStyleDrawArguments
{
    void* style;
    Rectf rect;
    int32_t isHover, isActive, on, hasKeyboardFocus;
};
struct GUIStyleDrawWithTextSelectionArguments
{
    void* style;
    Rectf rect;
    int32_t first, last;
    ColorRGBA cursorColor, selectionColor;
    int32_t isHover, isActive, on, hasKeyboardFocus, drawSelectionAsComposition;
};

// Fills the record from a script GUIContent ("m_Text", "m_Tooltip",
// "m_Image"); a null content logs "GUIContent is null. Use GUIContent.none."
// and leaves the record empty.
GUIContent& ConvertGUIContent(ScriptingObjectPtr content, GUIContent& out);

// The wrapper of an object of the class that is already in memory, or null;
// never loads. Safe on the loading thread while the main thread destroys
// objects: the style getters of the loading thread use it.
ScriptingObjectPtr GetLoadedObjectWrapper(InstanceID id, int32_t classID);

// One family per script class, for tests that register them without the list.
void RegisterEventBindings();
void RegisterGUIBindings();
void RegisterGUILayoutUtilityBindings();
void RegisterGUISettingsBindings();
void RegisterGUIStyleStateBindings();
void RegisterGUIStyleBindings();
void RegisterGUIUtilityBindings();
// Hands the seven families to the build's binding list.
void AddIMGUIBindingFamilies();
