#include "framework/SameMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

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

// Runs were recorded with these: the sine of -0 has always been +0 here
// (unlike the C library's), and a quick answer for a zero angle must not
// change that.
TEST(SameMath, ZeroAnglesGiveTheBitsTheyAlwaysGave)
{
    for (const float zero : {0.0f, -0.0f}) {
        EXPECT_EQ(sameSin(zero), 0.0f);
        EXPECT_FALSE(std::signbit(sameSin(zero))) << zero;
        EXPECT_EQ(sameCos(zero), 1.0f);
    }
    EXPECT_EQ(sameAcos(1.0f), 0.0f);
    EXPECT_FALSE(std::signbit(sameAcos(1.0f)));
}

// A repeated angle is answered from a small table per thread: asked again,
// after many others that share its slot and after its cosine, it still gets
// the bits a thread that had never seen it computed.
TEST(SameMath, ARepeatedAngleGetsTheBitsItGotFirst)
{
    std::vector<float> angles;
    for (int i = 0; i < 1000; ++i)
        angles.push_back(static_cast<float>(i) * 0.173f - 80.0f);
    std::vector<float> sines(angles.size()), cosines(angles.size());
    std::thread([&] {
        for (std::size_t i = 0; i < angles.size(); ++i) {
            sines[i] = sameSin(angles[i]);
            cosines[i] = sameCos(angles[i]);
        }
    }).join();
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = angles.size(); i-- > 0;) {
            ASSERT_EQ(sameCos(angles[i]), cosines[i]) << angles[i];
            ASSERT_EQ(sameSin(angles[i]), sines[i]) << angles[i];
        }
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

TEST(SameMath, GivesTheCorrectlyRoundedArccosine)
{
    struct Case {
        float x, angle;
    };
    const Case cases[] = {
        {1.0f, 0.0f}, {-1.0f, 0x1.921fb6p+1f}, {0.0f, 0x1.921fb6p+0f}, {0.5f, 0x1.0c1524p+0f}, {-0.25f, 0x1.d2cf5cp+0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sameAcos(c.x), c.angle) << c.x;
    EXPECT_TRUE(std::isnan(sameAcos(1.0000001f)));
}

// Against the C library's double functions, rounded to float, across turns
// of either sign: never more than a bit apart, so no quadrant or reduction
// is wrong anywhere. (The float functions of the C library are these very
// ones in a program that links them.)
TEST(SameMath, StaysWithinABitOfTheCLibraryOverManyTurns)
{
    const auto near = [](float a, double exact) {
        const float b = static_cast<float>(exact);
        return a == b || std::nextafter(a, b) == b;
    };
    for (float x = -200.0f; x < 200.0f; x += 0.00731f) {
        const double d = x;
        ASSERT_PRED2(near, sameSin(x), std::sin(d)) << x;
        ASSERT_PRED2(near, sameCos(x), std::cos(d)) << x;
        ASSERT_PRED2(near, sameAtan2(x, 3.0f), std::atan2(d, 3.0)) << x;
        ASSERT_PRED2(near, sameAtan2(-3.0f, x), std::atan2(-3.0, d)) << x;
        ASSERT_PRED2(near, sameAcos(x / 200.0f), std::acos(static_cast<double>(x / 200.0f))) << x;
    }
    for (const float x : {0x1.8p+19f, -0x1.fffffep+19f}) {
        ASSERT_PRED2(near, sameSin(x), std::sin(static_cast<double>(x))) << x;
        ASSERT_PRED2(near, sameCos(x), std::cos(static_cast<double>(x))) << x;
    }
    // Far beyond any turn: still a sine.
    for (const float x : {1e30f, -3e38f, 0x1p21f})
        EXPECT_TRUE(sameSin(x) >= -1.0f && sameSin(x) <= 1.0f && sameCos(x) >= -1.0f && sameCos(x) <= 1.0f) << x;
    EXPECT_TRUE(std::isnan(sameSin(std::numeric_limits<float>::infinity())));
    EXPECT_TRUE(std::isnan(sameAtan2(std::nanf(""), 1.0f)));
}

// The programs' sinf, cosf, sincosf, atan2f and acosf are these.
TEST(SameMath, StandsInForTheCLibrarysFloatFunctions)
{
    volatile float x = 0x1.4986fp-8f; // glibc's sinf: 0x1.498696p-8
    float sine = 0.0f, cosine = 0.0f;
    ::sincosf(x, &sine, &cosine);
    EXPECT_EQ(::sinf(x), 0x1.498694p-8f);
    EXPECT_EQ(sine, 0x1.498694p-8f);
    EXPECT_EQ(cosine, sameCos(x));
    volatile float y = 0x1.000184p-11f;
    EXPECT_EQ(::atan2f(y, 0.75f), 0x1.555758p-11f);
    EXPECT_EQ(::acosf(0.5f), sameAcos(0.5f));
}

} // namespace
} // namespace velorun
