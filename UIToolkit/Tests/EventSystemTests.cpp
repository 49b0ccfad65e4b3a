// The event system's module choice and selection, raycast ordering, the event
// records, dispatch through the handler interfaces and the event trigger.
#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "UIToolkit/EventSystem/EventExecution.h"
#include "UIToolkit/EventSystem/EventSystem.h"
#include "UIToolkit/EventSystem/EventTrigger.h"
#include "UIToolkit/EventSystem/Raycasters.h"
#include "UIToolkit/Tests/UIFakeEngine.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace KavelEngine;
using namespace KavelEngine::EventSystems;
using uitest::Ui;
using uitest::UiKeep;
using uitest::UiNode;

namespace
{
// One log for modules, handlers and probes together, so a test compares the order of calls across
// components as well as the calls themselves.
std::vector<std::string> g_EsCalls;

// Entries in the log carry the name given when the component was added. An object without a name
// gets an empty one.
std::string EsName(srt::Object* o)
{
    return Ui().names[o];
}

// An input module that does nothing but log. The two flags decide its answers when the event
// system asks whether it is supported and whether it wants to take over.
struct EsModule : BaseInputModule
{
    KV_CLASS(EsModule);
    // Stored the other way round, so zero means supported.
    bool unsupported;
    bool wantsActivation;

    void Process_impl() { g_EsCalls.push_back(EsName(this) + ":Process"); }
    void UpdateModule_impl() { g_EsCalls.push_back(EsName(this) + ":Update"); }
    void ActivateModule_impl() { g_EsCalls.push_back(EsName(this) + ":Activate"); }
    void DeactivateModule_impl() { g_EsCalls.push_back(EsName(this) + ":Deactivate"); }
    bool IsModuleSupported_impl() { return !unsupported; }
    bool ShouldActivateModule_impl() { return wantsActivation; }
};

// Selection and click handlers; `reselect`, when set, is selected from OnSelect.
struct EsHandler : MonoBehaviour
{
    KV_CLASS(EsHandler);
    // Handler() sets neither this nor `throws`, so both depend on a new object starting out
    // zeroed: no nested selection and no exception unless a test asks for one.
    GameObject* reselect;
    bool throws;

    // Logs first and selects afterwards, so the log shows the outer call even when the nested
    // selection is refused.
    void OnSelect(BaseEventData* eventData)
    {
        g_EsCalls.push_back(EsName(this) + ":select");
        if (reselect != nullptr)
            EventSystem::get_current()->SetSelectedGameObject(reselect, eventData);
    }
    void OnDeselect(BaseEventData*) { g_EsCalls.push_back(EsName(this) + ":deselect"); }
    void OnPointerClick(PointerEventData* eventData)
    {
        // The mark is read before Use(), so the first handler to get a record logs a bare click
        // and later ones see it used.
        g_EsCalls.push_back(EsName(this) + ":click" + (eventData->get_used() ? ":used" : ""));
        eventData->Use();
        // Raised after the log entry and after Use(): the failing call is still visible in the
        // log, and the handlers after it find the record used.
        if (throws)
            srt::RaiseInvalidOperation("handler failed");
    }
};

// A component that is no behaviour: it cannot be disabled.
struct EsPlainHandler : Component
{
    KV_CLASS(EsPlainHandler);
    // Never logs the used mark, so its entry reads the same whether or not an earlier handler used
    // the record.
    void OnPointerClick(PointerEventData*) { g_EsCalls.push_back(EsName(this) + ":click"); }
};

// A raycaster whose answers are set by the test: the hits come from g_EsHits, and the camera and
// the two priorities from its fields. With `camera` left null it is one without an event camera.
struct EsRaycaster : BaseRaycaster
{
    KV_CLASS(EsRaycaster);
    Camera* camera;
    int32_t sortOrder;
    int32_t renderOrder;

