#include "app/MouseLook.h"

#include <gtest/gtest.h>

using namespace velorun;

TEST(MouseLook, StillMouseKeepsYawAndFirstFrameClampsPitch)
{
    MouseLook look;
    look.apply(640.0, 384.0, 1280, 768);
    EXPECT_EQ(look.yaw, 0.0f);
    EXPECT_EQ(look.pitch, PITCH_MIN);
}

TEST(MouseLook, RightAndUpTurnByAMilliradianPerPixel)
{
    MouseLook look;
    look.pitch = 3.0f;
    look.apply(640.0 + 100.0, 384.0 - 200.0, 1280, 768);
    EXPECT_FLOAT_EQ(look.yaw, 0.1f);
    EXPECT_FLOAT_EQ(look.pitch, 3.2f);
    look.apply(640.0 - 300.0, 384.0 + 100.0, 1280, 768);
    EXPECT_FLOAT_EQ(look.yaw, -0.2f);
    EXPECT_FLOAT_EQ(look.pitch, 3.1f);
}

// The player's settings: a faster mouse turns further on both axes, and an
// inverted one lowers the view when the mouse moves up; yaw is not inverted.
TEST(MouseLook, SensitivityAndInversionFromSettings)
{
    MouseLook look;
    look.pitch = 3.0f;
    look.radiansPerPixel = 0.002;
    look.invertVertical = true;
    look.apply(640.0 + 100.0, 384.0 - 200.0, 1280, 768);
    EXPECT_FLOAT_EQ(look.yaw, 0.2f);
    EXPECT_FLOAT_EQ(look.pitch, 2.6f);
}

TEST(MouseLook, PitchNeverLeavesItsRange)
{
    MouseLook look;
    look.pitch = 3.0f;
    look.apply(640.0, 384.0 - 1.0e6, 1280, 768);
    EXPECT_EQ(look.pitch, PITCH_MAX);
    look.apply(640.0, 384.0 + 1.0e6, 1280, 768);
    EXPECT_EQ(look.pitch, PITCH_MIN);
}

TEST(MouseLook, OddSizesCentreOnTheIntegerHalf)
{
    EXPECT_EQ(cursorCentre(1281), 640.0);
    MouseLook look;
    look.apply(640.0, 384.0, 1281, 769);
    EXPECT_EQ(look.yaw, 0.0f);
}

// A restart looks where the program started looking; a respawn at a
// checkpoint turns the view along the course, level.
TEST(MouseLook, RestartAndCheckpointViews)
{
    MouseLook look;
    look.apply(300.0, 100.0, 800, 600);
    look.face(1.25f);
    EXPECT_EQ(look.yaw, 1.25f);
    EXPECT_EQ(look.pitch, PITCH_LEVEL);
    look.restartView();
    EXPECT_EQ(look.yaw, MouseLook{}.yaw);
    EXPECT_EQ(look.pitch, MouseLook{}.pitch);
}
