#pragma once

class Transform;

// The intrusive link by which a scene lists its root transforms. A scene's
// list is circular through a head link whose owner is null; a transform in no
// list has both pointers null. prevNext points at the previous link's next
// field, which is the previous link itself (next is the first field).
struct TransformRootLink
{
    TransformRootLink* next = nullptr;
    TransformRootLink** prevNext = nullptr;
    Transform* owner = nullptr;

    bool IsInList() const { return next != nullptr; }
};
