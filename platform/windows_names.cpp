/*
 * Pure decisions on paths, names and identities, made from values the callers have already fetched
 * from the system; no state is kept.
 */
#include "platform/windows_names.hpp"

namespace tesmo::platform::windows {

std::u16string longPath(std::u16string_view full) {
    // Tested first, because these forms also begin with the two backslashes of a network path.
    if (full.starts_with(u"\\\\?\\") || full.starts_with(u"\\\\.\\")) return std::u16string(full);
    if (full.starts_with(u"\\\\")) return u"\\\\?\\UNC\\" + std::u16string(full.substr(2));
    return u"\\\\?\\" + std::u16string(full);
}

std::size_t unitsRepeated(std::size_t size, std::size_t most, char16_t unitAtCut) {
    if (size <= most) return size;
    const bool secondOfAPair = unitAtCut >= 0xDC00 && unitAtCut <= 0xDFFF;
    // With most 200 and a second half at the cut, 199 units are kept.
    return secondOfAPair && most > 0 ? most - 1 : most;
}

bool isStandard(const FileIdentity& identity, const FileIdentity& standard) {
    // Without this, two empty identities would match.
    if (standard == FileIdentity{}) return false;
    return identity.file == standard.file && (standard.device == 0 || identity.device == standard.device);
}

bool foldsCase(std::optional<std::uint32_t> flags) {
    constexpr std::uint32_t caseSensitiveFolder = 0x1;  // FILE_CS_FLAG_CASE_SENSITIVE_DIR
    return !flags || (*flags & caseSensitiveFolder) == 0;
}

}  // namespace tesmo::platform::windows