    // Defined further down, because it reads g_EsHits, which in turn needs this type as its key.
    void Raycast_impl(PointerEventData*, srt::List<RaycastResult>* results);
    Camera* get_eventCamera_impl() { return camera; }
    int32_t get_sortOrderPriority_impl() { return sortOrder; }
    int32_t get_renderOrderPriority_impl() { return renderOrder; }
};
// Keyed by raw pointer, so SetUp clears it; an entry left behind could otherwise be matched with a
// later object at the same address.
std::map<EsRaycaster*, std::vector<RaycastResult>> g_EsHits;
void EsRaycaster::Raycast_impl(PointerEventData*, srt::List<RaycastResult>* results)
{
    // The hit is a copy, so stamping the module leaves the table unchanged and its entries without
    // one. A raycaster that has no entry gets an empty one here and adds nothing.
    for (RaycastResult hit : g_EsHits[this])
    {
        hit.module = this;
        results->Add(hit);
    }
}

// Static targets for the event trigger's callbacks. They are looked up by name with one argument,
// so a renamed method has to be renamed in the test too.
struct EsProbe : srt::Object
{
    KV_CLASS(EsProbe);
    static void First(srt::Object*) { g_EsCalls.push_back("entry:first"); }
    static void Second(srt::Object*) { g_EsCalls.push_back("entry:second"); }
};

// Each function is registered under the name of the base method it overrides; the _impl names are
// not what the runtime looks for.
void EsModule::RegisterClass(srt::ClassBuilder<EsModule>& c)
{
    c.extends<BaseInputModule>();
    c.virtual_method<&EsModule::Process_impl>("Process");
    c.virtual_method<&EsModule::UpdateModule_impl>("UpdateModule");
    c.virtual_method<&EsModule::ActivateModule_impl>("ActivateModule");
    c.virtual_method<&EsModule::DeactivateModule_impl>("DeactivateModule");
    c.virtual_method<&EsModule::IsModuleSupported_impl>("IsModuleSupported");
    c.virtual_method<&EsModule::ShouldActivateModule_impl>("ShouldActivateModule");
}
// Execute finds handlers by interface, so the class has to declare each one it answers and
// register a method under the matching name.
void EsHandler::RegisterClass(srt::ClassBuilder<EsHandler>& c)
{
    c.extends<MonoBehaviour>().implements<ISelectHandler>().implements<IDeselectHandler>();
    c.implements<IPointerClickHandler>();
    c.method<&EsHandler::OnSelect>("OnSelect");
    c.method<&EsHandler::OnDeselect>("OnDeselect");
    c.method<&EsHandler::OnPointerClick>("OnPointerClick");
}
// Extends Component and not MonoBehaviour, so it has no enabled state for the dispatch to look at.
void EsPlainHandler::RegisterClass(srt::ClassBuilder<EsPlainHandler>& c)
{
    c.extends<Component>().implements<IPointerClickHandler>();
    c.method<&EsPlainHandler::OnPointerClick>("OnPointerClick");
}
void EsRaycaster::RegisterClass(srt::ClassBuilder<EsRaycaster>& c)
{
    c.extends<BaseRaycaster>();
    c.virtual_method<&EsRaycaster::Raycast_impl>("Raycast");
    c.virtual_method<&EsRaycaster::get_eventCamera_impl>("get_eventCamera");
    c.virtual_method<&EsRaycaster::get_sortOrderPriority_impl>("get_sortOrderPriority");
    c.virtual_method<&EsRaycaster::get_renderOrderPriority_impl>("get_renderOrderPriority");
}
void EsProbe::RegisterClass(srt::ClassBuilder<EsProbe>& c)
{
    c.method<&EsProbe::First>("First");
    c.method<&EsProbe::Second>("Second");
}

// The classes are added under the same namespace and names as their C++ types. A new test class
// needs a line here besides its RegisterClass.
const srt::ImageRegistration kEsTestImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<EsModule>("UiEventTest", "EsModule");
        image.add<EsHandler>("UiEventTest", "EsHandler");
        image.add<EsPlainHandler>("UiEventTest", "EsPlainHandler");
        image.add<EsRaycaster>("UiEventTest", "EsRaycaster");
        image.add<EsProbe>("UiEventTest", "EsProbe");
    },
};
// The comma expression declares the image while statics are being initialised, before any SetUp
// starts the engine, and then yields true. SetUp reads the constant.
const bool g_EsImagesAtStart = (srt::DeclareImage("UIToolkitEventTests.dll", kEsTestImage, 1), true);

using Calls = std::vector<std::string>;

