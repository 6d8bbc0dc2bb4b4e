#pragma once

// Spelling in the editor: the dictionary the settings ask for, loaded without holding the
// window up; the marks under misspelled words; and what the popup menu offers over one of
// them: suggestions, "Add to Dictionary" and "Ignore".

#include "platform/richedit/spelling_marks.h"
#include "platform/spelling/speller.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QAction;
class QMenu;

namespace quill {

class RichEdit;

// What FontSettings.Ini keeps of spelling.
struct SpellingSettings {
    bool check = true;
    QString language; // a dictionary's name; empty: the one the system's locale asks for

    friend bool operator==(const SpellingSettings&, const SpellingSettings&) = default;
};

// The dictionary for the settings: the one named when it is installed, else the one for
// the system's locale (its language's other region, then English); none when neither is.
std::optional<Dictionary> DictionaryFor(const SpellingSettings& settings, const std::vector<Dictionary>& installed);

class EditorSpelling : public QObject {
    Q_OBJECT

public:
    // Checks the words of `editor`; words added to the dictionary go to `personalWords`.
    EditorSpelling(RichEdit& editor, QString personalWords);
    ~EditorSpelling() override;

    // Checks with the dictionary the settings ask for (loaded in the background when it is
    // another one), or stops checking.
    void Apply(const SpellingSettings& settings);
    const SpellingSettings& Settings() const { return settings_; }
    // The dictionary words are checked with; none while it loads or when there is none.
    QString Language() const;
    Speller* CurrentSpeller() const { return speller_.get(); }
    richtext::SpellingMarks& Marks() { return *marks_; }

    // Over a misspelled word (`position` in the editor's viewport), puts at the top of `menu`
    // up to six suggestions, "Add to Dictionary" and "Ignore", and a separator; takes away
    // what it put there the last time. Returns whether it put anything.
    bool PrepareMenu(QMenu& menu, const QPoint& position);

    // Replaces the word at [start, start + word's length) by `replacement` in the first
    // character's format, as one step of the undo history; nothing when the text there is
    // no longer `word`.
    void ReplaceWord(int start, const QString& word, const QString& replacement);
    void AddToDictionary(const QString& word);
    void IgnoreWord(const QString& word);

Q_SIGNALS:
    // A dictionary asked for is loaded, or could not be.
    void DictionaryLoaded();

private:
    void Loaded(int load, std::shared_ptr<Speller> speller, const QString& failure);
    void StartChecking();

    RichEdit& editor_;
    QString personalWords_;
    richtext::SpellingMarks* marks_; // owned by the editor
    SpellingSettings settings_;
    std::shared_ptr<Speller> speller_;
    QString loading_;  // the dictionary being loaded
    int loads_ = 0;    // the latest load's number: an earlier one's result is dropped
    std::unique_ptr<SpellerLoad> load_;
    QList<QPointer<QAction>> menuActions_;
};

} // namespace quill
