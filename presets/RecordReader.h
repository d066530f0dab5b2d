// RecordReader: the tokenizer of the system's record files ("!", key, "#", value, "#" per line).
//
// It reads the bytes of a whole file (preset data, start-up settings, options): a token ends at
// '#', carriage return or line feed; a '#' before a token starts is skipped; '!', carriage return
// and line feed are dropped wherever they stand; a token is cut after 32 characters and the rest
// is read as the next token. A UTF-8 byte-order mark at the start of the file is skipped.
#pragma once

#include <cstdint>
#include <string_view>

class RecordReader
{
public:
    static constexpr int32_t kTokenChars = 32;
    using Token = char[kTokenChars + 1];

    explicit RecordReader(std::string_view bytes);

    // Reads the next token into `out` (always terminated); answers 1 when the end of the bytes
    // was reached while reading, else 0.
    int32_t readToken(Token& out);
    bool atEnd() const { return position_ >= bytes_.size(); }

private:
    std::string_view bytes_;
    size_t position_ = 0;
};
