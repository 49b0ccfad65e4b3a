#pragma once

#include "Platform/System/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace sys
{
// A colour with components from 0 to 1.
struct Color
{
    double r = 0.0, g = 0.0, b = 0.0, a = 0.0;
    static Color Clear() { return Color{}; }
    static Color White() { return Color{1.0, 1.0, 1.0, 1.0}; }
    static Color Black() { return Color{0.0, 0.0, 0.0, 1.0}; }
    bool operator==(const Color&) const = default;
};

// A decoded picture; only its size and origin matter here.
struct Image
{
    int width = 0;
    int height = 0;
    std::string path;
};
// A PNG file; null when it is missing or no PNG.
std::shared_ptr<Image> LoadImageFile(const std::string& path);
// The main bundle's picture of that name (a PNG resource), or null.
std::shared_ptr<Image> ImageNamed(const std::string& name);

// Shows one picture, or nothing.
class ImageView : public View
{
public:
    explicit ImageView(std::shared_ptr<Image> image = nullptr) : m_Image(std::move(image)) {}
    const std::shared_ptr<Image>& GetImage() const { return m_Image; }
    void SetImage(std::shared_ptr<Image> image) { m_Image = std::move(image); }

private:
    std::shared_ptr<Image> m_Image;
};

// The first top-level view of a nib file of the main bundle. Nibs here are
// marker files that stand for one plain view; null when the file is missing.
std::unique_ptr<View> LoadNibView(const std::string& path);

// A button; a touch that ends on it runs its touch-up-inside action.
class Button : public View
{
public:
    // UIKit's rounded-rectangle (system) button type.
    static constexpr int32_t kTypeRoundedRect = 1;
    explicit Button(int32_t type = kTypeRoundedRect) : m_Type(type) {}

    int32_t Type() const { return m_Type; }
    // The title of the normal state.
    const std::string& Title() const { return m_Title; }
    void SetTitle(const std::string& title) { m_Title = title; }
    const Color& BackgroundColor() const { return m_Background; }
    void SetBackgroundColor(const Color& color) { m_Background = color; }
    void SetTouchUpInsideAction(std::function<void(Button&)> action) { m_Action = std::move(action); }
    // What a touch ending inside does.
    void SendTouchUpInside();

    void TouchesBegan(const std::vector<Touch>&) override {}
    void TouchesMoved(const std::vector<Touch>&) override {}
    void TouchesEnded(const std::vector<Touch>& touches) override;
    void TouchesCancelled(const std::vector<Touch>&) override {}

private:
    int32_t m_Type;
    std::string m_Title;
    Color m_Background = Color::Clear();
    std::function<void(Button&)> m_Action;
};

// A spinning wheel; UIKit's styles: 0 large white, 1 white, 2 grey.
class ActivityIndicatorView : public View
{
public:
    explicit ActivityIndicatorView(int32_t style);
    int32_t Style() const { return m_Style; }
    bool IsAnimating() const { return m_Animating; }
    void StartAnimating() { m_Animating = true; }
    void StopAnimating() { m_Animating = false; }
    double ContentScaleFactor() const { return m_ContentScale; }
    void SetContentScaleFactor(double scale) { m_ContentScale = scale; }

private:
    int32_t m_Style;
    bool m_Animating = false;
    double m_ContentScale = 1.0;
};
} // namespace sys
