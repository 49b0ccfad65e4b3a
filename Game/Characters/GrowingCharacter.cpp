/*
 * Runs a character through life stages set by age, changing its power, sprites and hair colour as
 * it passes each threshold. Initialize_impl spreads four threshold ages over the remaining years,
 * and each change in years left leads to UpdateStage, which counts the thresholds reached and
 * hands a new stage to SetStage. The look is rebuilt from the stored part numbers and the base
 * hair colour. Saving and loading must keep the same field order, and a load restores the stage
 * directly, without the power change or effect of a normal transition.
 */
#include "Game/Characters/GrowingCharacter.h"

#include "Game/Characters/AppearanceLibrary.h"
#include "Game/Core/SceneNames.h"
#include "Game/Items/Lifespan.h"
#include "Game/Saves/SaveData.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Random.h"

#include <algorithm>
#include <cmath>

namespace kvgame
{
using KavelEngine::Color;
using KavelEngine::Ref;

namespace
{
// Indexed by stage. These are totals for a stage, not increments, so SetStage_impl takes off the
// old one before adding the new.
constexpr int32_t kStagePowerBonus[] = {0, 10, 20, 10, 0};
constexpr float kEffectSeconds = 1.0f;
constexpr int32_t kEffectSortingLift = 100;

template <class T> bool GrowerAlive(T* object)
{
    return Ref<T>(object) != nullptr;
}
} // namespace

void GrowingCharacter::ctor()
{
    stagePowerBonus = srt::Array<int32_t>::New(kStageCount);
    for (int32_t i = 0; i < kStageCount; ++i)
        stagePowerBonus->data()[i] = kStagePowerBonus[i];
    hairColor = Color{1.0f, 1.0f, 1.0f, 1.0f};
    // A negative number means no stored part, and ApplyStageLook then leaves that sprite alone.
    storedHead = storedBeard = storedPart21 = storedPart22 = -1;
    Character::ctor();
}

void GrowingCharacter::Awake_impl()
{
    Character::Awake_impl();
    stageAges = srt::Array<int32_t>::New(4);
}

void GrowingCharacter::Initialize_impl()
{
    Character::Initialize_impl();
    SetPower(KavelEngine::Random::Range(0, 6) + 1);
    SetAttack(5);
    SetDefense(0);
    SetScore(0);
    SetGold(KavelEngine::Random::Range(200, 3000));
    Lifespan* own = srt::Checked(lifespan);
    own->Init(86, 16);
    // Set directly, since a new character needs no transition effect and stage 0 has no power
    // bonus to add.
    stage = 0;
    const int32_t yearsLeft = own->GetYearsLeft();
    const int32_t age = GetAge();
    if (stageAges == nullptr)
        stageAges = srt::Array<int32_t>::New(4);
    // Each threshold is the current age plus a rounded share of the years left: at age 20 with 60
    // years left, a fraction of 0.5 gives 50. The fractions must rise, because UpdateStage stops
    // at the first threshold not reached.
    for (int32_t i = 0; i < 4; ++i)
        stageAges->data()[i] =
            age + KavelEngine::Mathf::RoundToInt(static_cast<float>(yearsLeft) * kStageFractions[i]);
    ApplyStageLook();
}

void GrowingCharacter::OnYearsLeftChanged_impl(int32_t yearsLeft)
{
    Character::OnYearsLeftChanged_impl(yearsLeft);
    // A character out of years keeps its last stage, so no growth effect plays for it.
    if (initialized && !IsOutOfYears())
        UpdateStage();
}

void GrowingCharacter::UpdateStage()
{
    const int32_t age = GetAge();
    int32_t reached = 0;
    // Reaching a threshold exactly counts. With thresholds 20, 35, 50 and 65, age 52 gives stage 3
    // and age 65 gives stage 4.
    while (reached < srt::Checked(stageAges)->Length() && age >= stageAges->data()[reached])
        ++reached;
    if (reached != stage)
        SetStage(reached);
}

// A jump over several thresholds goes straight to the last, with one effect.
void GrowingCharacter::SetStage_impl(int32_t value)
{
    // Without this test, setting the same stage again would replay the effect.
    if (value == stage)
        return;
    // The old bonus must come off while stage still holds the old index. Going from 1 to 2 takes
    // 10 and adds 20, a net gain of 10; going from 3 to 4 takes 10 and adds nothing.
    SetPower(GetPower() - (*srt::Checked(stagePowerBonus))[stage]);
    stage = value;
    SetPower(GetPower() + (*stagePowerBonus)[stage]);
    ApplyStageLook();
    PlayStageEffect();
}

void GrowingCharacter::SetStoredPart(int32_t part, int32_t value)
{
    switch (part)
    {
    case 10:
        storedHead = value;
        break;
    case 12:
        storedBeard = value;
        break;
    case 21:
        storedPart21 = value;
        break;
    case 22:
        storedPart22 = value;
        break;
    default:
        break;
    }
}

int32_t GrowingCharacter::GetStoredPart(int32_t part)
{
    switch (part)
    {
    case 10:
        return storedHead;
    case 12:
        return storedBeard;
    case 21:
        return storedPart21;
    case 22:
        return storedPart22;
    // An unknown part gives 0, not the -1 that marks an unset one.
    default:
        return 0;
    }
}

void GrowingCharacter::ApplyStageLook()
{
    CharacterAppearance* looks = srt::Checked(appearance);
    // Stage 0 leaves the part sprites as they are; only the hair colour is applied.
    if (stage > 0)
    {
        if (storedHead >= 0)
            looks->SetPartSprite(10, AppearanceLibrary::GetStageSprite(10, gender, stage, storedHead));
        // The beard is limited to gender 0 and uses the same sprite at every later stage, unlike
        // the other three parts.
        if (storedBeard >= 0 && gender == 0)
            looks->SetPartSprite(12, AppearanceLibrary::GetSprite(12, storedBeard));
        if (storedPart21 >= 0)
            looks->SetPartSprite(21, AppearanceLibrary::GetStageSprite(21, gender, stage, storedPart21));
        if (storedPart22 >= 0)
            looks->SetPartSprite(22, AppearanceLibrary::GetStageSprite(22, gender, stage, storedPart22));
    }
    ApplyHairColor();
}

void GrowingCharacter::ApplyHairColor()
{
    // The greys replace only the colour shown. hairColor keeps the base value, so it can show
    // again when the colour-keeping equipment is worn and this runs again.
    Color color = hairColor;
    if (!HasEquipment(kKeepsHairColourEquipment))
    {
        if (stage == 4)
            color = greyLight;
        else if (stage == 3)
            color = greyMid;
    }
    srt::Checked(appearance)->SetHairColor(color);
}

void GrowingCharacter::SetHairColor_impl(Color color)
{
    if (Color::op_Inequality(color, hairColor))
    {
        // At stage 3 or 4 the new colour is stored, but grey is still shown unless that equipment
        // is worn.
        hairColor = color;
        ApplyHairColor();
    }
}

void GrowingCharacter::PlayStageEffect()
{
    Ref<KavelEngine::GameObject> prefab =
        KavelEngine::Resources::Load<KavelEngine::GameObject>(srt::StringNew(names::kStageEffectPath));
    // A missing prefab only skips the effect; the stage change has already been made.
    if (prefab == nullptr)
        return;
    Ref<KavelEngine::GameObject> effect =
        kvapi::GenericCast<KavelEngine::GameObject>(KavelEngine::Object::Instantiate(prefab.object()));
    if (effect == nullptr)
        return;
    Ref<KavelEngine::Transform> place = effect->get_transform();
    const KavelEngine::Vector3 at = get_transform()->get_position();
    place->set_position(KavelEngine::Vector3{at.x, at.y - 0.5f, at.z});
    // Passing true keeps the world position just set, half a unit below the character, while the
    // effect then moves with it.
    place->SetParent(get_transform().object(), true);
    if (Ref<KavelEngine::Renderer> renderer = effect->GetComponent<KavelEngine::Renderer>())
        renderer->set_sortingOrder(GetSortingOrder() + kEffectSortingLift);
    KavelEngine::Object::Destroy(effect.object(), kEffectSeconds);
}

void GrowingCharacter::Die_impl()
{
    if (GrowerAlive(tile))
    {
        LootPack* pack = ItemDatabase::CreateLootPack(1);
        // A quarter of the gold, but at least 200: 1001 gold gives 250 after truncation, while 400
        // gold or none gives 200. The drop is made before the base death handling, while tile and
        // gold are still at hand.
        const float share = std::max(static_cast<float>(gold) * 0.25f, 200.0f);
        srt::Checked(pack)->GetContents()->Add(ItemDatabase::CreateLoot(5, static_cast<int32_t>(std::trunc(share))));
        tile->DropItem(pack);
    }
    Character::Die_impl();
}

void GrowingCharacter::SaveRecord_impl(srt::BinaryWriter* writer)
{
    Character::SaveRecord_impl(writer);
    writer->Write(static_cast<uint8_t>(stage));
    // Each threshold takes one byte, so ages must stay within 0 to 255 to survive a save.
    for (int32_t i = 0; i < 4; ++i)
        writer->Write(static_cast<uint8_t>((*srt::Checked(stageAges))[i]));
    SaveData::WriteColor(writer, KavelEngine::Color32::op_Implicit(GetHairColor()), false);
    // Signed bytes let -1 come back as -1; the largest part number they can hold is 127.
    writer->Write(static_cast<int8_t>(storedHead));
    writer->Write(static_cast<int8_t>(storedBeard));
    writer->Write(static_cast<int8_t>(storedPart21));
    writer->Write(static_cast<int8_t>(storedPart22));
}

void GrowingCharacter::LoadRecord_impl(srt::BinaryReader* reader, int32_t version)
{
    Character::LoadRecord_impl(reader, version);
    // Assigned without SetStage, so loading does not add the stage bonus to power again.
    stage = reader->ReadByte();
    if (stageAges == nullptr)
        stageAges = srt::Array<int32_t>::New(4);
    for (int32_t i = 0; i < 4; ++i)
        stageAges->data()[i] = reader->ReadByte();
    SetHairColor(KavelEngine::Color32::op_Implicit(SaveData::ReadColor(reader)));
    storedHead = reader->ReadSByte();
    storedBeard = reader->ReadSByte();
    storedPart21 = reader->ReadSByte();
    storedPart22 = reader->ReadSByte();
    // Must follow all the reads, since the look depends on the stage, hair colour and stored parts
    // together.
    ApplyStageLook();
}
} // namespace kvgame
