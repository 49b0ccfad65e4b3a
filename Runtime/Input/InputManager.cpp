/*
 * Turns key, mouse and joystick state into the values of named axes. In a frame the state setters
 * come first, then ProcessInput, which merges the joystick rows and updates the axes, then the
 * queries, and last InputEndFrame, which drops what lasts for one frame only. Axes refer to keys
 * by code, while defaults and stored data refer to them by name, so one name table serves both
 * directions. Button axes build on their value from the previous frame; mouse and joystick axes
 * are computed afresh each time.
 */
#include "Runtime/Input/InputManager.h"

#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Core/Utilities/LabeledAllocator.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

KAVEL_IMPLEMENT_CLASS(InputManager)

namespace
{
using InputKeyNameMap =
    std::map<std::string, int32_t, std::less<>, LabeledAllocator<std::pair<const std::string, int32_t>>>;

// Made at class initialization, gone at class cleanup.
InputKeyNameMap* g_InputKeyNameToCode = nullptr;

// The index is the key code. Codes that no step fills keep an empty name, and the code ranges of
// the steps must stay apart, since a later one would overwrite an earlier one.
std::array<std::string, kKeyCodeCount> BuildInputKeyNames()
{
    std::array<std::string, kKeyCodeCount> names;
    const std::pair<int32_t, const char*> fixed[] = {
        {8, "backspace"},     {9, "tab"},          {12, "clear"},       {13, "return"},       {19, "pause"},
        {27, "escape"},       {32, "space"},       {91, "["},           {92, "\\"},           {93, "]"},
        {94, "^"},            {95, "_"},           {96, "`"},           {127, "delete"},      {266, "[.]"},
        {267, "[/]"},         {268, "[*]"},        {269, "[-]"},        {270, "[+]"},         {271, "enter"},
        {272, "equals"},      {273, "up"},         {274, "down"},       {275, "right"},       {276, "left"},
        {277, "insert"},      {278, "home"},       {279, "end"},        {280, "page up"},     {281, "page down"},
        {300, "numlock"},     {301, "caps lock"},  {302, "scroll lock"}, {303, "right shift"}, {304, "left shift"},
        {305, "right ctrl"},  {306, "left ctrl"},  {307, "right alt"},  {308, "left alt"},    {309, "right cmd"},
        {310, "left cmd"},    {311, "left super"}, {312, "right super"}, {313, "alt gr"},     {314, "compose"},
        {315, "help"},        {316, "print screen"}, {317, "sys req"},  {318, "break"},       {319, "menu"},
        {320, "power"},       {321, "euro"},       {322, "undo"},
    };
    for (const auto& [code, name] : fixed)
        names[static_cast<size_t>(code)] = name;
    // Printable ASCII keys are named by their character; '%' has no key.
    for (int32_t code = 33; code <= 64; ++code)
        if (code != 37)
            names[static_cast<size_t>(code)] = std::string(1, static_cast<char>(code));
    // Only lower-case letters are named; codes 65 to 90 stay empty, so looking up "A" gives 0.
    for (int32_t code = 97; code <= 122; ++code)
        names[static_cast<size_t>(code)] = std::string(1, static_cast<char>(code));
    char buffer[48]; // room for any two ints in the longest pattern
    // Patterns with a single %d ignore b, as printf-style functions evaluate surplus arguments and
    // discard them.
    const auto format = [&](int32_t code, const char* pattern, int32_t a, int32_t b)
    {
        std::snprintf(buffer, sizeof(buffer), pattern, a, b);
        names[static_cast<size_t>(code)] = buffer;
    };
    for (int32_t i = 0; i <= 95; ++i)
        format(160 + i, "world %d", i, 0);
    for (int32_t i = 0; i <= 9; ++i)
        format(256 + i, "[%d]", i, 0);
    for (int32_t i = 1; i <= 15; ++i)
        format(281 + i, "f%d", i, 0);
    for (int32_t i = 0; i <= 6; ++i)
        format(kMouseButtonKeyCode + i, "mouse %d", i, 0);
    for (int32_t i = 0; i <= 19; ++i)
        format(330 + i, "joystick button %d", i, 0);
    // Each joystick takes 20 codes: joystick 2 button 3 is 350 + 20 + 3 = 373, and the last,
    // joystick 11 button 19, is 350 + 200 + 19 = 569. The 330 block before it names buttons
    // without a joystick number.
    for (int32_t joystick = 1; joystick <= 11; ++joystick)
        for (int32_t button = 0; button <= 19; ++button)
            format(350 + 20 * (joystick - 1) + button, "joystick %d button %d", joystick, button);
    return names;
}

const std::array<std::string, kKeyCodeCount>& InputKeyNames()
{
    // Built once on first use, so names are available even before InitializeClass.
    static const std::array<std::string, kKeyCodeCount> names = BuildInputKeyNames();
    return names;
}

bool InputKeyInRange(int32_t code)
{
    // Needed before any array or bit set access, because codes arrive as signed integers and
    // std::bitset throws for positions beyond its end.
    return code >= 0 && code < kKeyCodeCount;
}

bool InputJoystickInRange(int32_t row, int32_t axis)
{
    return row >= 0 && row < kJoystickRowCount && axis >= 0 && axis < kJoystickAxisCount;
}

// Buttons are stored by name: the code's name is written, and a name read
// back becomes its code (0 when unknown). A converting read that finds no
// such field leaves the code as it was.
template <class TransferFunction> void InputTransferKeyName(TransferFunction& transfer, int32_t& code, const char* name)
{
    // Starts from the current name, so a read that leaves the string alone converts back to the
    // same code. A code without a name does not survive the trip: 37 is written as an empty name
    // and read as 0.
    std::string keyName = GetKeyName(code);
    transfer.Transfer(keyName, name, kMetaScriptField);
    if constexpr (TransferFunction::IsReading())
        code = StringToKey(keyName);
}

// Buttons are held as text so that the table can be constexpr; MakeInputDefaultAxis turns them
// into codes.
struct InputDefaultAxisRow
{
    const char* name;
    int32_t type;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
    int32_t axis;
};

// Names may repeat: "Horizontal" has one row driven by buttons and one without any, and queries by
// name look at both. Order matters, because the version upgrade appends the rows from a fixed
// index onward; a row inserted before that index shifts what gets added.
constexpr InputDefaultAxisRow kInputDefaultAxes[] = {
    {"Horizontal", 0, "right", "left", "d", "a", 3.0f, 0.001f, 3.0f, true, false, 0},
    {"Vertical", 0, "up", "down", "w", "s", 3.0f, 0.001f, 3.0f, true, false, 0},
    {"Fire1", 0, "left ctrl", "", "mouse 0", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Fire2", 0, "left alt", "", "mouse 1", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Fire3", 0, "left shift", "", "mouse 2", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Jump", 0, "space", "", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Mouse X", 1, "", "", "", "", 0.0f, 0.0f, 0.1f, false, false, 0},
    {"Mouse Y", 1, "", "", "", "", 0.0f, 0.0f, 0.1f, false, false, 1},
    {"Mouse ScrollWheel", 1, "", "", "", "", 0.0f, 0.0f, 0.1f, false, false, 2},
    {"Horizontal", 2, "", "", "", "", 0.0f, 0.19f, 1.0f, false, false, 0},
    {"Vertical", 2, "", "", "", "", 0.0f, 0.19f, 1.0f, false, true, 1},
    {"Fire1", 0, "joystick button 0", "", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Fire2", 0, "joystick button 1", "", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Fire3", 0, "joystick button 2", "", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Jump", 0, "joystick button 3", "", "", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Submit", 0, "return", "", "joystick button 0", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Submit", 0, "enter", "", "space", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
    {"Cancel", 0, "escape", "", "joystick button 1", "", 1000.0f, 0.001f, 1000.0f, false, false, 0},
};
// Layouts of version 1 stop before the two Submit axes and Cancel.
constexpr size_t kInputFirstAxisAfterVersion1 = 15;

InputAxis MakeInputDefaultAxis(const InputDefaultAxisRow& row)
{
    // The constructor sets the name together with its hash. Fields without a column in the row,
    // such as joyNum, keep their initial values.
    InputAxis axis(row.name);
    axis.type = row.type;
    axis.positiveButton = StringToKey(row.positive);
    axis.negativeButton = StringToKey(row.negative);
    axis.altPositiveButton = StringToKey(row.altPositive);
    axis.altNegativeButton = StringToKey(row.altNegative);
    axis.gravity = row.gravity;
    axis.dead = row.dead;
    axis.sensitivity = row.sensitivity;
    axis.snap = row.snap;
    axis.invert = row.invert;
    axis.axis = row.axis;
    return axis;
}
} // namespace

// The match is exact, including case. Both an unknown and an empty name give 0, so callers cannot
// tell them apart.
int32_t StringToKey(const std::string& name)
{
    if (name.empty())
        return 0;
    if (g_InputKeyNameToCode != nullptr)
    {
        const auto found = g_InputKeyNameToCode->find(name);
        return found != g_InputKeyNameToCode->end() ? found->second : 0;
    }
    // Before class initialization (or after cleanup) the table is walked.
    const std::array<std::string, kKeyCodeCount>& names = InputKeyNames();
    const auto found = std::find(names.begin(), names.end(), name);
    // std::find stops at the first match, which is the lowest code, the same answer the map gives.
    return found != names.end() ? static_cast<int32_t>(found - names.begin()) : 0;
}

const std::string& GetKeyName(int32_t code)
{
    // A static string, so the returned reference stays valid for codes out of range too.
    static const std::string empty;
    return InputKeyInRange(code) ? InputKeyNames()[static_cast<size_t>(code)] : empty;
}

// ---- InputAxis ----

InputAxis::InputAxis(const std::string& name)
{
    SetName(name);
}

void InputAxis::SetName(const std::string& name)
{
    m_Name = name;
    // Queries hand HasName a hash computed the same way, so the stored hash must follow every
    // change of the name.
    m_NameHash = HashCString32(m_Name.c_str());
}

// Expects ProcessInput to have merged the joystick rows already, since an axis with joyNum 0 reads
// the merged row.
void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // A type this code does not know is not evaluated at all.
    if (type != kKeyOrButton && type != kMouseMovement && type != kJoystickAxis)
        return;
    // Evaluation works on the un-inverted value.
    if (invert)
        value = -value;

