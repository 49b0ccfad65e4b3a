#include "Platform/System/View.h"

#include "Platform/System/Device.h"

#include <algorithm>

namespace sys
{
namespace
{
Window* g_KeyWindow = nullptr;
} // namespace

View::~View()
{
    RemoveFromSuperview();
    for (View* child : m_Subviews)
        child->m_Superview = nullptr;
}

void View::AddSubview(View* view)
{
    for (View* ancestor = this; ancestor != nullptr; ancestor = ancestor->m_Superview)
    {
        if (ancestor == view)
            return;
    }
    if (view == nullptr)
        return;
    view->RemoveFromSuperview();
    view->m_Superview = this;
    m_Subviews.push_back(view);
}

void View::RemoveFromSuperview()
{
    if (m_Superview == nullptr)
        return;
    std::vector<View*>& siblings = m_Superview->m_Subviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_Superview = nullptr;
}

void View::BringSubviewToFront(View* view)
{
    auto it = std::find(m_Subviews.begin(), m_Subviews.end(), view);
    if (it != m_Subviews.end())
        std::rotate(it, it + 1, m_Subviews.end());
}

Window::~Window()
{
    if (g_KeyWindow == this)
        g_KeyWindow = nullptr;
}

void Window::MakeKeyAndVisible()
{
    g_KeyWindow = this;
    SetHidden(false);
}

bool Window::IsKeyWindow() const
{
    return g_KeyWindow == this;
}

Window* Window::KeyWindow()
{
    return g_KeyWindow;
}

Rect MainScreenBounds()
{
    const Screen& screen = MainScreen();
    return Rect{0.0, 0.0, screen.width, screen.height};
}
} // namespace sys
