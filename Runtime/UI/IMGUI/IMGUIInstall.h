#pragma once

struct MonoBehaviourModuleHooks;

// The behaviours' OnGUI hooks, which reach the module through GetIIMGUI.
void FillIMGUIBehaviourHooks(MonoBehaviourModuleHooks& hooks);
