#pragma once

#include <string>

namespace Engine {

// Where the game keeps the player's files: `overrideDir` when given (command line, tests), else
// $XDG_DATA_HOME/<appFolderName> when that is set to an absolute path, else
// $HOME/.local/share/<appFolderName>. The folder is not created here.
std::string ResolveDataDirectory(const std::string& overrideDir, const std::string& appFolderName);

}  // namespace Engine
