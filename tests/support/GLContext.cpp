#include "GLContext.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdio>

namespace velorun::test {

GLFWwindow* glContext()
{
    static GLFWwindow* window = [] {
        if (!glfwInit()) {
            std::fprintf(stderr, "glContext: glfwInit failed (is an X server running?)\n");
            return static_cast<GLFWwindow*>(nullptr);
        }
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
