// Units and groups: the graph edits and the DSP and ChannelGroup calls.

#include "Platform/AudioKit/KitInternal.h"

#include <algorithm>
#include <cstring>

namespace audiokit
{
namespace
{
// Edits the DSP graph and the group tree. An edge is stored twice, in the puller's inputs and in
// the source's outputs, and Connect and Disconnect change both lists together. A group is a chain
// that runs from its head through added DSPs down to its own unit, and the parent group's unit
// pulls from that head. The public methods take the kit lock, then go through Call, whose injected
// result can end them before anything is read or changed.
void Erase(KitVector<DspImpl*>& list, DspImpl* unit)
{
    auto it = std::find(list.begin(), list.end(), unit);
    if (it != list.end())
        list.erase(it);
}

// True when from pulls (directly or not) from unit.
bool PullsFrom(const DspImpl* from, const DspImpl* unit)
{
    // A unit counts as pulling from itself, so addInput also refuses a unit as its own input. The
    // recursion ends because addInput turns down edges that would close a loop.
    if (from == unit)
        return true;
    for (const DspImpl* i : from->inputs)
        if (PullsFrom(i, unit))
            return true;
    return false;
}

// Units that remove and release refuse with FMOD_ERR_BADCOMMAND and addDSP with
// FMOD_ERR_INVALID_PARAM, because groups, channels and the system keep pointers to them.
bool OwnUnit(const DspImpl* d)
{
    return d->kind == UnitKind::Group || d->kind == UnitKind::Channel || d->kind == UnitKind::Soundcard ||
           d->kind == UnitKind::Reverb;
}
} // namespace

// Does not look for an existing edge: connecting the same pair twice gives two entries on each
// side, and Disconnect takes away one of them.
void Connect(DspImpl* output, DspImpl* input)
{
    output->inputs.push_back(input);
    input->outputs.push_back(output);
}

void Disconnect(DspImpl* output, DspImpl* input)
{
    Erase(output->inputs, input);
    Erase(input->outputs, output);
}

// Each Disconnect shortens the list being emptied by one, which ends the loops. The neighbours are
// not joined to each other; RemoveUnit does that.
void DisconnectAll(DspImpl* unit, bool inputs, bool outputs)
{
    if (inputs)
        while (!unit->inputs.empty())
            Disconnect(unit, unit->inputs.back());
    if (outputs)
        while (!unit->outputs.empty())
            Disconnect(unit->outputs.back(), unit);
}

void RemoveUnit(DspImpl* unit)
{
    // Holding the kit lock is not enough here, since the mixer lets go of it during a DSP read
    // callback and may still be inside the unit.
    WaitIdle(unit);
    // A group whose head goes away takes the next unit down the chain as its head, or its own unit
    // if there is none. This must read the inputs before they are disconnected.
    for (GroupImpl* g : unit->sys->groups)
        if (g->head == unit)
            g->head = unit->inputs.empty() ? g->unit : unit->inputs.front();
    // Copies, because DisconnectAll empties the unit's own lists before the neighbours are joined.
    const KitVector<DspImpl*> ins = unit->inputs;
    const KitVector<DspImpl*> outs = unit->outputs;
    DisconnectAll(unit, true, true);
    // Every former output now pulls from every former input: 2 outputs and 3 inputs make 6 edges.
    // With either side empty, nothing is joined.
    for (DspImpl* o : outs)
        for (DspImpl* i : ins)
            Connect(o, i);
}

DspImpl* NewUnit(SystemImpl* sys, UnitKind kind, const char* name)
{
    DspImpl* d = new DspImpl;
    d->sys = sys;
    d->kind = kind;
    // Copies at most 31 characters; the last byte of the zeroed 32-byte name stays 0, so a longer
    // name is cut but still terminated.
    std::strncpy(d->name, name, sizeof d->name - 1);
    // Callbacks find the public DSP handle in the state. The static_cast picks the FMOD::DSP base
    // first, so the address is the one callers of the public class use.
    d->state.instance = reinterpret_cast<FMOD_DSP*>(static_cast<FMOD::DSP*>(d));
    sys->units.push_back(d);
    return d;
}

// Leaves a gap where the unit was and does not update any group's head, so a unit in a chain has
// to go through RemoveUnit first.
void DeleteUnit(DspImpl* unit)
{
    WaitIdle(unit);
    DisconnectAll(unit, true, true);
    Erase(unit->sys->units, unit);
    delete unit;
}
} // namespace audiokit

using namespace audiokit;

namespace
{
DspImpl* Impl(FMOD::DSP* d)
{
    return static_cast<DspImpl*>(d);
}
GroupImpl* Impl(FMOD::ChannelGroup* g)
{
    return static_cast<GroupImpl*>(g);
}
} // namespace

