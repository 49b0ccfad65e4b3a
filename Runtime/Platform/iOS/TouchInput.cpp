/*
 * Turns native touch events into a per-frame list of touches, drives an emulated mouse from that
 * list, and holds the latest sensor readings. Events write into g_TouchSlots as they arrive; once
 * a frame UpdateTouches settles the phases, copies the held slots to g_PublishedTouches, advances
 * g_TouchFrame and frees the slots of ended touches. The getters and the mouse emulation read the
 * published copy, so what they see holds still between updates. InitializeTouches has to run
 * before the first event, since it numbers the slots. Acceleration data is shared with the sensor
 * thread under its own mutex.
 */
#include "Runtime/Platform/iOS/TouchInput.h"

#include "Classes/KavelAppController.h"
#include "Platform/System/Device.h"
#include "Platform/System/View.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Platform/iOS/DeviceInfo.h"
#include "Runtime/Platform/iOS/EngineInterface.h"
#include "Runtime/Platform/iOS/IOSPlatformServices.h"
#include "Runtime/Platform/iOS/IOSSensorHooks.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Player/PlayerSubsystems.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cstring>

namespace
{
// A slot keeps one finger's data from its first event until UpdateTouches has published its end.
// GetTouch hands out the touch member; the rest is bookkeeping that matches events to slots and
// frames.
struct TouchSlot
{
    Touch touch;
    // The native touch: the finger's id while held; a free slot holds none.
    bool held;
    int64_t nativeId;
    // The g_TouchFrame value of the last update. A value below the current frame means the finger
    // has had no event yet this frame, so the deltas in touch still belong to an earlier one.
    uint32_t frame;
    double lastTimestamp;
    // An end phase held back for the next frame, or 0 for none. Zero is also kPhaseBegan, but the
    // two cannot clash because just ended and canceled are stored here.
    int32_t pendingEndPhase;
};

constexpr int32_t kPhaseBegan = 0, kPhaseMoved = 1, kPhaseStationary = 2, kPhaseEnded = 3, kPhaseCanceled = 4;
constexpr int32_t kTypeIndirect = 1, kTypeStylus = 2;

// A finger keeps its index here for as long as it is held, and that index is its fingerId, so
// entries must not be moved to close gaps.
TouchSlot g_TouchSlots[kMaxTouches];
// One past the highest held slot, not the number of held ones: with slots 0 and 2 held it is 3,
// and once slot 2 is released it falls to 1.
uint32_t g_SlotCount = 0;
// The held slots packed without gaps, so an index into this array is not a fingerId.
TouchSlot g_PublishedTouches[kMaxTouches];
uint32_t g_PublishedTouchesCount = 0;
// Read by the sensor thread to tell the frames' acceleration events apart.
std::atomic<uint32_t> g_TouchFrame{1};
bool g_PreciseStylus = false;

// Views are compared by address and not owned. A view has to be taken out of both lists before it
// is destroyed, or a later view at the same address would inherit its mode.
std::vector<sys::View*> g_MainViewTouchViews;
std::vector<sys::View*> g_IgnoredTouchViews;

// Mouse emulation.
uint32_t g_PreviousActiveCount = 0;
float g_LastMousePosition[2] = {0.0f, 0.0f};
// The button states last reported to the GUI event queue; a difference from them is what produces
// a press or release event.
bool g_PreviousDown[2] = {false, false};

// Acceleration events come from the sensor thread.
Mutex g_AccelerationMutex;
std::vector<AccelerationEvent> g_AccelerationEvents;
float g_CurrentAcceleration[3] = {0.0f, 0.0f, 0.0f};
// Negative until the first event, which therefore gets a deltaTime of 0. Clearing the event list
// leaves this value alone, so intervals run on across frames.
double g_LastAccelerationTimestamp = -1.0;
// Starts at 0 while g_TouchFrame starts at 1, so the very first event already counts as the first
// of a new frame.
uint32_t g_LastAccelerationFrame = 0;

MotionState g_Motion;
LocationState g_Location;
HeadingState g_Heading;

bool IsTouchEnded(int32_t phase)
{
    return phase == kPhaseEnded || phase == kPhaseCanceled;
}

bool TouchViewsContain(const std::vector<sys::View*>& views, const sys::View* view)
{
    return std::find(views.begin(), views.end(), view) != views.end();
}

void RemoveTouchView(std::vector<sys::View*>& views, const sys::View* view)
{
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

void ReleaseSlot(TouchSlot& slot)
{
    slot.held = false;
    slot.nativeId = 0;
}

// Clears what is counted per frame and any end held back. The finger id, type, position and radius
// stay, because they outlast a frame or are rewritten by the event that follows.
void ResetSlotPhase(TouchSlot& slot, int32_t phase)
{
    Touch& touch = slot.touch;
    touch.deltaTime = 0.0f;
    touch.tapCount = 0;
    touch.deltaPosition[0] = touch.deltaPosition[1] = 0.0f;
    touch.phase = phase;
    slot.pendingEndPhase = 0;
    touch.pressure = 1.0f;
    touch.maximumPossiblePressure = 1.0f;
    touch.altitudeAngle = 0.0f;
    touch.azimuthAngle = 0.0f;
}

// View points (origin top left) to screen pixels (origin bottom left).
void ConvertViewPointToScreen(double x, double y, const sys::View* view, float out[2])
{
    const IOSScreenState& screen = GetIOSScreenState();
    // A missing or empty view yields 0 for the coordinate instead of a division by zero.
    const double width = view != nullptr ? view->Frame().width : 0.0;
    const double height = view != nullptr ? view->Frame().height : 0.0;
    out[0] = width > 0.0 ? static_cast<float>(screen.screenWidth * (x / width)) : 0.0f;
    // The flip happens in view units before scaling. In a 375 x 667 view on a 750 x 1334 screen,
    // the point (100, 167) becomes x = 200 and y = 1334 - 334 = 1000.
    out[1] = height > 0.0 ? static_cast<float>(screen.screenHeight * (1.0 - y / height)) : 0.0f;
}

// The first open slot of the native touch: not yet updated this frame, or
// updated this frame and still live, and without a pending end.
int FindOpenSlot(int64_t nativeId, uint32_t frame)
{
    // An ended slot stays held until UpdateTouches, so an id that returns within the same frame
    // must not match it. The caller then takes a second slot, and both the end and the new
    // beginning get published.
    for (uint32_t i = 0; i < g_SlotCount; ++i)
    {
        const TouchSlot& slot = g_TouchSlots[i];
        if (!slot.held || slot.nativeId != nativeId || slot.pendingEndPhase != 0)
            continue;
        if (slot.frame < frame || (slot.frame == frame && !IsTouchEnded(slot.touch.phase)))
            return static_cast<int>(i);
    }
    return -1;
}

// Takes the lowest free index, which keeps finger ids small and reuses them, and widens
// g_SlotCount so that the loops over the table reach the slot. Gives -1 when all kMaxTouches slots
// are held.
int TakeFreeSlot(int64_t nativeId)
{
    for (int i = 0; i < kMaxTouches; ++i)
    {
        if (g_TouchSlots[i].held)
            continue;
        g_TouchSlots[i].held = true;
        g_TouchSlots[i].nativeId = nativeId;
        g_SlotCount = std::max(g_SlotCount, static_cast<uint32_t>(i + 1));
        return i;
    }
    return -1;
}

void ProcessTouch(const sys::Touch& native, uint32_t frame)
{
    // Tested before a slot is looked up, so a touch that starts in an ignored view takes no slot
    // and stays out of the published list.
    if (TouchViewsContain(g_IgnoredTouchViews, native.view))
        return;
    int index = FindOpenSlot(native.id, frame);
    if (index < 0)
        index = TakeFreeSlot(native.id);
    if (index < 0)
    {
        // The finger loses this event but not its chance: its next event searches again and can
        // succeed once UpdateTouches has freed a slot.
        LogMessage("Out of free touches!", 0, "", 157, kLogModeError);
        return;
    }
    TouchSlot& slot = g_TouchSlots[index];
    Touch& touch = slot.touch;

    // Several events can reach a slot within one frame. The first resets the deltas and sets the
    // phase as it comes. Later ones are merged: an end replaces the phase or is held back, a move
    // lifts a stationary touch, and a stationary event after a move leaves the touch as moved.
    const int32_t phase = native.phase;
    if (phase == kPhaseBegan)
    {
        // Starting from the event's own time makes the deltaTime computed further down 0 for a new
        // touch, rather than the time since the slot's previous finger.
        slot.lastTimestamp = native.timestamp;
        ResetSlotPhase(slot, phase);
    }
    else if (slot.frame < frame)
        ResetSlotPhase(slot, phase);
    else if (IsTouchEnded(phase))
    {
        // An end in the frame the touch began in shows one frame later, so
        // scripts see the began phase first.
        if (touch.phase == kPhaseBegan)
            slot.pendingEndPhase = phase;
        else
            touch.phase = phase;
    }
    else if (phase == kPhaseMoved && touch.phase == kPhaseStationary)
        touch.phase = kPhaseMoved;

    // The view chosen here also sets the scale: ConvertViewPointToScreen maps its full frame onto
    // the full screen.
    const sys::View* coordinateView =
        TouchViewsContain(g_MainViewTouchViews, native.view) ? GetAppMainView() : native.view;
    // Has to come before the stylus and force tests below, which read the type. On older systems
    // it keeps the 0 from ResetTouches, so a touch there counts as direct.
    if (osVersion90Plus)
        touch.type = native.type;

    double x, y, previousX, previousY;
    if (g_PreciseStylus && IsStylusSupported() && touch.type == kTypeStylus)
    {
        native.PreciseLocationInView(coordinateView, x, y);
        native.PrecisePreviousLocationInView(coordinateView, previousX, previousY);
        touch.azimuthAngle = static_cast<float>(native.azimuthAngle);
        touch.altitudeAngle = static_cast<float>(native.altitudeAngle);
    }
    else
    {
        native.LocationInView(coordinateView, x, y);
        native.PreviousLocationInView(coordinateView, previousX, previousY);
    }
    float previous[2];
    ConvertViewPointToScreen(x, y, coordinateView, touch.position);
    // The previous point takes the same conversion as the current one, so their difference is in
    // screen pixels with y pointing up.
    ConvertViewPointToScreen(previousX, previousY, coordinateView, previous);
    touch.rawPosition[0] = static_cast<float>(x);
    touch.rawPosition[1] = static_cast<float>(y);
    // Adds up over the events of a frame: two moves of 3 and 4 pixels give a delta of 7. The sum
    // restarts when ResetSlotPhase runs for the first event of the next frame.
    touch.deltaPosition[0] += touch.position[0] - previous[0];
    touch.deltaPosition[1] += touch.position[1] - previous[1];

    if (osVersion80Plus)
    {
        touch.radius = static_cast<float>(native.majorRadius);
        touch.radiusVariance = static_cast<float>(native.majorRadiusTolerance);
    }
    touch.tapCount = native.tapCount;
    // Also a sum over the frame. With a last timestamp of 10.000, events at 10.008 and 10.016 give
    // 0.016 in total. An event stamped earlier than the one before adds nothing.
    touch.deltaTime += static_cast<float>(std::max(0.0, native.timestamp - slot.lastTimestamp));
    slot.lastTimestamp = native.timestamp;
    slot.frame = frame;
    // Other touches keep the pressure and maximum of 1.0 that ResetSlotPhase gave them.
    if (touch.type == kTypeStylus || IsForceTouchAvailable())
    {
        touch.pressure = static_cast<float>(native.force);
        touch.maximumPossiblePressure = static_cast<float>(native.maximumPossibleForce);
    }
    if (touch.deltaTime < 0.0f)
        touch.deltaTime = 0.0f;
    if (slot.lastTimestamp < 0.0)
        slot.lastTimestamp = 0.0;
}

void FillEmulatedEvent(InputEvent& event, const InputManager& input, uint32_t activeCount)
{
    const Vector2f& position = input.GetMousePosition();
    event.mousePosition[0] = position.x;
    // The mouse position counts y from the bottom while the event counts it from the top: on a
    // screen 1920 pixels high, 1500 becomes 420.
    event.mousePosition[1] = static_cast<float>(GetIOSScreenState().screenHeight) - position.y;
    event.SetDelta(input.GetMouseDelta().x, input.GetMouseDelta().y);
    event.SetPressure(1.0f);
    // The highest tap count among the touches looked at, and at least 1: tap counts of 1 and 2
    // give a click count of 2.
    int32_t clicks = 1;
    for (uint32_t i = 0; i < activeCount && i < g_PublishedTouchesCount; ++i)
        clicks = std::max(clicks, g_PublishedTouches[i].touch.tapCount);
    event.SetClickCount(clicks);
}

void SendButtonEvent(GUIEventManager& queue, const InputManager& input, int32_t display, int32_t button, bool down,
                     uint32_t activeCount)
{
    InputEvent event(display);
    FillEmulatedEvent(event, input, activeCount);
    event.SetButton(button);
    event.type = down ? 0 : 1;
    queue.QueueEvent(event);
    if (!down)
    {
        // Moves the GUI's idea of the pointer off every control.
        InputEvent away(display);
        away.type = 1;
        away.mousePosition[0] = away.mousePosition[1] = FLT_MAX;
        queue.QueueEvent(away);
    }
}

void SendEmulatedMouseEvents(int32_t display, const bool down[2], const InputManager& input, uint32_t activeCount)
{
    GUIEventManager* queue = GetGUIEventManagerPtr();
    // Leaves g_PreviousDown as it was, so a button change is still reported by the first call that
    // finds a queue.
    if (queue == nullptr)
        return;
    const Vector2f& delta = input.GetMouseDelta();
    const Vector2f& scroll = input.GetScrollDelta();
    // Compares squared lengths, so without scrolling the pointer has to move more than about 0.001
    // pixels before an event is queued.
    if (delta.x * delta.x + delta.y * delta.y + scroll.x * scroll.x + scroll.y * scroll.y > 1e-6f)
    {
        InputEvent event(display);
        FillEmulatedEvent(event, input, activeCount);
        event.type = 2;
        event.SetButton(0);
        // Type 3 needs the button down in this update and the last one; in the update of the press
        // itself the movement is still sent as type 2. When both buttons qualify, button 1 wins
        // because it is tested last.
        if (down[0] && g_PreviousDown[0])
            event.type = 3;
        if (down[1] && g_PreviousDown[1])
        {
            event.type = 3;
            event.SetButton(1);
        }
        queue->QueueEvent(event);
    }
    for (int32_t button = 0; button < 2; ++button)
    {
        if (down[button] == g_PreviousDown[button])
            continue;
        SendButtonEvent(*queue, input, display, button, down[button], activeCount);
        // Updated after the movement event was built, since that event needs the old states. A
        // finger landing elsewhere thus sends a type 2 event at the new place first and then the
        // type 0 press.
        g_PreviousDown[button] = down[button];
    }
}

// The caller must hold g_AccelerationMutex.
void ClearAccelerationEventsLocked()
{
    g_AccelerationEvents.clear();
    g_CurrentAcceleration[0] = g_CurrentAcceleration[1] = g_CurrentAcceleration[2] = 0.0f;
}

struct SystemLanguageEntry
{
    const char* tag;
    int32_t code;
};
// The order matters to the two-letter search in SystemLanguageFromTag, which takes the first entry
// that fits: plain "zh" has to stay ahead of its longer forms.
constexpr SystemLanguageEntry kSystemLanguages[] = {
    {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},       {"bg", 4},       {"ca", 5},     {"zh", 6},  {"zh-Hans", 40},
    {"zh-Hant", 41}, {"zh-HK", 41}, {"hr", 31}, {"cs", 7}, {"da", 8}, {"nl", 9}, {"en", 10}, {"et", 11},
    {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15},      {"el", 16},      {"he", 17},    {"iw", 17}, {"hu", 18},
    {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21},      {"ja", 22},      {"ko", 23},    {"lv", 24}, {"lt", 25},
    {"no", 26}, {"nb", 26}, {"pl", 27}, {"pt", 28},      {"ro", 29},      {"ru", 30},    {"sr", 31}, {"sk", 32},
    {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36},      {"tr", 37},      {"uk", 38},    {"vi", 39},
};
static_assert(std::size(kSystemLanguages) == 47);
constexpr int32_t kLanguageUnknown = 42;
} // namespace

void ProcessTouchEvents(const std::vector<sys::Touch>& touches, const std::vector<sys::Touch>& allTouches)
{
    const uint32_t frame = g_TouchFrame.load(std::memory_order_relaxed);
    for (const sys::Touch& native : touches)
        ProcessTouch(native, frame);

    // Looks for fingers that the system no longer reports. A live slot whose id is missing from
    // the event's full touch list is canceled, so that UpdateTouches publishes it once more and
    // frees it; otherwise it would stay held as stationary. Slots that have ended, or wait to end,
    // are already on that way.
    for (uint32_t i = 0; i < g_SlotCount; ++i)
    {
        TouchSlot& slot = g_TouchSlots[i];
        if (!slot.held || IsTouchEnded(slot.touch.phase) || IsTouchEnded(slot.pendingEndPhase))
            continue;
        const bool inEvent = std::any_of(allTouches.begin(), allTouches.end(),
                                         [&slot](const sys::Touch& t) { return t.id == slot.nativeId; });
        if (inEvent)
            continue;
        slot.touch.phase = kPhaseCanceled;
        LogMessage("Stale touch detected!", 0, "", 397, kLogModeError);
    }
}

// The four handlers' events are alike: the phase travels with each touch.
void ProcessTouchesBegan(const std::vector<sys::Touch>& touches, const std::vector<sys::Touch>& allTouches)
{
    ProcessTouchEvents(touches, allTouches);
}

void ProcessTouchesMoved(const std::vector<sys::Touch>& touches, const std::vector<sys::Touch>& allTouches)
{
    ProcessTouchEvents(touches, allTouches);
}

void ProcessTouchesEnded(const std::vector<sys::Touch>& touches, const std::vector<sys::Touch>& allTouches)
{
    ProcessTouchEvents(touches, allTouches);
}

void ProcessTouchesCancelled(const std::vector<sys::Touch>& touches, const std::vector<sys::Touch>& allTouches)
{
    ProcessTouchEvents(touches, allTouches);
}

void UpdateTouches()
{
    const uint32_t frame = g_TouchFrame.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < g_SlotCount; ++i)
    {
        TouchSlot& slot = g_TouchSlots[i];
        // What remains is a finger without an event this frame. Slots updated in this frame keep
        // the phase their events gave them, and ended ones keep their end phase for publishing.
        if (!slot.held || slot.frame >= frame || IsTouchEnded(slot.touch.phase))
            continue;
        if (IsTouchEnded(slot.pendingEndPhase))
        {
            // The second half of a short tap. With began and ended both arriving in frame 7, frame
            // 7 publishes phase 0 and keeps 3 pending; in frame 8 the slot is behind, so 3 moves
            // into the phase, is published and the slot is freed.
            slot.touch.phase = slot.pendingEndPhase;
            slot.pendingEndPhase = 0;
        }
        else
            slot.touch.phase = kPhaseStationary;
        slot.touch.deltaPosition[0] = slot.touch.deltaPosition[1] = 0.0f;
        slot.frame = frame;
    }

