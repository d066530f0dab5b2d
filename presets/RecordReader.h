// RecordReader: the tokenizer of the system's record files ("!", key, "#", value, "#" per line).
//
// It reads the bytes of a whole file (preset data, start-up settings, options): a token ends at
// '#', carriage return or line feed; a '#' before a token starts is skipped; '!', carriage return
// and line feed are dropped wherever they stand. A UTF-8 byte-order mark at the start of the file
// is skipped.
//
// A reader stays in step with the records whatever their values: a '#' that follows at once the
// '#' that ended the previous token closes an empty token (the empty value of "!KEY##"), and a
// token is cut after 32 characters with the rest of it, up to its end, passed over.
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