    if (type == kJoystickAxis)
    {
        const float position = input.GetJoystickPosition(joyNum, axis);
        const float scaled = sensitivity * position;
        rawValue = position;
        // Outside the dead zone the rest of the range is stretched to start at 0. With sensitivity
        // 1 and dead 0.19, a position of 0.1 gives 0, 0.5 gives 0.31 / 0.81, about 0.38, and 1.0
        // gives 1. The limits are tested first, so larger inputs never reach the division.
        if (scaled > 1.0f)
            value = 1.0f;
        else if (scaled < -1.0f)
            value = -1.0f;
        else if (-dead < scaled && scaled < dead)
            value = 0.0f;
        else if (scaled > 0.0f)
            value = (scaled - dead) / (1.0f - dead);
        else
            value = -((-scaled - dead) / (1.0f - dead));
    }
    else if (type == kMouseMovement)
    {
        float movement;
        switch (axis)
        {
            case 0: movement = input.GetMouseDelta().x; break;
            case 1: movement = input.GetMouseDelta().y; break;
            case 3: movement = input.GetScrollDelta().x; break;
            // Axis 2 and any number without a case of its own read vertical scrolling.
            default: movement = input.GetScrollDelta().y; break;
        }
        rawValue = movement;
        // Neither scaled by deltaTime nor clamped, as the delta is already the movement of one
        // frame: 12 at sensitivity 0.1 gives 1.2.
        value = sensitivity * movement;
    }
    else
    {
        // GetKey also reports a key pressed and released within the frame, so a short tap still
        // moves the axis.
        const bool positive = input.GetKey(positiveButton) || input.GetKey(altPositiveButton);
        const bool negative = input.GetKey(negativeButton) || input.GetKey(altNegativeButton);
        rawValue = 0.0f;
        // With both directions held neither branch applies: value stays where it is and rawValue
        // is 0.
        if (positive != negative)
        {
            // One held direction: +1 or -1; the other direction mirrors it.
            const float direction = positive ? 1.0f : -1.0f;
            // With snap, a reversal spends this update on returning to 0 and moves the new way
            // from the next one.
            if (snap && value * direction < 0.0f)
            {
                value = 0.0f;
            }
            else
            {
                // Without snap, gravity helps as long as the value is still on the wrong side.
                // From -0.9 toward +1 with deltaTime 0.1 and both rates 3, the first step gives
                // -0.6 and the second -0.3.
                value += direction * deltaTime * sensitivity;
                if (value * direction < 0.0f)
                    value += direction * deltaTime * gravity;
            }
            // Only the end being approached needs a limit. A sensitivity of 1000 with deltaTime
            // 0.02 adds 20, so such an axis reaches 1 in a single update.
            value = positive ? std::min(value, 1.0f) : std::max(value, -1.0f);
            rawValue = direction;
        }
        else if (!positive && gravity != 0.0f && value != 0.0f)
        {
            // Falls back toward 0 without passing it.
            const float direction = value > 0.0f ? 1.0f : -1.0f;
            // With value 0.1, gravity 3 and deltaTime 0.05 the step of 0.15 overshoots to -0.05,
            // which becomes 0. An axis with gravity 0 holds its value after the keys are let go.
            value -= direction * gravity * deltaTime;
            if (value * direction < 0.0f)
                value = 0.0f;
        }
    }

