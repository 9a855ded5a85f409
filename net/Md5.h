// MD5 digests through OpenSSL, as APOP (RFC 1939) needs them: the digest of timestamp +
// password as 32 lower-case hexadecimal digits. Pure; any thread.
#pragma once

#include <string>
#include <string_view>

std::string Md5Hex(std::string_view bytes);
