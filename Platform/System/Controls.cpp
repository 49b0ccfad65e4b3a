/*
 * Reads picture sizes and nib views from disk and turns touches into button actions. ImageNamed
 * finds a file in the main bundle and leaves the reading to LoadImageFile, while a Button runs its
 * stored action when a touch ends inside its frame's size.
 */
#include "Platform/System/Controls.h"

#include "Platform/System/Bundle.h"

#include <png.h>

#include <filesystem>

namespace sys
{
std::shared_ptr<Image> LoadImageFile(const std::string& path)
{
    if (path.empty())
        return nullptr;
    // The header gives the size; nothing here draws the pixels.
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return nullptr;
    auto image = std::make_shared<Image>();
    image->width = static_cast<int>(png.width);
    image->height = static_cast<int>(png.height);
    image->path = path;
    // The pixels are not read, so nothing else ends the read begun above and frees its state.
    png_image_free(&png);
    return image;
}

std::shared_ptr<Image> ImageNamed(const std::string& name)
{
    return LoadImageFile(Bundle::Main().PathForResource(name, "png"));
}

std::unique_ptr<View> LoadNibView(const std::string& path)
{
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return nullptr;
    return std::make_unique<View>();
}

void Button::SendTouchUpInside()
{
    if (m_Action)
        m_Action(*this);
}

void Button::TouchesEnded(const std::vector<Touch>& touches)
{
    for (const Touch& touch : touches)
    {
        double x = 0.0, y = 0.0;
        touch.LocationInView(this, x, y);
        // Left and top edges count, right and bottom do not: at width 100, x = 0 hits and x = 100
        // misses.
        if (x >= 0.0 && y >= 0.0 && x < Frame().width && y < Frame().height)
        {
            SendTouchUpInside();
            // Several touches ending inside together run the action once.
            return;
        }
    }
}

ActivityIndicatorView::ActivityIndicatorView(int32_t style) : m_Style(style)
{
    // The large style is 37 points a side, the others 20.
    const double side = style == 0 ? 37.0 : 20.0;
    SetFrame(Rect{0.0, 0.0, side, side});
}
} // namespace sys
