#pragma once
// The framework's own small shader program: compiles and links a vertex and a
// fragment stage at construction, and deletes the program when destroyed. It
// is strict: any GL failure while building prints the driver's log on
// standard output, waits for Enter and exits 1, so a constructed object is
// always usable. A GL context must be current.
#include <GL/glew.h>

#include <string>
#include <string_view>

namespace velorun {

// The built-in colour program: positions straight to clip space (z negated),
// every fragment the colour of the "fragColor" uniform, red unless set.
extern const std::string_view COLOR_VERTEX_SOURCE;
extern const std::string_view COLOR_FRAGMENT_SOURCE;

class FrameworkShader {
public:
    // The built-in colour program.
    FrameworkShader();
    // Any other pair of stages (tests build broken ones).
    FrameworkShader(std::string vertexSource, std::string fragmentSource);
    // Makes no program current, then deletes ours.
    ~FrameworkShader();

    FrameworkShader(const FrameworkShader&) = delete;
    FrameworkShader& operator=(const FrameworkShader&) = delete;

    void use() const;

    GLuint programId = 0;
    std::string vertexSource;
    std::string fragmentSource;

private:
    void build();
};

} // namespace velorun
