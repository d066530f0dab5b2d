// RecordReader: byte-wise token reading.
#include "presets/RecordReader.h"

namespace
{
bool endsToken(char c)
{
    return c == '#' || c == '\r' || c == '\n';
}
} // namespace

RecordReader::RecordReader(std::string_view bytes) : bytes_(bytes)
{
    if (bytes_.substr(0, 3) == "\xEF\xBB\xBF") position_ = 3;
}

int32_t RecordReader::readToken(Token& out)
{
    int32_t length = 0;
    out[0] = '\0';
    // "##": the previous token's closing mark, then the closing mark of an empty one.
    if (position_ > 0 && position_ < bytes_.size() && bytes_[position_ - 1] == '#' &&
        bytes_[position_] == '#')
    {
        ++position_;
        return 0;
    }
    while (position_ < bytes_.size())
    {
        const char c = bytes_[position_++];
        if (length > 0 && endsToken(c)) return 0;
        if (c == '#' || c == '!' || c == '\r' || c == '\n') continue;
        if (length == kTokenChars)
        {
            // The token holds what it can; its rest is no token of its own.
            continue;
        }
        out[length++] = c;
        out[length] = '\0';
    }
    return 1;
}
