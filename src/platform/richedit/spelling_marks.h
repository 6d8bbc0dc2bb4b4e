#pragma once

// Spelling marks: misspelled words get a red wave under them, painted over the editor and
// never part of the document. (Layout formats would not do: each one given to a paragraph
// has Qt lay out every paragraph after it again at the next edit, a tenth of a second at
// the top of a 10 MB entry.) Paragraphs are checked a few at a time between events, the
// one being typed in first, then the ones on screen, then outwards from them, so that
// typing and scrolling never wait for a whole document.

#include "link_detection.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringView>
#include <QTextBlock>

#include <functional>
#include <vector>

class QPainter;
class QTextEdit;

namespace quill::richtext {

struct WordSpan {
    int start = 0;
    int length = 0;
    friend bool operator==(const WordSpan&, const WordSpan&) = default;
};

// The words of a paragraph's text that spelling looks at: runs of letters (with their
// accents), an apostrophe (' or ’) between two letters belonging to the word ("don't").
// Left out are words with a digit, words in capitals only, words that are part of an
// address, a path or a mail address, and the characters in `skip` ([start, end) pairs in
// order, the paragraph's links).
std::vector<WordSpan> SpellableWords(QStringView text, const std::vector<std::pair<int, int>>& skip = {});

class SpellingMarks : public QObject {
    Q_OBJECT

public:
    // Says whether a word is spelled right.
    using WordCheck = std::function<bool(const QString& word)>;

    // Marks the words of `edit`; the links its LinkHighlighter shows are left alone.
    explicit SpellingMarks(QTextEdit* edit);
    ~SpellingMarks() override;

    // Starts checking with `check`; an empty one stops and takes every mark away.
    void SetCheck(WordCheck check);
    bool Checking() const { return static_cast<bool>(check_); }
    // The words right and wrong changed (a word added, another dictionary): every paragraph
    // is checked again; its marks stay until it is.
    void Recheck();

    // The misspelled word at a position of the document: its start in the document and
    // length, or a length of 0.
    WordSpan MisspelledAt(int position) const;
    // Every word marked, by its start in the document, in order.
    std::vector<WordSpan> Marked() const;
    // Every paragraph is checked.
    bool Idle() const { return !stepPending_ && done_; }


protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // Every paragraph is checked, for now.
    void Finished();

private:
    void Schedule();
    void Step();
    // Checks a paragraph, or goes on with it; false when time ran out before its end.
    bool CheckBlock(QTextBlock block, const QElapsedTimer& clock);
    bool NeedsCheck(const QTextBlock& block) const;
    // Checks what needs it among the blocks [first, last]; false when time ran out.
    bool CheckRange(QTextBlock first, const QTextBlock& last, const QElapsedTimer& clock);
    bool WalkOutwards(const QElapsedTimer& clock);
    void CaretMoved();
    void MarkDirty(int position);
    void ForgetMarks();
    void ContentsChanged(int from, int removed, int added);
    // The wave under every marked word of the paragraphs that meet `area` of the viewport.
    void Paint(QPainter& painter, const QRect& area) const;
    // Asks for the paragraph to be painted again when it is on screen.
    void Repaint(const QTextBlock& block) const;
    // The first paragraph that reaches down to `y`, in the document's coordinates.
    QTextBlock BlockAtHeight(qreal y) const;
    bool LinkDetection() const;

    QTextEdit* edit_;
    QWidget* viewport_; // the editor's, which it keeps
    QPointer<LinkHighlighter> highlighter_; // owned by the document, which may go first
    WordCheck check_;
    int generation_ = 0;
    bool stepPending_ = false;
    bool done_ = true;
    // Every paragraph is to be looked at (a new document, other words): the walk goes on
    // outwards from the paragraphs on screen, the next ones below and above kept by position.
    bool fullPass_ = false;
    bool newDocument_ = false; // its first step checks only what is on screen
    bool frontierValid_ = false;
    int down_ = -1;
    int up_ = -1;
    // Paragraphs changed since they were checked, by a position in them.
    std::vector<int> dirty_;
    // The word the caret is in while it is being typed is left alone until the caret leaves
    // it: the caret stays where the last change ended while a person types.
    int lastChangeEnd_ = -1;
    bool holding_ = false;
};

} // namespace quill::richtext
