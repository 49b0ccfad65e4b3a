#pragma once

#include "Platform/System/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sys
{
struct DecodedImage;

// Modal presentation. Nothing animates here: a presented controller is on
// screen at once; every presentation and dismissal is recorded.
struct PresentationRecord
{
    ViewController* presenter = nullptr;
    ViewController* controller = nullptr;
    bool animated = false;
    bool dismissed = false; // a dismissal rather than a presentation
};
void PresentViewController(ViewController& presenter, ViewController* controller, bool animated);
// Dismisses what the presenter presents (nothing when it presents nothing).
void DismissViewController(ViewController& presenter, bool animated);
const std::vector<PresentationRecord>& PresentationLog();
void ClearPresentationLog();

// An alert with a title, a message and buttons; recorded when shown.
struct AlertView
{
    std::string title;
    std::string message;
    std::string cancelButtonTitle;
    std::vector<std::string> otherButtonTitles;
};
void ShowAlertView(const AlertView& alert);
const std::vector<AlertView>& ShownAlerts();
void ClearShownAlerts();

// One item a share sheet offers.
struct ActivityItem
{
    enum class Kind
    {
        Text,
        URL,
        Image
    };
    Kind kind = Kind::Text;
    std::string text; // the text or the address
    std::shared_ptr<DecodedImage> image;
};

// The system share sheet: its items and its values set by key.
class ActivityViewController : public ViewController
{
public:
    explicit ActivityViewController(std::vector<ActivityItem> items) : m_Items(std::move(items)) {}
    const std::vector<ActivityItem>& Items() const { return m_Items; }
    void SetValueForKey(const std::string& key, const std::string& value);
    // Empty when the key was never set.
    std::string ValueForKey(const std::string& key) const;

private:
    std::vector<ActivityItem> m_Items;
    std::vector<std::pair<std::string, std::string>> m_Values;
};
} // namespace sys
