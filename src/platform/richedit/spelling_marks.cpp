#include "spelling_marks.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace quill::richtext {

namespace {

// A step checks paragraphs for about this long, well inside a frame, so that a key pressed
// meanwhile is shown at once.
constexpr qint64 kStepNanoseconds = 4'000'000;

// What a paragraph's check found, kept with the paragraph.
struct BlockSpelling : QTextBlockUserData {
    int generation = -1;              // of the check it holds; -1 when changed since
    std::vector<WordSpan> misspelled; // shown
    // A check under way in a long paragraph: where it goes on, and what it found so far.
    int resumeAt = 0;
    int resumeGeneration = 0;
    std::vector<WordSpan> found;
};

BlockSpelling* SpellingOf(const QTextBlock& block)
{
    return static_cast<BlockSpelling*>(block.userData());
}

bool IsApostrophe(QChar c)
{
    return c == u'\'' || c == QChar(0x2019);
}

// Scripts written without spaces between words: no dictionary of words applies.
bool UnspacedScript(char32_t c)
{
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
        return true;
    default:
        return false;
    }
}

bool EndsChunk(QChar c)
{
    return c.isSpace() || c == QChar::ObjectReplacementCharacter || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

// A chunk of text between spaces that is an address, a path or a mail address rather than
// words: it has "@", "/", "\" or "_", or a dot between two letters or digits ("example.com").
bool IsAddressLike(QStringView chunk)
{
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        const QChar c = chunk[i];
        if (c == u'@' || c == u'/' || c == u'\\' || c == u'_')
            return true;
        if (c == u'.' && i > 0 && i + 1 < chunk.size() && chunk[i - 1].isLetterOrNumber() && chunk[i + 1].isLetterOrNumber())
            return true;
    }
    return false;
}

char32_t CodePointAt(QStringView text, qsizetype i, int& units)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(c, text[i + 1]);
    }
    units = 1;
    return c.unicode();
}

bool IsWordCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::category(c) == QChar::Mark_NonSpacing ||
           QChar::category(c) == QChar::Mark_SpacingCombining;
}

// Adds the words of one chunk.
void ChunkWords(QStringView text, qsizetype from, qsizetype to, std::vector<WordSpan>& words)
{
    qsizetype i = from;
    while (i < to) {
        int units = 1;
        char32_t c = CodePointAt(text, i, units);
        if (!QChar::isLetter(c) && !QChar::isDigit(c)) {
            i += units;
            continue;
        }
        const qsizetype start = i;
        bool digit = false;
        bool lower = false;
        bool unspaced = false;
        for (;;) {
            c = CodePointAt(text, i, units);
            if (IsWordCharacter(c)) {
                digit = digit || QChar::isDigit(c) || QChar::category(c) == QChar::Number_Letter ||
                        QChar::category(c) == QChar::Number_Other;
                lower = lower || QChar::isLower(c);
                unspaced = unspaced || UnspacedScript(c);
                i += units;
            } else if (IsApostrophe(text[i]) && i + 1 < to && text[i + 1].isLetter() && i > start) {
                ++i;
            } else {
                break;
            }
            if (i >= to)
                break;
        }
        if (!digit && lower && !unspaced)
            words.push_back({static_cast<int>(start), static_cast<int>(i - start)});
    }
}

} // namespace

std::vector<WordSpan> SpellableWords(QStringView text, const std::vector<std::pair<int, int>>& skip)
{
    std::vector<WordSpan> words;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (EndsChunk(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < n && !EndsChunk(text[end]))
            ++end;
        if (!IsAddressLike(text.sliced(i, end - i)))
            ChunkWords(text, i, end, words);
        i = end;
    }
    if (!skip.empty()) {
        std::erase_if(words, [&](const WordSpan& w) {
            return std::any_of(skip.begin(), skip.end(), [&](const std::pair<int, int>& s) {
                return w.start < s.second && s.first < w.start + w.length;
            });
        });
    }
    return words;
}

SpellingMarks::SpellingMarks(QTextEdit* edit)
    : QObject(edit), edit_(edit), viewport_(edit->viewport()),
      highlighter_(edit->document()->findChild<LinkHighlighter*>())
{
    connect(edit_->document(), &QTextDocument::contentsChange, this, &SpellingMarks::ContentsChanged);
    connect(edit_, &QTextEdit::cursorPositionChanged, this, &SpellingMarks::CaretMoved);
    viewport_->installEventFilter(this);
    connect(edit_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // The paragraphs now on screen come first.
        frontierValid_ = false;
        if (check_ && !done_)
            Schedule();
    });
}

