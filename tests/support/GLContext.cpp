#include "GLContext.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace velorun::test {

namespace {
constexpr int CONNECT_ATTEMPTS = 8;
}

GLFWwindow* glContext()
{
    static GLFWwindow* window = [] {
        // The X server is shared by every test process of a parallel run and
        // now and then refuses a connection for a moment: try a few times.
        bool started = false;
        for (int attempt = 0; attempt < CONNECT_ATTEMPTS && !started; ++attempt) {
            started = glfwInit() == GLFW_TRUE;
            if (!started) {
                const char* description = nullptr;
                glfwGetError(&description);
                std::fprintf(stderr, "glContext: glfwInit failed: %s\n", description ? description : "unknown");
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
            }
        }
        if (!started)
            return static_cast<GLFWwindow*>(nullptr);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_OPENGL_DEBUG_CONTEXT, GLFW_TRUE);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        GLFWwindow* created = glfwCreateWindow(1280, 768, "test", nullptr, nullptr);
        if (!created)
            return created;
        glfwMakeContextCurrent(created);
        glewExperimental = GL_TRUE;
        if (glewInit() != GLEW_OK)
            return static_cast<GLFWwindow*>(nullptr);
        // glewInit may leave a harmless GL_INVALID_ENUM behind on core contexts.
        while (glGetError() != GL_NO_ERROR) {
        }
        return created;
    }();
    if (window)
        glfwMakeContextCurrent(window);
    return window;
}

} // namespace velorun::test
