/*
 * Builds a GL program from two source strings and owns it for the object's lifetime. Both
 * constructors end in build(), which compiles each stage, links the pair and keeps the program's
 * name. A compile or link failure goes to fatalExit with the driver's log, which one helper reads
 * for shaders and programs alike.
 */
#include "FrameworkShader.h"

#include "framework/Fatal.h"

#include <string>
#include <vector>

namespace velorun {

// Negating z flips the depth direction: a vertex at z = 0.5 lands at clip z = -0.5, and w = 1
// means no perspective.
const std::string_view COLOR_VERTEX_SOURCE =
    "#version 330 core\n"
    "layout(location = 0) in vec3 position;\n"
    "void main() {\n"
    "\tgl_Position = vec4(position.xy, -position.z, 1);\n"
    "}";

const std::string_view COLOR_FRAGMENT_SOURCE =
    "#version 330 core \n"
    "uniform vec3 fragColor = vec3(1, 0, 0); \n"
    "out vec4 color; \n"
    "void main() {  \n"
    "\tcolor = vec4(fragColor, 1); \n"
    "}";

namespace {

// A GL info log of the length the driver reported (which counts the
// terminating zero), as text.
template <class GetLog>
std::string readInfoLog(GLuint object, GLint length, GetLog getLog)
{
    // GL reports length 0 when there is no log; returning here also keeps a negative length from
    // becoming a huge size.
    if (length <= 0)
        return {};
    std::vector<GLchar> buffer(static_cast<std::size_t>(length));
    getLog(object, length, nullptr, buffer.data());
    return std::string(buffer.data()); // stops at the zero the driver wrote
}

GLuint compileStage(const std::string& source, GLenum stage)
{
    const GLuint shader = glCreateShader(stage);
    if (shader == 0)
        fatalExit("Failed to create " + std::to_string(stage));

    const GLchar* text = source.c_str();
    // With no lengths given, GL reads up to the terminating zero that c_str() supplies.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    // Starts false, so a query that writes nothing counts as a failed compile.
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE && glIsShader(shader) == GL_TRUE)
        return shader;

    GLint logLength = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    const std::string log = readInfoLog(shader, logLength, glGetShaderInfoLog);
    glDeleteShader(shader);
    // fatalExit ends the process, which is why no return value follows.
    fatalExit("Failed to compile shader: " + source + "\n" + log);
}

} // namespace

FrameworkShader::FrameworkShader()
    : FrameworkShader(std::string(COLOR_VERTEX_SOURCE), std::string(COLOR_FRAGMENT_SOURCE))
{
}

FrameworkShader::FrameworkShader(std::string vertexSource, std::string fragmentSource)
    : vertexSource(std::move(vertexSource)), fragmentSource(std::move(fragmentSource))
{
    // build() reads the members; the parameters of the same names have been moved from by now.
    build();
}

FrameworkShader::~FrameworkShader()
{
    // GL keeps a program alive while it is in use, even after glDeleteProgram, so it is taken out
    // of use first.
    glUseProgram(0);
    glDeleteProgram(programId);
}

void FrameworkShader::use() const
{
    glUseProgram(programId);
}

void FrameworkShader::build()
{
    const GLuint vertexShader = compileStage(vertexSource, GL_VERTEX_SHADER);
    const GLuint fragmentShader = compileStage(fragmentSource, GL_FRAGMENT_SHADER);

    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        GLint logLength = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
        const std::string log = readInfoLog(program, logLength, glGetProgramInfoLog);
        glDeleteProgram(program);
        glDeleteShader(vertexShader);
        glDeleteShader(fragmentShader);
        fatalExit("Failed to link shader program:\n" + log);
    }

    // Only the program outlives the build.
    glDetachShader(program, vertexShader);
    // A shader deleted while attached is only marked for deletion; detaching both lets the deletes
    // below free them.
    glDetachShader(program, fragmentShader);
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    // Stays 0 until linking has succeeded.
    programId = program;
}

} // namespace velorun
