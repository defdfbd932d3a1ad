#pragma once

#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>
#include <vector>

class CatalogTable;
class SecretKeyring;

// The logins of a catalogue's camlets. The user name stays in the picture
// address as its user-info without a password ("http://camuser@host/a.jpg"),
// so the catalogue, its exports and every display keep naming the account;
// the password goes to the desktop's keyring, one item per camlet ID,
// labelled with the camlet's name and narrowed to this catalogue. Without a
// keyring the password stays in the address, where an address typed with
// one has always kept it; such rows go on working as they are.
class CamletLogins final
{
public:
    // An address taken apart: the address without its user-info, and the
    // user name and password of that user-info, percent-decoded.
    struct Login
    {
        QString address;
        QString user;
        QString password;
        bool hasPassword = false; // a ':' after the user name
    };
    static Login split(const QString &address);
    // The address with the user-info put back; the user name and password
    // percent-encoded, so that the download decodes the very texts. Without
    // a user name, the address as given.
    static QString joined(const QString &address, const QString &user, const QString &password);

    // A catalogue row as an export writes it: a login's user name stays in
    // the address, its password (when the address held one) does not.
    // False when the row has no login, true when its password must be given
    // again after an import.
    static bool withoutPassword(QVariantList &row);

    // catalogFile: the catalogue's table file, whose camlets these are; by
    // default the one the program works on.
    explicit CamletLogins(const QString &catalogFile = programCatalog());
    // A run of the program works on one catalogue: its start names it, and
    // the windows' logins are that catalogue's.
    static void setProgramCatalog(const QString &catalogFile);
    static QString programCatalog();
    // The program's start: the catalogue in catalogFolder is the program's,
    // and keyring items of camlets it no longer holds (deleted while the
    // keyring was away) go. Throws as removeOrphans does.
    static void adoptProgramCatalog(const QString &catalogFolder);
    ~CamletLogins();
    CamletLogins(const CamletLogins &) = delete;
    CamletLogins &operator=(const CamletLogins &) = delete;

    // Whether passwords go to the keyring now; without one they stay in
    // the addresses.
    bool keepsPasswordsInKeyring() const;

    // The address a download is sent to for a stored one: the camlet's
    // password from the keyring goes back into its user-info when the stored
    // address names a user and no password. Anything else as stored.
    QString requestAddress(qint64 id, const QString &stored) const;
    // The camlet's password in the keyring; nothing when there is none.
    std::optional<QString> password(qint64 id) const;

    // The address to store for a camlet saved with this login: the user name
    // in it always, the password only when the keyring did not take it. An
    // empty password (or no user) removes the camlet's keyring item.
    QString store(qint64 id, const QString &name, const QString &address, const QString &user, const QString &password);
    // A stored address with a password in it moves the password to the
    // keyring, when one runs; gives the address to store then (unchanged
    // when the password stays).
    QString movePasswordToKeyring(qint64 id, const QString &name, const QString &stored);
    // Rows just stored into table (an import): each password found in an
    // address goes to the keyring, and the row keeps the user name only.
    void movePasswordsToKeyring(CatalogTable &table, const std::vector<QVariantList> &rows);
    void remove(qint64 id);
    // Removes the items of camlets that the catalogue no longer holds; how
    // many went. Throws SqliteError when the catalogue cannot be read.
    int removeOrphans();

private:
    QString m_catalogFile;
    std::unique_ptr<SecretKeyring> m_keyring;
};