// Builds systems, modules, handlers and raycasters on fake nodes. SetUp resets the static state
// they share: the call log, the hit table, the current event system and the raycaster list.
class UIEventSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_EsImagesAtStart);
        ASSERT_TRUE(uitest::StartUiFakeEngine());
        uitest::ResetUiFakeLog();
        g_EsCalls.clear();
        g_EsHits.clear();
        EventSystem::set_current(nullptr);
        RaycasterManager::GetRaycasters()->Clear();
    }
    // Enabling makes the system current when there is none yet; a second one enabled later does
    // not take its place.
    EventSystem* System(UiNode* node)
    {
        auto* system = uitest::UiAddComponent<EventSystem>(node, "system");
        system->ctor();
        system->OnEnable();
        return system;
    }
    // The flags are set before OnEnable, so the module already gives its final answers when it is
    // enabled. The tests call this after System(), with the same node, since a system works with
    // the modules beside it.
    EsModule* Module(UiNode* node, const char* name, bool supported, bool wantsActivation)
    {
        auto* module = uitest::UiAddComponent<EsModule>(node, name);
        module->ctor();
        module->unsupported = !supported;
        module->wantsActivation = wantsActivation;
        module->OnEnable();
        return module;
    }
    // Neither constructor nor OnEnable is called: dispatch needs just the component, its
    // interfaces and the enabled state handed to the fake engine.
    EsHandler* Handler(UiNode* node, const char* name, bool enabled = true)
    {
        return uitest::UiAddComponent<EsHandler>(node, name, enabled);
    }
    // cameraDepth has an effect only together with withCamera. The fields are set before OnEnable,
    // which puts the raycaster into the RaycasterManager's list.
    EsRaycaster* Raycaster(float cameraDepth, bool withCamera, int32_t sortOrder = 0, int32_t renderOrder = 0)
    {
        UiNode* node = uitest::UiMakeNode("raycaster");
        auto* raycaster = uitest::UiAddComponent<EsRaycaster>(node, "raycaster");
        if (withCamera)
        {
            raycaster->camera = UiKeep(scriptapi_test::NewWrapper<Camera>(uitest::UiNative()));
            Ui().cameraDepth[raycaster->camera] = cameraDepth;
        }
        raycaster->sortOrder = sortOrder;
        raycaster->renderOrder = renderOrder;
        raycaster->OnEnable();
        return raycaster;
    }
    // The braces zero the fields not named here, the module among them; it is filled in by whoever
    // hands the hit out.
    static RaycastResult Hit(float distance, float index, int32_t depth = 0, int32_t layer = 0, int32_t order = 0)
    {
        RaycastResult r{};
        r.distance = distance;
        r.index = index;
        r.depth = depth;
        r.sortingLayer = layer;
        r.sortingOrder = order;
        return r;
    }
    // The distances of the sorted hits, with the raycaster's position in `raycasters`.
    std::vector<std::pair<int, float>> Sorted(EventSystem* system, const std::vector<EsRaycaster*>& raycasters)
    {
        auto* results = UiKeep(kvapi::NewObject<srt::List<RaycastResult>>());
        results->ctor();
        results->Add(Hit(99, 0)); // cleared first
        auto* pointer = UiKeep(kvapi::NewObject<PointerEventData>());
        pointer->ctor(system);
        // Asks the registered raycasters, merges their hits into the one list and leaves it
        // sorted.
        system->RaycastAll(pointer, results);
        std::vector<std::pair<int, float>> out;
        for (int32_t i = 0; i < results->get_Count(); ++i)
        {
            RaycastResult r = results->get_Item(i);
            // Stays -1 for a hit whose module is not in the caller's list. The entry of 99 put in
            // above would show up as {-1, 99} if RaycastAll did not empty the list.
            int at = -1;
            for (size_t k = 0; k < raycasters.size(); ++k)
                if (raycasters[k] == r.module)
                    at = static_cast<int>(k);
            out.push_back({at, r.distance});
        }
        return out;
    }
};
} // namespace

TEST_F(UIEventSystemTest, OnlyTheCurrentSystemTicksAndProcesses)
{
    UiNode* first = uitest::UiMakeNode("first");
    EventSystem* current = System(first);
    Module(first, "a", true, true);
    UiNode* second = uitest::UiMakeNode("second");
    EventSystem* idle = System(second);
    Module(second, "b", true, true);
    EXPECT_EQ(EventSystem::get_current().object(), current);
    // The second system has a willing module of its own, yet its update must not even tick it
    // while another system is current.
    idle->Update();
    EXPECT_EQ(g_EsCalls, Calls{});
    current->Update();
    current->Update();
    // Becoming current takes up the first frame: the module is ticked and activated, and Process
    // follows one update later.
    EXPECT_EQ(g_EsCalls, (Calls{"a:Update", "a:Activate", "a:Update", "a:Process"}));

    g_EsCalls.clear();
    // Disabling deactivates the module and gives up the current place. The pointer query
    // afterwards has to cope with having no module and answer false.
    current->OnDisable();
    EXPECT_EQ(g_EsCalls, (Calls{"a:Deactivate"}));
    EXPECT_EQ(EventSystem::get_current(), nullptr);
    EXPECT_EQ(current->get_currentInputModule(), nullptr);
    EXPECT_FALSE(current->IsPointerOverGameObject());
}

