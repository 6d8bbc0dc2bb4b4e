/*
 * Runs spell checking for one editor. Apply picks a dictionary from the settings and the installed
 * ones, and starts a background SpellerLoad when it differs from the current speller. Each request
 * is numbered so that only the latest load's result reaches Loaded. The SpellingMarks object does
 * the checking itself, through the word test that StartChecking hands it. PrepareMenu adds
 * suggestions and commands for the misspelled word under the pointer, and their handlers call
 * ReplaceWord, AddToDictionary or IgnoreWord.
 */
#include "editor/spelling.h"

#include "platform/dialogs.h"
#include "platform/richedit/richedit.h"

#include <QAction>
#include <QLocale>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace quill {

namespace {

constexpr int kMostSuggestions = 6;

} // namespace

std::optional<Dictionary> DictionaryFor(const SpellingSettings& settings, const std::vector<Dictionary>& installed)
{
    // A named dictionary that is not installed falls back to the locale's choice rather than to
    // none.
    if (!settings.language.isEmpty())
        if (auto named = FindDictionary(installed, settings.language))
            return named;
    return ChooseDictionary(installed, QLocale::system().name());
}

EditorSpelling::EditorSpelling(RichEdit& editor, QString personalWords)
    : QObject(&editor), editor_(editor), personalWords_(std::move(personalWords)),
      marks_(new richtext::SpellingMarks(&editor))
{
}

EditorSpelling::~EditorSpelling() = default;

QString EditorSpelling::Language() const
{
    // Empty before any dictionary has loaded, and also while checking is switched off, even when a
    // speller is still held.
    return speller_ && marks_->Checking() ? speller_->Language() : QString();
}

void EditorSpelling::Apply(const SpellingSettings& settings)
{
    settings_ = settings;
    if (!settings.check) {
        ++loads_; // a load under way is not wanted any more
        loading_.clear();
        // An empty check stops the marks. The speller is kept, so switching checking back on for
        // the same language needs no new load.
        marks_->SetCheck({});
        return;
    }
    const auto dictionary = DictionaryFor(settings, InstalledDictionaries());
    if (!dictionary) {
        ++loads_;
        loading_.clear();
        speller_.reset();
        marks_->SetCheck({});
        Q_EMIT DictionaryLoaded();
        return;
    }
    // The same dictionary already loaded only needs checking restarted if it was stopped.
    if (speller_ && speller_->Language() == dictionary->name) {
        if (!marks_->Checking())
            StartChecking();
        return;
    }
    if (loading_ == dictionary->name)
        return; // on its way
    loading_ = dictionary->name;
    // The callback captures this number; any later Apply increments loads_, so Loaded drops a
    // result that has been superseded. Assigning load_ releases the previous SpellerLoad object.
    const int load = ++loads_;
    load_ = std::make_unique<SpellerLoad>(*dictionary, personalWords_, this,
                                          [this, load](std::shared_ptr<Speller> speller, const QString& failure) {
                                              Loaded(load, std::move(speller), failure);
                                          });
}

void EditorSpelling::Loaded(int load, std::shared_ptr<Speller> speller, const QString& failure)
{
    // A result from a load that a later Apply superseded or cancelled is ignored.
    if (load != loads_)
        return;
    loading_.clear();
    // On failure the previous speller_, if any, stays in place, and the marks are left as they
    // were.
    if (!speller) {
        // Said once, as the spelling is then simply not checked.
        ShowApplicationError(failure);
        Q_EMIT DictionaryLoaded();
        return;
    }
    speller_ = std::move(speller);
    StartChecking();
    Q_EMIT DictionaryLoaded();
}

void EditorSpelling::StartChecking()
{
    // The lambda holds its own shared_ptr copy, so the speller stays alive for the marks even
    // after speller_ is replaced.
    std::shared_ptr<Speller> speller = speller_;
    marks_->SetCheck([speller](const QString& word) { return speller->IsCorrect(word); });
}

bool EditorSpelling::PrepareMenu(QMenu& menu, const QPoint& position)
{
    // Actions from the previous call are deleted first; QPointer yields null for any that the menu
    // has already destroyed, and deleting null does nothing.
    for (const QPointer<QAction>& action : menuActions_)
        delete action.data();
    menuActions_.clear();
    if (!speller_ || !marks_->Checking())
        return false;
    const int at = editor_.cursorForPosition(position).position();
    const richtext::WordSpan span = marks_->MisspelledAt(at);
    if (span.length == 0)
        return false;
    QTextCursor cursor(editor_.document());
    cursor.setPosition(span.start);
    cursor.setPosition(span.start + span.length, QTextCursor::KeepAnchor);
    const QString word = cursor.selectedText();
    const int start = span.start;

    // New entries go in front of the menu's first existing action, so they appear at the top in
    // the order they are added.
    QAction* before = menu.actions().isEmpty() ? nullptr : menu.actions().first();
    auto add = [&](const QString& caption, auto handler) {
        auto* action = new QAction(caption, &menu); // owned by the menu
        action->setProperty("ImageIndex", -1);
        connect(action, &QAction::triggered, this, handler);
        menu.insertAction(before, action);
        menuActions_ << action;
    };
    for (const QString& suggestion : speller_->Suggestions(word, kMostSuggestions))
        add(suggestion, [this, start, word, suggestion] { ReplaceWord(start, word, suggestion); });
    add(QStringLiteral("Add to Dictionary"), [this, word] { AddToDictionary(word); });
    add(QStringLiteral("Ignore"), [this, word] { IgnoreWord(word); });
    auto* separator = new QAction(&menu); // owned by the menu
    separator->setSeparator(true);
    menu.insertAction(before, separator);
    menuActions_ << separator;
    return true;
}

void EditorSpelling::ReplaceWord(int start, const QString& word, const QString& replacement)
{
    QTextDocument* document = editor_.document();
    // characterCount includes the document's final paragraph separator, hence the -1; a range that
    // reaches past the text is refused.
    if (start < 0 || start + word.size() > document->characterCount() - 1)
        return;
    QTextCursor cursor(document);
    cursor.setPosition(start);
    cursor.setPosition(start + static_cast<int>(word.size()), QTextCursor::KeepAnchor);
    if (cursor.selectedText() != word)
        return;
    QTextCursor first(document);
    // A cursor's charFormat is that of the character before it, so position start + 1 gives the
    // format of the word's first character.
    first.setPosition(start + 1);
    const QTextCharFormat format = first.charFormat();
    cursor.beginEditBlock();
    cursor.insertText(replacement, format);
    cursor.endEditBlock();
}

void EditorSpelling::AddToDictionary(const QString& word)
{
    if (!speller_)
        return;
    speller_->Add(word);
    // The marks are recomputed before the personal word list is written, so a failure to save the
    // list still leaves the word accepted for this session.
    marks_->Recheck();
    try {
        AddPersonalWord(personalWords_, word);
    } catch (const std::exception& e) {
        ShowError(editor_.window(), QString::fromUtf8(e.what()));
    }
}

void EditorSpelling::IgnoreWord(const QString& word)
{
    if (!speller_)
        return;
    speller_->Ignore(word);
    marks_->Recheck();
}

} // namespace quill
