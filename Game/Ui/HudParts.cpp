#include "Game/Ui/HudParts.h"

#include "Game/Ui/FocusHighlight.h"
#include "Game/Ui/ScaleBounce.h"
#include "Game/Ui/ScrollbarStepper.h"
#include "Game/Ui/SpriteFlasher.h"

#include "Game/Characters/Character.h"
#include "Game/Tiles/Item.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/Views/PanelAnimator.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Events/EventAction.h"

namespace kvgame
{
void BuildMenu::AddBuiltHandler(PanelEventHandler* handler)
{
    CombineHandler(Built, handler);
}
void BuildMenu::RemoveBuiltHandler(PanelEventHandler* handler)
{
    RemoveHandler(Built, handler);
}

void BuildMenu::RegisterClass(srt::ClassBuilder<BuildMenu>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&BuildMenu::optionPrefab>("optionPrefab", srt::Private);
    c.field<&BuildMenu::container>("container", srt::Private);
    c.field<&BuildMenu::title>("title", srt::Private);
    c.field<&BuildMenu::Built>("Built", srt::Private);
    c.field<&BuildMenu::panel>("panel", srt::Private);
    c.method<&BuildMenu::AddBuiltHandler>("AddBuiltHandler");
    c.method<&BuildMenu::RemoveBuiltHandler>("RemoveBuiltHandler");
}

void RegisterHudParts(srt::ImageBuilder& image)
{
    RegisterBoundViews(image);
    image.add<ScaleBounce>("", "ScaleBounce");
    image.add<ScreenFader>("", "ScreenFader");
    image.add<SpriteFlasher>("", "SpriteFlasher");
    image.add<ScoreRankView>("", "ScoreRankView");
    image.add<FocusHighlight>("", "FocusHighlight");
    image.add<ScrollbarStepper>("", "ScrollbarStepper");
    image.add_generic<OriginalColors>();
    image.add<BuildMenu>("", "BuildMenu");
}
} // namespace kvgame
