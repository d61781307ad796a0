#include "TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace velorun::test {

namespace {
// Test processes run side by side (ctest -j, the sanitizer build): every
// folder needs a name no other process or fixture can pick.
int nextFolderNumber = 0;

// A death test's child re-runs the test and must see the parent's folders, so
// it names them after its parent.
long owningProcess()
{
    return ::testing::GTEST_FLAG(internal_run_death_test).empty() ? long(getpid()) : long(getppid());
}


// A parameterised test's name holds a slash ("Case/0"): kept, it would put
// the folder inside another that the destructor leaves behind.
std::string testName()
{
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}
} // namespace

TempFolder::TempFolder()
    : path(std::filesystem::temp_directory_path()
           / ("velorun_" + testName() + "_" + std::to_string(owningProcess()) + "_" + std::to_string(nextFolderNumber++)))
{
    std::filesystem::create_directories(path);
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

} // namespace velorun::test
