#include "ScriptAPI/IMGUI/IMGUIRegistration.h"

#include "ScriptAPI/IMGUI/Event.h"

namespace kvapi
{
void RegisterIMGUITypes(srt::ImageBuilder& image)
{
    RegisterIMGUIEventTypes(image);
}
} // namespace kvapi
