/*
 * Describes Lifespan and its two delegate types to the script runtime. RegisterItemTypes adds the
 * classes to an image, and each RegisterClass supplies the details of its class, with members
 * listed under string names. The strings are separate from the C++ names, so renaming a member
 * does not change them.
 */
#include "Game/Items/ItemsRegistration.h"

#include "Game/Core/MainGameController.h"
#include "Game/Items/Lifespan.h"
#include "Game/Util/HandlerRegistration.h"

namespace kvgame
{
// Both delegate classes use the shared handler setup; what differs is the argument of Invoke, the
// years left here and the lifespan itself in the next one.
void YearsLeftChangedHandler::RegisterClass(srt::ClassBuilder<YearsLeftChangedHandler>& c)
{
    RegisterHandlerClass(c);
}
void LifespanHandler::RegisterClass(srt::ClassBuilder<LifespanHandler>& c)
{
    RegisterHandlerClass(c);
}

// The first four fields are set in the scene data.
void Lifespan::RegisterClass(srt::ClassBuilder<Lifespan>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&Lifespan::absolute>("absolute");
    c.field<&Lifespan::startYears>("startYears");
    c.field<&Lifespan::startAge>("startAge");
    c.field<&Lifespan::capped>("capped");
    // Working state from here on, kept private: Init, Load and the setters change it.
    c.field<&Lifespan::birthYear>("birthYear", srt::Private);
    c.field<&Lifespan::totalYears>("totalYears", srt::Private);
    c.field<&Lifespan::YearsLeftChanged>("YearsLeftChanged", srt::Private);
    c.field<&Lifespan::Depleted>("Depleted", srt::Private);
    c.field<&Lifespan::maxTotalYears>("maxTotalYears", srt::Private);
    c.field<&Lifespan::yearHandler>("yearHandler", srt::Private);
    // Left out of serialization, since a stored true would make Start skip Init and so ignore
    // startYears and startAge.
    c.field<&Lifespan::initialised>("initialised", srt::Private | srt::NotSerialized);
    c.constructor<&Lifespan::ctor>();
    c.method<&Lifespan::GetBirthYear>("GetBirthYear");
    c.method<&Lifespan::SetBirthYear>("SetBirthYear");
    c.method<&Lifespan::GetTotalYears>("GetTotalYears");
    c.method<&Lifespan::SetTotalYears>("SetTotalYears");
    c.method<&Lifespan::GetMaxTotalYears>("GetMaxTotalYears");
    c.method<&Lifespan::SetMaxTotalYears>("SetMaxTotalYears");
    c.method<&Lifespan::GetAge>("GetAge");
    c.method<&Lifespan::GetYearsLeft>("GetYearsLeft");
    c.method<&Lifespan::Init>("Init");
    c.method<&Lifespan::Refresh>("Refresh");
    c.method<&Lifespan::AddYearsLeftChangedHandler>("AddYearsLeftChangedHandler");
    c.method<&Lifespan::RemoveYearsLeftChangedHandler>("RemoveYearsLeftChangedHandler");
    c.method<&Lifespan::AddDepletedHandler>("AddDepletedHandler");
    c.method<&Lifespan::RemoveDepletedHandler>("RemoveDepletedHandler");
    c.method<&Lifespan::Start>("Start", srt::Private);
    c.method<&Lifespan::OnDestroy>("OnDestroy", srt::Private);
    // Start builds its year delegate by looking this method up as OnYearChanged with one
    // parameter, so the name and the parameter count must stay in step with that call.
    c.method<&Lifespan::OnYearChanged>("OnYearChanged", srt::Private);
    c.method<&Lifespan::Save>("Save");
    c.method<&Lifespan::Load>("Load");
}

void RegisterItemTypes(srt::ImageBuilder& image)
{
    image.add<YearsLeftChangedHandler>("", "YearsLeftChangedHandler");
    image.add<LifespanHandler>("", "LifespanHandler");
    image.add<Lifespan>("", "Lifespan");
}
} // namespace kvgame
