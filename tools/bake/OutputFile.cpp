/*
 * Has a callback fill a temporary sibling of the target, then renames it into place; failed
 * attempts try to remove the temporary.
 */
#include "tools/bake/OutputFile.h"

#include <unistd.h>

#include <string>
#include <system_error>

namespace Bake {

bool WriteAtomically(const std::filesystem::path& target,
                     const std::function<bool(const std::filesystem::path& temporary)>& write) {
    std::error_code ec;
    // A bare file name has no parent folder to create.
    if (!target.parent_path().empty()) {
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec) {
            return false;
        }
    }
    std::filesystem::path temporary = target;
    // The process id keeps simultaneous builds from sharing a temporary.
    temporary += ".tmp" + std::to_string(::getpid());
    if (!write(temporary)) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

}  // namespace Bake
