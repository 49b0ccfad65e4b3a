#pragma once

#include "Platform/System/View.h"
#include "Platform/System/WebView.h"

#include <memory>
#include <string>

// Shows one web page over the game with a Close button below it.
class WebViewController : public sys::ViewController, public sys::WebViewDelegate
{
public:
    // Makes the views; nothing shows until load:.
    WebViewController();
    // Removes whatever is shown.
    ~WebViewController() override;

    // Shows both views in the key window with the status bar and asks for
    // the page; a string that forms no URL loads nothing.
    void load(const std::string& url);
    // The Close button: removes the views, hides the status bar and lets the
    // player run.
    void action(sys::Button* sender);

    void WebViewDidFailLoadWithError(sys::WebView& webView, const sys::WebError& error) override;

    sys::WebView* webView() const { return m_webView.get(); }
    sys::Button* closeButton() const { return m_closeButton.get(); }

private:
    std::unique_ptr<sys::WebView> m_webView;
    std::unique_ptr<sys::Button> m_closeButton;
};

// The page shown when a load fails: the description escaped for HTML, so an
// address in it cannot add markup.
std::string WebViewErrorPage(const std::string& description);