SpellingMarks::~SpellingMarks() = default;

bool SpellingMarks::LinkDetection() const
{
    return !highlighter_ || highlighter_->Detection();
}

bool SpellingMarks::eventFilter(QObject* watched, QEvent* event)
{
    // Only the type is looked at first: the editor may be going, its viewport still here.
    if (event->type() != QEvent::Paint || watched != viewport_ || !check_)
        return QObject::eventFilter(watched, event);
    // The editor paints first, then the waves go over its text, within the same paint.
    QWidget* viewport = viewport_;
    viewport->removeEventFilter(this);
    QCoreApplication::sendEvent(viewport, event);
    viewport->installEventFilter(this);
    QPainter painter(viewport);
    Paint(painter, static_cast<QPaintEvent*>(event)->rect());
    return true;
}

void SpellingMarks::Paint(QPainter& painter, const QRect& area) const
{
    const QAbstractTextDocumentLayout* layout = edit_->document()->documentLayout();
    const QPointF offset(-edit_->horizontalScrollBar()->value(), -edit_->verticalScrollBar()->value());
    painter.setPen(QPen(QColor(255, 0, 0), 1));
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (QTextBlock block = BlockAtHeight(area.top() - offset.y()); block.isValid(); block = block.next()) {
        // Paragraphs the layout has not reached are below everything shown.
        const QTextLayout* lines = block.layout();
        if (!lines || lines->lineCount() == 0)
            break;
        const QRectF bounds = layout->blockBoundingRect(block).translated(offset);
        if (bounds.top() > area.bottom())
            break;
        const BlockSpelling* data = SpellingOf(block);
        if (!data || data->misspelled.empty())
            continue;
        for (const WordSpan& word : data->misspelled) {
            for (int i = 0; i < lines->lineCount(); ++i) {
                const QTextLine line = lines->lineAt(i);
                const int from = std::max(word.start, line.textStart());
                const int to = std::min(word.start + word.length, line.textStart() + line.textLength());
                if (from >= to)
                    continue;
                qreal x1 = line.cursorToX(from);
                qreal x2 = line.cursorToX(to);
                if (x1 > x2)
                    std::swap(x1, x2);
                const QPointF origin = bounds.topLeft() + line.position();
                const int y = static_cast<int>(origin.y() + line.ascent()) + 2;
                // A wave two pixels high with a period of four, as platforms draw them.
                QPolygon wave;
                for (int x = static_cast<int>(origin.x() + x1); x <= static_cast<int>(origin.x() + x2); x += 2)
                    wave << QPoint(x, y + ((x / 2) % 2 == 0 ? 0 : 2));
                if (wave.size() > 1)
                    painter.drawPolyline(wave);
            }
        }
    }
}

QTextBlock SpellingMarks::BlockAtHeight(qreal y) const
{
    // A binary search by the paragraphs' places: Qt's hit test walks the document from its
    // start. A paragraph the layout has not reached counts as below, and is not asked where
    // it is, which would have everything up to it laid out at once.
    const QTextDocument* document = edit_->document();
    const QAbstractTextDocumentLayout* layout = document->documentLayout();
    int low = 0;
    int high = document->blockCount() - 1;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const QTextBlock block = document->findBlockByNumber(middle);
        const QTextLayout* lines = block.layout();
        if (lines && lines->lineCount() > 0 && layout->blockBoundingRect(block).bottom() < y)
            low = middle + 1;
        else
            high = middle;
    }
    return document->findBlockByNumber(low);
}

void SpellingMarks::Repaint(const QTextBlock& block) const
{
    // A paragraph the layout has not reached is not on screen; asking where it is would have
    // everything up to it laid out at once.
    const QTextLayout* lines = block.layout();
    if (!lines || lines->lineCount() == 0)
        return;
    const QRectF bounds = edit_->document()->documentLayout()->blockBoundingRect(block).translated(
        -edit_->horizontalScrollBar()->value(), -edit_->verticalScrollBar()->value());
    const QRect shown = bounds.toAlignedRect().adjusted(0, 0, 0, 4) & edit_->viewport()->rect();
    if (!shown.isEmpty())
        edit_->viewport()->update(shown);
}

