// Templates are read from inside their folder only.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/scene/TemplateLibrary.h"

namespace {

namespace fs = std::filesystem;

// <tmp>/templates holds Inside.json, Linked.json (a link out to <tmp>/outside/Secret.json) and Away (a
// folder link out to <tmp>/outside).
TEST(TemplatePaths, ATemplateLinkedFromOutsideTheFolderIsRefused) {
    // The process id keeps simultaneous runs apart. Leftovers are removed first because
    // create_symlink throws if the link already exists.
    const fs::path dir = fs::temp_directory_path() / ("pd-template-paths-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "templates");
    fs::create_directories(dir / "outside");
    std::ofstream(dir / "templates" / "Inside.json") << "{}";
    std::ofstream(dir / "outside" / "Secret.json") << "{}";
    fs::create_symlink(dir / "outside" / "Secret.json", dir / "templates" / "Linked.json");
    fs::create_directory_symlink(dir / "outside", dir / "templates" / "Away");

    Engine::TemplateLibrary library(dir / "templates");
    EXPECT_NO_THROW(library.Data("Inside"));
    EXPECT_TRUE(library.Locate("Inside"));
    // A file link, a link in the middle of the path, and a path that climbs out. The target exists
    // in all three, so the refusal cannot be mistaken for a missing file.
    for (const std::string name : {"Linked", "Away/Secret", "../outside/Secret"}) {
        EXPECT_FALSE(library.Locate(name)) << name;
        try {
            // Data must throw where Locate just reports false; reaching the next statement is the
            // failure.
            library.Data(name);
            ADD_FAILURE() << name << " was read";
        } catch (const Engine::TemplateError& e) {
            // The message repeats the name as asked for and the template folder, not the place the
            // link leads to.
            EXPECT_NE(std::string(e.what()).find("template \"" + name + "\" is not a name under " +
                                                 (dir / "templates").string()),
                      std::string::npos)
                << e.what();
        }
    }
    fs::remove_all(dir);
}

}  // namespace