    if (invert)
    {
        value = -value;
        rawValue = -rawValue;
    }
}

template <class TransferFunction> void InputAxis::Transfer(TransferFunction& transfer)
{
    // The order of the fields below is part of the stored layout. A change to it needs a new
    // version and handling for older data.
    transfer.SetVersion(3);
    TRANSFER(m_Name);
    // The hash is not stored, so it is rebuilt from the name just read; otherwise lookups would
    // use the hash of the old name.
    if constexpr (TransferFunction::IsReading())
        m_NameHash = HashCString32(m_Name.c_str());
    TRANSFER(descriptiveName);
    TRANSFER(descriptiveNegativeName);
    InputTransferKeyName(transfer, negativeButton, "negativeButton");
    InputTransferKeyName(transfer, positiveButton, "positiveButton");
    InputTransferKeyName(transfer, altNegativeButton, "altNegativeButton");
    InputTransferKeyName(transfer, altPositiveButton, "altPositiveButton");
    TRANSFER(gravity);
    TRANSFER(dead);
    TRANSFER_WITH_FLAGS(sensitivity, kMetaScriptField);
    TRANSFER(snap);
    TRANSFER(invert);
    // Comes after the two bools so that the integers behind them start aligned.
    transfer.Align();
    TRANSFER_WITH_FLAGS(type, kMetaScriptField);
    TRANSFER(axis);
    TRANSFER(joyNum);
}

