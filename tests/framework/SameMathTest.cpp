#include "framework/SameMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velorun {
namespace {

// Correctly rounded values (200-bit arithmetic); the first two are inputs
// where glibc's sinf and cosf are a bit off, the rest cover the quadrants,
// a whole turn's multiples and angles a long turn reaches.
TEST(SameMath, GivesTheCorrectlyRoundedSineAndCosine)
{
    struct Case {
        float x, sine, cosine;
    };
    const Case cases[] = {
        {0x1.4986fp-8f, 0x1.498694p-8f, 0x1.fffe58p-1f},
        {0x1.be34e2p-6f, 0x1.be26c4p-6f, 0x1.ffcf64p-1f},
        {0x1.921fb6p+0f, 0x1.0p+0f, -0x1.777a5cp-25f},
        {0x1.921fb6p+1f, -0x1.777a5cp-24f, -0x1.0p+0f},
        {-0x1.2p+3f, -0x1.a60264p-2f, -0x1.d27faap-1f},
        {0x1.8p+10f, 0x1.e4714ep-3f, -0x1.f17846p-1f},
        {0.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sameSin(c.x), c.sine) << c.x;
        EXPECT_EQ(sameCos(c.x), c.cosine) << c.x;
    }
}

TEST(SameMath, GivesTheCorrectlyRoundedArctangentInEveryQuadrant)
{
    struct Case {
        float y, x, angle;
    };
    const Case cases[] = {
        {0x1.000184p-11f, 0.75f, 0x1.555758p-11f}, // glibc's atan2f: 0x1.555756p-11
        {1.0f, -1.0f, 0x1.2d97c8p+1f},
        {-1.0f, -1.0f, -0x1.2d97c8p+1f},
        {-0.5f, 2.0f, -0x1.f5b76p-3f},
        {3.0f, 0.001f, 0x1.9209dcp+0f},
        {0.0f, -1.0f, 0x1.921fb6p+1f},
        {-0.0f, -1.0f, -0x1.921fb6p+1f},
        {1.0f, 0.0f, 0x1.921fb6p+0f},
        {0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sameAtan2(c.y, c.x), c.angle) << c.y << ", " << c.x;
}

// Against the C library across turns of either sign: never more than its
// last bit apart, so no quadrant or reduction is wrong anywhere.
TEST(SameMath, StaysWithinABitOfTheCLibraryOverManyTurns)
{
    const auto near = [](float a, float b) {
        return a == b || std::nextafter(a, b) == b;
    };
    for (float x = -200.0f; x < 200.0f; x += 0.00731f) {
        ASSERT_PRED2(near, sameSin(x), std::sin(x)) << x;
        ASSERT_PRED2(near, sameCos(x), std::cos(x)) << x;
        ASSERT_PRED2(near, sameAtan2(x, 3.0f), std::atan2(x, 3.0f)) << x;
        ASSERT_PRED2(near, sameAtan2(-3.0f, x), std::atan2(-3.0f, x)) << x;
    }
    EXPECT_TRUE(std::isnan(sameSin(std::numeric_limits<float>::infinity())));
    EXPECT_TRUE(std::isnan(sameAtan2(std::nanf(""), 1.0f)));
}

} // namespace
} // namespace velorun
