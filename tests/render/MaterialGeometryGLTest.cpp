/*
 * The tests build materials and geometry on a live GL context, then ask GL itself what they left
 * behind: texture units, attribute arrays, buffer bindings, primitive counts and uniform values.
 * The fixture supplies a one-pixel white texture, and two helpers read state that depends on the
 * active texture unit or the bound vertex array. All of this is context-wide state, so the order
 * of binding, drawing and reading back matters.
 */
#include "GLContext.h"
#include "RenderTestSupport.h"
#include "render/CTexture.h"
#include "render/Geometry.h"
#include "render/Material.h"
#include "render/MonoShader.h"
#include "render/TextureMaterial.h"

#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

using namespace velorun;

namespace {

class MaterialsAndGeometry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp and keeps the test body from running, so nothing below
        // works without a context.
        ASSERT_NE(test::glContext(), nullptr);
        test::writePng(folder.file("white.png"), 1, 1, 3, {255, 255, 255});
        texture = std::make_shared<CTexture>(folder.file("white.png"));
    }

    std::shared_ptr<TextureMaterial> textured(const ShaderDefines& defines)
    {
        // Variants differ only in their defines. The 8.0f is the value the test reads back as
        // specularAlpha.
        return std::make_shared<TextureMaterial>(getShader(defines), glm::vec3(0.1f), glm::vec3(1.0f),
                                                 glm::vec3(0.5f), 8.0f, texture);
    }

    test::TempFolder folder;
    std::shared_ptr<CTexture> texture;
};

// GL reports the 2D binding of the active unit only, so the unit is switched for the query and
// then put back. Callers can therefore still check which unit a material left active.
GLint boundOnUnit(GLuint unit)
{
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + unit);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glActiveTexture(GLenum(active));
    return bound;
}

GLint attributeEnabled(GLuint vao, GLuint location)
{
    // The enabled flag belongs to the bound vertex array. Zero is bound afterwards, not whatever
    // was bound before.
    glBindVertexArray(vao);
    GLint enabled = -1;
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    glBindVertexArray(0);
    return enabled;
}

} // namespace

TEST_F(MaterialsAndGeometry, TexturedMaterialBindsUnitZeroUnlessNoTexture)
{
    // Unit 0 gets a recognisable texture and unit 3 is made active, so either a bind or a unit
    // switch by the untextured material would show.
    GLuint other = 0;
    glGenTextures(1, &other);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, other);
    glActiveTexture(GL_TEXTURE3);

    const auto untextured = textured({"NO_TEXTURE"});
    untextured->shader->use();
    untextured->setUniforms();
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE3);
    EXPECT_EQ(boundOnUnit(0), GLint(other));
    GLfloat shininess = 0.0f;
    glGetUniformfv(untextured->shader->program, untextured->shader->getUniformLocation("specularAlpha"), &shininess);
    EXPECT_EQ(shininess, 8.0f);

    const auto withTexture = textured({});
    withTexture->shader->use();
    withTexture->setUniforms();
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    EXPECT_EQ(boundOnUnit(0), GLint(texture->id));
    // Starts at -1 so that a failed query cannot pass for unit 0.
    GLint sampler = -1;
    glGetUniformiv(withTexture->shader->program, withTexture->shader->getUniformLocation("diffuseTexture"), &sampler);
    EXPECT_EQ(sampler, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MaterialsAndGeometry, ExtrasEnableAttributeThreeOnlyWhenPresent)
{
    const auto material = std::make_shared<Material>(getShader({}), glm::vec3(0.1f), glm::vec3(1.0f), glm::vec3(0.0f), 1.0f);
    MeshData mesh = test::cubeMesh();
    const Geometry plain(mesh, material);
    // One extra per position, 24 for the cube. The plain geometry is already built by now, from a
    // mesh without extras.
    mesh.extras.assign(mesh.positions.size(), glm::vec3(0.0f));
    const Geometry withExtras(mesh, material);

    EXPECT_EQ(plain.extraBuffer, 0u);
    EXPECT_NE(withExtras.extraBuffer, 0u);
    for (GLuint location : {0u, 1u, 2u}) {
        EXPECT_EQ(attributeEnabled(plain.vao, location), GL_TRUE);
        EXPECT_EQ(attributeEnabled(withExtras.vao, location), GL_TRUE);
    }
    EXPECT_EQ(attributeEnabled(plain.vao, 3), GL_FALSE);
    EXPECT_EQ(attributeEnabled(withExtras.vao, 3), GL_TRUE);
    // Six faces of two triangles each: 6 * 2 * 3 = 36.
    EXPECT_EQ(plain.indexCount, 36);

    // The vertex array keeps its element buffer; the global binding is cleared.
    GLint elements = -1;
    // This query answers for the bound vertex array, which attributeEnabled left at zero; after
    // binding the plain one, the same query must name its index buffer.
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
    EXPECT_EQ(elements, 0);
    glBindVertexArray(plain.vao);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
    glBindVertexArray(0);
    EXPECT_EQ(elements, GLint(plain.indexBuffer));
}

