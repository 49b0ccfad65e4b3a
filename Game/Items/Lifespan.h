#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/IO.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace kvgame
{
struct Lifespan;
struct YearChangedHandler;

// Raised with the new number of years left.
struct YearsLeftChangedHandler : srt::MulticastDelegate
{
    KV_CLASS(YearsLeftChangedHandler);
    void Invoke(int32_t yearsLeft);
};

// Raised with the lifespan whose years have run out.
struct LifespanHandler : srt::MulticastDelegate
{
    KV_CLASS(LifespanHandler);
    void Invoke(Lifespan* lifespan);
};

// A limited number of game years: a birth year and a total, with the age and
// the years left derived from the controller's current year.
struct Lifespan : KavelEngine::MonoBehaviour
{
    KV_CLASS(Lifespan);
    bool absolute; // the years left are the total itself
    int32_t startYears;
    int32_t startAge;
    bool capped; // years left may not exceed startYears when the total changes
    int32_t birthYear;
    int32_t totalYears;
    YearsLeftChangedHandler* YearsLeftChanged;
    LifespanHandler* Depleted;
    int32_t maxTotalYears;
    YearChangedHandler* yearHandler; // OnYearChanged, registered at start
    bool initialised;                // by Init or Load: the start keeps the years given

    void ctor();
    int32_t GetBirthYear() { return birthYear; }
    void SetBirthYear(int32_t year);
    int32_t GetTotalYears() { return totalYears; }
    void SetTotalYears(int32_t total);
    int32_t GetMaxTotalYears() { return maxTotalYears; }
    void SetMaxTotalYears(int32_t value) { maxTotalYears = value; }
    int32_t GetAge();
    int32_t GetYearsLeft();
    void Init(int32_t total, int32_t age);
    void Refresh();
    void AddYearsLeftChangedHandler(YearsLeftChangedHandler* handler);
    void RemoveYearsLeftChangedHandler(YearsLeftChangedHandler* handler);
    void AddDepletedHandler(LifespanHandler* handler);
    void RemoveDepletedHandler(LifespanHandler* handler);
    void Start();
    void OnDestroy();
    void OnYearChanged(int32_t year);
    void Save(srt::BinaryWriter* writer);
    void Load(srt::BinaryReader* reader, int32_t version);

    static int32_t CurrentYear();
};
} // namespace kvgame
