/*
 * Puts a web view and a Close button into the key window and takes them out again. The constructor
 * builds both, load attaches them and requests the page, and action detaches them but keeps them,
 * so load can show them again. A failed load is answered with a small HTML page in the same view.
 */
#include "Classes/UI/WebViewController.h"

#include "Platform/System/Application.h"
#include "Runtime/Platform/iOS/EngineInterface.h"

// The frames are fixed and stack without a gap: the page covers 16 to 448, and the button starts
// at 448 and ends at 480.
WebViewController::WebViewController()
    : m_webView(std::make_unique<sys::WebView>(sys::Rect{0.0, 16.0, 320.0, 432.0})),
      m_closeButton(std::make_unique<sys::Button>(sys::Button::kTypeRoundedRect))
{
    m_webView->SetBackgroundColor(sys::Color::White());
    m_webView->SetScalesPageToFit(true);
    m_webView->SetDelegate(this);
    m_closeButton->SetFrame(sys::Rect{0.0, 448.0, 320.0, 32.0});
    m_closeButton->SetTitle("Close");
    m_closeButton->SetBackgroundColor(sys::Color::Clear());
    m_closeButton->SetTouchUpInsideAction([this](sys::Button& button) { action(&button); });
}

// The delegate is cleared first, so the web view cannot call back into an object being destroyed.
WebViewController::~WebViewController()
{
    m_webView->SetDelegate(nullptr);
    m_webView->RemoveFromSuperview();
    m_closeButton->RemoveFromSuperview();
}

void WebViewController::load(const std::string& url)
{
    if (sys::Window* window = sys::Window::KeyWindow())
    {
        window->AddSubview(m_webView.get());
        window->AddSubview(m_closeButton.get());
    }
    if (sys::Application* application = sys::Application::Shared())
        application->SetStatusBarHidden(false);
    m_webView->LoadRequest(sys::URLWithString(url));
}

void WebViewController::action(sys::Button*)
{
    m_webView->RemoveFromSuperview();
    m_closeButton->RemoveFromSuperview();
    if (sys::Application* application = sys::Application::Shared())
        application->SetStatusBarHidden(true);
    // The engine may not have filled in this entry; closing then only changes the views and the
    // status bar.
    const KavelEngineInterface& engine = GetKavelEngineInterface();
    if (engine.setPlayerPause != nullptr)
        engine.setPlayerPause(0, true);
}

void WebViewController::WebViewDidFailLoadWithError(sys::WebView& webView, const sys::WebError& error)
{
    webView.LoadHTMLString(WebViewErrorPage(error.localizedDescription), std::string());
}

// Each input character is handled once, so the ampersands it writes are not escaped again: "R&D"
// grows from 3 to 7 characters. Bytes of multi-byte UTF-8 characters match no case and pass
// through unchanged.
std::string WebViewErrorPage(const std::string& description)
{
    std::string escaped;
    escaped.reserve(description.size());
    for (char c : description)
    {
        switch (c)
        {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
            break;
        }
    }
    return "<html><center><font size=+5 color='red'>An error occurred:<br>" + escaped + "</font></center></html>";
}