// ---------------------------------------------------------------- DSP

FMOD_RESULT FMOD::DSP::getOutput(int index, DSP** output, DSPConnection** outputconnection)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("DSP::getOutput", index, output, outputconnection))
        return r;
    DspImpl* d = Impl(this);
    if (output == nullptr || index < 0 || index >= static_cast<int>(d->outputs.size()))
        return FMOD_ERR_INVALID_PARAM;
    *output = d->outputs[static_cast<size_t>(index)];
    // The kit hands out no connection objects, so a caller that asks for one gets null.
    if (outputconnection)
        *outputconnection = nullptr;
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::getInput(int index, DSP** input, DSPConnection** inputconnection)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("DSP::getInput", index, input, inputconnection))
        return r;
    DspImpl* d = Impl(this);
    if (input == nullptr || index < 0 || index >= static_cast<int>(d->inputs.size()))
        return FMOD_ERR_INVALID_PARAM;
    *input = d->inputs[static_cast<size_t>(index)];
    if (inputconnection)
        *inputconnection = nullptr;
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::getNumInputs(int* numinputs)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("DSP::getNumInputs", numinputs))
        return r;
    return StoreOut(numinputs, static_cast<int>(Impl(this)->inputs.size()));
}

FMOD_RESULT FMOD::DSP::getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("DSP::getInfo", name, version, channels, configwidth, configheight))
        return r;
    DspImpl* d = Impl(this);
    // Copies all 32 bytes whatever the name's length, so the caller's buffer must hold at least
    // 32.
    if (name)
        std::memcpy(name, d->name, sizeof d->name);
    if (version)
        *version = d->desc.version;
    if (channels)
        *channels = d->desc.channels;
    if (configwidth)
        *configwidth = 0;
    if (configheight)
        *configheight = 0;
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::disconnectAll(bool inputs, bool outputs)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("DSP::disconnectAll", inputs, outputs))
        return r;
    DisconnectAll(Impl(this), inputs, outputs);
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::addInput(DSP* target, DSPConnection** connection)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("DSP::addInput", target, connection))
        return r;
    DspImpl* d = Impl(this);
    if (target == nullptr || Impl(target)->sys != d->sys)
        return FMOD_ERR_INVALID_PARAM;
    // Refuses an edge that would close a loop. If A already pulls from B, B.addInput(A) finds B
    // below A and fails; without this, walks along the inputs would never end.
    if (PullsFrom(Impl(target), d))
        return FMOD_ERR_DSP_CONNECTION;
    Connect(d, Impl(target));
    if (connection)
        *connection = nullptr;
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::remove()
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("DSP::remove"))
        return r;
    DspImpl* d = Impl(this);
    if (OwnUnit(d))
        return FMOD_ERR_BADCOMMAND;
    RemoveUnit(d);
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::getUserData(void** userdata)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("DSP::getUserData", userdata))
        return r;
    return StoreOut(userdata, Impl(this)->userdata);
}

FMOD_RESULT FMOD::DSP::setUserData(void* userdata)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("DSP::setUserData", userdata))
        return r;
    Impl(this)->userdata = userdata;
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::getBypass(bool* bypass)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("DSP::getBypass", bypass))
        return r;
    return StoreOut(bypass, Impl(this)->bypass);
}

FMOD_RESULT FMOD::DSP::setBypass(bool bypass)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("DSP::setBypass", bypass))
        return r;
    Impl(this)->bypass = bypass;
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::setActive(bool active)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("DSP::setActive", active))
        return r;
    Impl(this)->active = active;
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::release()
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("DSP::release"))
        return r;
    DspImpl* d = Impl(this);
    if (OwnUnit(d))
        return FMOD_ERR_BADCOMMAND;
    SystemImpl* sys = d->sys;
    // Channels playing this DSP through playDSP end first, while the unit they point to still
    // exists.
    for (size_t i = 0; i < sys->channels.size(); ++i)
        if (sys->channels[i].inUse && sys->channels[i].source == d)
            sys->EndChannel(static_cast<int>(i));
    // The unit leaves the graph before its release callback runs, and its memory goes last because
    // the callback is given the state inside it.
    RemoveUnit(d);
    if (d->desc.release)
        d->desc.release(&d->state);
    DeleteUnit(d);
    return FMOD_OK;
}

// ---------------------------------------------------------------- ChannelGroup