void SpellingMarks::SetCheck(WordCheck check)
{
    check_ = std::move(check);
    if (!check_) {
        ForgetMarks();
        done_ = true;
        return;
    }
    Recheck();
}

void SpellingMarks::Recheck()
{
    ++generation_;
    fullPass_ = true;
    frontierValid_ = false;
    done_ = false;
    Schedule();
}

void SpellingMarks::ForgetMarks()
{
    QTextDocument* document = edit_->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        if (SpellingOf(block))
            block.setUserData(nullptr);
    dirty_.clear();
    fullPass_ = false;
    edit_->viewport()->update();
}

void SpellingMarks::Schedule()
{
    if (stepPending_)
        return;
    stepPending_ = true;
    QTimer::singleShot(0, this, &SpellingMarks::Step);
}

bool SpellingMarks::NeedsCheck(const QTextBlock& block) const
{
    const BlockSpelling* data = SpellingOf(block);
    return !data || data->generation != generation_;
}

void SpellingMarks::MarkDirty(int position)
{
    const QTextBlock block = edit_->document()->findBlock(position);
    if (BlockSpelling* data = SpellingOf(block))
        data->generation = -1;
    dirty_.push_back(position);
    done_ = false;
}

void SpellingMarks::ContentsChanged(int from, int removed, int added)
{
    if (!check_)
        return;
    lastChangeEnd_ = from + added;
    frontierValid_ = false;
    done_ = false;
    QTextDocument* document = edit_->document();
    if (from == 0 && added >= document->characterCount() - 1) {
        // A new document: its paragraphs are all new.
        dirty_.clear();
        fullPass_ = true;
        newDocument_ = true;
        Schedule();
        return;
    }
    const int shift = added - removed;
    for (int& position : dirty_) {
        if (position >= from + removed)
            position += shift;
        else if (position > from)
            position = from;
    }
    // The marks of the paragraph the change began in move with its text; those the change
    // touched go until it is checked again.
    QTextBlock block = document->findBlock(from);
    if (BlockSpelling* data = SpellingOf(block)) {
        const int at = from - block.position();
        std::vector<WordSpan> kept;
        for (WordSpan span : data->misspelled) {
            if (span.start + span.length < at) {
                kept.push_back(span);
            } else if (span.start >= at + removed) {
                span.start += shift;
                kept.push_back(span);
            }
        }
        data->misspelled = std::move(kept);
        data->found.clear();
        data->resumeAt = 0;
    }
    MarkDirty(from);
    // Paragraphs the change made, split or brought along.
    for (block = block.next(); block.isValid() && block.position() <= from + added; block = block.next()) {
        if (BlockSpelling* data = SpellingOf(block)) {
            data->misspelled.clear();
            data->found.clear();
            data->resumeAt = 0;
        }
        MarkDirty(block.position());
    }
    Schedule();
}

void SpellingMarks::CaretMoved()
{
    const int caret = edit_->textCursor().position();
    const bool typing = caret == lastChangeEnd_;
    if (holding_ && !typing && check_) {
        // The caret left the word being typed: its paragraph is checked with it.
        MarkDirty(lastChangeEnd_);
        Schedule();
    }
    holding_ = typing;
}

std::vector<WordSpan> SpellingMarks::Marked() const
{
    std::vector<WordSpan> marked;
    for (QTextBlock block = edit_->document()->begin(); block.isValid(); block = block.next())
        if (const BlockSpelling* data = SpellingOf(block))
            for (const WordSpan& span : data->misspelled)
                marked.push_back({block.position() + span.start, span.length});
    return marked;
}

WordSpan SpellingMarks::MisspelledAt(int position) const
{
    const QTextBlock block = edit_->document()->findBlock(position);
    if (const BlockSpelling* data = SpellingOf(block)) {
        const int at = position - block.position();
        for (const WordSpan& span : data->misspelled)
            if (span.start <= at && at <= span.start + span.length)
                return {block.position() + span.start, span.length};
    }
    return {};
}

