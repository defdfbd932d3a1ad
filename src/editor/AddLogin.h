#pragma once

#include "CamletLogins.h"

#include <QString>

struct AddUi;

// The camlet editor's login: the user name and password of the picture
// address's user-info, shown in fields of their own under the address; the
// address as stored keeps the user name, and the password goes to the
// keyring (or, without one, stays in the address, as the note under the
// fields says).
class AddLogin final
{
public:
    explicit AddLogin(AddUi &ui);
    // Once the widgets are made: the note says where the password goes.
    void prepare();

    // Shows a stored address apart from its login; the password comes from
    // the address or, for a camlet whose address names only the user, from
    // the keyring. id: 0 for a camlet not stored yet.
    void show(qint64 id, const QString &stored);
    // A user name or password typed into the address goes to the fields, so
    // that the user sees where it went; the fields win over it only when
    // they are filled and the address's are empty.
    void takeFromAddress();

    // The address as the catalogue keeps it.
    QString storedAddress() const;
    // The address a download is sent to, the password in it.
    QString requestAddress() const;
    // After the camlet is stored: the keyring keeps its password (or loses
    // it, when the fields were emptied), labelled with the camlet's name.
    void keep(qint64 id, const QString &name);

private:
    AddUi &m_ui;
    CamletLogins m_logins;
    bool m_inKeyring;
};
