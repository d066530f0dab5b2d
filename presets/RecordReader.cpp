// RecordReader: byte-wise token reading.
#include "presets/RecordReader.h"

RecordReader::RecordReader(std::string_view bytes) : bytes_(bytes)
{
    if (bytes_.substr(0, 3) == "\xEF\xBB\xBF") position_ = 3;
}

int32_t RecordReader::readToken(Token& out)
{
    int32_t length = 0;
    out[0] = '\0';
    while (position_ < bytes_.size())
    {
        const char c = bytes_[position_++];
        const bool ends = c == '#' || c == '\r' || c == '\n';
        if (length > 0 && ends) return 0;
        if (c == '#' || c == '!' || c == '\r' || c == '\n') continue;
        out[length++] = c;
        out[length] = '\0';
        if (length == kTokenChars) return 0;
    }
    return 1;
}