    // Publishing comes after the phases are settled and before the release below, so an ended
    // touch appears in the list for one frame.
    g_PublishedTouchesCount = 0;
    for (uint32_t i = 0; i < g_SlotCount; ++i)
    {
        if (g_TouchSlots[i].held)
            g_PublishedTouches[g_PublishedTouchesCount++] = g_TouchSlots[i];
    }
    // Events from here on belong to the next frame. Relaxed order is enough because the main
    // thread is the sole writer and the sensor thread just compares the number.
    g_TouchFrame.store(frame + 1, std::memory_order_relaxed);

    uint32_t count = 0;
    for (uint32_t i = 0; i < g_SlotCount; ++i)
    {
        TouchSlot& slot = g_TouchSlots[i];
        if (slot.held && IsTouchEnded(slot.touch.phase))
            ReleaseSlot(slot);
        if (slot.held)
            count = i + 1;
    }
    // Shrinks the range past released slots at the end; free slots in between remain inside it and
    // are skipped by their held flag.
    g_SlotCount = count;

    // Needs the list published above, as it derives buttons and position from it.
    SimulateMouseWithTouches(0);
    if (GetIOSSensorHooks().pollGameControllers != nullptr)
        GetIOSSensorHooks().pollGameControllers();
}

uint32_t GetTouchCount()
{
    return g_PublishedTouchesCount;
}

