/*
 * Draws a character as an indexed stack of sprite renderers, and changes, copies, tests and saves
 * their sprites and colours. The array is gathered on Awake, or by a restore that finds it
 * missing, and the part number is the key shared by tinting, equipment, copying and the save
 * record. Setting a single part raises Changed, while colouring the whole stack, copying and
 * restoring write to the renderers directly and raise nothing. Blinking is a coroutine whose
 * handle stays in blinkRoutine, so that disabling the component or switching blinking off can stop
 * it.
 */
#include "Game/Characters/CharacterAppearance.h"

#include "Game/Characters/AppearanceLibrary.h"
#include "Game/Characters/Equipment.h"
#include "Game/Saves/SaveData.h"
#include "Game/Util/HandlerRegistration.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/YieldInstructions.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Math/Random.h"

namespace kvgame
{
using KavelEngine::Color;
using KavelEngine::Color32;
using KavelEngine::Ref;
using KavelEngine::Sprite;
using KavelEngine::SpriteRenderer;

namespace
{
// The parts each colour tints, in the order they are set; the first is read back.
constexpr int32_t kSkinParts[] = {10, 23, 21};
constexpr int32_t kHairParts[] = {22, 4, 12};

KavelEngine::WaitForSeconds* AppearanceWait(float seconds)
{
    auto* wait = kvapi::NewObject<KavelEngine::WaitForSeconds>();
    wait->ctor(seconds);
    return wait;
}
} // namespace

void AppearanceChangedHandler::Invoke()
{
    KavelEngine::EventAction<>::InvokeAll(this);
}

void CharacterAppearance::FindRenderers()
{
    renderers = GetComponentsInChildren<SpriteRenderer>();
    // An empty array stands in for a null result, so GetPartCount gives 0 and the loops over parts
    // run zero times.
    if (renderers == nullptr)
        renderers = RendererArray::New(0);
}

void CharacterAppearance::Awake()
{
    FindRenderers();
}

void CharacterAppearance::ShowEyes(bool open)
{
    // Switches the two renderers and leaves their sprites alone, bypassing SetPartSprite, so a
    // blink raises no Changed event.
    GetPart(kEyesOpenPart)->set_enabled(open);
    GetPart(kEyesClosedPart)->set_enabled(!open);
}

void CharacterAppearance::OnEnable()
{
    // The loop may have been stopped while the eyes were closed, so they are opened before
    // anything else.
    ShowEyes(true);
    if (blinking)
        blinkRoutine = StartCoroutine(BlinkLoop());
}

void CharacterAppearance::OnDisable()
{
    if (blinkRoutine != nullptr)
    {
        StopCoroutine(blinkRoutine);
        // SetBlinking reads a non-null handle as a loop to stop, so the handle goes together with
        // the routine.
        blinkRoutine = nullptr;
    }
}

SpriteRenderer* CharacterAppearance::GetPart(int32_t part)
{
    return (*srt::Checked(renderers))[part].object();
}

int32_t CharacterAppearance::GetPartCount()
{
    return renderers != nullptr ? static_cast<int32_t>(renderers->Length()) : 0;
}

void CharacterAppearance::RaiseChanged()
{
    if (Changed != nullptr)
        Changed->Invoke();
}

void CharacterAppearance::SetPartSprite(int32_t part, Sprite* sprite)
{
    GetPart(part)->set_sprite(sprite);
    RaiseChanged();
}

void CharacterAppearance::SetPartColor(int32_t part, Color color)
{
    GetPart(part)->set_color(color);
    RaiseChanged();
}

Color CharacterAppearance::GetSkinColor()
{
    return GetPart(kSkinPart)->get_color();
}
void CharacterAppearance::SetSkinColor(Color color)
{
    // Each part goes through SetPartColor, so one call raises Changed three times and listeners
    // must cope with a half-tinted look in between.
    for (int32_t part : kSkinParts)
        SetPartColor(part, color);
}
Color CharacterAppearance::GetHairColor()
{
    return GetPart(kHairPart)->get_color();
}
void CharacterAppearance::SetHairColor(Color color)
{
    for (int32_t part : kHairParts)
        SetPartColor(part, color);
}

void CharacterAppearance::SetBlinking(bool value)
{
    if (value == blinking)
        return;
    // The flag outlives the routine: OnDisable stops the loop but leaves the flag set, and
    // OnEnable starts the loop again from it.
    blinking = value;
    if (blinkRoutine != nullptr)
    {
        StopCoroutine(blinkRoutine);
        blinkRoutine = nullptr;
    }
    if (value)
        blinkRoutine = StartCoroutine(BlinkLoop());
}

srt::Enumerator CharacterAppearance::BlinkLoop()
{
    // The loop has no exit of its own and ends only when its coroutine is stopped. The upper bound
    // of the integer range is left out, so the eyes stay open for 2 to 9 whole seconds and then
    // shut for 0.2.
    for (;;)
    {
        ShowEyes(true);
        co_yield static_cast<srt::Object*>(
            AppearanceWait(static_cast<float>(KavelEngine::Random::Range(2, 10))));
        ShowEyes(false);
        co_yield static_cast<srt::Object*>(AppearanceWait(0.2f));
    }
}

void CharacterAppearance::SetAllColors(Color color)
{
    const int32_t n = GetPartCount();
    // Entries that compare equal to null are passed over. Part 0 is coloured too, unlike in
    // CopyFrom and ApplySaved.
    for (int32_t i = 0; i < n; ++i)
        if (SpriteRenderer* part = GetPart(i); Ref<SpriteRenderer>(part) != nullptr)
            part->set_color(color);
}
void CharacterAppearance::ShowEquipment(int32_t slot, Equipment* piece)
{
    // Slot 1 asks for worn sprite 1 and the other slots for 0. Without a piece the sprite is null,
    // which empties the part.
    KavelEngine::Sprite* sprite = piece != nullptr ? piece->GetWornSprite(slot == 1 ? 1 : 0) : nullptr;
    switch (slot)
    {
    case 0:
    case 1:
        SetPartSprite(slot == 0 ? 24 : 9, sprite);
        break;
    case 2:
        // Emptying the slot brings part 27 back. This comes before SetPartSprite so that its
        // Changed event finds both parts in their final state.
        srt::Checked(GetPart(27))->set_enabled(piece == nullptr || !piece->hideFlag);
        SetPartSprite(26, sprite);
        break;
    // Any slot number besides 0, 1 and 2 ends up here, not just 3.
    default:
        SetPartSprite(1, sprite);
        break;
    }
}

void CharacterAppearance::SetAllBlack()
{
    SetAllColors(Color{0.0f, 0.0f, 0.0f, 1.0f});
}
void CharacterAppearance::SetAllWhite()
{
    SetAllColors(Color{1.0f, 1.0f, 1.0f, 1.0f});
}

void CharacterAppearance::CopyFrom(CharacterAppearance* other)
{
    srt::Checked(other);
    // The count is taken from this object, so the other one needs at least as many parts. Part 0
    // keeps its own look.
    const int32_t n = GetPartCount();
    for (int32_t i = 1; i < n; ++i)
    {
        SpriteRenderer* from = other->GetPart(i);
        SpriteRenderer* to = GetPart(i);
        to->set_sprite(from->get_sprite().object());
        to->set_color(from->get_color());
    }
}

bool CharacterAppearance::IsOfKind(int32_t kind)
{
    // The kind is recognised by name: its text has to occur somewhere in the name of the skin
    // part's sprite, with both lowered so that case does not matter. Without a skin sprite no kind
    // matches.
    Ref<Sprite> skin = GetPart(kSkinPart)->get_sprite();
    if (skin == nullptr)
        return false;
    srt::String* name = srt::Str(skin->get_name())->ToLowerInvariant();
    return srt::Str(name)->Contains(srt::Str(AppearanceLibrary::KindText(kind))->ToLowerInvariant());
}

srt::Array<int8_t>* CharacterAppearance::GetPartSpriteIds()
{
    // Ids are narrowed to a signed byte, so only -128 to 127 survive. ApplySaved takes a negative
    // id as no sprite.
    const int32_t n = GetPartCount();
    auto* ids = srt::Array<int8_t>::New(n);
    for (int32_t i = 0; i < n; ++i)
        ids->data()[i] = static_cast<int8_t>(AppearanceLibrary::GetSpriteId(GetPart(i)->get_sprite().object()));
    return ids;
}

srt::Array<Color32>* CharacterAppearance::GetPartColors()
{
    const int32_t n = GetPartCount();
    auto* colors = srt::Array<Color32>::New(n);
    for (int32_t i = 0; i < n; ++i)
        colors->data()[i] = Color32::op_Implicit(GetPart(i)->get_color());
    return colors;
}

// Part 0 keeps what the prefab gave it; nothing is raised, since a restore
// is no change anyone watches for.
void CharacterAppearance::ApplySaved(srt::Array<int8_t>* ids, srt::Array<Color32>* colors)
{
    if (renderers == nullptr)
        FindRenderers();
    const int32_t n = GetPartCount();
    // Both arrays must fit the part count exactly, otherwise the current look stays whole instead
    // of being half replaced.
    if (ids == nullptr || colors == nullptr || ids->Length() != n || colors->Length() != n || n <= 1)
        return;
    for (int32_t i = 1; i < n; ++i)
    {
        const int32_t id = ids->data()[i];
        SpriteRenderer* part = GetPart(i);
        part->set_sprite(id >= 0 ? AppearanceLibrary::GetSprite(i, id) : nullptr);
        part->set_color(Color32::op_Implicit(colors->data()[i]));
    }
}

void CharacterAppearance::Write(srt::BinaryWriter* writer)
{
    // All ids come first, then all colours, with no count in front, so the reader must have the
    // same number of parts. With 28 parts that is 28 id bytes followed by 28 colours.
    srt::Array<int8_t>* ids = GetPartSpriteIds();
    for (int32_t i = 0; i < ids->Length(); ++i)
        writer->Write(ids->data()[i]);
    srt::Array<Color32>* colors = GetPartColors();
    for (int32_t i = 0; i < colors->Length(); ++i)
        SaveData::WriteColor(writer, colors->data()[i], false);
}

void CharacterAppearance::Read(srt::BinaryReader* reader)
{
    if (renderers == nullptr)
        FindRenderers();
    const int32_t n = GetPartCount();
    // Part 0 is read as well, although ApplySaved skips it, because Write stored it and the stream
    // must stay aligned.
    auto* ids = srt::Array<int8_t>::New(n);
    for (int32_t i = 0; i < n; ++i)
        ids->data()[i] = reader->ReadSByte();
    auto* colors = srt::Array<Color32>::New(n);
    for (int32_t i = 0; i < n; ++i)
        colors->data()[i] = SaveData::ReadColor(reader);
    ApplySaved(ids, colors);
}

void CharacterAppearance::AddChangedHandler(AppearanceChangedHandler* handler)
{
    CombineHandler(Changed, handler);
}
void CharacterAppearance::RemoveChangedHandler(AppearanceChangedHandler* handler)
{
    RemoveHandler(Changed, handler);
}
} // namespace kvgame
