#pragma once

#include <QString>

#include <cstddef>
#include <string>

namespace quorvel::Base64 {

// RFC 4648 base64 of size bytes, the last group padded with "="; "" for no bytes.
std::string encode(const unsigned char *data, std::size_t size);

// Decodes a zero-terminated base64 text into out (which must hold 3/4 of the text's length).
// Stops at the first character that is neither "=" nor in the alphabet. Returns the number of
// bytes written, or -1 for a group of fewer than four characters, an alphabet character after
// "=" within a group, or more than two "=" in a group.
long decode(const char *text, unsigned char *out);

// The base64 text of the UTF-8 bytes of a text.
QString base64Encoding(const QString &text);

} // namespace quorvel::Base64
