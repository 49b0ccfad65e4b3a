#pragma once

#include <functional>

namespace sys
{
// Calls its target once per display refresh while it is neither paused nor
// invalidated. The driver decides when a refresh happens.
class DisplayLink
{
public:
    explicit DisplayLink(std::function<void()> target);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    void Invalidate();
    bool IsValid() const { return m_Valid; }
    void SetPaused(bool paused) { m_Paused = paused; }
    bool IsPaused() const { return m_Paused; }
    // The link fires on every interval-th refresh (values below 1 count as 1),
    // counting from the refresh after the change.
    void SetFrameInterval(int interval);
    int FrameInterval() const { return m_FrameInterval; }

    // Fires every live, unpaused link once (the driver's refresh). Links made
    // or invalidated by a target take effect from the next refresh.
    static void FireAll();
    static int LiveCount();

private:
    std::function<void()> m_Target;
    bool m_Valid = true;
    bool m_Paused = false;
    int m_FrameInterval = 1;
    int m_RefreshesSinceFire = 0;
};
} // namespace sys
