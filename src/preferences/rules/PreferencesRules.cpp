#include "PreferencesRules.h"

#include "PictureFileName.h"

namespace {

QString withSeparator(const QString &folder)
{
    return folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\') ? folder : folder + u'/';
}

} // namespace

const QStringList &PreferencesRules::masks()
{
    return PictureFileName::maskTexts();
}

QString PreferencesRules::defaultMask()
{
    return masks().at(2);
}

int PreferencesRules::maskIndex(const QString &stored)
{
    const QStringList &all = masks();
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).compare(stored, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString PreferencesRules::maskToStore(int index)
{
    return index >= 0 && index < masks().size() ? masks().at(index) : defaultMask();
}

QString PreferencesRules::directoryToStore(const QString &field, const QString &programFolder)
{
    if (!field.isEmpty())
        return field;
    return withSeparator(programFolder) + QStringLiteral("WebCams Images");
}

QString PreferencesRules::soundFolder(const QString &programFolder)
{
    return withSeparator(programFolder) + QStringLiteral("Sound");
}
