#pragma once

#include <QString>

// Why a picture could not be shown, as a person would say it: the decoder
// and the transfer speak of bytes ("Not a JPEG file: starts with 0x3c 0x21"),
// the user wants to know what the server did. The check and the wall say it
// in the same words; the technical text stays for a tool tip.
namespace PictureFailureText {

// The plain words for a technical failure text; the text itself when it
// names nothing plainer.
QString inWords(const QString &technical);

} // namespace PictureFailureText
