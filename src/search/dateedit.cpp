#include "search/dateedit.h"

#include "platform/regional.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>

namespace quill {

namespace {

// Two-digit years fall in the hundred years around this one: fifty back, forty-nine ahead.
int FromTwoDigitYear(int twoDigits)
{
    const int base = QDate::currentDate().year() - 50;
    int year = base / 100 * 100 + twoDigits;
    if (year < base)
        year += 100;
    return year;
}

} // namespace

TDateEdit::TDateEdit(QWidget* parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(ShortDateFormat());
    // A text left that is no date gives back the last date (see fixup); a date typed in
    // another form is written in the field's own when it is left.
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    setDate(QDate::currentDate());
    shownText_ = text();
    // The field rewrites its text with the line edit's signals blocked (a step, a day picked,
    // a date set, the date written out as the field is left), so those are watched besides
    // typing.
    connect(lineEdit(), &QLineEdit::textChanged, this, &TDateEdit::NoteText);
    connect(this, &QDateEdit::dateChanged, this, &TDateEdit::NoteText);
    connect(this, &QDateEdit::editingFinished, this, [this] {
        typing_ = false;
        freeTyping_ = false;
        NoteText();
    });
}

void TDateEdit::keyPressEvent(QKeyEvent* event)
{
    // A date typed over the whole text goes in as it is typed, spaces and dashes too, which
    // the field would take as steps to its next section; it is read when the typing ends.
    const bool character = !event->text().isEmpty() && event->text().at(0).isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    const bool wholeSelected = lineEdit()->hasSelectedText() && lineEdit()->selectedText() == text();
    if ((character && (wholeSelected || freeTyping_)) || (freeTyping_ && event->key() == Qt::Key_Backspace)) {
        freeTyping_ = true;
        typing_ = true;
        // Unheard by the date edit, which would put its own text back at the caret's move.
        const QSignalBlocker quiet(lineEdit());
        if (character)
            lineEdit()->insert(event->text());
        else
            lineEdit()->backspace();
        event->accept();
        return;
    }
    // Characters and deletions are typing; arrows, page keys and Enter are not.
    const bool typed = !event->text().isEmpty() && event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter &&
                       event->key() != Qt::Key_Escape && !(event->modifiers() & Qt::ControlModifier);
    if (typed)
        typing_ = true;
    QDateEdit::keyPressEvent(event);
    if (!typed && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down || event->key() == Qt::Key_PageUp ||
                   event->key() == Qt::Key_PageDown)) {
        typing_ = false;
        NoteText();
    }
}

void TDateEdit::mousePressEvent(QMouseEvent* event)
{
    // A click (on the calendar button, say) ends the typing.
    typing_ = false;
    QDateEdit::mousePressEvent(event);
}

void TDateEdit::focusOutEvent(QFocusEvent* event)
{
    // The date edit reads its text as it is left only when it heard the text change, and
    // typing over the whole text went by it: left by a click elsewhere, it would put its last
    // date back. The typed date is taken here, or the last date when it is none.
    if (freeTyping_)
        SetDate(Date());
    QDateEdit::focusOutEvent(event);
}

void TDateEdit::NoteText()
{
    if (typing_ || text() == shownText_)
        return;
    shownText_ = text();
    Q_EMIT OnChange();
}

std::optional<QDate> TDateEdit::Parse(const QString& text) const
{
    const QString format = displayFormat();
    const QString trimmed = text.trimmed();
    const QLocale locale;
    const bool twoDigitYears = format.contains(QLatin1String("yy")) && !format.contains(QLatin1String("yyyy"));
    QDate date = locale.toDate(trimmed, format);
    if (date.isValid() && twoDigitYears)
        date = QDate(FromTwoDigitYear(date.year() % 100), date.month(), date.day());
    if (!date.isValid() && twoDigitYears) {
        QString fourDigits = format;
        fourDigits.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        date = locale.toDate(trimmed, fourDigits);
    }
    // A whole date typed over the field as people write one: ISO, or with the month's name
    // in the region's language or in English.
    static const QStringList kWritten{QStringLiteral("yyyy-MM-dd"), QStringLiteral("d MMM yyyy"), QStringLiteral("d MMMM yyyy"),
                                      QStringLiteral("MMM d yyyy"), QStringLiteral("MMMM d yyyy"),
                                      QStringLiteral("MMM d, yyyy"), QStringLiteral("MMMM d, yyyy"),
                                      QStringLiteral("d. MMMM yyyy"), QStringLiteral("d. MMM yyyy")};
    for (const QLocale& language : {locale, QLocale::c()}) {
        for (const QString& written : kWritten) {
            if (date.isValid())
                break;
            date = language.toDate(trimmed, written);
        }
        if (!date.isValid())
            date = language.toDate(trimmed, QLocale::LongFormat);
    }
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QDate TDateEdit::Date() const
{
    // A text that is no date leaves the field's last date.
    return Parse(text()).value_or(date());
}

void TDateEdit::SetDate(const QDate& value)
{
    typing_ = false;
    freeTyping_ = false;
    setDate(value);
    // The value may be unchanged while the text is not its own.
    const QString shown = QLocale().toString(value, displayFormat());
    if (text() != shown)
        lineEdit()->setText(shown);
}

void TDateEdit::SetText(const QString& value)
{
    typing_ = false;
    lineEdit()->setText(value);
}

QValidator::State TDateEdit::validate(QString& input, int&) const
{
    // Anything may be typed on the way to a date.
    return Parse(input) ? QValidator::Acceptable : QValidator::Intermediate;
}

void TDateEdit::fixup(QString& input) const
{
    input = QLocale().toString(Parse(input).value_or(date()), displayFormat());
}

QDateTime TDateEdit::dateTimeFromText(const QString& value) const
{
    return QDateTime(Parse(value).value_or(date()), QTime(0, 0));
}

} // namespace quill
