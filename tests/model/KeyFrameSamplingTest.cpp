/*
 * Samples key-framed channels the way the animation code does. findKeySegment picks a segment and
 * a blend factor for a time. The sample functions turn a channel's position, rotation and scaling
 * keys into values, and sampleChannel combines them into one matrix. findChannel looks a channel
 * up by node name. Each test builds its channel with channelWith, and the channel then owns the
 * key arrays, so they are freed with it when its unique_ptr goes.
 */
#include "model/animation/KeyFrameSampling.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {
// Returns a new[] array that the channel takes over; channelWith never calls it with an empty
// vector, so no zero-length array is made.
template <typename T> T* copyKeys(const std::vector<T>& keys) {
    T* copy = new T[keys.size()];
    std::copy(keys.begin(), keys.end(), copy);
    return copy;
}

// The channel owns its key arrays (its destructor frees them).
std::unique_ptr<aiNodeAnim> channelWith(const std::vector<aiVectorKey>& positions,
                                        const std::vector<aiQuatKey>& rotations = {},
                                        const std::vector<aiVectorKey>& scalings = {}) {
    auto channel = std::make_unique<aiNodeAnim>();
    channel->mNumPositionKeys = static_cast<unsigned int>(positions.size());
    // A kind with no keys is a count of zero with a null array.
    channel->mPositionKeys = positions.empty() ? nullptr : copyKeys(positions);
    channel->mNumRotationKeys = static_cast<unsigned int>(rotations.size());
    channel->mRotationKeys = rotations.empty() ? nullptr : copyKeys(rotations);
    channel->mNumScalingKeys = static_cast<unsigned int>(scalings.size());
    channel->mScalingKeys = scalings.empty() ? nullptr : copyKeys(scalings);
    return channel;
}

// Only x varies, so each case can be checked on .x alone.
aiVectorKey xKey(double time, float x) {
    return aiVectorKey(time, aiVector3D(x, 0.0f, 0.0f));
}

// Converts degrees to radians for the axis-and-angle constructor.
aiQuaternion aboutZ(float degrees) {
    return aiQuaternion(aiVector3D(0.0f, 0.0f, 1.0f), degrees * 3.14159265f / 180.0f);
}

// Compared component by component, so q and -q, the same rotation, do not count as near; the
// expected value must have the sign the sampler returns.
void expectQuaternionNear(const aiQuaternion& expected, const aiQuaternion& actual) {
    EXPECT_NEAR(expected.w, actual.w, 1e-5f);
    EXPECT_NEAR(expected.x, actual.x, 1e-5f);
    EXPECT_NEAR(expected.y, actual.y, 1e-5f);
    EXPECT_NEAR(expected.z, actual.z, 1e-5f);
}
} // namespace

struct SegmentCase {
    const char* what;
    float time;
    uint32_t segment;
    float factor;
    float x;
};

// Keys at ticks 2, 4 and 8 with x = 0, 10, 50.
TEST(KeyFrameSampling, FindsTheSegmentAndExtrapolatesOutsideTheKeysAlongTheFirstOne) {
    const std::vector<aiVectorKey> keys = {xKey(2, 0), xKey(4, 10), xKey(8, 50)};
    // The same keys serve as scaling keys, so both samplers are checked against one table.
    const auto channel = channelWith(keys, {}, keys);
    // The factor is (time - start) / (end - start) of the chosen segment: at 5, (5 - 4) / (8 - 4)
    // = 0.25 gives 10 + 0.25 * 40 = 20; at 10, segment 0 gives (10 - 2) / 2 = 4 and 0 + 4 * 10 =
    // 40.
    const SegmentCase cases[] = {
        {"inside the first segment", 3.0f, 0, 0.5f, 5.0f},
        {"inside the second segment", 5.0f, 1, 0.25f, 20.0f},
        {"exactly on a middle key", 4.0f, 1, 0.0f, 10.0f},
        {"before the first key runs backwards", 0.0f, 0, -1.0f, -10.0f},
        {"on the last key falls back to segment 0", 8.0f, 0, 3.0f, 30.0f},
        {"past the last key keeps going along segment 0", 10.0f, 0, 4.0f, 40.0f},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.what);
        const KeySegment segment = findKeySegment(keys.data(), 3, c.time);
        EXPECT_EQ(c.segment, segment.index);
        EXPECT_FLOAT_EQ(c.factor, segment.factor);
        EXPECT_FLOAT_EQ(c.x, sampleTranslation(*channel, c.time).x);
        EXPECT_FLOAT_EQ(c.x, sampleScaling(*channel, c.time).x);
    }
}

