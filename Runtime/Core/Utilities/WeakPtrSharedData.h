#pragma once

#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"

// The record that all weak references to one object share. The object creates
// it (holding the first reference) and clears its target when it goes away;
// every weak reference holds a reference of its own, so a reference that
// outlives the object still finds the record and reads a null target.
// Each owner type derives a record that keeps the target pointer.
class WeakPtrSharedData : public ThreadSharedObject
{
public:
    explicit WeakPtrSharedData(MemLabelId label) : m_MemLabel(label) {}
    // Nothing to release: the target is not owned.
    ~WeakPtrSharedData() override;

    // The target, or null once its owner has cleared it.
    virtual void* GetTarget() const = 0;

    // The label the record was allocated with; a holder releases with it.
    MemLabelId GetMemLabel() const { return m_MemLabel; }

private:
    MemLabelId m_MemLabel;
};
