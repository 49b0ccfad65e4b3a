/*
 * Registers the GUI classes by running the separate registration functions in one fixed order on
 * the same image builder.
 */
#include "ScriptAPI/IMGUI/IMGUIRegistration.h"

#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/IMGUI/GUIElements.h"

namespace srt
{
class ImageBuilder;
}

namespace kvapi
{
// Declared here by hand; a changed signature in GUIUtility.cpp or GUILayout.cpp must be repeated
// here.
void RegisterGUIStyleTypes(srt::ImageBuilder& image);
void RegisterGUISkinTypes(srt::ImageBuilder& image);
void RegisterGUIPassStateTypes(srt::ImageBuilder& image);
void RegisterGUILayoutTypes(srt::ImageBuilder& image);
void RegisterGUIPassTypes(srt::ImageBuilder& image);

void RegisterIMGUITypes(srt::ImageBuilder& image)
{
    RegisterIMGUIEventTypes(image);
    RegisterGUIStyleTypes(image);
    RegisterGUISkinTypes(image);
    RegisterGUIPassStateTypes(image);
    RegisterGUIElementTypes(image);
    RegisterGUILayoutTypes(image);
    RegisterGUIPassTypes(image);
}
} // namespace kvapi