TEST_F(UIEventSystemTest, TheModuleThatWantsActivationOrElseTheFirstSupportedOneBecomesCurrent)
{
    struct Row
    {
        const char* name;
        bool supported[3];
        bool wants[3];
        Calls firstFrame;
        Calls secondFrame;
    };
    // In the first row m0 is supported and comes first, yet m1 wins because it wants activation.
    // In the second nobody asks, and m0 is unsupported, so the fallback is m1. In the third the
    // modules are ticked, but wanting activation does not make up for being unsupported.
    const Row rows[] = {
        {"only the second wants activation",
         {true, true, true},
         {false, true, false},
         {"m0:Update", "m1:Update", "m2:Update", "m1:Activate"},
         {"m0:Update", "m1:Update", "m2:Update", "m1:Process"}},
        {"none wants it: the first supported",
         {false, true, true},
         {false, false, false},
         {"m0:Update", "m1:Update", "m2:Update", "m1:Activate"},
         {"m0:Update", "m1:Update", "m2:Update", "m1:Process"}},
        {"an unsupported module never activates",
         {false, false, false},
         {true, true, true},
         {"m0:Update", "m1:Update", "m2:Update"},
         {"m0:Update", "m1:Update", "m2:Update"}},
    };
    for (const Row& row : rows)
    {
        // Systems of earlier rows are never disabled, so the current one is dropped by hand;
        // otherwise the new system would stay idle.
        EventSystem::set_current(nullptr);
        UiNode* node = uitest::UiMakeNode("node");
        EventSystem* system = System(node);
        for (int i = 0; i < 3; ++i)
            Module(node, ("m" + std::to_string(i)).c_str(), row.supported[i], row.wants[i]);
        // Whatever enabling the modules may have logged is not part of the first frame.
        g_EsCalls.clear();
        system->Update();
        EXPECT_EQ(g_EsCalls, row.firstFrame) << row.name;
        g_EsCalls.clear();
        system->Update();
        EXPECT_EQ(g_EsCalls, row.secondFrame) << row.name;
    }
}

TEST_F(UIEventSystemTest, SelectionSendsDeselectThenSelectAndRefusesANestedChange)
{
    UiNode* node = uitest::UiMakeNode("systemNode");
    EventSystem* system = System(node);
    UiNode* a = uitest::UiMakeNode("a");
    UiNode* b = uitest::UiMakeNode("b");
    UiNode* c = uitest::UiMakeNode("c");
    Handler(a, "A");
    EsHandler* hb = Handler(b, "B");
    Handler(c, "C");

    system->SetSelectedGameObject(a->gameObject);
    // The repeated selection must leave the log at one entry, with neither a deselect nor a second
    // select.
    system->SetSelectedGameObject(a->gameObject);
    EXPECT_EQ(g_EsCalls, (Calls{"A:select"})) << "selecting the selected object sends nothing";
    g_EsCalls.clear();

    // B now tries to select C from inside its own OnSelect. The system is in the middle of a
    // change, so the attempt is refused with one log message: C gets no event and B stays
    // selected.
    hb->reselect = c->gameObject;
    system->SetSelectedGameObject(b->gameObject);
    EXPECT_EQ(g_EsCalls, (Calls{"A:deselect", "B:select"}));
    EXPECT_EQ(system->get_currentSelectedGameObject().object(), b->gameObject);
    ASSERT_EQ(Ui().logged.size(), 1u);
    EXPECT_NE(Ui().logged[0].find("c"), std::string::npos) << Ui().logged[0];
    // The guard has to be lowered again after the refused attempt, or later selections would be
    // turned down as well.
    EXPECT_FALSE(system->get_alreadySelecting());

    auto* data = UiKeep(kvapi::NewObject<BaseEventData>());
    data->ctor(system);
    // The record keeps no selection of its own; it reads and writes that of the system it was
    // constructed with.
    EXPECT_EQ(data->get_selectedObject().object(), b->gameObject);
    // With the nested attempt switched off, the setter below is the one thing that changes the
    // selection.
    hb->reselect = nullptr;
    data->set_selectedObject(nullptr);
    EXPECT_EQ(system->get_currentSelectedGameObject(), nullptr);
}

