/*
 * Builds and fills the "On This Day" window. The constructor lays out a fixed-size panel holding a
 * list box, drawn by the private delegate, and a label that takes the list's place when it is
 * empty. Fill reads the entries for day_ into entries_ and adds one list item per entry, putting
 * the years-ago text and the excerpt in custom roles that the delegate reads back.
 * ListBox1DblClick finds an entry by its row number, so the list rows and entries_ must stay in
 * the same order. Connect must come before ShowDay or FollowDay, since Fill reads journal_.
 */
#include "search/tfrmonthisday.h"

#include "platform/dialogs.h"
#include "platform/drawtext.h"
#include "platform/regional.h"
#include "search/result_row.h"
#include "ui/windowlook.h"

#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QStyledItemDelegate>

namespace quill {

namespace {

// Row height returned by sizeHint: room for the 16-pixel head line at y+5 and an excerpt box from
// y+23 that is 31 pixels high.
constexpr int kRowHeight = 58;
// The roles start at Qt::UserRole so they cannot clash with Qt's own roles. Fill sets them and
// paint reads them.
enum Role { YearsAgoRole = Qt::UserRole, ExcerptRole };

// A row: the date in bold with how long ago it was at the right, and below it the beginning
// of the entry's text on up to two lines; a selected row in the search results' look.
class EarlierEntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect R = option.rect;
        // Saved and restored so the font and pen changes here do not carry over to the next row
        // painted.
        painter->save();
        DrawRowBackground(*painter, R, option.state & QStyle::State_Selected);
        QFont font = option.font;
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(Qt::black);
        QRect head(R.x() + 8, R.y() + 5, R.width() - 16, 16);
        DrawText(*painter, index.data(Qt::DisplayRole).toString(), head, DT_SINGLELINE | DT_LEFT | DT_NOPREFIX);
        font.setBold(false);
        painter->setFont(font);
        painter->setPen(QColor(0, 21, 110));
        // The same rectangle as the date, so the years-ago text sits right-aligned on the date's
        // line.
        head = QRect(R.x() + 8, R.y() + 5, R.width() - 16, 16);
        DrawText(*painter, index.data(YearsAgoRole).toString(), head, DT_SINGLELINE | DT_RIGHT | DT_NOPREFIX);
        painter->setPen(QColor(80, 80, 80));
        const QString excerpt = index.data(ExcerptRole).toString();
        const QRect body(R.x() + 8, R.y() + 23, R.width() - 16, R.height() - 27);
        // The excerpt is cut with an ellipsis at twice the body width less 20 pixels, roughly two
        // wrapped lines. A body 360 pixels wide allows 700 pixels of text.
        painter->drawText(body, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                          painter->fontMetrics().elidedText(excerpt, Qt::ElideRight, 2 * body.width() - 20));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), kRowHeight};
    }
};

} // namespace

// The window flags leave a title bar and a close button only. Setting Qt::CustomizeWindowHint
// drops the default minimize and maximize buttons.
TfrmOnThisDay::TfrmOnThisDay(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("On This Day"));
    setFixedSize(420, 440);
    setFont(PixelFont(QStringLiteral("Arial"), 13));

    RbPanel1 = new TRbPanel(this); // owned by this window, as every control below by its parent
    RbPanel1->setGeometry(0, 0, 420, 440);
    ApplyDialogPanelLook(*RbPanel1, QStringLiteral("On This Day"));

    // The panel's font is its caption's; the controls on it have the window's.
    ListBox1 = new QListWidget(RbPanel1);
    ListBox1->setFont(font());
    ListBox1->setGeometry(20, 44, 380, 342);
    ListBox1->setFrameShape(QFrame::Box);
    ListBox1->setFrameShadow(QFrame::Plain);
    QPalette palette = ListBox1->palette();
    palette.setColor(QPalette::Base, Qt::white);
    ListBox1->setPalette(palette);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setUniformItemSizes(true);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With uniform sizes the view asks the delegate for one row's size, not every row's.
    ListBox1->setItemDelegate(new EarlierEntryDelegate(ListBox1)); // owned by the list box
    ListBox1->setToolTip(QStringLiteral("Double-Click or Enter to view the entry"));
    // Keys reach the list box, but mouse double clicks reach its viewport, so both are filtered to
    // catch Enter and double clicks.
    ListBox1->installEventFilter(this);
    ListBox1->viewport()->installEventFilter(this);

    lblNone = new QLabel(RbPanel1);
    lblNone->setFont(font());
    lblNone->setGeometry(30, 60, 360, 60);
    lblNone->setWordWrap(true);
    lblNone->setAlignment(Qt::AlignCenter);
    lblNone->setStyleSheet(QStringLiteral("color: rgb(80, 80, 80); background: transparent;"));
    lblNone->hide();

    btnClose = MakeButton(RbPanel1, QRect(325, 398, 75, 25), QStringLiteral("Close"), QStringLiteral(":/buttons/close"));
    connect(btnClose, &TRbButton::OnClick, this, &QWidget::close);
}