KAVEL_INSTANTIATE_TRANSFER(InputAxis)

// ---- InputManager ----

InputManager::InputManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    m_Axes = MakeDefaultAxes();
}

void InputManager::InitializeClass()
{
    // A repeated call keeps the existing map.
    if (g_InputKeyNameToCode != nullptr)
        return;
    g_InputKeyNameToCode =
        KavelNew<InputKeyNameMap>(kMemResource, std::less<>(), LabeledAllocator<InputKeyNameMap::value_type>(kMemResource));
    // If the allocation fails the pointer stays null, and StringToKey walks the name array
    // instead.
    if (g_InputKeyNameToCode == nullptr)
        return;
    const std::array<std::string, kKeyCodeCount>& names = InputKeyNames();
    // A repeated name (the unnamed codes) keeps its lowest code.
    for (int32_t code = 0; code < kKeyCodeCount; ++code)
        g_InputKeyNameToCode->emplace(names[static_cast<size_t>(code)], code);
}

void InputManager::CleanupClass()
{
    KavelDelete(g_InputKeyNameToCode, kMemResource);
    // Null sends later StringToKey calls back to the name array.
    g_InputKeyNameToCode = nullptr;
}

std::vector<InputAxis> InputManager::MakeDefaultAxes()
{
    std::vector<InputAxis> axes;
    axes.reserve(std::size(kInputDefaultAxes));
    for (const InputDefaultAxisRow& row : kInputDefaultAxes)
        axes.push_back(MakeInputDefaultAxis(row));
    return axes;
}

