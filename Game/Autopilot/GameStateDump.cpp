/*
 * Builds one text from writers kept in a process-wide list. Registration keeps that list sorted,
 * so a dump just walks it, gives each writer a fresh string and adds the header and, where
 * missing, the last newline. The scene writer sorts its own lines as well, so the order in which
 * objects are found never shows. Nothing here locks, and a writer must not register or unregister
 * sections, since the dump is iterating over the same vector.
 */
#include "Game/Autopilot/GameStateDump.h"

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/Transform.h"

#include <cstdio>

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

// The list is built on first use, so a registration made during static initialization finds it
// ready.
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
    // Names are unique after the removal above, so rank and name fix the order whatever the order
    // of registration.
    std::stable_sort(sections.begin(), sections.end(), [](const DumpSection& a, const DumpSection& b)
                     { return std::tie(a.rank, a.name) < std::tie(b.rank, b.name); });
}

void UnregisterDumpSection(const std::string& name)
{
    std::vector<DumpSection>& sections = DumpSections();
    sections.erase(std::remove_if(sections.begin(), sections.end(), [&](const DumpSection& s) { return s.name == name; }),
                   sections.end());
}

void RegisterSceneDumpSection()
{
    RegisterDumpSection(0, "scene",
                        [](std::string& out)
                        {
                            const RuntimeScene* scene = GetRuntimeSceneManager().GetActiveScene();
                            out += "build index " + std::to_string(scene != nullptr ? scene->GetBuildIndex() : -1) + "\n";
                            dynamic_array<Object*> objects;
                            Object::FindObjectsOfType(GameObject::kClassID, objects);
                            std::vector<std::string> lines;
                            for (Object* object : objects)
                            {
                                auto* go = static_cast<GameObject*>(object);
                                const Transform* transform = go->QueryTransform();
                                if (go->GetHideFlags() != 0 || transform == nullptr)
                                    continue;
                                std::string path = go->GetName();
                                // Prepends one ancestor per step: for C under B under A, the path
                                // grows from "C" to "B/C" to "A/B/C".
                                for (const Transform* t = transform->GetParent(); t != nullptr; t = t->GetParent())
                                    path = std::string(t->GetGameObject().GetName()) + "/" + path;
                                const Vector3f p = transform->GetLocalPosition();
                                // A "%.9g" float takes at most 15 characters, so the longest text,
                                // with " inactive" and the terminator, needs 58 bytes.
                                char numbers[96];
                                // Nine significant digits tell every float apart.
                                std::snprintf(numbers, sizeof numbers, " %.9g %.9g %.9g %s", p.x, p.y, p.z,
                                              go->IsActiveInHierarchy() ? "active" : "inactive");
                                lines.push_back(path + numbers);
                            }
                            // Siblings may share a name and so a path; sorting whole lines then
                            // orders them by their numbers' text.
                            std::sort(lines.begin(), lines.end());
                            for (const std::string& line : lines)
                                out += line + "\n";
                        });
}

std::string DumpGameState()
{
    std::string out;
    for (const DumpSection& section : DumpSections())
    {
        out += "[" + section.name + "]\n";
        // With a body of its own, an empty section prints its header alone, and the newline check
        // can't mistake the header's newline for the section's.
        std::string body;
        section.writer(body);
        if (!body.empty() && body.back() != '\n')
            body += '\n';
        out += body;
    }
    return out;
}
} // namespace kvauto
