/*
 * Strips the configured bin folder from the executable's folder, last part first, and looks for
 * the document under what is left.
 */
#include "platform/installation.hpp"

#include <system_error>

namespace tesmo::platform {

std::string installedDocument(std::string_view name) {
    namespace fs = std::filesystem;
    // The prefix is what stands above the executable's folder.
    fs::path prefix = executablePath().parent_path();
    const fs::path binFolder = fs::path(TESMO_INSTALL_BINDIR).lexically_normal();
    // With "bin", /opt/t/bin/tesmo gives the prefix /opt/t.
    for (auto part = binFolder.end(); part != binFolder.begin();) {
        --part;
        // A trailing slash leaves an empty last part.
        if (part->empty()) continue;
        if (prefix.filename() != *part) return consoleName(fs::path(TESMO_INSTALL_FULL_DOCDIR) / name);
        prefix = prefix.parent_path();
    }
    const fs::path document = (prefix / TESMO_INSTALL_DOCDIR / name).make_preferred();
    fs::path compressed = document;
    compressed += ".gz";
    std::error_code ignored;
    // The .gz is named only when it alone exists; with neither there, the plain path is.
    if (!fs::exists(document, ignored) && fs::exists(compressed, ignored)) return consoleName(compressed);
    return consoleName(document);
}

}  // namespace tesmo::platform
