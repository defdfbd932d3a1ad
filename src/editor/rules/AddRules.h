#pragma once

#include <QString>

// When the camlet editor lets the user store a camlet and when it warns of a
// picture address that the catalogue already holds, apart from the dialog.
namespace AddRules {

// OK needs a picture address, a name and a category.
bool canStore(const QString &pictureUrl, const QString &name, const QString &category);

// The picture address as it stood when the focus left it for another control.
struct UrlExit
{
    QString url;
    bool inCatalogue = false; // some row of the catalogue has this address
    bool editing = false;     // the dialog edits a row instead of adding one
    QString loadedUrl;        // the edited row's address when the edit began
    QString warnedUrl;        // the address the user was last warned about
};

// Whether that move is answered with the duplicate warning. An edited row's
// own address is no duplicate of itself, and an address warned about once may
// be kept: a second warning for the same text would stop a click on OK for good.
bool warnsOfDuplicate(const UrlExit &exit);

} // namespace AddRules
