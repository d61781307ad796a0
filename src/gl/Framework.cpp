/*
 * Creates and destroys two global GL resources, the colour shader and the teapot mesh. Start-up
 * tests for a context before it asks about the loader, and fills the globals only once both tests
 * pass. Teardown deletes the GL objects and puts both globals back to their empty state, which
 * needs the context to be still current.
 */
#include "Framework.h"

#include <GLFW/glfw3.h>

#include <iostream>
#include <utility>

namespace velorun {

std::unique_ptr<FrameworkShader> colorShader;
TeapotMesh teapotMesh;

namespace {

void uploadTeapot()
{
    const auto vertices = teapotVertices();
    const auto indices = teapotIndices();

    glGenVertexArrays(1, &teapotMesh.vertexArray);
    glBindVertexArray(teapotMesh.vertexArray);

    glGenBuffers(1, &teapotMesh.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, teapotMesh.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(vertices[0])),
                 vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Stride 0 means tightly packed, which fits an array of three floats: 12 bytes a vertex.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);

    // The element binding is recorded in the vertex array.
    glGenBuffers(1, &teapotMesh.indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, teapotMesh.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(indices[0])),
                 indices.data(), GL_STATIC_DRAW);

    // The vertex array goes first: unbinding the index buffer while it is still bound would erase
    // its recorded element binding.
    glBindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    teapotMesh.indexCount = static_cast<uint32_t>(indices.size());
}

} // namespace

bool initFramework()
{
    if (glfwGetCurrentContext() == nullptr) {
        std::cout << "No context available. Exiting." << std::endl;
        return false;
    }
    if (!GLEW_VERSION_3_0) {
        std::cout << "GLEW not available. Exiting." << std::endl;
        return false;
    }

    GLint currentProgram = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &currentProgram);
    // A program the caller already has current stays current, and colorShader is left as it was.
    if (currentProgram == 0) {
        // The old program (if any) goes only after the new one exists.
        auto previous = std::exchange(colorShader, std::make_unique<FrameworkShader>());
        // The destructor leaves no program current, so this has to come before use().
        previous.reset();
        colorShader->use();
    }

    uploadTeapot();
    return true;
}

void shutdownFramework()
{
    glDeleteBuffers(1, &teapotMesh.vertexBuffer);
    glDeleteBuffers(1, &teapotMesh.indexBuffer);
    glDeleteVertexArrays(1, &teapotMesh.vertexArray);
    teapotMesh = TeapotMesh{};

    if (colorShader) {
        auto shader = std::move(colorShader); // the slot is empty before the program goes
        shader.reset();
    }
}

} // namespace velorun