bool GetTouch(uint32_t index, Touch& out)
{
    if (index >= g_PublishedTouchesCount)
        return false;
    std::memcpy(&out, &g_PublishedTouches[index].touch, sizeof(Touch));
    return true;
}

uint32_t GetActiveTouchCount()
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < g_PublishedTouchesCount; ++i)
    {
        const TouchSlot& slot = g_PublishedTouches[i];
        // Published copies still have held set, because they are taken before the release, so an
        // ended touch has to be left out by its phase.
        if (slot.held && !IsTouchEnded(slot.touch.phase) && slot.touch.type != kTypeIndirect)
            ++count;
    }
    return count;
}

void InitializeTouches()
{
    // Reset slots carry frame 0. The counter has to start above that, or the first event of a slot
    // would be merged as a later one of the same frame.
    g_TouchFrame.store(1, std::memory_order_relaxed);
    ResetTouches();
    ClearAccelerationEvents();
}

void ResetTouches()
{
    g_SlotCount = 0;
    g_PublishedTouchesCount = 0;
    for (int i = 0; i < kMaxTouches; ++i)
    {
        TouchSlot& slot = g_TouchSlots[i];
        slot = TouchSlot{};
        // The one place where finger ids are assigned. ProcessTouch relies on them and does not
        // set them.
        slot.touch.fingerId = i;
        slot.touch.phase = kPhaseCanceled;
        ReleaseSlot(slot);
        ReleaseSlot(g_PublishedTouches[i]);
    }
    g_PreviousActiveCount = 0;
    g_LastMousePosition[0] = g_LastMousePosition[1] = 0.0f;
    g_PreviousDown[0] = g_PreviousDown[1] = false;
}