TEST(KeyFrameSampling, ASingleKeyHoldsItsValueAsStored) {
    const auto channel = channelWith({aiVectorKey(5.0, aiVector3D(1, 2, 3))},
                                     {aiQuatKey(5.0, aiQuaternion(2.0f, 0.0f, 0.0f, 0.0f))},
                                     {aiVectorKey(5.0, aiVector3D(4, 5, 6))});
    for (float time : {0.0f, 5.0f, 100.0f}) {
        EXPECT_EQ(aiVector3D(1, 2, 3), sampleTranslation(*channel, time));
        EXPECT_EQ(aiVector3D(4, 5, 6), sampleScaling(*channel, time));
        // Not normalised: a lone key is used exactly as the file gives it.
        EXPECT_EQ(aiQuaternion(2.0f, 0.0f, 0.0f, 0.0f), sampleRotation(*channel, time));
    }
}

TEST(KeyFrameSampling, AKindWithoutKeysIsNeutral) {
    const auto channel = channelWith({});
    EXPECT_EQ(aiVector3D(0, 0, 0), sampleTranslation(*channel, 1.0f));
    EXPECT_EQ(aiVector3D(1, 1, 1), sampleScaling(*channel, 1.0f));
    EXPECT_EQ(aiQuaternion(), sampleRotation(*channel, 1.0f));
}

// Before the first key the sampler falls back to segment 0, here ticks 1 to 1, whose zero length
// would make the factor a division by zero; the test expects the first key's x, 3.
TEST(KeyFrameSampling, KeysSharingATimeDoNotTurnThePoseIntoNaN) {
    const std::vector<aiVectorKey> keys = {xKey(1, 3), xKey(1, 7), xKey(2, 9)};
    const auto channel = channelWith(keys);
    EXPECT_FLOAT_EQ(3.0f, sampleTranslation(*channel, 0.5f).x);
}

TEST(KeyFrameSampling, RotationsBlendAlongTheShorterArc) {
    const aiQuaternion quarter = aboutZ(90.0f);
    const aiQuaternion flipped(-quarter.w, -quarter.x, -quarter.y, -quarter.z);
    // Keys at ticks 0 and 2 with no position keys, sampled at tick 1, the midpoint.
    const auto channel = channelWith({}, {aiQuatKey(0.0, aiQuaternion()), aiQuatKey(2.0, flipped)});
    // The negated key is the same quarter turn; halfway is an eighth turn, not the long way round.
    expectQuaternionNear(aboutZ(45.0f), sampleRotation(*channel, 1.0f));
}

TEST(KeyFrameSampling, RotationKeysAreNormalisedBeforeTheyBlend) {
    const aiQuaternion quarter = aboutZ(90.0f);
    const aiQuaternion doubled(2 * quarter.w, 2 * quarter.x, 2 * quarter.y, 2 * quarter.z);
    // Three times the identity and twice a quarter turn; once normalised they are the identity and
    // a quarter turn, so tick 2 of 0 to 4 is halfway, an eighth turn.
    const auto channel = channelWith(
        {}, {aiQuatKey(0.0, aiQuaternion(3.0f, 0.0f, 0.0f, 0.0f)), aiQuatKey(4.0, doubled)});
    expectQuaternionNear(aboutZ(45.0f), sampleRotation(*channel, 2.0f));
    // Just before the last key the result is the normalised quarter turn, not the doubled one.
    expectQuaternionNear(quarter, sampleRotation(*channel, 4.0f * 0.999999f));
}

TEST(KeyFrameSampling, AChannelMatrixScalesThenRotatesThenTranslates) {
    const auto channel =
        channelWith({aiVectorKey(0.0, aiVector3D(1, 2, 3))}, {aiQuatKey(0.0, aboutZ(90.0f))},
                    {aiVectorKey(0.0, aiVector3D(2, 1, 1))});
    // Traced: (1,0,0) scaled by (2,1,1) is (2,0,0), turned 90 degrees about z is (0,2,0), and
    // moved by (1,2,3) is (1,4,3); any other order gives other numbers.
    const aiVector3D moved = sampleChannel(*channel, 0.0f) * aiVector3D(1, 0, 0);
    EXPECT_NEAR(1.0f, moved.x, 1e-5f);
    EXPECT_NEAR(4.0f, moved.y, 1e-5f);
    EXPECT_NEAR(3.0f, moved.z, 1e-5f);
}

TEST(KeyFrameSampling, ChannelsAreFoundByTheExactNodeName) {
    aiAnimation animation;
    animation.mNumChannels = 3;
    animation.mChannels = new aiNodeAnim*[3];
    // A longer name with the same prefix comes first, and the wanted name appears twice, so the
    // first exact match, index 1, must win.
    const char* names[] = {"Arm.L", "Arm", "Arm"};
    for (int i = 0; i < 3; ++i) {
        animation.mChannels[i] = new aiNodeAnim;
        animation.mChannels[i]->mNodeName = aiString(names[i]);
    }
    EXPECT_EQ(animation.mChannels[1], findChannel(animation, aiString("Arm")));
    // Neither a prefix nor a name that differs only in case matches.
    EXPECT_EQ(nullptr, findChannel(animation, aiString("Ar")));
    EXPECT_EQ(nullptr, findChannel(animation, aiString("arm")));
}
