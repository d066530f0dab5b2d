// UserManual: the user manual that the plug-in carries, written beside the install directory at
// first use.
//
// The manual is a PDF drawn at build time and compiled into each plug-in library, which hands its
// bytes over once when the library is loaded (setDocument). Installing writes the document where
// the editor's manual button opens it, with a stamp file beside it that names the document's
// version (a hash of its bytes): a missing manual, or one of another version, is written anew;
// an installed manual of the same version is left alone. Writes go through a temporary file and
// a rename, so a reader never sees half a manual.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class UserManual
{
public:
    static constexpr const char* kStampSuffix = ".version";

    // The document this library carries; empty until a plug-in library hands it over.
    static void setDocument(const unsigned char* bytes, size_t size);
    static std::string_view document();

    // The version text of a document: 16 hexadecimal digits of a hash of its bytes.
    static std::string versionOf(std::string_view document);

    // Writes `document` to `path` (creating its folders) when the file is missing or its stamp
    // names another version. Answers 1 when written, 0 when already in place or when there is
    // no document, -1 when it could not be written.
    static int32_t install(const std::string& path, std::string_view document);
    static int32_t install(const std::string& path) { return install(path, document()); }
};