void TfrmOnThisDay::Connect(const JournalAccess& journal, ShowDateFunction showDate)
{
    journal_ = journal;
    showDate_ = std::move(showDate);
}

void TfrmOnThisDay::ShowDay(double day)
{
    // day_ is set before Fill, which reads it. With -1 as the date to select, the first row, the
    // newest, stays selected unless an entry's date equals -1.
    day_ = day;
    Fill(-1);
}

void TfrmOnThisDay::FollowDay(double day)
{
    // On the Fill path day_ is kept, so the list stays for the same day and `day` only chooses the
    // row.
    if (ShowsOnDay(ToQDate(day), ToQDate(day_)))
        Fill(day);
    else
        ShowDay(day);
}

void TfrmOnThisDay::Fill(double select)
{
    try {
        entries_ = EntriesOnThisDay(journal_, day_);
    } catch (const std::exception& e) {
        // On failure the list is emptied and filling goes on, so the window shows the "nothing
        // written" label rather than the old rows.
        entries_.clear();
        ShowError(this, QString::fromUtf8(e.what()));
    }
    const QDate day = ToQDate(day_);
    RbPanel1->SetCaption(QStringLiteral("On This Day: %1").arg(QLocale::system().toString(day, QStringLiteral("d MMMM"))));
    ListBox1->clear();
    int selected = 0;
    for (const EarlierEntry& entry : entries_) {
        auto* item = new QListWidgetItem(FormatLongDay(entry.date), ListBox1); // owned by the list
        item->setData(YearsAgoRole, YearsAgoText(entry.yearsAgo));
        item->setData(ExcerptRole, entry.excerpt);
        // The row of the last item added is count() - 1. Dates are compared as exact doubles.
        if (entry.date == select)
            selected = ListBox1->count() - 1;
    }
    const bool none = entries_.empty();
    ListBox1->setVisible(!none);
    lblNone->setVisible(none);
    // The text is set even while the label is hidden, so it is ready when the label is shown.
    lblNone->setText(QStringLiteral("Nothing was written on %1 in earlier years.")
                         .arg(QLocale::system().toString(day, QStringLiteral("d MMMM"))));
    if (!none) {
        ListBox1->setCurrentRow(selected);
        // Focus goes to the list so that Enter opens the selected row at once.
        ListBox1->setFocus();
    }
}

void TfrmOnThisDay::ListBox1DblClick()
{
    const int row = ListBox1->currentRow();
    // Guards against row -1 when nothing is selected, a row beyond entries_, and a call made
    // before Connect.
    if (row < 0 || row >= static_cast<int>(entries_.size()) || !showDate_)
        return;
    // An exception from the main window is shown as a message instead of escaping into Qt's event
    // handling.
    try {
        showDate_(entries_[static_cast<std::size_t>(row)].date);
    } catch (const std::exception& e) {
        ShowError(this, QString::fromUtf8(e.what()));
    }
}

bool TfrmOnThisDay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ListBox1DblClick();
            // Returning true keeps the list box from handling Enter itself.
            return true;
        }
    }
    if (watched == ListBox1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        ListBox1DblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quill
