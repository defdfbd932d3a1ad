#pragma once

#include <QObject>
#include <QString>

class QLineEdit;

// The key filter that every number field shares (the update interval, ICQ
// numbers, the proxy port): a typed character is judged by its 8-bit code in
// the Windows-1252 code page. Digits, control characters (codes 0 to 31, so
// Backspace and the clipboard shortcuts) and codes 224 to 255 pass; every
// other code from 32 to 223 is dropped. Text pasted into the field is not
// filtered: only typed keys reach the filter.
class DigitKeyFilter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DigitKeyFilter)

public:
    // The 8-bit code of a character; characters the code page lacks become '?'.
    static int ansiCode(QChar ch);
    static bool accepts(QChar ch);
    // Whether a key press that types this text gets through (all of it must).
    static bool accepts(const QString &typed);

    // Filters the keys typed into the edit for as long as it lives.
    static void attach(QLineEdit *edit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit DigitKeyFilter(QObject *parent);
};
