#pragma once

// Optional modules publish their interface objects here. A getter answers null
// until the module has registered (and again after it has cleared its slot),
// so every caller checks for null and skips the feature without the module.
// Modules set their pointer during their static or start-up initialisation
// and clear it at shutdown, while no other thread reads the slots.
//
// The interfaces are abstract classes of the modules that implement them; the
// registry only holds the pointers, so it needs no more than their names.

class IAnimation;
class IEnlighten;
class IIMGUI;
class IPhysics2D;
class IPhysics;
namespace TextRendering
{
class ITextRendering;
}

IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* animation);

IEnlighten* GetIEnlighten();
void SetIEnlighten(IEnlighten* enlighten);

IIMGUI* GetIIMGUI();
void SetIIMGUI(IIMGUI* imgui);

IPhysics2D* GetIPhysics2D();
void SetIPhysics2D(IPhysics2D* physics2D);

IPhysics* GetIPhysics();
void SetIPhysics(IPhysics* physics);

TextRendering::ITextRendering* GetITextRendering();
void SetITextRendering(TextRendering::ITextRendering* textRendering);
