#include "Game/World/MapCamera.h"

#include "Game/Tiles/MapTile.h"
#include "ScriptAPI/Rendering/Camera.h"

namespace kvgame
{
void MapCamera::ctor()
{
    minZoom = 1.5f;
    maxZoom = 11.0f;
    panelOffsetMode = true;
    cameraZ = -50.0f;
}

void MapCamera::RegisterClass(srt::ClassBuilder<MapCamera>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&MapCamera::minZoom>("minZoom", srt::Private);
    c.field<&MapCamera::maxZoom>("maxZoom", srt::Private);
    c.field<&MapCamera::views>("views", srt::Private);
    c.field<&MapCamera::panelOffset>("panelOffset", srt::Private);
    c.field<&MapCamera::panelOffsetMode>("panelOffsetMode", srt::Private);
    c.field<&MapCamera::target>("target", srt::Private);
    c.field<&MapCamera::goal>("goal", srt::Private);
    c.field<&MapCamera::goalZoom>("goalZoom", srt::Private);
    c.field<&MapCamera::cameraZ>("cameraZ", srt::Private);
    c.field<&MapCamera::bounds>("bounds", srt::Private);
    c.field<&MapCamera::camera>("camera", srt::Private);
    c.field<&MapCamera::inputLocked>("inputLocked", srt::Private);
    c.constructor<&MapCamera::ctor>();
    c.method<&MapCamera::MoveTo>("MoveTo");
    c.method<&MapCamera::SetPanelOffset>("SetPanelOffset");
    c.method<&MapCamera::IsMoving>("IsMoving");
}

void InputController::RegisterClass(srt::ClassBuilder<InputController>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&InputController::mapCamera>("mapCamera", srt::Private);
    c.field<&InputController::startPosition>("startPosition", srt::Private);
    c.field<&InputController::lastPosition>("lastPosition", srt::Private);
    c.field<&InputController::gestureActive>("gestureActive", srt::Private);
    c.field<&InputController::simulatedSecondPointer>("simulatedSecondPointer", srt::Private);
    c.field<&InputController::dragging>("dragging", srt::Private);
    c.field<&InputController::gestureStartTime>("gestureStartTime", srt::Private);
    c.field<&InputController::tileUnderPointer>("tileUnderPointer", srt::Private);
    c.field<&InputController::startZoom>("startZoom", srt::Private);
    c.field<&InputController::startPinchDistance>("startPinchDistance", srt::Private);
    c.field<&InputController::dragThresholdSquared>("dragThresholdSquared", srt::Private);
    c.field<&InputController::uiLayer>("uiLayer", srt::Private);
    c.field<&InputController::screenCentre>("screenCentre", srt::Private);
}

void RegisterMapCamera(srt::ImageBuilder& image)
{
    image.add<MapCamera>("", "MapCamera");
    image.add<InputController>("", "InputController");
}
} // namespace kvgame
