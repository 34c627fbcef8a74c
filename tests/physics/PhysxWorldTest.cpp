// The world's life cycle: creation lines, fixed steps, the report rule and the debugger link.
#include "TestScene.h"

#include "support/TestUtil.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const std::vector<std::string> kCreationLines = {
    "Physx Foundation created!", "Physx Main Object created!", "Physx Cooking created!",
    "Player Character Controller created!"};

TEST(PhysxWorld, InitialisePrintsTheCreationLinesAndPlacesTheCub) {
    Physx physx;
    CaptureStdout out;
    EXPECT_TRUE(physx.initialise());
    EXPECT_EQ(out.lines(), kCreationLines);
    ASSERT_NE(physx.playerController, nullptr);
    const glm::dvec3 centre = physx.playerController->getPosition();
    EXPECT_NEAR(centre.x, -9.26916, 1e-5);
    EXPECT_NEAR(centre.y, 14.4, 1e-5);
    EXPECT_NEAR(centre.z, -15.9479, 1e-5);
    EXPECT_NEAR(physx.playerController->getFootPosition().y, 14.4 - 0.251, 1e-5);
    physx.releaseAll();
    EXPECT_EQ(physx.scene, nullptr);
    EXPECT_EQ(physx.playerController, nullptr);
}

TEST(PhysxWorld, TheClockCountsFromTheProgramStart) {
    // Counting from the machine's uptime would leave a float too coarse for the debounce times.
    const float first = nowSeconds();
    EXPECT_GE(first, 0.0f);
    EXPECT_LT(first, 600.0f);
    while (nowSeconds() == first) {
    }
    EXPECT_LT(nowSeconds() - first, 0.01f) << "fine-grained near the start";
}

TEST(PhysxWorld, StepsAsTheFrameClockSaysAndAtMostSixAFrame) {
    struct Case {
        std::vector<float> frames;
        std::vector<uint64_t> stepsAfterEach;
        float ahead; // how far the steps run reach past the frames' time
    };
    const Case cases[] = {
        // A step is taken as soon as a frame reaches into it.
        {{0.04f}, {3}, 3.0f / 60.0f - 0.04f},
        {{0.01f, 0.01f}, {1, 2}, 2.0f / 60.0f - 0.02f},
        {{0.1f}, {6}, 0.0f},
        // A stall runs six steps and drops the time beyond them, not just this once: the frame
        // after it runs only what its own time asks for.
        {{1.005f, 1.0f / 60.0f}, {6, 7}, 0.0f},
        {{0.11f, 0.11f}, {6, 12}, 0.0f},
        // Three slices a little short of a step each still make three steps.
        {{0.05f / 3.0f, 0.05f / 3.0f, 0.05f / 3.0f}, {1, 2, 3}, 0.0f},
    };
    for (const Case& c : cases) {
        TestWorld world;
        int before = 0;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const int ran = world.physx.stepSimulation(c.frames[i], [&](float stepSize) {
                EXPECT_EQ(stepSize, 1.0f / 60.0f);
                ++before;
            });
            EXPECT_EQ(world.physx.stepCount, c.stepsAfterEach[i]) << "frame " << i;
            EXPECT_EQ(static_cast<uint64_t>(before), world.physx.stepCount) << "frame " << i;
            EXPECT_EQ(static_cast<uint64_t>(ran),
                      c.stepsAfterEach[i] - (i == 0 ? 0 : c.stepsAfterEach[i - 1]));
        }
        EXPECT_NEAR(world.physx.steps.ahead, c.ahead, 1e-5f);
    }
}

TEST(PhysxWorld, OnlyTriggersAndCubBodyPairsReport) {
    const FilterData none{0, 0, 0, 0}, cub{1, 2, 0, 0}, body{2, 1, 0, 0};
    struct Case {
        uint32_t attributes0;
        FilterData data0;
        FilterData data1;
        uint32_t flags;
    };
    const Case cases[] = {
        {0, cub, body, 1029},                    // the cub meets a rock: touch found
        {0, body, cub, 1029},                    // either order
        {0, body, body, 1025},                   // two rocks: collide, no report
        {0, cub, none, 1025},                    // the cub and the level
        {kFilterObjectTrigger, none, cub, 1044}, // triggers always report found and lost
        {kFilterObjectTrigger, none, none, 1044},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(contactReportFilterShader(c.attributes0, c.data0, 0, c.data1), c.flags);
    }
}

class CountingPhysx : public Physx {
public:
    void onContact(const ContactPairHeader& header, const ContactPair* pairs,
                   uint32_t count) override {
        contacts += static_cast<int>(count);
        Physx::onContact(header, pairs, count);
    }
    int contacts = 0;
};

