/*
 * Turns a bounded whole-file read into plain text, reporting on standard error the failures other
 * than a file that would not open.
 */
#include "framework/ShaderFile.h"

#include "framework/FileLimits.h"
#include "framework/RegularFile.h"

#include <iostream>
#include <utility>

namespace velorun {

std::string readTextFile(const std::string& path)
{
    FileRead file = readRegularFile(path, SHADER_FILE_MAX_BYTES);
    if (file.status != FileReadStatus::read && file.status != FileReadStatus::cannotOpen)
        std::cerr << "Could not read shader file " << path << ": " << readProblem(file, SHADER_FILE_MAX_BYTES)
                  << std::endl;
    // A member is not moved out implicitly, so without std::move the text would be copied.
    return std::move(file.bytes);
}

} // namespace velorun
