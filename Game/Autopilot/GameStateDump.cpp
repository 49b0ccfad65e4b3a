#include "Game/Autopilot/GameStateDump.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace kvauto
{
namespace
{
struct DumpSection
{
    int rank;
    std::string name;
    DumpSectionWriter writer;
};

std::vector<DumpSection>& DumpSections()
{
    static std::vector<DumpSection> sections;
    return sections;
}
} // namespace

void RegisterDumpSection(int rank, const std::string& name, DumpSectionWriter writer)
{
    UnregisterDumpSection(name);
    std::vector<DumpSection>& sections = DumpSections();
    sections.push_back({rank, name, std::move(writer)});
    std::stable_sort(sections.begin(), sections.end(), [](const DumpSection& a, const DumpSection& b)
                     { return std::tie(a.rank, a.name) < std::tie(b.rank, b.name); });
}

void UnregisterDumpSection(const std::string& name)
{
    std::vector<DumpSection>& sections = DumpSections();
    sections.erase(std::remove_if(sections.begin(), sections.end(), [&](const DumpSection& s) { return s.name == name; }),
                   sections.end());
}

std::string DumpGameState()
{
    std::string out;
    for (const DumpSection& section : DumpSections())
    {
        out += "[" + section.name + "]\n";
        std::string body;
        section.writer(body);
        if (!body.empty() && body.back() != '\n')
            body += '\n';
        out += body;
    }
    return out;
}
} // namespace kvauto
