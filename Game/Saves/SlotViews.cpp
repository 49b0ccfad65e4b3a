/*
 * Shows saved games on screen: a menu entry for one slot, with its play and delete buttons, and a
 * result card that can be shared as a picture. Both get their data from
 * SaveSlots::ReadSlotPreview, which reads the opening record without the world, and draw the
 * character through ShowSavedCharacter. In both, Awake looks up the labels and components that the
 * later calls use. A click stores the slot number in DebugOptions, where the result card later
 * finds it. Delegates and the share coroutine are found by method name, so those strings must
 * agree with the registrations at the end.
 */
#include "Game/Saves/SlotViews.h"

#include "Game/Characters/CharacterAppearance.h"
#include "Game/Core/DebugOptions.h"
#include "Game/Core/PlatformServices.h"
#include "Game/Core/SceneNames.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Menus/TitleMenu.h"
#include "Game/Saves/SaveData.h"
#include "Game/Saves/SaveSlots.h"
#include "Game/Tiles/Item.h"
#include "Platform/ScriptRuntime/IO.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Platform/Application.h"
#include "ScriptAPI/Platform/Time.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

#include <string>

namespace kvgame
{
using KavelEngine::Color;
using KavelEngine::GameObject;
using KavelEngine::Ref;
using KavelEngine::UI::Text;

namespace
{
constexpr char kSlotPathSeparator[] = "/";
// The grey for the name of an empty slot; Refresh goes back to nameColor when the slot is filled.
constexpr Color kEmptyNameColor{0.4f, 0.4f, 0.4f, 1.0f};

// Compares through Ref and not the raw pointer, so a script object that Ref treats as gone counts
// as null too.
template <class T> bool SlotAlive(T* object)
{
    return Ref<T>(object) != nullptr;
}
srt::String* SlotTerm(const char* key)
{
    return TermLookup::Get(srt::StringNew(key));
}
// A missing object is passed over in silence, so an entry may leave out parts of its layout. The
// label helpers below do the same.
void SlotActive(GameObject* object, bool active)
{
    if (SlotAlive(object))
        object->SetActive(active);
}
void SlotLabel(Text* label, srt::String* text)
{
    if (SlotAlive(label))
        label->set_text(text);
}
// Plain digits without grouping: 12500 appears as "12500". The int16_t fields of the record widen
// to this overload.
void SlotLabel(Text* label, int32_t value)
{
    SlotLabel(label, srt::StringNew(std::to_string(value).c_str()));
}
// The text on a panel's child, or on the object itself and below.
Text* SlotLabelOf(GameObject* panel, int32_t child)
{
    if (!SlotAlive(panel))
        return nullptr;
    Ref<KavelEngine::Transform> at = panel->get_transform();
    if (child >= 0)
    {
        // A panel with two children accepts 0 and 1; for 2 the result is null and the label is
        // later skipped. A negative child skips this step and searches from the panel itself.
        if (child >= at->get_childCount())
            return nullptr;
        at = at->GetChild(child);
    }
    return at->GetComponentInChildren<Text>(true).object();
}
// Finds the method by its registered name and its single parameter. A handler that is renamed,
// left unregistered or given another parameter count is not found, and the compiler does not
// notice.
template <class D> D* SlotBound(srt::Object* target, const srt::Class* owner, const char* method)
{
    return static_cast<D*>(
        srt::DelegateNew(srt::ClassOf<D>(), target, srt::ClassGetMethodByName(owner, method, 1, srt::kLookupInstanceOnly)));
}
// The order of the terms is the order of the buttons, and the choice handlers below rely on it by
// number.
srt::Array<srt::String*>* SlotButtons(std::initializer_list<const char*> terms)
{
    auto* labels = srt::Array<srt::String*>::New(static_cast<intptr_t>(terms.size()));
    intptr_t i = 0;
    for (const char* term : terms)
        (*labels)[i++] = SlotTerm(term);
    return labels;
}
} // namespace

// Shared by the menu entry and the result card. A missing appearance or record leaves the picture
// unchanged.
void ShowSavedCharacter(CharacterAppearance* appearance, SaveData* data)
{
    if (!SlotAlive(appearance) || data == nullptr)
        return;
    appearance->ApplySaved(data->PartSpriteIds, data->PartColors);
    srt::Array<int32_t>* ids = data->EquipmentIds;
    // Stops at four slots or at the end of the array, whichever comes first: two ids fill slots 0
    // and 1 and leave the rest alone. A null array shows no equipment.
    for (int32_t slot = 0; ids != nullptr && slot < 4 && slot < ids->Length(); ++slot)
    {
        const int32_t id = (*ids)[slot];
        // An id of 0 stands for an empty slot. Null is still passed on for it, so each visited
        // slot gets a call.
        appearance->ShowEquipment(slot, id != 0 ? ItemDatabase::CreateEquipment(id) : nullptr);
    }
}

void SaveSlotButton::ctor()
{
    dimColor = Color{0.82f, 0.82f, 0.82f, 1.0f};
    MonoBehaviour::ctor();
}

// The child order in the layout is part of the contract: on infoPanel, child 0 is the years label
// and child 1 the score label. Must run before Refresh, which uses what is found here.
void SaveSlotButton::Awake()
{
    nameLabel = SlotLabelOf(namePanel, 0);
    yearsLabel = SlotLabelOf(infoPanel, 0);
    scoreLabel = SlotLabelOf(infoPanel, 1);
    statusLabel = SlotLabelOf(statusObject, -1);
    buttonLabel = SlotLabelOf(buttonObject, -1);
    appearance = SlotAlive(appearanceRoot) ? appearanceRoot->GetComponentInChildren<CharacterAppearance>(true).object()
                                           : nullptr;
    // Remembered before Refresh can paint the name grey, since the label itself then no longer
    // holds its first colour. White is the stand-by when there is no label.
    nameColor = SlotAlive(nameLabel) ? nameLabel->get_color() : Color{1.0f, 1.0f, 1.0f, 1.0f};
    menu = KavelEngine::Object::FindObjectOfType<TitleMenu>().object();
}

// Tints the image on the entry's own object; without one nothing happens.
void SaveSlotButton::SetEntryColor(Color color)
{
    if (Ref<KavelEngine::UI::Image> image = GetComponent<KavelEngine::UI::Image>())
        image->set_color(color);
}

// A damaged slot file leaves the entry as the first step shows it: the
// other entries still refresh, and this one can still be deleted.
void SaveSlotButton::Refresh()
{
    // The first step depends only on whether the file exists, so it is complete before any reading
    // can fail.
    const bool exists = SaveSlots::SlotExists(slot);
    SlotActive(infoPanel, exists);
    SlotActive(filledObject, exists);
    SlotActive(statusObject, exists);
    SlotActive(namePanel, true);
    SlotActive(hiddenObjectA, false);
    SlotActive(hiddenObjectB, false);
    SlotActive(hiddenObjectC, false);
    // Reset before the early returns, so it is true only after a record was read that has no years
    // left.
    isDead = false;
    if (!exists)
    {
        SetEntryColor(dimColor);
        if (SlotAlive(appearance))
            appearance->SetAllBlack();
        SlotLabel(buttonLabel, SlotTerm(names::kNewGameTerm));
        SlotLabel(nameLabel, SlotTerm(names::kEmptySlotTerm));
        if (SlotAlive(nameLabel))
            nameLabel->set_color(kEmptyNameColor);
        return;
    }
    SaveData* data = nullptr;
    try
    {
        // Opens and closes the file within the call, so the slot is free again for deleting or
        // loading.
        data = SaveSlots::ReadSlotPreview(slot);
    }
    catch (const srt::ScriptException& e)
    {
        // Only script exceptions are held back here; any other C++ exception passes through.
        KavelEngine::Debug::LogException(static_cast<srt::Exception*>(e.Get()), this);
        return;
    }
    if (data == nullptr)
        return;
    SlotLabel(nameLabel, data->PlayerName);
    // Undoes the grey from a time when this slot was empty.
    if (SlotAlive(nameLabel))
        nameLabel->set_color(nameColor);
    SlotLabel(yearsLabel, data->YearsLeft);
    SlotLabel(scoreLabel, data->Score);
    ShowSavedCharacter(appearance, data);
    // 0 and below count as dead, 1 is still alive. A dead slot keeps its name, score and picture
    // but offers a new game.
    if (data->YearsLeft <= 0)
    {
        SetEntryColor(dimColor);
        SlotLabel(statusLabel, SlotTerm(names::kDeadTerm));
        isDead = true;
        SlotLabel(buttonLabel, SlotTerm(names::kNewGameTerm));
        return;
    }
    SetEntryColor(Color{1.0f, 1.0f, 1.0f, 1.0f});
    // The generation is widened before boxing, so the formatter is given an Int32.
    SlotLabel(statusLabel, srt::StringOps::Format(SlotTerm(names::kGenerationTerm), srt::Box(static_cast<int32_t>(data->Generation))));
    SlotLabel(buttonLabel, SlotTerm(names::kContinueTerm));
}

// The slot number is stored before anything else, so it is set by the time StartGame or the result
// card needs it, even if the player then cancels the message box.
void SaveSlotButton::OnClick()
{
    if (DebugOptions* options = DebugOptions::GetInstance(); SlotAlive(options))
        options->saveSlot = slot;
    // Asks the disk again, while isDead dates from the last Refresh. A filled slot goes to the new
    // life page or straight into the game; an empty one asks first.
    if (SaveSlots::SlotExists(slot))
    {
        if (!SlotAlive(menu))
            return;
        if (isDead)
            menu->GoToPage(kNewLifePage);
        else
            menu->StartGame();
        return;
    }
    // Made at the first click and kept for later ones.
    if (newGameHandler == nullptr)
        newGameHandler = SlotBound<MessageBoxButtonHandler>(this, srt::ClassOf<SaveSlotButton>(), "OnNewGameChoice");
    // The terms give result 0 for cancel, 1 for play and 2 for the tutorial, the numbers
    // OnNewGameChoice tests.
    MessageBox::Show(SlotTerm(names::kNewGameTitleTerm), SlotTerm(names::kNewGameTextTerm), newGameHandler, nullptr,
                     SlotButtons({names::kNewGameCancelTerm, names::kNewGamePlayTerm, names::kNewGameTutorialTerm}));
}

// Any result other than 1 or 2 closes the question without starting a game.
void SaveSlotButton::OnNewGameChoice(int32_t result)
{
    if (result != 1 && result != 2)
        return;
    // The tutorial flag is set before StartGame, so it is in place when the game begins. Choosing
    // plain play does not clear it.
    if (result == 2)
        if (DebugOptions* options = DebugOptions::GetInstance(); SlotAlive(options))
            options->tutorialActive = true;
    if (SlotAlive(menu))
        menu->StartGame();
}

// Deletes nothing itself: the work waits for OnDeleteChoice, where 0 is no and 1 is yes.
void SaveSlotButton::OnDeleteClick()
{
    if (deleteHandler == nullptr)
        deleteHandler = SlotBound<MessageBoxButtonHandler>(this, srt::ClassOf<SaveSlotButton>(), "OnDeleteChoice");
    MessageBox::Show(SlotTerm(names::kDeleteTitleTerm), SlotTerm(names::kDeleteTextTerm), deleteHandler, nullptr,
                     SlotButtons({names::kDeleteNoTerm, names::kDeleteYesTerm}));
}

void SaveSlotButton::OnDeleteChoice(int32_t result)
{
    if (result != 1)
        return;
    SaveSlots::deleteSlot(slot);
    // deleteSlot gives no result, so the entry is drawn from the disk again. If the file could not
    // be removed, the slot still shows as filled.
    Refresh();
}

void ResultCard::Awake()
{
    appearance = GetComponentInChildren<CharacterAppearance>(true).object();
    statLabels = GetComponentsInChildren<Text>(true);
    shareSheet = GetComponent<ShareSheet>().object();
    screenshotName = srt::StringNew(kScreenshotName);
    // Name and full path must mean the same file: the capture is given the name, while the waiting
    // and the sharing use the path.
    screenshotPath = srt::StringOps::Concat(KavelEngine::Application::get_persistentDataPath(),
                                            srt::StringNew(kSlotPathSeparator), screenshotName);
}

// Fewer than seven labels is an index error, as the card's content is fixed.
void ResultCard::OnEnable()
{
    // Without options the card falls back to slot 0. Unlike SaveSlotButton::Refresh, this method
    // has no catch, so errors from reading the slot go to its caller.
    DebugOptions* options = DebugOptions::GetInstance();
    SaveData* data = SaveSlots::ReadSlotPreview(SlotAlive(options) ? options->saveSlot : 0);
    if (data == nullptr)
        return;
    ShowSavedCharacter(appearance, data);
    // The position in this array picks the label: values[0], the year, goes to the first label
    // found and values[6] to the seventh. Moving labels in the layout means reordering this list.
    const int32_t values[kStatCount] = {data->Year,        data->Generation,  data->ScoreCollected, data->GoldCollected,
                                        data->EventCountA, data->EventCountB, data->EventCountC};
    srt::Array<Ref<Text>>* labels = srt::Checked(statLabels);
    for (int32_t i = 0; i < kStatCount; ++i)
        SlotLabel((*labels)[i].object(), values[i]);
}

void ResultCard::Share()
{
    // Started by name, so the string must stay equal to the one registered for ShareRoutine.
    StartCoroutine(srt::StringNew("ShareRoutine"));
}

// The engine's writer thread writes the capture to a side file and renames
// it, so the file is whole once it exists.
srt::Enumerator ResultCard::ShareRoutine()
{
    // An old picture has to go first, because the loop below takes the existence of the file as
    // the sign that the new one is ready.
    if (srt::File::Exists(screenshotPath))
        srt::File::Delete(screenshotPath);
    KavelEngine::Application::CaptureScreenshot(screenshotName, 0);
    const float start = KavelEngine::Time::get_time();
    while (!srt::File::Exists(screenshotPath))
    {
        // Gives up quietly once the wait exceeds the limit, so a capture that never arrives does
        // not keep the routine running; nothing is shared then.
        if (KavelEngine::Time::get_time() - start > kShareWaitSeconds)
            co_return;
        // Hands control back between checks, so the game goes on while the file is being written.
        co_yield nullptr;
    }
    srt::Checked(shareSheet)->Share(SlotTerm(names::kShareTextTerm), screenshotPath, srt::StringNew(""), srt::StringNew(""));
}

// Fields marked NotSerialized are filled while running, by Awake, Refresh or the first click. The
// unmarked ones, such as the slot number and the panels, are not set by Awake and must come from
// outside.
void SaveSlotButton::RegisterClass(srt::ClassBuilder<SaveSlotButton>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&SaveSlotButton::slot>("slot");
    c.field<&SaveSlotButton::infoPanel>("infoPanel");
    c.field<&SaveSlotButton::filledObject>("filledObject");
    c.field<&SaveSlotButton::namePanel>("namePanel");
    c.field<&SaveSlotButton::hiddenObjectA>("hiddenObjectA");
    c.field<&SaveSlotButton::buttonObject>("buttonObject");
    c.field<&SaveSlotButton::hiddenObjectB>("hiddenObjectB");
    c.field<&SaveSlotButton::appearanceRoot>("appearanceRoot");
    c.field<&SaveSlotButton::hiddenObjectC>("hiddenObjectC");
    c.field<&SaveSlotButton::statusObject>("statusObject");
    c.field<&SaveSlotButton::nameLabel>("nameLabel", srt::Private | srt::NotSerialized);
    c.field<&SaveSlotButton::yearsLabel>("yearsLabel", srt::Private | srt::NotSerialized);
    c.field<&SaveSlotButton::scoreLabel>("scoreLabel", srt::Private | srt::NotSerialized);
    c.field<&SaveSlotButton::appearance>("appearance", srt::Private | srt::NotSerialized);
    c.field<&SaveSlotButton::statusLabel>("statusLabel", srt::Private | srt::NotSerialized);
    c.field<&SaveSlotButton::buttonLabel>("buttonLabel", srt::Private | srt::NotSerialized);
    c.field<&SaveSlotButton::dimColor>("dimColor");
    c.field<&SaveSlotButton::nameColor>("nameColor", srt::Private | srt::NotSerialized);
    c.field<&SaveSlotButton::menu>("menu", srt::Private | srt::NotSerialized);
    c.field<&SaveSlotButton::isDead>("isDead", srt::Private | srt::NotSerialized);
    c.field<&SaveSlotButton::newGameHandler>("newGameHandler", srt::Private | srt::NotSerialized);
    c.field<&SaveSlotButton::deleteHandler>("deleteHandler", srt::Private | srt::NotSerialized);
    c.constructor<&SaveSlotButton::ctor>();
    c.method<&SaveSlotButton::Awake>("Awake", srt::Private);
    c.method<&SaveSlotButton::OnEnable>("OnEnable", srt::Private);
    c.method<&SaveSlotButton::Refresh>("Refresh");
    c.method<&SaveSlotButton::OnClick>("OnClick");
    // OnNewGameChoice and OnDeleteChoice must stay listed under these exact names, since SlotBound
    // looks them up here by text.
    c.method<&SaveSlotButton::OnNewGameChoice>("OnNewGameChoice");
    c.method<&SaveSlotButton::OnDeleteClick>("OnDeleteClick");
    c.method<&SaveSlotButton::OnDeleteChoice>("OnDeleteChoice");
}

// The five fields are found or built in Awake, so none of them is serialized.
void ResultCard::RegisterClass(srt::ClassBuilder<ResultCard>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&ResultCard::appearance>("appearance", srt::Private | srt::NotSerialized);
    c.field<&ResultCard::statLabels>("statLabels", srt::Private | srt::NotSerialized);
    c.field<&ResultCard::shareSheet>("shareSheet", srt::Private | srt::NotSerialized);
    c.field<&ResultCard::screenshotPath>("screenshotPath", srt::Private | srt::NotSerialized);
    c.field<&ResultCard::screenshotName>("screenshotName", srt::Private | srt::NotSerialized);
    c.method<&ResultCard::Awake>("Awake", srt::Private);
    c.method<&ResultCard::OnEnable>("OnEnable", srt::Private);
    c.method<&ResultCard::Share>("Share");
    // Registered because Share starts the coroutine through this name.
    c.method<&ResultCard::ShareRoutine>("ShareRoutine");
}
} // namespace kvgame
