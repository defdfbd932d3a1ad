#include "BrowseEdit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

BrowseEdit::BrowseEdit(QWidget *parent) : QWidget(parent), m_edit(new QLineEdit(this)), m_browse(new QToolButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_browse);
    m_browse->setText(QStringLiteral("..."));
    m_browse->setToolTip(QStringLiteral("Browse"));
    m_browse->setAccessibleName(m_browse->toolTip());
    // The edit takes the keyboard; the button is for the mouse, as in the
    // edits with a browse button that the user knows.
    m_browse->setFocusPolicy(Qt::NoFocus);
    setFocusProxy(m_edit);
    connect(m_edit, &QLineEdit::textChanged, this, &BrowseEdit::textChanged);
    connect(m_browse, &QToolButton::clicked, this, &BrowseEdit::browse);
}

QString BrowseEdit::text() const
{
    return m_edit->text();
}

void BrowseEdit::setText(const QString &text)
{
    m_edit->setText(text);
}

void BrowseEdit::browse()
{
    const QString chosen = choose();
    if (!chosen.isEmpty())
        m_edit->setText(chosen);
}
