/*
 * Checks windowsFolder against a table of APPDATA and USERPROFILE values and the settings path
 * each pair should give. ScopedVariable puts both variables in place for one row and restores them
 * when the row ends, so no row sees another's environment.
 */
#include "framework/XdgFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace velorun {
namespace {

// Sets or clears an environment variable for one scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name_, const char* value) : name(name_)
    {
        // Copied into a string before the change below, since the pointer getenv gives may not
        // survive setenv. An empty optional means the variable was unset, which differs from set
        // to an empty value.
        if (const char* old = std::getenv(name))
            saved = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedVariable() { saved ? ::setenv(name, saved->c_str(), 1) : ::unsetenv(name); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Held as a pointer, so the name must outlive this object; the literals used here do.
    const char* name;
    std::optional<std::string> saved;
};

// The Windows rule is plain text work, checked here on any system.
TEST(WindowsFolder, TakesTheVariableOrTheProfileWhenAbsolute)
{
    struct Case {
        const char* appData;
        const char* profile;
        // Empty when neither variable holds an absolute Windows path, as with /home/p.
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\Users\\p\\AppData\\Roaming", "C:\\Users\\p", "C:\\Users\\p\\AppData\\Roaming\\velorun\\settings.json"},
        {"d:/games", nullptr, "d:\\games\\velorun\\settings.json"},
        {"\\\\server\\share\\p", nullptr, "\\\\server\\share\\p\\velorun\\settings.json"},
        // Not absolute (relative, drive-relative, rooted without a drive): the profile's.
        {"AppData", "C:\\Users\\p", "C:\\Users\\p\\AppData\\Roaming\\velorun\\settings.json"},
        {"C:AppData", "C:\\Users\\p", "C:\\Users\\p\\AppData\\Roaming\\velorun\\settings.json"},
        {"\\AppData", "C:\\Users\\p", "C:\\Users\\p\\AppData\\Roaming\\velorun\\settings.json"},
        {nullptr, "C:\\Users\\p", "C:\\Users\\p\\AppData\\Roaming\\velorun\\settings.json"},
        {nullptr, "/home/p", ""},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        const ScopedVariable appData("APPDATA", c.appData);
        const ScopedVariable profile("USERPROFILE", c.profile);
        EXPECT_EQ(windowsFolder("APPDATA", "AppData/Roaming", "velorun/settings.json"), c.expected)
            << (c.appData ? c.appData : "(unset)") << ", " << (c.profile ? c.profile : "(unset)");
    }
}

} // namespace
} // namespace velorun
