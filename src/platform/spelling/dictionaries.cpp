/*
 * Finds the hunspell dictionaries in a list of folders and picks one for a locale or names one for
 * a person. DictionaryFolders gives the folders to scan, either the test override or the system
 * ones, and DictionariesIn turns them into a name-sorted list. ChooseDictionary, FindDictionary
 * and DictionaryTitle then work only on such a list or on a bare name. The folder override is the
 * one piece of shared state, and it holds until it is set again.
 */
#include "dictionaries.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace quill {

namespace {

QStringList& FolderOverride()
{
    // A function-local static, so it exists before any caller reads it; while it is empty the
    // system folders are used.
    static QStringList folders;
    return folders;
}

// "de_DE.UTF-8@euro" and "de-DE" name the dictionary "de_DE".
QString DictionaryNameOf(QString locale)
{
    const qsizetype cut = locale.indexOf(QRegularExpression(QStringLiteral("[.@]")));
    if (cut >= 0)
        locale.truncate(cut);
    return locale.replace(u'-', u'_');
}

QString LanguageOf(const QString& name)
{
    // "en_US" and "EN" both give "en"; a name without an underscore is its own language.
    return name.section(u'_', 0, 0).toLower();
}

// The first dictionary of `language`: the language alone, else its first region by name.
std::optional<Dictionary> FirstOfLanguage(const std::vector<Dictionary>& installed, const QString& language,
                                          const QString& preferred)
{
    // An installed `preferred` wins even when it comes later in `installed`; otherwise the first
    // entry of that language in the list's order is taken, so a sorted list gives "fr_BE" before
    // "fr_CA".
    if (auto exact = FindDictionary(installed, preferred))
        return exact;
    for (const Dictionary& dictionary : installed)
        if (LanguageOf(dictionary.name) == language)
            return dictionary;
    return std::nullopt;
}

} // namespace

QStringList DictionaryFolders()
{
    if (!FolderOverride().isEmpty())
        return FolderOverride();
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell/dicts"),
            QStringLiteral("/usr/share/myspell")};
}

std::vector<Dictionary> DictionariesIn(const QStringList& folders)
{
    std::vector<Dictionary> found;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QFileInfo& words : dir.entryInfoList({QStringLiteral("*.dic")}, QDir::Files, QDir::Name)) {
            const QString name = words.completeBaseName();
            // Hyphenation patterns share the extension.
            if (name.startsWith(QStringLiteral("hyph_")))
                continue;
            const QString affix = dir.filePath(name + QStringLiteral(".aff"));
            if (!QFileInfo(affix).isFile())
                continue;
            // A name already found in an earlier folder is passed over, so the first folder's pair
            // is the one kept.
            if (std::none_of(found.begin(), found.end(), [&](const Dictionary& d) { return d.name == name; }))
                found.push_back({name, affix, words.filePath()});
        }
    }
    // Sorted across all folders, which is what lets FirstOfLanguage pick regions by name.
    std::sort(found.begin(), found.end(), [](const Dictionary& a, const Dictionary& b) { return a.name < b.name; });
    return found;
}

std::vector<Dictionary> InstalledDictionaries()
{
    return DictionariesIn(DictionaryFolders());
}

std::optional<Dictionary> FindDictionary(const std::vector<Dictionary>& installed, const QString& name)
{
    for (const Dictionary& dictionary : installed)
        if (dictionary.name == name)
            return dictionary;
    return std::nullopt;
}

std::optional<Dictionary> ChooseDictionary(const std::vector<Dictionary>& installed, const QString& locale)
{
    const QString name = DictionaryNameOf(locale);
    if (auto exact = FindDictionary(installed, name))
        return exact;
    const QString language = LanguageOf(name);
    // The language alone comes first: for "fr_CA" with only "fr_BE" and "fr" installed, "fr" is
    // chosen.
    if (auto sameLanguage = FirstOfLanguage(installed, language, language))
        return sameLanguage;
    return FirstOfLanguage(installed, QStringLiteral("en"), QStringLiteral("en_US"));
}

QString DictionaryTitle(const QString& name)
{
    const QLocale locale(name);
    const QString language = LanguageOf(name);
    // An unknown name gives the C locale, and a prefix that Qt maps to another language code gives
    // that other language; in both cases the raw name is shown instead of a wrong title.
    if (locale.language() == QLocale::C || QLocale::languageToCode(locale.language()) != language)
        return name;
    QString title = QLocale::languageToString(locale.language());
    // Only a name with a region gets the territory: "fr" gives "French", "en_US" gives "English
    // (United States)".
    if (name.contains(u'_'))
        title += QStringLiteral(" (%1)").arg(QLocale::territoryToString(locale.territory()));
    return title;
}

namespace testing {
void SetDictionaryFolders(const QStringList& folders)
{
    FolderOverride() = folders;
}
} // namespace testing

} // namespace quill
