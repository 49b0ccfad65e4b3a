#pragma once

// Hands the UI library's engine classes (Canvas, RectTransform, CanvasGroup)
// and its binding families to the build's lists; runs at install, before the
// engine and the script runtime start.
void AddUIEngineParts();

// The same three classes' callbacks straight into the class registry, for
// tests and tools that start the object model themselves.
void RegisterUIClassCallbacks();

// The KavelEngine.RectTransform and KavelEngine.RectTransformUtility
// families, for tests that register them without the list.
void RegisterRectTransformBindings();
void RegisterRectTransformUtilityBindings();
