/*
 * Forwards a property change to the delegate's handlers and gives the marker a radius of 5 and
 * faint red.
 */
#include "Game/Views/PropertyChanged.h"

#include "ScriptAPI/Events/EventAction.h"

namespace kvgame
{
void PropertyChangedHandler::Invoke(srt::String* name, srt::Object* value)
{
    KavelEngine::EventAction<srt::String*, srt::Object*>::InvokeAll(this, name, value);
}

void GizmoMarker::ctor()
{
    radius = 5.0f;
    color = KavelEngine::Color{1.0f, 0.0f, 0.0f, 0.1f};
}
} // namespace kvgame
