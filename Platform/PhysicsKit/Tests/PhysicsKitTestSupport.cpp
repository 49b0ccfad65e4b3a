#include "Platform/PhysicsKit/Tests/KitFixture.h"