TEST_F(UIEventSystemTest, RaycastHitsAreMergedAndOrdered)
{
    UiNode* node = uitest::UiMakeNode("systemNode");
    EventSystem* system = System(node);

    // One raycaster: distance, then index.
    EsRaycaster* one = Raycaster(0, true);
    // Distances 3, 1, 2, 2 come out as 1, 2, 2, 3. The two hits at distance 2 carry the indices 3
    // and 2, so the tie has to swap them.
    g_EsHits[one] = {Hit(3, 0), Hit(1, 1), Hit(2, 3), Hit(2, 2)};
    EXPECT_EQ(Sorted(system, {one}), (std::vector<std::pair<int, float>>{{0, 1}, {0, 2}, {0, 2}, {0, 3}}));
    // Sorted() reports distances, which look alike for the tied pair. The comparer is therefore
    // run on its own list and the indices read back.
    srt::List<RaycastResult>* direct = UiKeep(kvapi::NewObject<srt::List<RaycastResult>>());
    direct->ctor();
    for (const RaycastResult& h : g_EsHits[one])
    {
        RaycastResult r = h;
        // The table's hits have no module. The comparer orders by the raycasters behind the hits,
        // so it is set here as Raycast_impl would do.
        r.module = one;
        direct->Add(r);
    }
    direct->Sort(&EventSystem::RaycastComparer);
    EXPECT_EQ(direct->get_Item(1).index, 2.0f);
    EXPECT_EQ(direct->get_Item(2).index, 3.0f);
    RaycasterManager::GetRaycasters()->Clear();

    // A deeper camera wins whatever the distances; then layer, order and depth.
    EsRaycaster* back = Raycaster(0, true);
    EsRaycaster* front = Raycaster(1, true);
    g_EsHits[back] = {Hit(1, 0), Hit(2, 1)};
    // Both hits are farther away than those of `back`, yet both come first because this camera's
    // depth is 1 against 0. Within the raycaster distance decides again, 5 before 9.
    g_EsHits[front] = {Hit(9, 0), Hit(5, 1)};
    EXPECT_EQ(Sorted(system, {back, front}), (std::vector<std::pair<int, float>>{{1, 5}, {1, 9}, {0, 1}, {0, 2}}));
    RaycasterManager::GetRaycasters()->Clear();

    // Without a camera the priorities come first, then the hit's own keys.
    EsRaycaster* noCamera = Raycaster(0, false, 5, 0);
    // A depth of 7 would win between two cameras, but one side has none, so depths are not
    // compared and the sort order of 5 beats 1 despite the longer distance.
    EsRaycaster* camera = Raycaster(7, true, 1, 0);
    g_EsHits[noCamera] = {Hit(8, 0)};
    g_EsHits[camera] = {Hit(1, 0)};
    EXPECT_EQ(Sorted(system, {noCamera, camera}), (std::vector<std::pair<int, float>>{{0, 8}, {1, 1}}));
    // With the sort orders equal at 5, the render order decides: 1 beats 0, and the result turns
    // round.
    camera->sortOrder = 5;
    camera->renderOrder = 1;
    EXPECT_EQ(Sorted(system, {noCamera, camera}), (std::vector<std::pair<int, float>>{{1, 1}, {0, 8}}));
    // Now both priorities are equal, and the hits' own layer, order and depth have to decide.
    camera->renderOrder = 0;
    g_EsHits[noCamera] = {Hit(8, 0, 0, 0, 2), Hit(7, 1, 3, 0, 1), Hit(6, 2, 0, 2, 0)};
    // The nearest hit of the four, at distance 1, still ends up third: distance is looked at only
    // after layer, order and depth.
    g_EsHits[camera] = {Hit(1, 0, 1, 0, 1)};
    // Layer 2 has the value -2: it sorts after layer 0; then order 2, then depth 3 over 1.
    EXPECT_EQ(Sorted(system, {noCamera, camera}), (std::vector<std::pair<int, float>>{{0, 8}, {0, 7}, {1, 1}, {0, 6}}));

    // Switched off without OnDisable, so it is still registered and has to be skipped while
    // asking; the three hits of the other remain.
    Ui().enabled[camera] = false;
    EXPECT_EQ(Sorted(system, {noCamera, camera}).size(), 3u) << "an inactive raycaster is skipped";
    // OnDisable is what takes a raycaster off the list, leaving one.
    camera->OnDisable();
    EXPECT_EQ(RaycasterManager::GetRaycasters()->get_Count(), 1);
}

