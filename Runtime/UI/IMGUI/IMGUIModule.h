#pragma once

// The immediate-mode GUI module, which the rest of the engine reaches through
// GetIIMGUI, and the script methods and classes the GUI pass calls by name.

#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Serialization/InstanceID.h"
#include "Runtime/Scripting/ScriptingTypes.h"

#include <cstdint>

class ObjectGUIState;
struct BehaviourListNode;

class IIMGUI
{
public:
    IIMGUI() = default;
    IIMGUI(const IIMGUI&) = delete;
    IIMGUI& operator=(const IIMGUI&) = delete;
    virtual ~IIMGUI() = default;

    // Runs one behaviour's OnGUI for the display's current event; true when
    // the event ended as used.
    virtual bool DoOnGUI(int32_t display, ObjectGUIState& state, int32_t layout, int32_t skinMode,
                         ScriptingMethodPtr method, InstanceID instanceID) = 0;
    virtual void AddOnGUIBehaviour(BehaviourListNode& node) = 0;
    virtual ScriptingClassPtr GetGUIStyleClass() = 0;
    virtual void Spare0() {}
    virtual void Spare1() {}
    virtual int32_t Spare2() { return 0; }
    virtual int32_t GetGUITargetDisplays(ScriptingClassPtr klass) = 0;
};

class IMGUIModule final : public IIMGUI
{
public:
    bool DoOnGUI(int32_t display, ObjectGUIState& state, int32_t layout, int32_t skinMode, ScriptingMethodPtr method,
                 InstanceID instanceID) override;
    void AddOnGUIBehaviour(BehaviourListNode& node) override;
    ScriptingClassPtr GetGUIStyleClass() override;
    int32_t GetGUITargetDisplays(ScriptingClassPtr klass) override;
};

// The script side's methods and classes, looked up once in "KavelEngine.dll"
// (namespace "KavelEngine"); a missing one is null. Tests may point the
// entries at methods of their own.
struct IMGUIScriptingClasses
{
    ScriptingMethodPtr makeMasterEventCurrent = nullptr; // Event
    ScriptingMethodPtr callWindowDelegate = nullptr;     // GUI
    ScriptingMethodPtr getGUITargetAttrValue = nullptr;  // GUITargetAttribute
    ScriptingMethodPtr endGUIFromException = nullptr;    // GUIUtility
    ScriptingMethodPtr beginGUI = nullptr;
    ScriptingMethodPtr endGUI = nullptr;
    ScriptingMethodPtr setMouseMoved = nullptr; // SendMouseEvents
    ScriptingClassPtr guiSkin = nullptr;
    ScriptingClassPtr guiStyle = nullptr;
    ScriptingClassPtr sliderState = nullptr;
    bool resolved = false;
};
// Resolves the entries on first use (while a script domain runs).
IMGUIScriptingClasses& GetIMGUIScriptingClasses();
// Forgets them: the next use looks them up again (a new script domain).
void ClearIMGUIScriptingClasses();

// The module's life: creates the module, the GUI manager and the display
// states, installs the player-loop hooks and fills the behaviours' OnGUI
// hooks; the cleanup undoes all of it.
void InitializeIMGUIModule();
void CleanupIMGUIModule();

// Hands the module to the build's module list at its place.
void AddIMGUIEngineParts();