bool SpellingMarks::CheckBlock(QTextBlock block, const QElapsedTimer& clock)
{
    auto* data = SpellingOf(block);
    if (!data) {
        data = new BlockSpelling; // owned by the paragraph
        block.setUserData(data);
    }
    if (data->resumeGeneration != generation_) {
        // A check begun with other words begins again; the marks stay meanwhile.
        data->found.clear();
        data->resumeAt = 0;
        data->resumeGeneration = generation_;
    }
    const QString text = block.text();
    // The word at the caret, while it is being typed.
    int held = -1;
    if (holding_) {
        const QTextCursor caret = edit_->textCursor();
        if (caret.block() == block)
            held = caret.positionInBlock();
    }
    const std::vector<WordSpan> words = SpellableWords(text, LinkSpans(block, LinkDetection()));
    auto word = std::lower_bound(words.begin(), words.end(), data->resumeAt,
                                 [](const WordSpan& w, int at) { return w.start < at; });
    for (int counted = 0; word != words.end(); ++word, ++counted) {
        if (counted % 64 == 63 && clock.nsecsElapsed() > kStepNanoseconds) {
            data->resumeAt = word->start;
            data->generation = -1;
            return false;
        }
        if (word->start <= held && held <= word->start + word->length)
            continue;
        if (!check_(text.sliced(word->start, word->length)))
            data->found.push_back(*word);
    }
    const bool changed = data->found != data->misspelled;
    data->misspelled = std::move(data->found);
    data->found.clear();
    data->resumeAt = 0;
    data->generation = generation_;
    if (changed)
        Repaint(block);
    return true;
}

bool SpellingMarks::CheckRange(QTextBlock first, const QTextBlock& last, const QElapsedTimer& clock)
{
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (NeedsCheck(block) && !CheckBlock(block, clock))
            return false;
        if (block == last)
            break;
        if (clock.nsecsElapsed() > kStepNanoseconds)
            return false;
    }
    return true;
}

bool SpellingMarks::WalkOutwards(const QElapsedTimer& clock)
{
    QTextDocument* document = edit_->document();
    QTextBlock down = down_ >= 0 ? document->findBlock(down_) : QTextBlock();
    QTextBlock up = up_ >= 0 ? document->findBlock(up_) : QTextBlock();
    bool finished = true;
    for (int counted = 0; down.isValid() || up.isValid(); ++counted) {
        if (counted % 16 == 15 && clock.nsecsElapsed() > kStepNanoseconds) {
            finished = false;
            break;
        }
        for (QTextBlock* next : {&down, &up}) {
            if (!next->isValid())
                continue;
            if (NeedsCheck(*next) && !CheckBlock(*next, clock)) {
                finished = false;
                break;
            }
            *next = next == &down ? next->next() : next->previous();
        }
        if (!finished)
            break;
    }
    down_ = down.isValid() ? down.position() : -1;
    up_ = up.isValid() ? up.position() : -1;
    return finished;
}

void SpellingMarks::Step()
{
    stepPending_ = false;
    if (!check_)
        return;
    QElapsedTimer clock;
    clock.start();
    QTextDocument* document = edit_->document();
    // The paragraph being typed in, then those changed, then those on screen.
    const QTextBlock caret = edit_->textCursor().block();
    if (NeedsCheck(caret) && !CheckBlock(caret, clock)) {
        Schedule();
        return;
    }
    while (!dirty_.empty()) {
        const QTextBlock block = document->findBlock(dirty_.back());
        if (block.isValid() && NeedsCheck(block) && !CheckBlock(block, clock)) {
            Schedule();
            return;
        }
        dirty_.pop_back();
        if (clock.nsecsElapsed() > kStepNanoseconds) {
            Schedule();
            return;
        }
    }
    const int top = edit_->verticalScrollBar()->value();
    const QTextBlock first = BlockAtHeight(top);
    const QTextBlock last = BlockAtHeight(top + edit_->viewport()->height());
    if (!CheckRange(first, last, clock)) {
        Schedule();
        return;
    }
    if (fullPass_ && newDocument_) {
        // The rest of a new document waits until its first screen is shown.
        newDocument_ = false;
        Schedule();
        return;
    }
    if (fullPass_) {
        if (!frontierValid_) {
            down_ = last.next().isValid() ? last.next().position() : -1;
            up_ = first.previous().isValid() ? first.previous().position() : -1;
            frontierValid_ = true;
        }
        if (!WalkOutwards(clock)) {
            Schedule();
            return;
        }
        fullPass_ = false;
    }
    done_ = true;
    Q_EMIT Finished();
}

} // namespace quill::richtext