TEST_F(UIEventSystemTest, RecordsStartAsTheirDefaults)
{
    RaycastResult r = Hit(4, 2, 1, 1, 1);
    r.worldPosition = {1, 2, 3};
    // Clearing does not zero everything: the normal goes back to pointing up, (0, 1, 0).
    r.Clear();
    EXPECT_EQ(std::vector<float>({r.worldNormal.x, r.worldNormal.y, r.worldNormal.z}), std::vector<float>({0, 1, 0}));
    EXPECT_EQ(std::vector<float>({r.distance, r.index, r.worldPosition.x}), std::vector<float>({0, 0, 0}));
    // A cleared hit is not valid, and its text is empty instead of a list of zeros.
    EXPECT_FALSE(r.get_isValid());
    EXPECT_EQ(srt::StringToUTF8(r.ToString()), "");

    UiNode* node = uitest::UiMakeNode("systemNode");
    EventSystem* system = System(node);
    EXPECT_TRUE(system->get_sendNavigationEvents());
    EXPECT_EQ(system->get_pixelDragThreshold(), 5);
    auto* pointer = UiKeep(kvapi::NewObject<PointerEventData>());
    pointer->ctor(system);
    EXPECT_EQ(pointer->pointerId, -1);
    EXPECT_TRUE(pointer->useDragThreshold);
    EXPECT_FALSE(pointer->eligibleForClick);
    EXPECT_EQ(pointer->button, InputButton::Left);
    EXPECT_EQ(pointer->hovered->get_Count(), 0);
    // Nothing has been entered yet, so there is no raycaster to take a camera from and the answer
    // is null.
    EXPECT_EQ(pointer->get_enterEventCamera(), nullptr);
    UiNode* first = uitest::UiMakeNode("first");
    UiNode* second = uitest::UiMakeNode("second");
    pointer->set_pointerPress(first->gameObject);
    // Setting the same object again must not move it into lastPress. The change to `second` does:
    // `first` becomes the last press and `second` the current one.
    pointer->set_pointerPress(first->gameObject);
    EXPECT_EQ(pointer->lastPress, nullptr) << "the same object moves nothing";
    pointer->set_pointerPress(second->gameObject);
    EXPECT_EQ(pointer->lastPress.object(), first->gameObject);
    EXPECT_EQ(pointer->get_pointerPress().object(), second->gameObject);

    auto* axis = UiKeep(kvapi::NewObject<AxisEventData>());
    axis->ctor(system);
    EXPECT_EQ(axis->moveDir, MoveDirection::None);
    axis->Use();
    EXPECT_TRUE(axis->get_used());
    // Reset makes a record ready for another dispatch by taking the used mark away.
    axis->Reset();
    EXPECT_FALSE(axis->get_used());
}

TEST_F(UIEventSystemTest, HandlersOfAnObjectAreAllCalledInComponentOrder)
{
    UiNode* node = uitest::UiMakeNode("button");
    EsHandler* first = Handler(node, "first");
    first->throws = true;
    // Added as disabled on purpose. A plain component has no enabled state, so it is called all
    // the same, while the disabled EsHandler after it is left out.
    uitest::UiAddComponent<EsPlainHandler>(node, "plain", false);
    Handler(node, "disabled", false);
    Handler(node, "last");
    UiNode* systemNode = uitest::UiMakeNode("systemNode");
    auto* pointer = UiKeep(kvapi::NewObject<PointerEventData>());
    pointer->ctor(System(systemNode));
    // The first handler throws. The exception is logged and the remaining handlers still run; the
    // result is true because there were handlers to call.
    EXPECT_TRUE(ExecuteEvents::Execute<IPointerClickHandler>(node->gameObject, pointer,
                                                             ExecuteEvents::get_pointerClickHandler()));
    EXPECT_EQ(g_EsCalls, (Calls{"first:click", "plain:click", "last:click:used"}));
    EXPECT_EQ(Ui().logged, (Calls{"exception:handler failed"}));

    // A record of another type fails inside each handler call.
    g_EsCalls.clear();
    uitest::ResetUiFakeLog();
    auto* axis = UiKeep(kvapi::NewObject<AxisEventData>());
    // The record's event system may be null here, since no handler body is reached.
    axis->ctor(nullptr);
    EXPECT_TRUE(
        ExecuteEvents::Execute<IPointerClickHandler>(node->gameObject, axis, ExecuteEvents::get_pointerClickHandler()));
    EXPECT_EQ(g_EsCalls, Calls{});
    // One message for each of the three live handlers: the record is checked per call, before the
    // method body, so nothing lands in the call log.
    ASSERT_EQ(Ui().logged.size(), 3u);
    EXPECT_NE(Ui().logged[0].find("AxisEventData"), std::string::npos) << Ui().logged[0];
    // A null target is no error; there is nothing to call and the answer is false.
    EXPECT_FALSE(
        ExecuteEvents::Execute<IPointerClickHandler>(nullptr, pointer, ExecuteEvents::get_pointerClickHandler()));
}

