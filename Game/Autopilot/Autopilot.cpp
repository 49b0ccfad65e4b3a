#include "Game/Autopilot/Autopilot.h"

#include <utility>

namespace kvauto
{
std::vector<AutopilotRule>& AutopilotRules()
{
    static std::vector<AutopilotRule> rules;
    return rules;
}

void AddAutopilotRule(AutopilotRule rule)
{
    AutopilotRules().push_back(std::move(rule));
}

std::string RunAutopilot(int64_t frame, int years, AutopilotHost& host)
{
    AutopilotFrame call{frame, years, host};
    // By index, on a copy of the acting rule: an action may add rules.
    std::vector<AutopilotRule>& rules = AutopilotRules();
    for (size_t i = 0; i < rules.size(); ++i)
    {
        if (rules[i].condition && rules[i].condition(call))
        {
            const AutopilotRule rule = rules[i];
            if (rule.action)
                rule.action(call);
            return rule.name;
        }
    }
    return std::string();
}
} // namespace kvauto
