/*
 * Provides the standard implementation of the Dialogs interface on Qt's dialogs, and the
 * process-wide slot that holds whichever implementation is installed. CurrentDialogs creates the
 * standard one on first use unless InstallDialogs has put another there, and the ShowError,
 * ShowInformation, ShowApplicationError and AskAboutError helpers all go through it. In unattended
 * mode messages and questions are written to standard error instead of being shown. Colours cross
 * this file as packed 32-bit values that ToQColor and FromQColor convert. The font dialog is
 * extended with a colour row, and file dialogs can show a picture preview.
 */
#include "platform/dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QImageReader>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QResizeEvent>

#include <cstdio>

namespace quill {

namespace {

QColor ToQColor(quint32 c)
{
    // Red is the lowest byte, green the next and blue the third; the top byte is ignored. Example:
    // 0x0000FF gives pure red.
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

quint32 FromQColor(const QColor& c)
{
    // The inverse of ToQColor; alpha is dropped, so the top byte always comes out 0.
    return static_cast<quint32>(c.red()) | (static_cast<quint32>(c.green()) << 8) |
           (static_cast<quint32>(c.blue()) << 16);
}

// The sixteen standard colours a font's colour is picked from, as the font dialogs of the
// desktop offer them.
const std::pair<const char*, quint32> kFontColors[] = {
    {"Black", 0x000000}, {"Maroon", 0x000080}, {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},  {"Purple", 0x800080}, {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},   {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},  {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00}, {"White", 0xFFFFFF},
};

// Adds a colour list below the font dialog's own controls.
QComboBox* AddColorRow(QFontDialog& dialog, quint32 current)
{
    auto* colors = new QComboBox(&dialog);
    bool found = false;
    for (const auto& [name, value] : kFontColors) {
        QPixmap swatch(16, 16);
        swatch.fill(ToQColor(value));
        colors->addItem(QIcon(swatch), QString::fromLatin1(name), value);
        found = found || value == current;
    }
    // A colour not in the list is added once as "Custom", so findData below always finds the
    // current value.
    if (!found) {
        QPixmap swatch(16, 16);
        swatch.fill(ToQColor(current));
        colors->addItem(QIcon(swatch), QStringLiteral("Custom"), current);
    }
    colors->setCurrentIndex(colors->findData(current));
    // Only a grid layout is rearranged; with any other layout the list is still created and
    // returned, but not placed in a row.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        // The colour row goes above the OK and Cancel buttons, which move down one row.
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        if (buttons)
            grid->removeWidget(buttons);
        // The colour row goes at the bottom of the grid, and the buttons go one row below it,
        // spanning every column.
        const int row = grid->rowCount();
        auto* label = new QLabel(QStringLiteral("&Color:"), &dialog);
        label->setBuddy(colors);
        grid->addWidget(label, row, 0);
        grid->addWidget(colors, row, 1, 1, 2);
        if (buttons)
            grid->addWidget(buttons, row + 1, 0, 1, grid->columnCount());
    }
    return colors;
}

QString FilterText(const FileFilter& f)
{
    // Example: "Pictures" with the patterns *.png and *.jpg gives "Pictures (*.png *.jpg)", the
    // form that setNameFilters expects.
    return f.name + " (" + f.patterns.join(' ') + ")";
}

// A file dialog whose side shows the selected picture, scaled down to fit.
void AddPicturePreview(QFileDialog& dialog)
{
    auto* preview = new QLabel(&dialog);
    preview->setFixedSize(160, 160);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
        QImageReader reader(path);
        // The file's orientation tag is applied so photos show upright; a file that cannot be read
        // clears the preview.
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        preview->setPixmap(image.isNull() ? QPixmap()
                                          : QPixmap::fromImage(image.scaled(preview->size(), Qt::KeepAspectRatio,
                                                                            Qt::SmoothTransformation)));
    });
}

