#include "AddLogin.h"

#include "AddUi.h"

#include <QLabel>
#include <QLineEdit>

AddLogin::AddLogin(AddUi &ui) : m_ui(ui), m_inKeyring(m_logins.keepsPasswordsInKeyring()) {}

void AddLogin::prepare()
{
    m_ui.lPasswordNote->setVisible(!m_inKeyring);
}

void AddLogin::show(qint64 id, const QString &stored)
{
    const CamletLogins::Login login = CamletLogins::split(stored);
    m_ui.PictureURL->setText(login.address);
    m_ui.User->setText(login.user);
    QString password = login.password;
    if (!login.user.isEmpty() && !login.hasPassword && id > 0)
        password = m_logins.password(id).value_or(QString());
    m_ui.Password->setText(password);
}

void AddLogin::takeFromAddress()
{
    const CamletLogins::Login typed = CamletLogins::split(m_ui.PictureURL->text());
    if (typed.address == m_ui.PictureURL->text())
        return;
    m_ui.PictureURL->setText(typed.address);
    if (!typed.user.isEmpty())
        m_ui.User->setText(typed.user);
    if (typed.hasPassword)
        m_ui.Password->setText(typed.password);
}

QString AddLogin::storedAddress() const
{
    return CamletLogins::joined(m_ui.PictureURL->text(), m_ui.User->text(),
                                m_inKeyring ? QString() : m_ui.Password->text());
}

QString AddLogin::requestAddress() const
{
    return CamletLogins::joined(m_ui.PictureURL->text(), m_ui.User->text(), m_ui.Password->text());
}

void AddLogin::keep(qint64 id, const QString &name)
{
    if (m_inKeyring)
        m_logins.store(id, name, m_ui.PictureURL->text(), m_ui.User->text(), m_ui.Password->text());
}
