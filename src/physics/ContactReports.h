#pragma once
// What the physics world tells the game after a step: which objects began or stopped touching.
// Every object carries four filter words; the report rule below decides which touching pairs are
// reported, and the collision groups (PhysicsActor.h) decide which pairs collide at all.
#include <cstdint>

class btCollisionObject;

struct FilterData {
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    uint32_t word3 = 0;
};

// Bit values of a pair's report flags, numbered as the physics tools of the studio know them.
namespace PairFlag {
constexpr uint32_t SolveContact = 1;
constexpr uint32_t NotifyTouchFound = 4;
constexpr uint32_t NotifyTouchLost = 16;
constexpr uint32_t DetectDiscreteContact = 1024;
constexpr uint32_t TriggerDefault = NotifyTouchFound | NotifyTouchLost | DetectDiscreteContact;
constexpr uint32_t ContactDefault = SolveContact | DetectDiscreteContact;
} // namespace PairFlag

// An object's attribute bit that marks a trigger volume.
constexpr uint32_t kFilterObjectTrigger = 0x20;

// The report rule: trigger pairs always report touch found and lost; other pairs report touch
// found only when each object's word0 shares a bit with the other's word1 (the cub 1/2 against a
// movable body 2/1). Returns the pair's flags; no pair is ever suppressed.
uint32_t contactReportFilterShader(uint32_t attributes0, const FilterData& data0,
                                   uint32_t attributes1, const FilterData& data1);

enum class TouchStatus { Found, Lost };

// One trigger report: a trigger volume and the object that entered or left it.
struct TriggerPair {
    const btCollisionObject* triggerActor = nullptr;
    const btCollisionObject* otherActor = nullptr;
    TouchStatus status = TouchStatus::Found;
};

// The two objects of a contact report.
struct ContactPairHeader {
    const btCollisionObject* actors[2] = {nullptr, nullptr};
};

// One contact report between the header's objects; events holds PairFlag bits.
struct ContactPair {
    uint32_t events = 0;
};