void ShutdownTouches()
{
    ResetTouches();
    ClearAccelerationEvents();
    sys::Device& device = sys::Device::Current();
    // Asked first so that the end call is made just when notifications are running.
    if (device.IsGeneratingOrientationNotifications())
        device.EndGeneratingOrientationNotifications();
}

uint32_t GetTouchFrameCounter()
{
    return g_TouchFrame.load(std::memory_order_relaxed);
}

bool IsMultiTouchEnabled()
{
    const sys::View* view = GetAppMainView();
    return view != nullptr && view->IsMultipleTouchEnabled();
}

bool IsForceTouchAvailable()
{
    // Settled by the first call for the rest of the process. The main view has to exist by then
    // for the answer to be true.
    static const bool available = []
    {
        const sys::View* view = GetAppMainView();
        return osVersion90Plus && view != nullptr && view->ForceTouchCapability() == 2;
    }();
    return available;
}

bool IsStylusSupported()
{
    static const bool supported = osVersion91Plus && IsIPadProGeneration();
    return supported;
}

bool IsPressureSupported()
{
    static const bool supported = IsForceTouchAvailable() || IsStylusSupported();
    return supported;
}

bool IsMousePresent()
{
    return false;
}

int32_t SystemLanguageFromTag(const char* tag)
{
    if (tag == nullptr)
        return kLanguageUnknown;
    // Whole tags are tried first, so "zh-HK" gives 41 rather than the 6 of plain "zh".
    for (const SystemLanguageEntry& entry : kSystemLanguages)
    {
        if (std::strcmp(entry.tag, tag) == 0)
            return entry.code;
    }
    // Falls back to the first two letters, which drops region and script: "en-US" matches "en" and
    // gives 10, "pt-BR" gives 28.
    for (const SystemLanguageEntry& entry : kSystemLanguages)
    {
        if (std::strncmp(entry.tag, tag, 2) == 0 && std::strlen(tag) >= 2)
            return entry.code;
    }
    return kLanguageUnknown;
}

