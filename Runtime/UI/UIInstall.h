#pragma once

// Hands the UI library's engine classes (CanvasRenderer, Canvas,
// RectTransform, CanvasGroup)
// and its binding families to the build's lists; runs at install, before the
// engine and the script runtime start.
void AddUIEngineParts();

// The same classes' callbacks straight into the class registry, for
// tests and tools that start the object model themselves.
void RegisterUIClassCallbacks();

// The KavelEngine.RectTransform and KavelEngine.RectTransformUtility
// families, for tests that register them without the list.
void RegisterRectTransformBindings();
void RegisterRectTransformUtilityBindings();
// KavelEngine.Canvas, KavelEngine.CanvasGroup and KavelEngine.CanvasRenderer.
void RegisterCanvasBindings();
void RegisterCanvasGroupBindings();
void RegisterCanvasRendererBindings();
// The three vertex-stream conversions of KavelEngine.CanvasRenderer; part of
// its family.
void RegisterUIVertexStreamBindings();
