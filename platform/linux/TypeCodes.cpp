// Type codes on Linux: the extended attribute "user.mactype", where the file system keeps such
// attributes.
#include "framework/Platform.h"

#include <sys/xattr.h>

namespace fw {
namespace {

constexpr const char* kTypeAttribute = "user.mactype";

} // namespace

std::string ReadTypeCode(const std::string& path) {
    char code[16] = {};
    ssize_t n = ::getxattr(path.c_str(), kTypeAttribute, code, sizeof code);
    return n > 0 ? std::string(code, static_cast<std::size_t>(n)) : std::string();
}

void WriteTypeCode(const std::string& path, const std::string& code) {
    // Many file systems (tmpfs without xattr support, some network mounts) refuse; that is no error.
    ::setxattr(path.c_str(), kTypeAttribute, code.data(), code.size(), 0);
}

} // namespace fw