void InputManager::ResetToDefaults()
{
    Super::ResetToDefaults();
    // Replaces loaded or edited axes altogether. Key and joystick states are not touched here;
    // ResetInput clears those.
    m_Axes = MakeDefaultAxes();
    m_CompositionString.clear();
}

void InputManager::CheckConsistency()
{
    Super::CheckConsistency();
    // Axis values are not part of the stored data, so axes begin at 0 after a load, and keys held
    // at that moment are forgotten.
    ResetInput();
}

void InputManager::SetKeyState(int32_t code, bool down)
{
    // The bit sets end at code 569; nothing outside them exists.
    if (!InputKeyInRange(code))
        return;
    const size_t bit = static_cast<size_t>(code);
    if (down)
    {
        // Only the change from up to down counts as a press; repeated down reports for a held key
        // set nothing new.
        if (!m_CurrentKeyState.test(bit))
            m_ThisFrameKeyDown.set(bit);
        m_CurrentKeyState.set(bit);
    }
    else
    {
        // A release without a preceding press leaves no trace. The press mark stays set, so a tap
        // inside one frame shows in both GetKeyDown and GetKeyUp.
        if (m_CurrentKeyState.test(bit))
            m_ThisFrameKeyUp.set(bit);
        m_CurrentKeyState.reset(bit);
    }
}

bool InputManager::GetKey(int32_t code) const
{
    if (!InputKeyInRange(code))
        return false;
    const size_t bit = static_cast<size_t>(code);
    // The second test catches a key that went down and up again before InputEndFrame: it is no
    // longer held but still counts for this frame.
    return m_CurrentKeyState.test(bit) || m_ThisFrameKeyDown.test(bit);
}

bool InputManager::GetKeyDown(int32_t code) const
{
    return InputKeyInRange(code) && m_ThisFrameKeyDown.test(static_cast<size_t>(code));
}

bool InputManager::GetKeyUp(int32_t code) const
{
    return InputKeyInRange(code) && m_ThisFrameKeyUp.test(static_cast<size_t>(code));
}

bool InputManager::GetButtonDown(const std::string& name) const
{
    const uint32_t hash = HashCString32(name.c_str());
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.type != InputAxis::kKeyOrButton || !axis.HasName(name, hash))
            continue;
        // A press on the negative side counts as well. Axes sharing the name are tried in turn
        // until one has a fresh press.
        if (GetKeyDown(axis.positiveButton) || GetKeyDown(axis.negativeButton) ||
            GetKeyDown(axis.altPositiveButton) || GetKeyDown(axis.altNegativeButton))
            return true;
    }
    return false;
}

float InputManager::GetAxisRaw(const std::string& name) const
{
    const uint32_t hash = HashCString32(name.c_str());
    float result = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        if (!axis.HasName(name, hash))
            continue;
        // Button axes give the unsmoothed -1, 0 or 1. The others give value, with sensitivity and
        // dead zone applied, not their raw reading.
        const float reading = axis.type == InputAxis::kKeyOrButton ? axis.rawValue : axis.value;
        // The strongest reading wins and keeps its sign: 0 from the keys and -0.4 from a stick
        // give -0.4. On a tie the earlier axis stays, and an unknown name gives 0.
        if (std::fabs(reading) > std::fabs(result))
            result = reading;
    }
    return result;
}

