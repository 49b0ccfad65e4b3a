#pragma once

// Hands the 3D physics classes down to the build's class list; called once
// by the player's engine interface before the engine starts.
void AddPhysicsClassRegistrations();

// Hands the 2D physics module and classes down to the build's lists.
void AddPhysics2DEngineParts();
