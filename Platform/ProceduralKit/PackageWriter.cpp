/*
 * Collects graphs in memory and serialises them as one "KPK1" package. Inputs and outputs attach
 * to the graph added last, and an unnamed graph is started when there is none. Nothing is
 * validated here: UIDs, types and generators are judged by the parser that reads the bytes.
 */
#include "Platform/ProceduralKit/PackageWriter.h"

#include "Platform/ProceduralKit/KitBytes.h"

namespace kit
{
void PackageWriter::AddGraph(const std::string& name)
{
    m_Graphs.push_back(Graph{name, {}, {}});
}

void PackageWriter::AddInput(uint32_t uid, uint32_t type, const std::string& name, float d0, float d1, float d2,
                             float d3)
{
    if (m_Graphs.empty())
        AddGraph("");
    m_Graphs.back().inputs.push_back(Input{uid, type, name, {d0, d1, d2, d3}});
}

void PackageWriter::AddOutput(uint32_t uid, uint32_t generator, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    if (m_Graphs.empty())
        AddGraph("");
    m_Graphs.back().outputs.push_back(Output{uid, generator, {a, b, c, d}});
}

std::vector<uint8_t> PackageWriter::Bytes() const
{
    // Each list is preceded by its count, and the field order must match what ParsePackage reads,
    // since the format carries no field tags.
    ByteWriter w;
    w.Raw("KPK1");
    w.U32(static_cast<uint32_t>(m_Graphs.size()));
    for (const Graph& g : m_Graphs)
    {
        w.Str(g.name);
        w.U32(static_cast<uint32_t>(g.inputs.size()));
        for (const Input& in : g.inputs)
        {
            w.U32(in.uid);
            w.U32(in.type);
            w.Str(in.name);
            for (float f : in.defaults)
                w.F32(f);
        }
        w.U32(static_cast<uint32_t>(g.outputs.size()));
        for (const Output& out : g.outputs)
        {
            w.U32(out.uid);
            w.U32(out.generator);
            for (uint32_t a : out.args)
                w.U32(a);
        }
    }
    return w.bytes;
}
} // namespace kit