int32_t GetSystemLanguage()
{
    // Looked up once, so a later change of the preferred language is not seen by the running
    // process.
    static const int32_t language = SystemLanguageFromTag(GetPreferredLanguage());
    return language;
}

void SimulateMouseWithTouches(int32_t display)
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    const uint32_t active = GetActiveTouchCount();
    bool down[3];
    for (uint32_t i = 0; i < 3; ++i)
    {
        // The number of fingers selects the buttons: two active touches hold buttons 0 and 1 down
        // and leave 2 up.
        down[i] = i < active;
        if (!input->GetSimulateMouseWithTouches())
            continue;
        if (i < active)
            input->SetKeyState(kMouseButtonKeyCode + static_cast<int32_t>(i), true);
        else if (i < g_PreviousActiveCount)
            input->SetKeyState(kMouseButtonKeyCode + static_cast<int32_t>(i), false);
    }
    // Remembered for the next update, which clears the key states of the buttons between the new
    // and the old count: going from 3 touches to 1 releases buttons 1 and 2.
    g_PreviousActiveCount = active;

    if (g_PublishedTouchesCount > 0)
    {
        float sum[2] = {0.0f, 0.0f};
        for (uint32_t i = 0; i < g_PublishedTouchesCount; ++i)
        {
            const Touch& touch = g_PublishedTouches[i].touch;
            if (touch.type == kTypeIndirect)
                continue;
            sum[0] += touch.position[0];
            sum[1] += touch.position[1];
        }
        // Every published touch counts in the divisor, indirect ones too.
        const float count = static_cast<float>(g_PublishedTouchesCount);
        // Two direct touches at (100, 200) and (300, 400) put the mouse at (200, 300). With no
        // published touch this whole block is skipped and the mouse stays where it was.
        const Vector2f average(sum[0] / count, sum[1] / count);
        input->SetMousePosition(average);
        input->SetMouseDelta(Vector2f(average.x - g_LastMousePosition[0], average.y - g_LastMousePosition[1]));
        input->SetScrollDelta(Vector2f(0.0f, 0.0f));
        g_LastMousePosition[0] = average.x;
        g_LastMousePosition[1] = average.y;
    }
    // Buttons 0 and 1 are passed on to the GUI events; the third exists as a key state alone.
    SendEmulatedMouseEvents(display, down, *input, active);
}

