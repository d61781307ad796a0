/*
 * Checks the first-person camera on default-constructed objects, with no window or world. Yaw and
 * pitch become a rotation, field of view and aspect ratio become the projection, and holding R
 * narrows the field of view as advanceZoom is called. Key events and elapsed time are fed in
 * separately, so a test decides exactly how long R counts as held.
 */
#include "scene/FPCamera.h"

#include <GLFW/glfw3.h>
#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

using namespace velorun;

TEST(FPCamera, YawPitchRotations)
{
    FPCamera camera;
    camera.setYawPitch(0.0f, 0.0f);
    EXPECT_EQ(camera.rotation, glm::quat(1, 0, 0, 0));

    // Half a turn about X has w = cos(pi/2) = 0 and x = sin(pi/2) = 1; pi is inexact as a float,
    // hence the tolerance.
    camera.setYawPitch(0.0f, glm::pi<float>());
    EXPECT_NEAR(camera.rotation.x, 1.0f, 1e-6f);
    EXPECT_NEAR(camera.rotation.w, 0.0f, 1e-6f);

    // Cameras look along local -Z; pitch pi with yaw pi/2 must look along +X.
    camera.setYawPitch(glm::half_pi<float>(), glm::pi<float>());
    const glm::vec3 look = camera.rotation * glm::vec3(0, 0, -1);
    EXPECT_NEAR(look.x, 1.0f, 1e-5f);
    EXPECT_NEAR(look.y, 0.0f, 1e-5f);
    EXPECT_NEAR(look.z, 0.0f, 1e-5f);
}

TEST(FPCamera, ProjectionMatchesPerspective)
{
    FPCamera camera;
    camera.setAspectRatio(1.6);
    const glm::mat4 m = camera.getViewProjectionMatrix(); // view is identity
    // An 80 degree vertical field of view gives 1 / tan(40 degrees) = 1.19175, and dividing by the
    // aspect ratio 1.6 gives 0.74484. The depth terms fit a near plane of 0.1 and a far plane of
    // 500: -500.1 / 499.9 and -100 / 499.9.
    EXPECT_NEAR(m[1][1], 1.19175f, 1e-5f);
    EXPECT_NEAR(m[0][0], 0.74484f, 1e-5f);
    EXPECT_NEAR(m[2][2], -1.00040f, 1e-5f);
    EXPECT_NEAR(m[3][2], -0.20004f, 1e-5f);
    EXPECT_EQ(m[2][3], -1.0f);
}

TEST(FPCamera, ZoomFollowsHeldR)
{
    FPCamera camera;
    camera.keyCallback(GLFW_KEY_R, 0, GLFW_PRESS, 0);
    camera.keyCallback(GLFW_KEY_R, 0, GLFW_REPEAT, 0);
    // Letting go of another key must not end the zoom.
    camera.keyCallback(GLFW_KEY_E, 0, GLFW_RELEASE, 0);
    EXPECT_TRUE(camera.zoomHeld);
    // A full zoom takes a tenth of a second, so 0.05 s is half way: 80 - 0.5 * 50 = 55.
    camera.advanceZoom(0.05f);
    EXPECT_NEAR(camera.zoom, 0.5, 1e-6);
    EXPECT_NEAR(camera.fov, 55.0, 1e-5);
    // Far longer than the zoom needs: it must stop at exactly 30, or the release below would not
    // be back at 80 after 0.1 s.
    camera.advanceZoom(1.0f);
    EXPECT_EQ(camera.fov, 30.0);
    camera.keyCallback(GLFW_KEY_R, 0, GLFW_RELEASE, 0);
    camera.advanceZoom(0.1f);
    EXPECT_NEAR(camera.fov, 80.0, 1e-9);
}

// A wider field of view (the player's setting) zooms to the same share of it.
TEST(FPCamera, WideSettingZoomsToThreeEighths)
{
    FPCamera camera;
    camera.wideFov = 96.0;
    // A step of no time applies the new setting without moving the zoom.
    camera.advanceZoom(0.0f);
    EXPECT_EQ(camera.fov, 96.0);
    camera.keyCallback(GLFW_KEY_R, 0, GLFW_PRESS, 0);
    camera.advanceZoom(1.0f);
    EXPECT_EQ(camera.fov, 36.0);
}

TEST(FPCamera, PreviousMatrixIsTheLastComputed)
{
    FPCamera camera;
    const glm::mat4 first = camera.getPrevViewProjectionMatrix();
    EXPECT_EQ(first, camera.getViewProjectionMatrix());
    camera.position = {1, 2, 3};
    const glm::mat4 second = camera.getViewProjectionMatrix();
    EXPECT_NE(first, second);
    // Computing a matrix replaces the remembered one, so a caller that wants the last frame's must
    // read it before computing the new one.
    EXPECT_EQ(camera.getPrevViewProjectionMatrix(), second);
}
