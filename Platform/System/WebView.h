#pragma once

#include "Platform/System/Controls.h"
#include "Platform/System/View.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sys
{
// A URL from a string: null when the string does not form one (empty, or a
// character outside those URLs allow, or a broken percent escape).
std::optional<std::string> URLWithString(const std::string& text);

// What a failed load reports.
struct WebError
{
    std::string domain;
    int64_t code = 0;
    std::string localizedDescription;
};

class WebView;
// Hears how loads go; all calls on the main thread.
class WebViewDelegate
{
public:
    virtual ~WebViewDelegate() = default;
    virtual void WebViewDidStartLoad(WebView&) {}
    virtual void WebViewDidFinishLoad(WebView&) {}
    virtual void WebViewDidFailLoadWithError(WebView&, const WebError&) {}
};

// Shows web pages. Nothing is fetched here: a request is recorded, and on the
// next run-loop turn the delegate hears it start and then finish, or fail
// with the error set by SetLoadFailure. HTML strings are kept and always load.
class WebView : public View
{
public:
    explicit WebView(const Rect& frame);
    // Loads not yet reported are dropped.
    ~WebView() override;

    const Color& BackgroundColor() const { return m_Background; }
    void SetBackgroundColor(const Color& color) { m_Background = color; }
    bool ScalesPageToFit() const { return m_ScalesPageToFit; }
    void SetScalesPageToFit(bool scales) { m_ScalesPageToFit = scales; }
    WebViewDelegate* Delegate() const { return m_Delegate; }
    void SetDelegate(WebViewDelegate* delegate) { m_Delegate = delegate; }

    // A request without a URL loads nothing.
    void LoadRequest(const std::optional<std::string>& url);
    void LoadHTMLString(const std::string& html, const std::string& baseURL);

    // The URLs requested, oldest first, and the HTML string loaded last.
    const std::vector<std::string>& Requests() const { return m_Requests; }
    const std::string& HTML() const { return m_HTML; }
    const std::string& HTMLBaseURL() const { return m_BaseURL; }

    // Requests of every web view fail with this error from now on; null
    // lets them load again.
    static void SetLoadFailure(const std::optional<WebError>& error);

private:
    void ScheduleLoad(std::optional<WebError> failure);

    Color m_Background = Color::Clear();
    bool m_ScalesPageToFit = false;
    WebViewDelegate* m_Delegate = nullptr;
    std::vector<std::string> m_Requests;
    std::string m_HTML;
    std::string m_BaseURL;
    std::vector<uint64_t> m_Pending;
};
} // namespace sys
