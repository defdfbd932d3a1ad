#include "DigitKeyFilter.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Windows-1252 puts typographic characters at 128 to 159 where Latin-1 has
// control codes.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

int DigitKeyFilter::ansiCode(QChar ch)
{
    const char16_t u = ch.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i) {
        if (Cp1252High[i] != 0 && Cp1252High[i] == u)
            return 0x80 + i;
    }
    return '?';
}

bool DigitKeyFilter::accepts(QChar ch)
{
    const int code = ansiCode(ch);
    if (code >= '0' && code <= '9')
        return true;
    return code < 32 || code > 223;
}

bool DigitKeyFilter::accepts(const QString &typed)
{
    for (const QChar ch : typed) {
        if (!accepts(ch))
            return false;
    }
    return true;
}

void DigitKeyFilter::attach(QLineEdit *edit)
{
    edit->installEventFilter(new DigitKeyFilter(edit));
}

DigitKeyFilter::DigitKeyFilter(QObject *parent) : QObject(parent) {}

bool DigitKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!accepts(key->text()))
            return true;
    }
    return QObject::eventFilter(watched, event);
}
