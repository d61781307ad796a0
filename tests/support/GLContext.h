#pragma once
// A hidden window with the game's kind of context (OpenGL 4.1 core,
// forward-compatible, debug) for GL tests. Created once per test process.
struct GLFWwindow;

namespace velorun::test {

// Makes the context current, creating it on first use; fails the test
// (returns null) when no X server or no 4.1 context is available.
GLFWwindow* glContext();

} // namespace velorun::test
