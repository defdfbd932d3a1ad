#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A one-line edit with a browse button at its end: the user types a path or
// picks one in a dialog. Disabling the widget disables both parts. The path
// is shown and returned as plain text.
class BrowseEdit : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrowseEdit)

public:
    QString text() const;
    void setText(const QString &text);

    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *browseButton() const { return m_browse; }

Q_SIGNALS:
    void textChanged(const QString &text);

protected:
    explicit BrowseEdit(QWidget *parent);
    // Asks the user for a path, starting from the current text; empty when
    // the user cancels.
    virtual QString choose() = 0;

private:
    void browse();

    QLineEdit *m_edit;
    QToolButton *m_browse;
};
