#pragma once

// The spelling dictionaries installed on the system, and the one a locale asks for.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quill {

// A hunspell dictionary: NAME.aff and NAME.dic in one folder.
struct Dictionary {
    QString name;   // "en_US", "fr"
    QString affix;  // the .aff file
    QString words;  // the .dic file

    friend bool operator==(const Dictionary&, const Dictionary&) = default;
};

// The folders looked in, in order: /usr/share/hunspell, then the older /usr/share/myspell.
QStringList DictionaryFolders();

// The dictionaries in `folders`: each NAME.dic that has its NAME.aff beside it, the first
// folder's when several have one; sorted by name.
std::vector<Dictionary> DictionariesIn(const QStringList& folders);
std::vector<Dictionary> InstalledDictionaries();

// The dictionary for a locale ("fr_CA", "de_DE.UTF-8"): that one; else the same language's,
// the language alone ("fr") first, then its regions by name; else English ("en_US" first).
// None when not even English is installed.
std::optional<Dictionary> ChooseDictionary(const std::vector<Dictionary>& installed, const QString& locale);

// The dictionary of that name, when installed.
std::optional<Dictionary> FindDictionary(const std::vector<Dictionary>& installed, const QString& name);

// How a dictionary is named to a person: "English (United States)", "French".
QString DictionaryTitle(const QString& name);

namespace testing {
// Looks for dictionaries in `folders` instead; empty restores the system's folders.
void SetDictionaryFolders(const QStringList& folders);
}

} // namespace quill