QString RunFileDialog(QWidget* parent, const FileDialogOptions& options, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, options.title);
    // The preview is added to the dialog's layout, which only Qt's own dialog offers; without a
    // preview the native dialog is allowed.
    dialog.setOption(QFileDialog::DontUseNativeDialog, options.picturePreview);
    dialog.setAcceptMode(mode);
    // Only an open dialog that requires an existing file restricts the choice to existing files;
    // save dialogs accept any name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen && options.mustExist ? QFileDialog::ExistingFile
                                                                           : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.confirmOverwrite);
    QStringList filters;
    for (const FileFilter& f : options.filters)
        filters << FilterText(f);
    dialog.setNameFilters(filters);
    // An out-of-range filter index is ignored, and the dialog's first filter stays selected.
    if (options.selectedFilter >= 0 && options.selectedFilter < filters.size())
        dialog.selectNameFilter(filters[options.selectedFilter]);
    dialog.setDefaultSuffix(options.defaultSuffix);
    if (options.picturePreview)
        AddPicturePreview(dialog);
    // Cancelling, or accepting with nothing selected, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// Set through SetUnattended. While it is true, messages and questions go to standard error instead
// of to a box.
bool g_unattended = false;

// A box opens centred on the window it speaks for, whatever the window manager would choose.
// It takes its size as it is shown (its text wrapped then), so it is centred again at each
// new size, before the window system shows it.
class CentredOn final : public QObject {
public:
    CentredOn(QMessageBox& box, const QWidget& over) : QObject(&box), over_(over.window()) { box.installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The box is centred only over a window that still exists and is visible; QPointer turns
        // null once that window is destroyed.
        if (event->type() == QEvent::Resize && over_ && over_->isVisible()) {
            const QSize size = static_cast<QResizeEvent*>(event)->size();
            static_cast<QWidget*>(watched)->move(over_->frameGeometry().center() -
                                                 QPoint(size.width() / 2, size.height() / 2));
        }
        // Returns false so the box still handles the resize itself.
        return false;
    }

private:
    QPointer<const QWidget> over_;
};

void CentreOn(QMessageBox& box, const QWidget* parent)
{
    // Without a parent the box keeps the placement the window manager gives it.
    if (parent)
        new CentredOn(box, *parent); // owned by the box
}

void WriteToStandardError(const QString& title, const QString& text)
{
    // Each message is one line, "title: text", converted to the local 8-bit encoding.
    std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
}

class StandardDialogs final : public Dialogs {
public:
    void ShowMessage(QWidget* parent, MessageKind kind, const QString& title, const QString& text) override
    {
        if (g_unattended) {
            WriteToStandardError(title, text);
            return;
        }
        QMessageBox box(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::Information, title, text,
                        QMessageBox::Ok, parent);
        CentreOn(box, parent);
        box.exec();
    }

    int Ask(QWidget* parent, MessageKind kind, const QString& title, const QString& text,
            const QStringList& buttons) override
    {
        if (g_unattended || buttons.isEmpty()) {
            WriteToStandardError(title, text);
            // Without a user, or without buttons, the answer is the last button, which is treated
            // as cancel; with no buttons it is -1.
            return static_cast<int>(buttons.size()) - 1;
        }
        QMessageBox box(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::Question, title, text,
                        QMessageBox::NoButton, parent);
        QList<QAbstractButton*> pushButtons;
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            const bool last = i + 1 == buttons.size();
            // The last button gets the reject role, so it also answers Escape and closing the box;
            // every other button accepts.
            pushButtons << box.addButton(buttons[i], last ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        }
        box.setDefaultButton(qobject_cast<QPushButton*>(pushButtons.constFirst()));
        box.setEscapeButton(pushButtons.constLast());
        CentreOn(box, parent);
        box.exec();
        const qsizetype pressed = pushButtons.indexOf(box.clickedButton());
        // A box closed without a button click answers as the last button.
        return static_cast<int>(pressed < 0 ? buttons.size() - 1 : pressed);
    }

