// The size rule every image passes before it is decoded, for textures and the BMP reader alike.
#include "render/overlay/ImageBounds.h"

#include <gtest/gtest.h>

TEST(ImageBounds, SidesFromOneToTheGlLimitAndAPixelBudget) {
    struct Case {
        int64_t width, height, maxSide;
        bool allowed;
    };
    const Case cases[] = {
        {1, 1, 16384, true},
        {512, 512, 16384, true},      // the level's largest texture
        {4096, 4096, 16384, true},    // exactly the budget
        {4097, 4096, 16384, false},   // one column past it
        {16384, 1024, 16384, true},   // a long strip within the budget
        {16384, 16384, 16384, false}, // the one-colour PNG that took gigabytes
        {16385, 1, 16384, false},     // past what GL can hold
        {2048, 4, 1024, false},       // a smaller GL limit holds too
        {0, 16, 16384, false},        // no pixels
        {16, -1, 16384, false},       // a BMP's signed height
        {INT32_MAX, INT32_MAX, INT32_MAX, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.allowed, imageSizeAllowed(c.width, c.height, c.maxSide))
            << c.width << " x " << c.height << " (GL side " << c.maxSide << ")";
    }
}
