// Asset names are looked up inside the assets folder and nowhere else.
#include "foundation/AssetPath.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// <tmp>/assets holds textures/Noise.png, a link to it, and links out to <tmp>/outside/secret.png.
class AssetFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        _dir = fs::temp_directory_path() / ("pd-assetpath-" + std::to_string(::getpid()));
        // Leftovers of an earlier run with the same id would make the symlink calls below throw.
        fs::remove_all(_dir);
        fs::create_directories(_dir / "assets" / "textures");
        fs::create_directories(_dir / "outside");
        std::ofstream(_dir / "assets" / "textures" / "Noise.png") << "inside";
        std::ofstream(_dir / "outside" / "secret.png") << "outside";
        fs::create_directory_symlink(_dir / "outside", _dir / "assets" / "linked");
        fs::create_symlink(_dir / "outside" / "secret.png", _dir / "assets" / "textures" / "secret.png");
        // A relative target is resolved from the link's own folder, so this one stays within
        // textures.
        fs::create_symlink("Noise.png", _dir / "assets" / "textures" / "alias.png");
    }
    // remove_all deletes the links themselves and does not follow them.
    void TearDown() override { fs::remove_all(_dir); }

    fs::path Root() const { return _dir / "assets"; }

    fs::path _dir;
};

TEST_F(AssetFolder, FindsFilesInsideIgnoringCaseAndRefusesEveryWayOut) {
    // A row with both strings empty is a plain miss: no file, yet no refusal either. A name with
    // ".." is refused as written, even where it would lead back inside, as in
    // textures/../textures/Noise.png.
    struct Case {
        std::string name;
        const char* found;    // the file under the root, or "" when none
        const char* refused;  // part of the refusal, or "" when the name may be used
    };
    const std::string secret = (_dir / "outside" / "secret.png").string();
    for (const Case& c : {
             Case{"textures/Noise.png", "textures/Noise.png", ""},
             Case{"Textures/noise.png", "textures/Noise.png", ""},
             Case{"textures/alias.png", "textures/alias.png", ""},  // a link that stays inside
             Case{"textures/missing.png", "", ""},
             Case{"textures", "", ""},  // a folder is not a file
             Case{"../outside/secret.png", "", "steps out"},
             Case{"textures/../../outside/secret.png", "", "steps out"},
             Case{"textures/../textures/Noise.png", "", "steps out"},
             Case{secret, "", "is absolute"},
             Case{"", "", "is empty"},
             Case{"linked/secret.png", "", "leads outside"},
             Case{"LINKED/Secret.png", "", "leads outside"},  // found by another spelling, still outside
             Case{"textures/secret.png", "", "leads outside"},
             Case{"linked/missing.png", "", "leads outside"},
         }) {
        const Tools::AssetFile file = Tools::FindAssetFile(Root(), c.name);
        EXPECT_EQ(file.exists, *c.found != '\0') << c.name;
        if (*c.found != '\0') {
            // Both sides are canonicalised because the spelling may differ, through a link such as
            // alias.png or a temp folder that is itself a link.
            EXPECT_EQ(fs::weakly_canonical(file.path), fs::weakly_canonical(Root() / c.found)) << c.name;
        }
        if (*c.refused == '\0') {
            EXPECT_FALSE(file.Refused()) << c.name << ": " << file.refusal;
        } else {
            EXPECT_NE(file.refusal.find(c.refused), std::string::npos) << c.name << ": " << file.refusal;
        }
    }
}

TEST_F(AssetFolder, AFolderLinkedOutIsRefusedAndTheMessageNamesTheFileAndTheTarget) {
    // ResolveAssetPath accepts a folder, unlike FindAssetFile, which reports the same name as not
    // existing.
    EXPECT_TRUE(Tools::ResolveAssetPath(Root(), "textures").exists);
    const Tools::AssetFile linked = Tools::ResolveAssetPath(Root(), "linked");
    EXPECT_FALSE(linked.exists);
    // The message gives the path under the root, the name as asked for, the root and the link's
    // target, in that order.
    EXPECT_EQ(linked.RefusalMessage("linked"), (Root() / "linked").string() + ": \"linked\" leads outside " +
                                                   Root().string() + " (to " + (_dir / "outside").string() +
                                                   ")");
}

TEST(AssetNames, ConfigsNamesAreCheckedAsWritten) {
    // Only the text of the name is judged: nothing is created on disk, and an extension is not
    // needed.
    EXPECT_EQ(Tools::AssetNameRefusal("Sounds/pop1"), std::nullopt);
    EXPECT_EQ(Tools::AssetNameRefusal(""), std::nullopt) << "left to the field's reader";
    EXPECT_EQ(Tools::AssetNameRefusal("/etc/passwd"), "\"/etc/passwd\" is absolute");
    // Both the second and the third name are bad; the result is the first offender's index, 1,
    // with its message, so a caller can name the list entry.
    const auto refusal = Tools::AssetNamesRefusal({"house", "a/../../b", "/c"});
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->first, 1u);
    EXPECT_EQ(refusal->second, "\"a/../../b\" steps out with \"..\"");
}

}  // namespace