TEST_F(UIEventSystemTest, EachKindHasOneEventFunctionAndSelectionKindsTakeAnyBaseRecord)
{
    // The macro expands the list of kinds into one accessor call per kind, so a new kind is
    // covered here by itself.
    std::vector<srt::Object*> functions = {
#define KV_UI_TEST_FUNCTION(Kind, accessor, Record) ExecuteEvents::get_##accessor(),
        KV_UI_EVENT_KINDS(KV_UI_TEST_FUNCTION)
#undef KV_UI_TEST_FUNCTION
    };
    // A fixed count: adding or removing a kind has to be matched by this number.
    ASSERT_EQ(functions.size(), 17u);
    for (size_t i = 0; i < functions.size(); ++i)
    {
        EXPECT_NE(functions[i], nullptr) << i;
        // Compares each function with those before it, 17 x 16 / 2 = 136 pairs, so two accessors
        // that return the same function are caught.
        for (size_t k = 0; k < i; ++k)
            EXPECT_NE(functions[i], functions[k]) << i << " " << k;
    }
    // Asking twice gives the same object, not a new one per call.
    EXPECT_EQ(ExecuteEvents::get_moveHandler(), ExecuteEvents::get_moveHandler());
    // The buffer for walking up the hierarchy starts with room for 30 transforms; this reads the
    // capacity of the backing array, not the number of elements.
    EXPECT_GE(ExecuteEvents::s_InternalTransformList->_items->Length(), 30);

    UiNode* node = uitest::UiMakeNode("selectable");
    Handler(node, "H");
    UiNode* systemNode = uitest::UiMakeNode("systemNode");
    auto* pointer = UiKeep(kvapi::NewObject<PointerEventData>());
    pointer->ctor(System(systemNode));
    // Select handlers take the base record, so a pointer record passes the type check, and so does
    // null in the next call.
    EXPECT_TRUE(ExecuteEvents::Execute<ISelectHandler>(node->gameObject, pointer, ExecuteEvents::get_selectHandler()));
    EXPECT_TRUE(ExecuteEvents::Execute<ISelectHandler>(node->gameObject, nullptr, ExecuteEvents::get_selectHandler()));
    EXPECT_EQ(g_EsCalls, (Calls{"H:select", "H:select"}));
    EXPECT_TRUE(Ui().logged.empty());
}