float InputManager::GetJoystickPosition(int32_t row, int32_t axis) const
{
    // The row may come from an axis's stored joyNum, so an unsuitable number reads as a centered
    // stick.
    if (!InputJoystickInRange(row, axis))
        return 0.0f;
    return m_JoystickPositions[static_cast<size_t>(row)][static_cast<size_t>(axis)];
}

void InputManager::SetJoystickPosition(int32_t row, int32_t axis, float value)
{
    if (!InputJoystickInRange(row, axis))
        return;
    // A value put in row 0 lasts only until the next ProcessInput, which rebuilds that row from
    // the others.
    m_JoystickPositions[static_cast<size_t>(row)][static_cast<size_t>(axis)] = value;
}

void InputManager::ProcessInput()
{
    const TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the step is 0: button axes stop ramping, while mouse and joystick
    // axes work as usual.
    ProcessInput(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void InputManager::ProcessInput(float deltaTime)
{
    // Row 0 reads whichever controller moved an axis furthest.
    std::array<float, kJoystickAxisCount>& combined = m_JoystickPositions[0];
    // Cleared first, or the largest position ever seen would stay. Rows reading 0.3 and -0.8 on an
    // axis combine to -0.8; equal magnitudes keep the lower row.
    combined.fill(0.0f);
    for (size_t row = 1; row < m_JoystickPositions.size(); ++row)
        for (size_t axis = 0; axis < combined.size(); ++axis)
            if (std::fabs(m_JoystickPositions[row][axis]) > std::fabs(combined[axis]))
                combined[axis] = m_JoystickPositions[row][axis];

    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

void InputManager::InputEndFrame()
{
    // Must follow the frame's queries, which would otherwise miss presses and releases. Held keys
    // and joystick positions are left alone because they last until they are set again.
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    m_MouseDelta = Vector2f(0.0f, 0.0f);
    m_ScrollDelta = Vector2f(0.0f, 0.0f);
    m_InputString.clear();
}

void InputManager::ResetInput()
{
    for (InputAxis& axis : m_Axes)
    {
        axis.value = 0.0f;
        axis.rawValue = 0.0f;
    }
    // Held keys are dropped without a release mark, so GetKeyUp does not report them, and a later
    // up report finds nothing to release.
    m_CurrentKeyState.reset();
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    for (std::array<float, kJoystickAxisCount>& row : m_JoystickPositions)
        row.fill(0.0f);
    m_MouseDelta = Vector2f(0.0f, 0.0f);
    m_ScrollDelta = Vector2f(0.0f, 0.0f);
}

template <class TransferFunction> void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TRANSFER_WITH_FLAGS(m_Axes, kMetaScriptField);
    // Compiled only into converting reads. The missing axes go behind the ones just read, so the
    // user's own axes keep their positions.
    if constexpr (TransferFunction::IsConverting())
    {
        // Layouts of version 1 predate the Submit and Cancel axes.
        if (transfer.IsStoredVersionAtMost(1))
            for (size_t i = kInputFirstAxisAfterVersion1; i < std::size(kInputDefaultAxes); ++i)
                m_Axes.push_back(MakeInputDefaultAxis(kInputDefaultAxes[i]));
    }
}

KAVEL_IMPLEMENT_SERIALIZE(InputManager)

InputManager& GetInputManager()
{
    // The cast is unchecked: the context's slot has to hold an InputManager.
    return static_cast<InputManager&>(GetManagerFromContext(ManagerContext::kInputManager));
}

InputManager* GetInputManagerPtr()
{
    return static_cast<InputManager*>(GetManagerPtrFromContext(ManagerContext::kInputManager));
}
