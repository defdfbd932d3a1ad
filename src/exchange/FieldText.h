#pragma once

#include <QString>
#include <QVariant>

// The text form of a field's value in the exchange files: numbers decimal or
// 0x hex, colours as 0x hex of their 32 bits, flags True or False.
class FieldText final
{
public:
    FieldText() = delete;

    // The value as written; a null value gives the empty text of a text
    // field, 0 or False.
    static QString format(int field, const QVariant &value);
    // The value a text stands for: a QString, a qint64 or a bool. An invalid
    // QVariant with *problem set when the text does not fit the field.
    // strictFlags: only True and False (the text format); otherwise the
    // letter case is free and 1, 0 and an empty text are taken too.
    static QVariant parse(int field, const QString &text, bool strictFlags, QString *problem);
};
