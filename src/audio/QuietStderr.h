#pragma once
// Holds back what is written to standard error (the process's file, so a
// library's own writes too) while it lives. The sound libraries report a
// missing device in several lines of their own, where the game says it in one.
// One small file per platform.
namespace velorun {

class QuietStderr {
public:
    QuietStderr();
    // Standard error as it was.
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved = -1; // the real standard error, -1 when it could not be held back
};

} // namespace velorun