void SetPreciseStylusTouches(bool enabled)
{
    g_PreciseStylus = enabled;
}

bool GetPreciseStylusTouches()
{
    return g_PreciseStylus;
}

void SetViewTouchMode(sys::View* view, int32_t mode)
{
    // Removing the view first keeps it in one list at most and prevents duplicates when a mode is
    // set twice. Modes other than 0 and 1 end here, with the view in neither list.
    ClearViewTouchMode(view);
    if (mode == 1)
        g_MainViewTouchViews.push_back(view);
    else if (mode == 0)
        g_IgnoredTouchViews.push_back(view);
}

void ClearViewTouchMode(sys::View* view)
{
    RemoveTouchView(g_MainViewTouchViews, view);
    RemoveTouchView(g_IgnoredTouchViews, view);
}

bool IsMainViewTouchView(const sys::View* view)
{
    return TouchViewsContain(g_MainViewTouchViews, view);
}

bool IsIgnoredTouchView(const sys::View* view)
{
    return TouchViewsContain(g_IgnoredTouchViews, view);
}

void AddAccelerationEvent(float x, float y, float z, double timestamp)
{
    Mutex::AutoLock lock(g_AccelerationMutex);
    const uint32_t frame = g_TouchFrame.load(std::memory_order_relaxed);
    // The first event after UpdateTouches has advanced the counter drops the previous frame's
    // list. Until such an event comes, readers keep getting the older one.
    if (frame != g_LastAccelerationFrame)
        ClearAccelerationEventsLocked();
    // A full list drops the event, but the current acceleration and timestamp below still advance,
    // so the next stored deltaTime counts from the last event received.
    if (g_AccelerationEvents.size() < kMaxAccelerationEvents)
    {
        const float deltaTime =
            g_LastAccelerationTimestamp > 0.0 ? static_cast<float>(timestamp - g_LastAccelerationTimestamp) : 0.0f;
        g_AccelerationEvents.push_back(AccelerationEvent{{x, y, z}, deltaTime});
    }
    g_CurrentAcceleration[0] = x;
    g_CurrentAcceleration[1] = y;
    g_CurrentAcceleration[2] = z;
    g_LastAccelerationTimestamp = timestamp;
    g_LastAccelerationFrame = frame;
}

