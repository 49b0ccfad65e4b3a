/*
 * Keeps modal presentation and alerts as plain state: presenting or dismissing updates the
 * presenter's link and appends to a log, and showing an alert only stores a copy. The logs grow
 * until they are cleared.
 */
#include "Platform/System/ModalViews.h"

namespace sys
{
namespace
{
// Main thread only, as UIKit is.
std::vector<PresentationRecord>& Presentations()
{
    static std::vector<PresentationRecord> log;
    return log;
}

std::vector<AlertView>& Alerts()
{
    static std::vector<AlertView> alerts;
    return alerts;
}
} // namespace

void PresentViewController(ViewController& presenter, ViewController* controller, bool animated)
{
    if (controller == nullptr)
        return;
    presenter.SetPresentedViewController(controller);
    // The record holds raw pointers and keeps neither controller alive, so clear the log before
    // following entries whose controllers may be gone.
    Presentations().push_back({&presenter, controller, animated, false});
}

void DismissViewController(ViewController& presenter, bool animated)
{
    // Fetched before the link is cleared, because the record must still name the dismissed
    // controller.
    ViewController* shown = presenter.PresentedViewController();
    if (shown == nullptr)
        return;
    presenter.SetPresentedViewController(nullptr);
    Presentations().push_back({&presenter, shown, animated, true});
}

const std::vector<PresentationRecord>& PresentationLog()
{
    return Presentations();
}

void ClearPresentationLog()
{
    Presentations().clear();
}

void ShowAlertView(const AlertView& alert)
{
    Alerts().push_back(alert);
}

const std::vector<AlertView>& ShownAlerts()
{
    return Alerts();
}

void ClearShownAlerts()
{
    Alerts().clear();
}

void ActivityViewController::SetValueForKey(const std::string& key, const std::string& value)
{
    // Overwrites in place, so each key has one entry and keeps the position of its first setting.
    for (auto& entry : m_Values)
    {
        if (entry.first == key)
        {
            entry.second = value;
            return;
        }
    }
    m_Values.emplace_back(key, value);
}

std::string ActivityViewController::ValueForKey(const std::string& key) const
{
    for (const auto& entry : m_Values)
        if (entry.first == key)
            return entry.second;
    return {};
}
} // namespace sys