    bool ChooseFont(QWidget* parent, FontChoice& choice) override
    {
        QFontDialog dialog(choice.font, parent);
        // Qt's own dialog is required so that the colour row can be inserted into its layout.
        dialog.setOption(QFontDialog::DontUseNativeDialog);
        QComboBox* colors = AddColorRow(dialog, choice.color);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        choice.font = dialog.selectedFont();
        // The colour comes from the chosen item's data, which holds the packed value.
        choice.color = colors->currentData().toUInt();
        return true;
    }

    bool ChooseColor(QWidget* parent, quint32& color) override
    {
        const QColor chosen = QColorDialog::getColor(ToQColor(color), parent);
        // An invalid colour means the dialog was cancelled, and color is then left unchanged.
        if (!chosen.isValid())
            return false;
        color = FromQColor(chosen);
        return true;
    }

    QString GetOpenFileName(QWidget* parent, const FileDialogOptions& options) override
    {
        return RunFileDialog(parent, options, QFileDialog::AcceptOpen);
    }

    QString GetSaveFileName(QWidget* parent, const FileDialogOptions& options) override
    {
        return RunFileDialog(parent, options, QFileDialog::AcceptSave);
    }

    bool ChoosePrinter(QWidget* parent, QPrinter& printer, const PrintChoice& choice) override
    {
        QPrintDialog dialog(&printer, parent);
        // The page size choice is always shown; selection and print-to-file appear only when the
        // caller allows them.
        QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintShowPageSize;
        if (choice.selectionAvailable)
            options |= QAbstractPrintDialog::PrintSelection;
        if (choice.printToFileAvailable)
            options |= QAbstractPrintDialog::PrintToFile;
        dialog.setOptions(options);
        return dialog.exec() == QDialog::Accepted;
    }

    std::optional<QString> AskPassword(QWidget* parent, const QString& title, const QString& text) override
    {
        QInputDialog dialog(parent);
        dialog.setWindowTitle(title);
        dialog.setLabelText(text);
        dialog.setTextEchoMode(QLineEdit::Password);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.textValue();
    }
};

std::unique_ptr<Dialogs>& Installed()
{
    // A function-local static, created on first use, holds the installed implementation for the
    // rest of the program.
    static std::unique_ptr<Dialogs> dialogs;
    return dialogs;
}

} // namespace

Dialogs& CurrentDialogs()
{
    auto& installed = Installed();
    // Created lazily, so code that never installs dialogs gets the standard ones; installing a
    // null pointer brings the standard ones back at the next call.
    if (!installed)
        installed = MakeStandardDialogs();
    return *installed;
}

void InstallDialogs(std::unique_ptr<Dialogs> dialogs)
{
    Installed() = std::move(dialogs);
}

std::unique_ptr<Dialogs> MakeStandardDialogs()
{
    return std::make_unique<StandardDialogs>();
}

void SetUnattended(bool unattended)
{
    g_unattended = unattended;
}

bool Unattended()
{
    return g_unattended;
}

void ShowError(QWidget* parent, const QString& text)
{
    CurrentDialogs().ShowMessage(parent, MessageKind::Error, QStringLiteral("Error"), text);
}

void ShowInformation(QWidget* parent, const QString& text)
{
    CurrentDialogs().ShowMessage(parent, MessageKind::Information, QStringLiteral("Information"), text);
}

void ShowApplicationError(const QString& text)
{
    // The parent is whichever window is active, possibly none, and the title is the application's
    // display name.
    CurrentDialogs().ShowMessage(QApplication::activeWindow(), MessageKind::Error,
                                 QGuiApplication::applicationDisplayName(), text);
}

int AskAboutError(QWidget* parent, const QString& text, const QStringList& buttons)
{
    // Returns the index of the button pressed, counted as in Ask.
    return CurrentDialogs().Ask(parent, MessageKind::Error, QGuiApplication::applicationDisplayName(), text, buttons);
}

} // namespace quill
