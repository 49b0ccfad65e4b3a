#pragma once

// The bindings of KavelEngine.Object, GameObject, Component and Behaviour,
// one registration function per class; the build's binding list calls them
// in its class order.
void RegisterBehaviourBindings();
void RegisterComponentBindings();
void RegisterGameObjectBindings();
void RegisterObjectBindings();
