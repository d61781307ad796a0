#pragma once
// A shader's source file read as text: by the GL programs that compile it
// and by the level checker, which reads which symbols the material shaders
// test without a GL context.
#include <string>

namespace velorun {

// All characters of a shader file, at most SHADER_FILE_MAX_BYTES; "" when it
// does not open (no message) or cannot be used: a folder, a named pipe, a
// device or a file over the bound costs one line on standard error.
std::string readTextFile(const std::string& path);

} // namespace velorun
