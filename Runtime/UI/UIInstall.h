#pragma once

// Hands the UI library's engine classes (Canvas, RectTransform, CanvasGroup)
// and its binding families to the build's lists; runs at install, before the
// engine and the script runtime start.
void AddUIEngineParts();

// The KavelEngine.RectTransform family, for tests that register it without the list.
void RegisterRectTransformBindings();
