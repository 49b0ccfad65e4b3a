/*
 * Keeps a list of live links and calls their targets on a refresh. The constructor adds a link,
 * Invalidate or the destructor removes it, and FireAll walks the list in order of creation.
 */
#include "Platform/System/DisplayLink.h"

#include <algorithm>
#include <vector>

namespace sys
{
namespace
{
std::vector<DisplayLink*>& Links()
{
    static std::vector<DisplayLink*> links;
    return links;
}
} // namespace

DisplayLink::DisplayLink(std::function<void()> target) : m_Target(std::move(target))
{
    Links().push_back(this);
}

DisplayLink::~DisplayLink()
{
    Invalidate();
}

void DisplayLink::Invalidate()
{
    if (!m_Valid)
        return;
    m_Valid = false;
    std::vector<DisplayLink*>& links = Links();
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
}

void DisplayLink::FireAll()
{
    // Targets can change the list, so a copy is walked; a link made during this refresh is not in
    // it and waits for the next.
    const std::vector<DisplayLink*> snapshot = Links();
    for (DisplayLink* link : snapshot)
    {
        // A target may invalidate (or destroy) another link of this refresh.
        const std::vector<DisplayLink*>& live = Links();
        if (std::find(live.begin(), live.end(), link) == live.end() || link->m_Paused)
            continue;
        // With interval 3, two refreshes only count and the third fires; a paused link does not
        // count.
        if (++link->m_RefreshesSinceFire < link->m_FrameInterval)
            continue;
        link->m_RefreshesSinceFire = 0;
        link->m_Target();
    }
}

void DisplayLink::SetFrameInterval(int interval)
{
    m_FrameInterval = interval < 1 ? 1 : interval;
    m_RefreshesSinceFire = 0;
}

int DisplayLink::LiveCount()
{
    return static_cast<int>(Links().size());
}
} // namespace sys
