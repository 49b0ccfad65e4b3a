#include "Game/Marriage/MarriageRegistration.h"

#include "Game/Marriage/CandidatePanel.h"
#include "Game/Marriage/GenerationGallery.h"
#include "Game/Marriage/MarriageScreen.h"
#include "Game/Marriage/PrizeBoard.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/Views/TownViews.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Diagnostics/Annotations.h"

namespace kvgame
{
void GenerationGallery::RegisterClass(srt::ClassBuilder<GenerationGallery>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&GenerationGallery::page0Root>("page0Root", srt::Private).attribute<KavelEngine::SerializeField>();
    c.field<&GenerationGallery::page1Root>("page1Root", srt::Private).attribute<KavelEngine::SerializeField>();
    c.field<&GenerationGallery::tab0>("tab0", srt::Private).attribute<KavelEngine::SerializeField>();
    c.field<&GenerationGallery::tab1>("tab1", srt::Private).attribute<KavelEngine::SerializeField>();
    c.field<&GenerationGallery::page>("page", srt::Private | srt::NotSerialized);
    c.field<&GenerationGallery::pageLabel>("pageLabel", srt::Private | srt::NotSerialized);
    c.field<&GenerationGallery::animator>("animator", srt::Private | srt::NotSerialized);
    c.static_field<&GenerationGallery::defaultEntry0>("defaultEntry0", srt::Private);
    c.static_field<&GenerationGallery::defaultEntry1>("defaultEntry1", srt::Private);
    c.constructor<&GenerationGallery::ctor>();
    c.method<&GenerationGallery::GetPage>("GetPage");
    c.method<&GenerationGallery::SetPage>("SetPage");
    c.method<&GenerationGallery::GetAnimator>("GetAnimator");
    c.method<&GenerationGallery::SetAnimator>("SetAnimator");
    c.method<&GenerationGallery::Awake>("Awake", srt::Private);
    c.method<&GenerationGallery::Toggle>("Toggle");
    c.method<&GenerationGallery::ShowPage0>("ShowPage0");
    c.method<&GenerationGallery::ShowPage1>("ShowPage1");
    c.method<&GenerationGallery::Close>("Close");
    c.method<&GenerationGallery::AnnounceUnlocks>("AnnounceUnlocks");
}

void RegisterMarriageTypes(srt::ImageBuilder& image)
{
    image.add<GenerationGallery>("", "GenerationGallery");
    RegisterPrizeBoard(image);
    RegisterCandidatePanel(image);
    RegisterTownViews(image);
    RegisterGallery(image);
    RegisterMarriageScreen(image);
}
} // namespace kvgame
