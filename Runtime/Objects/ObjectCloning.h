#pragma once

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/ObjectTypes.h"

class Object;
class Transform;
struct Quaternionf;
struct Vector3f;

struct TempRemapEntry
{
    InstanceID source;
    InstanceID clone;
};
// The id pairs of one clone operation; sorted by source id once every clone
// is produced.
using TempRemapTable = dynamic_array<TempRemapEntry>;

// A game object is cloned with its whole transform hierarchy, a component
// with its game object's hierarchy, anything else alone. References among
// the copied objects point at the copies; all others stay. Null when the
// clone could not be made (nothing is left behind then).
Object* CloneObject(Object& source);
// Under the parent; with keepWorldPose the clone keeps the source's world pose.
Object* CloneObjectWithParent(Object& source, Transform* parent, bool keepWorldPose);
// With the clone's transform at the world position and rotation.
Object* CloneObjectAt(Object& source, const Vector3f& position, const Quaternionf& rotation);
Object* CloneObjectAtWithParent(Object& source, Transform* parent, const Vector3f& position,
                                const Quaternionf& rotation);

// The clone, neither named nor awake; the table holds every clone made.
Object* CloneObjectImpl(Object& source, Transform* parent, TempRemapTable& table);
// Clears every clone's hide flags and wakes all clones (mode 4).
void AwakeClonedObjects(const TempRemapTable& table);
// Instantiation with the awake calls held back, for callers that set the
// clones up first (network instantiation assigns view ids): the clone, named
// "(Clone)", with its transform at the world position and rotation and no
// parent. Nothing is woken until AwakeInstantiatedObjects runs the queue.
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation,
                          TempRemapTable& awakeQueue);
// Clears the queued clones' hide flags and wakes them as instantiated.
void AwakeInstantiatedObjects(const TempRemapTable& awakeQueue);

// The world pose of from's transform onto to's transform.
void CopyWorldTransform(Object& from, Object& to);
