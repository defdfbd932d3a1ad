#include "PreferencesRules.h"

#include "DisplayText.h"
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

bool PreferencesRules::tooLongToEdit(const QString &stored)
{
    return stored.size() > LineBoxLimit;
}

QString PreferencesRules::shortened(const QString &stored)
{
    return DisplayText::preview(stored);
}

QString PreferencesRules::fieldCaption(const QString &settingName)
{
    static const std::pair<const char *, const char *> captions[] = {
        {"WavFile", "Sound file"},
        {"Directory", "Autosave directory"},
    };
    for (const auto &[name, caption] : captions) {
        if (settingName == QLatin1String(name))
            return QLatin1String(caption);
    }
    return settingName;
}

QString PreferencesRules::tooLongNote(const QStringList &fieldCaptions)
{
    return QStringLiteral("Too long to edit here: %1.\n"
                          "These fields show only their beginning and cannot be changed; "
                          "OK keeps them exactly as they are stored.")
        .arg(fieldCaptions.join(QStringLiteral(", ")));
}

QString PreferencesRules::tooLongToEditTip()
{
    return QStringLiteral("Too long to edit here; OK keeps it as stored.");
}
