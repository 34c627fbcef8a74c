#include "physics/PhysicsActor.h"

#include "physics/Cooking.h"

// Defined here, where the cooked types are complete; members go object first, then the shapes
// it points into.
PhysicsActor::~PhysicsActor() = default;