namespace
{
// Moves a child group, with its whole chain, under another parent. A child that has a parent must
// be in that parent's children, as the result of find is erased unchecked.
void Reparent(GroupImpl* child, GroupImpl* parent)
{
    if (child->parent)
    {
        auto& siblings = child->parent->children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), child));
        // The edge runs to the child's head, not its unit, so the DSPs added to the child stay in
        // the path.
        Disconnect(child->parent->unit, child->head);
    }
    child->parent = parent;
    parent->children.push_back(child);
    Connect(parent->unit, child->head);
}
} // namespace

FMOD_RESULT FMOD::ChannelGroup::addGroup(ChannelGroup* group)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("ChannelGroup::addGroup", group))
        return r;
    GroupImpl* g = Impl(this);
    if (group == nullptr || Impl(group)->sys != g->sys || Impl(group) == g->sys->master)
        return FMOD_ERR_INVALID_PARAM;
    // Starts at this group itself, so adding a group to itself is refused too.
    for (GroupImpl* up = g; up != nullptr; up = up->parent)
        if (up == Impl(group))
            return FMOD_ERR_INVALID_PARAM; // a group cannot hold its own ancestor
    Reparent(Impl(group), g);
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("ChannelGroup::addDSP", dsp, connection))
        return r;
    GroupImpl* g = Impl(this);
    if (dsp == nullptr || Impl(dsp)->sys != g->sys || OwnUnit(Impl(dsp)))
        return FMOD_ERR_INVALID_PARAM;
    DspImpl* d = Impl(dsp);
    if (d == g->head)
        return FMOD_OK;
    // A DSP in use elsewhere is taken out first and its neighbours joined. If the chain is head H,
    // d, unit, it becomes H, unit here and ends as d, H, unit.
    if (!d->outputs.empty())
        RemoveUnit(d);
    DspImpl* old = g->head;
    const KitVector<DspImpl*> outs = old->outputs;
    for (DspImpl* o : outs)
    {
        // Swaps the new head into the same place in each puller's inputs, keeping their order, and
        // records the other side of the edge by hand. Disconnect and Connect would move it to the
        // end.
        std::replace(o->inputs.begin(), o->inputs.end(), old, d);
        d->outputs.push_back(o);
    }
    old->outputs.clear();
    Connect(d, old);
    g->head = d;
    if (connection)
        *connection = nullptr;
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::getDSPHead(DSP** dsp)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("ChannelGroup::getDSPHead", dsp))
        return r;
    return StoreOut(dsp, Impl(this)->head);
}

FMOD_RESULT FMOD::ChannelGroup::getParentGroup(ChannelGroup** group)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("ChannelGroup::getParentGroup", group))
        return r;
    // A group without a parent answers null with FMOD_OK.
    return StoreOut(group, Impl(this)->parent);
}

FMOD_RESULT FMOD::ChannelGroup::setVolume(float volume)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("ChannelGroup::setVolume", volume))
        return r;
    // Written as a negated comparison so that NaN is refused along with negative values. Volumes
    // above 1 are clamped: 1.5 is stored as 1.
    if (!(volume >= 0.0f))
        return FMOD_ERR_INVALID_PARAM;
    Impl(this)->volume = std::min(volume, 1.0f);
    return FMOD_OK;
}

namespace audiokit
{
// Expects the group's channels and children to be moved away and the group taken out of its
// parent's children; only the system's group list is updated here.
void FreeGroup(GroupImpl* g)
{
    SystemImpl* sys = g->sys;
    // RemoveUnit moves the head one step down each time until only the group's own unit is left.
    // The DSPs taken out are not deleted and stay in the system's units.
    while (g->head != g->unit)
        RemoveUnit(g->head);
    DeleteUnit(g->unit);
    sys->groups.erase(std::find(sys->groups.begin(), sys->groups.end(), g));
    delete g;
}
} // namespace audiokit

FMOD_RESULT FMOD::ChannelGroup::release()
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("ChannelGroup::release"))
        return r;
    GroupImpl* g = Impl(this);
    SystemImpl* sys = g->sys;
    if (g == sys->master)
        return FMOD_ERR_BADCOMMAND;
    // Channels still playing in the group carry on under the master group; otherwise they would
    // keep a pointer to a freed group.
    for (ChannelState& c : sys->channels)
        if (c.inUse && c.group == g)
        {
            Disconnect(g->unit, c.unit);
            Connect(sys->master->unit, c.unit);
            c.group = sys->master;
        }
    // Reparent takes the child out of this list, so the loop ends when it is empty.
    while (!g->children.empty())
        Reparent(g->children.back(), sys->master);
    auto& siblings = g->parent->children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), g));
    // Cut before FreeGroup, while the head is still the unit the parent pulls from; otherwise
    // removing the chain's DSPs would join the rest of it to the parent.
    Disconnect(g->parent->unit, g->head);
    FreeGroup(g);
    return FMOD_OK;
}