void ClearAccelerationEvents()
{
    Mutex::AutoLock lock(g_AccelerationMutex);
    ClearAccelerationEventsLocked();
}

std::vector<AccelerationEvent> GetAccelerationEvents()
{
    Mutex::AutoLock lock(g_AccelerationMutex);
    // Returns a copy made under the lock, so the caller can walk it while the sensor thread adds
    // more.
    return g_AccelerationEvents;
}

void GetCurrentAcceleration(float out[3])
{
    Mutex::AutoLock lock(g_AccelerationMutex);
    std::memcpy(out, g_CurrentAcceleration, sizeof(g_CurrentAcceleration));
}

MotionState& GetMotionState()
{
    return g_Motion;
}

LocationState& GetLocationState()
{
    return g_Location;
}

HeadingState& GetHeadingState()
{
    return g_Heading;
}

void SetLocation(const LocationState& location)
{
    g_Location = location;
}

void SetHeading(const HeadingState& heading)
{
    g_Heading = heading;
}

IOSSensorHooks& GetIOSSensorHooks()
{
    // Created on first use, so hooks can be set regardless of the order in which other static
    // objects are built.
    static IOSSensorHooks hooks;
    return hooks;
}

void InstallTouchInput()
{
    GetKavelEngineInterface().startSensorsAndTouches = []
    {
        if (GetIOSSensorHooks().startMotionSensors != nullptr)
            GetIOSSensorHooks().startMotionSensors();
        // Runs after the sensor hook and empties the acceleration list, so samples that arrived in
        // between are dropped.
        InitializeTouches();
    };
    IOSPlatformServices& services = GetIOSPlatformServices();
    services.updateTouches = &UpdateTouches;
    services.setMotionVector = [](IOSMotionVector which, float x, float y, float z)
    {
        MotionState& motion = GetMotionState();
        // Picks one of four vectors in the shared state; any value other than the three named ones
        // lands in userAcceleration.
        float* target = which == IOSMotionVector::kGyroRotationRate ? motion.gyroRotationRate
                        : which == IOSMotionVector::kRotationRate   ? motion.rotationRate
                        : which == IOSMotionVector::kGravity        ? motion.gravity
                                                                    : motion.userAcceleration;
        target[0] = x;
        target[1] = y;
        target[2] = z;
    };
    services.setAttitude = [](float x, float y, float z, float w)
    {
        float* attitude = GetMotionState().attitude;
        attitude[0] = x;
        attitude[1] = y;
        attitude[2] = z;
        attitude[3] = w;
    };
    services.queueAcceleration = &AddAccelerationEvent;
    services.setViewTouchMode = &SetViewTouchMode;
    services.clearViewTouchMode = &ClearViewTouchMode;
    GetPlayerSubsystems().shutdownTouches = &ShutdownTouches;
}
