#include "Game/Items/Lifespan.h"

#include "Game/Core/MainGameController.h"
#include "Game/Util/HandlerRegistration.h"
#include "ScriptAPI/Core/Ref.h"
#include "ScriptAPI/Events/EventAction.h"

namespace kvgame
{
void YearsLeftChangedHandler::Invoke(int32_t yearsLeft)
{
    KavelEngine::EventAction<int32_t>::InvokeAll(this, yearsLeft);
}

void LifespanHandler::Invoke(Lifespan* lifespan)
{
    KavelEngine::EventAction<Lifespan*>::InvokeAll(this, lifespan);
}

void Lifespan::ctor()
{
    startYears = 4;
}

// Without a controller (menus, tests of a lone object) time stands at year 0.
int32_t Lifespan::CurrentYear()
{
    MainGameController* controller = MainGameController::GetInstance();
    return kvapi::Ref<MainGameController>(controller) != nullptr ? controller->GetYear() : 0;
}

int32_t Lifespan::GetAge()
{
    return CurrentYear() - birthYear;
}

int32_t Lifespan::GetYearsLeft()
{
    return absolute ? totalYears : totalYears - GetAge();
}

void Lifespan::SetBirthYear(int32_t year)
{
    if (birthYear == year)
        return;
    birthYear = year;
    if (YearsLeftChanged != nullptr)
        YearsLeftChanged->Invoke(GetYearsLeft());
}

void Lifespan::SetTotalYears(int32_t total)
{
    if (totalYears == total)
        return;
    totalYears = total;
    if (capped)
    {
        const int32_t age = GetAge();
        const int32_t left = absolute ? total : total - age;
        if (left > startYears)
            totalYears = absolute ? startYears : startYears + age;
    }
    if (totalYears > maxTotalYears)
        maxTotalYears = totalYears;
    const int32_t left = GetYearsLeft();
    if (YearsLeftChanged != nullptr)
        YearsLeftChanged->Invoke(left);
    if ((left <= 0 || totalYears <= 0) && Depleted != nullptr)
        Depleted->Invoke(this);
}

void Lifespan::Init(int32_t total, int32_t age)
{
    totalYears = total;
    maxTotalYears = total;
    birthYear = CurrentYear() - age;
    initialised = true;
    Refresh();
}

void Lifespan::Refresh()
{
    const int32_t left = GetYearsLeft();
    if (YearsLeftChanged != nullptr)
        YearsLeftChanged->Invoke(left);
    if (left <= 0 && Depleted != nullptr)
        Depleted->Invoke(this);
}

void Lifespan::AddYearsLeftChangedHandler(YearsLeftChangedHandler* handler)
{
    CombineHandler(YearsLeftChanged, handler);
}
void Lifespan::RemoveYearsLeftChangedHandler(YearsLeftChangedHandler* handler)
{
    RemoveHandler(YearsLeftChanged, handler);
}
void Lifespan::AddDepletedHandler(LifespanHandler* handler)
{
    CombineHandler(Depleted, handler);
}
void Lifespan::RemoveDepletedHandler(LifespanHandler* handler)
{
    RemoveHandler(Depleted, handler);
}

// A lifespan given its years before its start (restored from a saved game,
// or set up by its owner, as a generated character is on creation) keeps
// them; the start gives only untouched ones their start years.
void Lifespan::Start()
{
    if (!initialised)
        Init(startYears, startAge);
    MainGameController* controller = MainGameController::GetInstance();
    if (kvapi::Ref<MainGameController>(controller) == nullptr)
        return;
    if (yearHandler == nullptr)
        yearHandler = static_cast<YearChangedHandler*>(srt::DelegateNew(
            srt::ClassOf<YearChangedHandler>(), this,
            srt::ClassGetMethodByName(srt::ClassOf<Lifespan>(), "OnYearChanged", 1, srt::kLookupInstanceOnly)));
    controller->AddYearChangedHandler(yearHandler);
}

void Lifespan::OnDestroy()
{
    MainGameController* controller = MainGameController::GetInstance();
    if (yearHandler != nullptr && kvapi::Ref<MainGameController>(controller) != nullptr)
        controller->RemoveYearChangedHandler(yearHandler);
}

// The years left follow from the year on demand; a new year tells the
// owner and its views, and runs the depletion check, as a refresh does.
void Lifespan::OnYearChanged(int32_t)
{
    Refresh();
}

// Years and totals as int16, the flags as bytes; the start age is not kept.
void Lifespan::Save(srt::BinaryWriter* writer)
{
    srt::Checked(writer)->Write(absolute);
    writer->Write(static_cast<int16_t>(startYears));
    writer->Write(capped);
    writer->Write(static_cast<int16_t>(birthYear));
    writer->Write(static_cast<int16_t>(totalYears));
    writer->Write(static_cast<int16_t>(maxTotalYears));
}

void Lifespan::Load(srt::BinaryReader* reader, int32_t)
{
    absolute = srt::Checked(reader)->ReadBoolean();
    startYears = reader->ReadInt16();
    capped = reader->ReadBoolean();
    birthYear = reader->ReadInt16();
    totalYears = reader->ReadInt16();
    maxTotalYears = reader->ReadInt16();
    initialised = true;
}
} // namespace kvgame