TEST_F(UIEventSystemTest, EventTriggerCallsEveryEntryOfTheKindInListOrder)
{
    UiNode* node = uitest::UiMakeNode("trigger");
    auto* trigger = uitest::UiAddComponent<EventTrigger>(node, "trigger");
    // Takes the kind as a number so that values outside the enumeration can be stored, and a null
    // method to leave the entry without a callback. The delegate has no target because the probe's
    // methods are static.
    auto entry = [&](int32_t kind, const char* method)
    {
        auto* e = kvapi::NewObject<EventTrigger::Entry>();
        e->ctor();
        EXPECT_EQ(e->eventID, EventTriggerType::PointerClick) << "a new entry answers clicks";
        e->eventID = static_cast<EventTriggerType>(kind);
        if (method == nullptr)
            e->callback = nullptr;
        else
            e->callback->AddListener(static_cast<EventAction<srt::Object*>*>(
                srt::DelegateNew(srt::ClassOf<EventAction<srt::Object*>>(), nullptr,
                                 srt::ClassGetMethodByName(srt::ClassOf<EsProbe>(), method, 1))));
        trigger->get_triggers()->Add(e);
    };
    entry(static_cast<int32_t>(EventTriggerType::Select), "First");
    entry(static_cast<int32_t>(EventTriggerType::Select), nullptr);
    // 17 is one past the last of the 17 kinds, which count from 0, and -1 lies before the first.
    // Neither entry may answer any event or upset the ones around it.
    entry(17, "First");
    entry(-1, "First");
    entry(static_cast<int32_t>(EventTriggerType::Select), "Second");
    // Two names for one list, so entries added through either are seen through both.
    EXPECT_EQ(trigger->get_delegates(), trigger->get_triggers());

    // Every kind goes through the handler lookup; only the select entries answer.
    UiNode* systemNode = uitest::UiMakeNode("systemNode");
    auto* pointer = UiKeep(kvapi::NewObject<PointerEventData>());
    pointer->ctor(System(systemNode));
    auto* axis = UiKeep(kvapi::NewObject<AxisEventData>());
    axis->ctor(nullptr);
// Sends one event of a kind. Kinds with an axis record get the axis record and the others the
// pointer record, which also stands in where the base record is asked for. Execute returns true
// even for kinds without an entry, because the trigger implements the handler interface for them.
#define KV_UI_TEST_SEND(Kind, accessor, Record)                                                                        \
    EXPECT_TRUE(ExecuteEvents::Execute<I##Kind##Handler>(                                                              \
        node->gameObject, std::is_same_v<Record, AxisEventData> ? static_cast<srt::Object*>(axis) : pointer,           \
        ExecuteEvents::get_##accessor()))                                                                              \
        << #Kind;
    KV_UI_EVENT_KINDS(KV_UI_TEST_SEND)
#undef KV_UI_TEST_SEND
    EXPECT_EQ(g_EsCalls, (Calls{"entry:first", "entry:second"}));
    // The entry without a callback and the two with unknown kinds were passed over silently; a
    // failure in any of them would have been logged.
    EXPECT_TRUE(Ui().logged.empty());

    // Data saved under the old field name still loads because of this attribute, so the name it
    // holds must stay as it is.
    const srt::Field* stored = srt::ClassGetFieldByName(srt::ClassOf<EventTrigger>(), "m_Delegates");
    ASSERT_NE(stored, nullptr);
    const auto* former = static_cast<Serialization::FormerlySerializedAsAttribute*>(
        srt::FieldGetAttribute(stored, srt::ClassOf<Serialization::FormerlySerializedAsAttribute>()));
    ASSERT_NE(former, nullptr);
    EXPECT_EQ(srt::StringToUTF8(former->oldName), "delegates");
}

TEST_F(UIEventSystemTest, HierarchyDeliveryPassesOverObjectsWithoutALiveHandler)
{
    // The tree: `top` has a live handler, `middle` a disabled one, `hidden` under it is an
    // inactive object with an enabled one, and `leaf` has none.
    UiNode* top = uitest::UiMakeNode("top");
    UiNode* middle = uitest::UiMakeNode("middle", top);
    UiNode* hidden = uitest::UiMakeNode("hidden", middle, false);
    Handler(top, "top");
    Handler(middle, "middleDisabled", false);
    Handler(hidden, "hidden");
    UiNode* leaf = uitest::UiMakeNode("leaf", middle);
    UiNode* systemNode = uitest::UiMakeNode("systemNode");
    auto* pointer = UiKeep(kvapi::NewObject<PointerEventData>());
    pointer->ctor(System(systemNode));
    // The walk goes from the leaf, which has no handler, past the middle, where the handler is
    // disabled, to the top. The object returned is the one that took the event, not the one it was
    // sent to.
    EXPECT_EQ(ExecuteEvents::ExecuteHierarchy<IPointerClickHandler>(leaf->gameObject, pointer,
                                                                    ExecuteEvents::get_pointerClickHandler())
                  .object(),
              top->gameObject);
    EXPECT_EQ(g_EsCalls, (Calls{"top:click"}));
    g_EsCalls.clear();
    // Without this the record would still be marked as used, and the second delivery would log
    // "top:click:used".
    pointer->Reset();
    // An inactive object does not count either: the walk goes past it.
    EXPECT_EQ(ExecuteEvents::ExecuteHierarchy<IPointerClickHandler>(hidden->gameObject, pointer,
                                                                    ExecuteEvents::get_pointerClickHandler())
                  .object(),
              top->gameObject);
    EXPECT_EQ(g_EsCalls, (Calls{"top:click"}));
}

// Neither function is ever called; registration looks at their signatures alone. The hit holds an
// object reference, which cannot be marshalled when the struct is passed by value.
void EsTakesHitByValue(RaycastResult) {}
void EsTakesHitByReference(int32_t, RaycastResult&) {}

TEST_F(UIEventSystemTest, NativeCodeNeverTakesAHitByValue)
{
    // The refusal is reported on the error stream, so it is captured around the registration to
    // check its wording.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(srt::RegisterInternalCall("UiEventTest.Native::TakesHit", &EsTakesHitByValue));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Cannot marshal field 'm_GameObject' of type 'RaycastResult': Reference type field marshaling "
                        "is not supported."),
              std::string::npos)
        << said;
    // A refused registration leaves no entry behind that could be resolved later.
    EXPECT_EQ(srt::ResolveInternalCallRaw("UiEventTest.Native::TakesHit", nullptr), nullptr);
    // By reference the native side gets the address of the hit, so no field has to be marshalled
    // and the call is accepted.
    EXPECT_TRUE(srt::RegisterInternalCall("UiEventTest.Native::TakesHitByReference", &EsTakesHitByReference));
}
