/*
 * Checks how ResolveDataDirectory picks the data folder from an explicit override, XDG_DATA_HOME
 * and HOME. Table cases carry the inputs and the expected path, and a separate test covers both
 * variables being unset. ScopedEnv applies each variable before the call and restores it when the
 * test body ends, so the cases do not leak into one another through the shared process
 * environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/storage/DataDirectory.h"

namespace Engine {
namespace {

// Sets or unsets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : _name(name) {
        // The old value is copied before Set runs, because setenv may invalidate the pointer
        // getenv returned.
        if (const char* old = std::getenv(name)) {
            _old = old;
        }
        Set(value);
    }
    ~ScopedEnv() { Set(_old); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Set(const std::optional<std::string>& value) {
        if (value) {
            setenv(_name, value->c_str(), 1);
        } else {
            unsetenv(_name);
        }
    }
    // Not copied, so the name must outlive the object. The tests pass string literals.
    const char* _name;
    std::optional<std::string> _old;
};

struct DataDirCase {
    const char* name;
    std::string overrideDir;
    // nullopt means the variable is unset, while "" means it is set but empty. Both have a case
    // below.
    std::optional<std::string> xdgDataHome;
    std::optional<std::string> home;
    std::string expected;
};

class DataDirectoryTest : public ::testing::TestWithParam<DataDirCase> {};

TEST_P(DataDirectoryTest, ResolvesInOrderOverrideXdgHome) {
    const DataDirCase& c = GetParam();
    ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(ResolveDataDirectory(c.overrideDir, "PaintDudes"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataDirectoryTest,
    ::testing::Values(
        DataDirCase{"OverrideWins", "/games/saves", "/xdg", "/home/p", "/games/saves"},
        DataDirCase{"Xdg", "", "/xdg/data", "/home/p", "/xdg/data/PaintDudes"},
        DataDirCase{"EmptyXdgFallsBackToHome", "", "", "/home/p", "/home/p/.local/share/PaintDudes"},
        DataDirCase{"UnsetXdgFallsBackToHome", "", std::nullopt, "/home/p",
                    "/home/p/.local/share/PaintDudes"},
        DataDirCase{"RelativeXdgIsIgnored", "", "rel/data", "/home/p", "/home/p/.local/share/PaintDudes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataDirectoryFallbackTest, WithoutHomeUsesTheAccountsHomeFolder) {
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    const std::string dir = ResolveDataDirectory("", "PaintDudes");
    // Only the ends of the path are checked, since the account's home folder differs between
    // machines.
    EXPECT_EQ(dir.front(), '/') << dir;
    EXPECT_TRUE(dir.ends_with("/.local/share/PaintDudes")) << dir;
}

}  // namespace
}  // namespace Engine