TEST(PhysxWorld, BodiesTouchingEachOtherDoNotReportButTheCubDoes) {
    CountingPhysx physx;
    GameStatus status;
    physx.setStatus(&status);
    {
        CaptureStdout quiet;
        physx.initialise();
        physx.createStaticCollision({floorModel()});
    }
    // A small box dropped onto a bigger one comes to rest on it.
    physx.createMovableBody(boxModel({0, 0, 0}, {0.4f, 0.4f, 0.4f}), 2.0f);
    btRigidBody* upper =
        physx.createMovableBody(boxModel({0.2f, 0.45f, 0}, {0.4f, 0.85f, 0.4f}), 3.0f);
    physx.playerController->setPosition({3.0, 3.0, 3.0});
    for (int i = 0; i < 60; ++i) {
        physx.stepSimulation(1.0f / 60.0f);
    }
    EXPECT_EQ(physx.contacts, 0);
    EXPECT_NEAR(physx.globalPose(upper)[3][1], -0.05f, 0.03f) << "resting on the lower box";

    physx.playerController->setPosition({-0.05, 0.25, 0.2}); // against the lower box's side
    physx.stepSimulation(1.0f / 60.0f);
    EXPECT_EQ(physx.contacts, 1);
    EXPECT_FLOAT_EQ(physx.playerSpeed, 1.25f);
    physx.stepSimulation(1.0f / 60.0f);
    EXPECT_EQ(physx.contacts, 1) << "a touch is reported when found, not while it lasts";
}

// A stand-in debugger listening on the port the game connects to. Other test processes may
// connect too, so it keeps every connection's text apart.
class Listener {
public:
    Listener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(5425);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        listening_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                     listen(fd_, 8) == 0;
    }
    ~Listener() {
        for (const pollfd& p : clients_) {
            close(p.fd);
        }
        close(fd_);
    }
    bool listening() const { return listening_; }
    // Reads until some connection's text contains `mark` followed by a full record, or time-out.
    std::string streamWith(const std::string& mark, int timeoutMilliseconds) {
        for (int waited = 0; waited < timeoutMilliseconds; waited += 10) {
            pollfd incoming{fd_, POLLIN, 0};
            if (poll(&incoming, 1, 0) == 1) {
                clients_.push_back(pollfd{accept(fd_, nullptr, nullptr), POLLIN, 0});
                texts_.emplace_back();
            }
            poll(clients_.data(), clients_.size(), 10);
            for (size_t i = 0; i < clients_.size(); ++i) {
                char buffer[4096];
                const ssize_t n = (clients_[i].revents & POLLIN) != 0
                                      ? recv(clients_[i].fd, buffer, sizeof(buffer), 0)
                                      : 0;
                if (n > 0) {
                    texts_[i].append(buffer, static_cast<size_t>(n));
                }
                const size_t at = texts_[i].find(mark);
                if (at != std::string::npos && texts_[i].find("end\n", at) != std::string::npos) {
                    return texts_[i];
                }
            }
        }
        return {};
    }

private:
    int fd_ = -1;
    bool listening_ = false;
    std::vector<pollfd> clients_;
    std::vector<std::string> texts_;
};

TEST(PhysxWorld, ADebuggerListeningReceivesEveryStepAsText) {
    Listener debugger;
    ASSERT_TRUE(debugger.listening()) << "port 5425 is taken";
    Physx physx;
    CaptureStdout out;
    physx.initialise();
    EXPECT_EQ(out.lines(), kCreationLines) << "the link adds no console lines";
    ASSERT_TRUE(physx.visualDebugger->isConnected());
    btRigidBody* box = physx.createMovableBody(boxModel({0, 0, 0}, {1, 1, 1}), 2.0f);
    ASSERT_NE(box, nullptr);
    physx.playerController->setPosition({1.2345, 6.789, -3.21});
    physx.stepSimulation(2.0f / 60.0f);

    const std::vector<std::string> lines =
        splitLines(debugger.streamWith("step 2 0.03333\npose 1 1.23450 ", 2000));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "step 1 0.01667");
    EXPECT_EQ(lines[1], "pose 1 1.23450 6.78900 -3.21000 0.00000 0.00000 0.00000 1.00000");
    EXPECT_EQ(lines[2].rfind("pose 2 ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "end");
    EXPECT_EQ(lines[4], "step 2 0.03333");
    EXPECT_EQ(lines[7], "end");
}

TEST(PhysxWorld, WithoutADebuggerTheWorldRunsTheSame) {
    Physx physx;
    CaptureStdout out;
    physx.initialise();
    EXPECT_EQ(out.lines(), kCreationLines);
    physx.stepSimulation(0.05f);
    EXPECT_EQ(physx.stepCount, 3u);
}

} // namespace
