#pragma once

// Builds the kit's graph packages.

#include <cstdint>
#include <string>
#include <vector>

namespace kit
{
class PackageWriter
{
public:
    // Starts a graph; the inputs and outputs added next belong to it.
    void AddGraph(const std::string& name);
    void AddInput(uint32_t uid, uint32_t type, const std::string& name, float d0 = 0, float d1 = 0, float d2 = 0,
                  float d3 = 0);
    void AddOutput(uint32_t uid, uint32_t generator, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0);
    std::vector<uint8_t> Bytes() const;

private:
    struct Input
    {
        uint32_t uid, type;
        std::string name;
        float defaults[4];
    };
    struct Output
    {
        uint32_t uid, generator, args[4];
    };
    struct Graph
    {
        std::string name;
        std::vector<Input> inputs;
        std::vector<Output> outputs;
    };
    std::vector<Graph> m_Graphs;
};
} // namespace kit
