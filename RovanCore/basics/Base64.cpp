/*
 * Encodes bytes as base64 and decodes base64 text back to bytes. encode turns each three bytes
 * into four alphabet characters and pads the last group; decode reads four-character groups until
 * a foreign character or the first padded group, rejecting malformed groups. base64Encoding
 * applies encode to a text's UTF-8 bytes.
 */
#include "Base64.h"

namespace quorvel::Base64 {

namespace {

// The index of a character is its six-bit value; valueOf is the inverse mapping.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// -1 for any character outside the alphabet, including the terminating zero and "=".
int valueOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

std::string encode(const unsigned char *data, std::size_t size)
{
    std::string out;
    // Four characters for every started group of three bytes: 2 bytes reserve 4.
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    // Only whole groups of three here; one or two leftover bytes go to the padded tail.
    for (; i + 2 < size; i += 3) {
        const unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i < size) {
        unsigned v = data[i] << 16;
        if (i + 1 < size)
            v |= data[i + 1] << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        // For example, "Ma" (4D 61) gives "TWE=": two leftover bytes keep a third character, one
        // leftover byte gives two "=".
        out += (i + 1 < size) ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

long decode(const char *text, unsigned char *out)
{
    long written = 0;
    const char *p = text;
    while (true) {
        int values[4];
        int count = 0;
        int padding = 0;
        // Collect one group of four, stopping at the first foreign character.
        while (count < 4) {
            const char c = *p;
            // Padding counts as a zero value so the group still fills to four.
            if (c == '=') {
                ++padding;
                values[count++] = 0;
                ++p;
                continue;
            }
            const int v = valueOf(c);
            if (v < 0)
                break;
            // An alphabet character after "=" in the same group makes the input malformed.
            if (padding > 0)
                return -1;
            values[count++] = v;
            ++p;
        }
        // The text ended on a group boundary, which also covers an empty text (0 bytes).
        if (count == 0)
            return written;
        // A group cut short by a foreign character, or "===" or more, is rejected.
        if (count < 4 || padding > 2)
            return -1;
        const unsigned v = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
        out[written++] = static_cast<unsigned char>((v >> 16) & 0xFF);
        if (padding < 2)
            out[written++] = static_cast<unsigned char>((v >> 8) & 0xFF);
        if (padding < 1)
            out[written++] = static_cast<unsigned char>(v & 0xFF);
        // A padded group ends decoding; anything after it is ignored.
        if (padding > 0)
            return written;
    }
}

// Encodes the UTF-8 bytes, so non-ASCII characters take several bytes each before encoding.
QString base64Encoding(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return QString::fromStdString(encode(reinterpret_cast<const unsigned char *>(utf8.constData()),
                                         static_cast<std::size_t>(utf8.size())));
}

} // namespace quorvel::Base64
