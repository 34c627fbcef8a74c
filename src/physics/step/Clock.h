#pragma once
// The physics side's clock: seconds as a float, for time stamps of triggers, contacts, jumps and
// moves. Anything that reads time takes a SecondsClock so tests can drive it by hand.
#include <functional>

using SecondsClock = std::function<float()>;

// Monotonic seconds since the program started. Counting from the start instead of the machine's
// uptime keeps the float's 24 bits of precision for the length of a play session.
float nowSeconds();
