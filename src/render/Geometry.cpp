/*
 * Copies a mesh into GPU buffers tied together by one vertex array object, then draws from that
 * object. The constructor records the attribute layout and index buffer in it, so a draw only
 * binds it once the shader, matrices and material values are set. The destructor frees the same
 * buffers and array.
 */
#include "Geometry.h"

#include "Material.h"
#include "MonoShader.h"

#include <iterator>

namespace velorun {

namespace {

// Needs the target vertex array bound: glVertexAttribPointer records the buffer currently on
// GL_ARRAY_BUFFER, so the next upload can rebind that target freely.
template <typename Element>
GLuint uploadAttribute(GLuint location, GLint components, const std::vector<Element>& elements)
{
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(elements.size() * sizeof(Element)), elements.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, 0, nullptr);
    return buffer;
}

} // namespace

// The attribute stride of 0 means elements follow one another without padding.
static_assert(sizeof(glm::vec3) == 12 && sizeof(glm::vec2) == 8, "vertex arrays must be tightly packed floats");

Geometry::Geometry(const MeshData& mesh, std::shared_ptr<Material> material)
    : indexCount(GLsizei(mesh.indices.size()))
    , material(std::move(material))
{
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    positionBuffer = uploadAttribute(0, 3, mesh.positions);
    normalBuffer = uploadAttribute(1, 3, mesh.normals);
    texcoordBuffer = uploadAttribute(2, 2, mesh.texcoords);
    if (!mesh.extras.empty())
        extraBuffer = uploadAttribute(3, 3, mesh.extras);

    glGenBuffers(1, &indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer); // recorded by vao
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(std::uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    // The array is unbound first; clearing the element buffer while it was bound would erase the
    // index buffer from it.
    glBindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

Geometry::~Geometry()
{
    const GLuint buffers[] = {positionBuffer, extraBuffer, normalBuffer, texcoordBuffer, indexBuffer};
    glDeleteBuffers(GLsizei(std::size(buffers)), buffers); // 0 is skipped
    glDeleteVertexArrays(1, &vao);
}

void Geometry::onDraw()
{
    const MonoShader& shader = *material->shader;
    shader.use();
    const glm::mat4 model = getWorldMatrix();
    shader.setUniform("modelMatrix", model);
    // For a scale of (2, 1, 1) this yields (0.5, 1, 1).
    shader.setUniform("normalMatrix", glm::mat3(glm::transpose(glm::inverse(model))));
    material->setUniforms();
    glBindVertexArray(vao);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}

} // namespace velorun