TEST_F(MaterialsAndGeometry, EmptyIndexArrayDrawsNothing)
{
    const auto material = std::make_shared<Material>(getShader({"NO_TEXTURE"}), glm::vec3(1.0f), glm::vec3(1.0f),
                                                     glm::vec3(0.0f), 1.0f);
    MeshData mesh = test::cubeMesh();
    // The vertices stay, so only the index count can make the draw empty.
    mesh.indices.clear();
    Geometry empty(mesh, material);
    EXPECT_NE(empty.indexBuffer, 0u);
    EXPECT_EQ(empty.indexCount, 0);

    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    empty.draw();
    glEndQuery(GL_PRIMITIVES_GENERATED);
    // Starts at 99 so that a zero must come from the query. Asking for GL_QUERY_RESULT waits until
    // the count is ready.
    GLuint primitives = 99;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &primitives);
    EXPECT_EQ(primitives, 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MaterialsAndGeometry, NonUniformScaleUsesTheInverseTranspose)
{
    const auto material = std::make_shared<Material>(getShader({}), glm::vec3(0.1f), glm::vec3(1.0f), glm::vec3(0.0f), 1.0f);
    PlainNode parent;
    parent.scale = {2.0f, 1.0f, 4.0f};
    parent.position = {5.0f, 0.0f, 0.0f};
    Geometry cube(test::cubeMesh(), material);
    parent.addChild(&cube);
    // The draw comes first because the matrices are then read back from the shader program.
    cube.draw();

    const MonoShader& shader = *material->shader;
    glm::mat4 model(0.0f);
    glGetUniformfv(shader.program, shader.getUniformLocation("modelMatrix"), glm::value_ptr(model));
    EXPECT_EQ(model, cube.getWorldMatrix());
    glm::mat3 normal(0.0f);
    glGetUniformfv(shader.program, shader.getUniformLocation("normalMatrix"), glm::value_ptr(normal));
    // The inverse transpose of a pure scale holds the reciprocals: 2, 1, 4 become 0.5, 1, 0.25.
    // The parent's translation does not enter a 3x3 matrix.
    EXPECT_NEAR(normal[0][0], 0.5f, 1e-6f);
    EXPECT_NEAR(normal[1][1], 1.0f, 1e-6f);
    EXPECT_NEAR(normal[2][2], 0.25f, 1e-6f);
    EXPECT_NEAR(normal[2][0] + normal[0][2] + normal[1][0], 0.0f, 1e-6f);
    // A surface sloped in x and z keeps a normal perpendicular to it.
    const glm::vec3 tangent = glm::mat3(model) * glm::vec3(1.0f, 0.0f, -1.0f);
    // The tangent becomes (2, 0, -4) and the normal (0.5, 0, 0.25), so the dot product is 1 - 1 =
    // 0. Using the model matrix for the normal would give (2, 0, 4) and 4 - 16 = -12.
    const glm::vec3 transformedNormal = normal * glm::vec3(1.0f, 0.0f, 1.0f);
    EXPECT_NEAR(glm::dot(tangent, transformedNormal), 0.0f, 1e-5f);
}
