#pragma once

#include <QString>

// The one way an address is shown or written anywhere but in its request.
namespace DisplayText {

// The bullets that stand for a password wherever an address is shown.
inline constexpr char16_t PasswordMask[] = u"\u2022\u2022\u2022";

// An address as it may be shown or written anywhere but the request itself:
// the password of its user-info ("http://camuser:secret@host/") becomes
// "\u2022\u2022\u2022", the user name stays, so the user can tell logins
// apart. Every address in the text is masked, so a text that quotes one (a
// failure, a note about a row) can go through it whole. The authority is cut
// where the download's own parsing cuts it (at the first '/', '?' or '#',
// the user-info ending at its last '@'; a blank is no end, since a password
// may hold one), so nothing the request sends as the password is left
// showing; a line break or tab ends it too.
QString address(const QString &text);

} // namespace DisplayText
