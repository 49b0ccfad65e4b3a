/*
 * Records page requests and reports each load to the delegate from a main run-loop timer. Both
 * load calls end in ScheduleLoad, which keeps the timer's id in m_Pending until it fires; the
 * destructor cancels what is left, because the callbacks hold a raw pointer to the view.
 */
#include "Platform/System/WebView.h"

#include "Platform/System/RunLoop.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace sys
{
namespace
{
std::optional<WebError> g_LoadFailure;

bool IsURLCharacter(unsigned char c)
{
    return std::isalnum(c) != 0 || std::strchr("-._~:/?#[]@!$&'()*+,;=", c) != nullptr;
}
} // namespace

std::optional<std::string> URLWithString(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '%')
        {
            // The length test keeps the digit reads inside the string: in "a%2" i is 1 and i + 2
            // equals the size 3, so it is refused, while "a%20" passes.
            if (i + 2 >= text.size() || std::isxdigit(static_cast<unsigned char>(text[i + 1])) == 0 ||
                std::isxdigit(static_cast<unsigned char>(text[i + 2])) == 0)
                return std::nullopt;
            i += 2;
        }
        else if (!IsURLCharacter(c))
        {
            return std::nullopt;
        }
    }
    return text;
}

WebView::WebView(const Rect& frame) : View(frame) {}

WebView::~WebView()
{
    for (uint64_t id : m_Pending)
        RunLoop::Main().CancelTimer(id);
}

void WebView::LoadRequest(const std::optional<std::string>& url)
{
    if (!url)
        return;
    m_Requests.push_back(*url);
    // The failure is copied now, so a later SetLoadFailure does not change loads already
    // scheduled.
    ScheduleLoad(g_LoadFailure);
}

void WebView::LoadHTMLString(const std::string& html, const std::string& baseURL)
{
    m_HTML = html;
    m_BaseURL = baseURL;
    ScheduleLoad(std::nullopt);
}

void WebView::ScheduleLoad(std::optional<WebError> failure)
{
    // The callback needs its own timer id, known only once PerformAfterDelay returns, so both
    // sides share a cell that is filled in afterwards.
    auto id = std::make_shared<uint64_t>(0);
    *id = RunLoop::Main().PerformAfterDelay(
        [this, id, failure]
        {
            m_Pending.erase(std::remove(m_Pending.begin(), m_Pending.end(), *id), m_Pending.end());
            if (m_Delegate == nullptr)
                return;
            m_Delegate->WebViewDidStartLoad(*this);
            if (failure)
                m_Delegate->WebViewDidFailLoadWithError(*this, *failure);
            else
                m_Delegate->WebViewDidFinishLoad(*this);
        },
        0.0);
    m_Pending.push_back(*id);
}

void WebView::SetLoadFailure(const std::optional<WebError>& error)
{
    g_LoadFailure = error;
}
} // namespace sys
