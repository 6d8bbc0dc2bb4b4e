/*
 * Edits the login window's password row, which holds the password and the default font's face,
 * size and colour, and holds the spelling choices shown beside them. The constructor builds the
 * password and font column and then the spelling panel, and ends with FormCreate, which loads the
 * stored font. Each showing centres the window and runs FormActivate to fill the password field.
 * Save asks PlanPassword what the typed password means, writes the fields into the row and posts
 * it, then either rewrites the files through journalEncryption or saves the table. Cancel and
 * Escape both cancel the row's edit through btnCancelClick.
 */
#include "app/tfrmsettings.h"

#include "app/appstyle.h"
#include "app/encryption.h"
#include "app/tfrmmain.h"
#include "app/tfrmlogin.h"
#include "platform/ansi.h"
#include "platform/dialogs.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>

namespace quill {

// The single settings window; the destructor clears this pointer only while it still points at
// that window.
TfrmSettings* frmSettings = nullptr;

namespace {

// Places an Arial 13 label at (x, y), sized to its text; a caller that needs a fixed box, as the
// heading does, sets the geometry afterwards.
QLabel* AddLabel(QWidget* parent, const QString& text, int x, int y, bool bold = false)
{
    auto* label = new QLabel(text, parent);
    label->setFont(PixelFont(QStringLiteral("Arial"), 13, bold));
    label->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    label->move(x, y);
    label->adjustSize();
    return label;
}

// A sunken horizontal line used as a divider between groups of controls.
void AddBevel(QWidget* parent, int x, int y, int width, int height)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(x, y, width, height);
}

} // namespace

namespace {
// The password and font part of the window; the spelling panel stands to its right.
constexpr int kMainPartWidth = 231;
// The window is 231 + 200 = 431 wide and 405 high, fixed.
constexpr int kSpellingPartWidth = 200;
constexpr int kHeight = 405;
} // namespace

TfrmSettings::TfrmSettings(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("Edit Password"));
    setFixedSize(kMainPartWidth + kSpellingPartWidth, kHeight);
    const QFont arial13 = PixelFont(QStringLiteral("Arial"), 13);

    RbPanel8 = new TRbPanel(this);
    // Same box as kMainPartWidth by kHeight, so the spelling panel starts where this panel ends.
    RbPanel8->setGeometry(0, 0, 231, 405);
    ApplyDialogPanelLook(*RbPanel8, QStringLiteral("Enter Password"));

    // Bound to the login table's password field; the event filter lets Enter in this field save
    // the window.
    DBEdit1 = new TDBEdit(frmLogin->tblPassword, frmLogin->tblPasswordPassword, RbPanel8);
    DBEdit1->setGeometry(32, 48, 169, 24);
    // Longer than the settings row holds: a password that seals the files is not stored, and
    // one that would be stored is checked at Save.
    DBEdit1->setMaxLength(JournalEncryption::kLongestPassword);
    DBEdit1->setFont(arial13);
    DBEdit1->installEventFilter(this);

    AddBevel(RbPanel8, 24, 88, 185, 10);
    QLabel* heading = AddLabel(RbPanel8, QStringLiteral("Default Font Settings"), 8, 104, true);
    heading->setGeometry(8, 104, 217, 16);
    heading->setAlignment(Qt::AlignCenter);

    AddLabel(RbPanel8, QStringLiteral("Font Name"), 32, 128);
    FontComboBox1 = new TFontComboBox(RbPanel8);
    FontComboBox1->setGeometry(32, 144, 169, 23);
    FontComboBox1->setFont(arial13);
    FontComboBox1->installEventFilter(this);

    AddLabel(RbPanel8, QStringLiteral("Font Size"), 32, 176);
    SpinEdit1 = new QSpinBox(RbPanel8);
    SpinEdit1->setGeometry(32, 192, 75, 26);
    // With CorrectToNearestValue, a typed 300 becomes 200 and a typed 3 becomes 6 once the text is
    // interpreted.
    SpinEdit1->setRange(6, 200);
    SpinEdit1->setValue(11);
    SpinEdit1->setFont(arial13);
    SpinEdit1->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);

    AddLabel(RbPanel8, QStringLiteral("Font Color"), 32, 228);
    ColorBox1 = new TColorBox(RbPanel8);
    ColorBox1->setGeometry(32, 244, 169, 22);

    AddBevel(RbPanel8, 24, 278, 185, 10);
    chkSkip = new TRbCheckBox(RbPanel8);
    chkSkip->setGeometry(32, 304, 169, 17);
    chkSkip->SetCaption(QStringLiteral("Skip empty entries"));
    chkSkip->SetCheckColor(clGreen);
    chkSkip->setFont(arial13);
    chkSkip->SetFontColor(clBlack);

    btnSave = MakeButton(RbPanel8, QRect(32, 346, 75, 25), QStringLiteral("Save"), QStringLiteral(":/buttons/save"));
    connect(btnSave, &TRbButton::OnClick, this, &TfrmSettings::btnSaveClick);

    btnCancel = MakeButton(RbPanel8, QRect(125, 346, 75, 25), QStringLiteral("Cancel"), QStringLiteral(":/buttons/cancel"));
    connect(btnCancel, &TRbButton::OnClick, this, &TfrmSettings::btnCancelClick);

    // Down the window as the controls stand, the buttons last of its column.
    setTabOrder(DBEdit1, FontComboBox1);
    setTabOrder(FontComboBox1, SpinEdit1);
    setTabOrder(SpinEdit1, ColorBox1);
    setTabOrder(ColorBox1, chkSkip);
    setTabOrder(chkSkip, btnSave);
    setTabOrder(btnSave, btnCancel);

    // Built after the first column so that its two controls follow Cancel in the tab order.
    BuildSpellingPanel();
    setTabOrder(btnCancel, chkSpelling);
    setTabOrder(chkSpelling, cmbLanguage);

    FormCreate();
}

void TfrmSettings::BuildSpellingPanel()
{
    RbPanel9 = new TRbPanel(this);
    RbPanel9->setGeometry(kMainPartWidth, 0, kSpellingPartWidth, kHeight);
    ApplyDialogPanelLook(*RbPanel9, QStringLiteral("Spelling"));

    chkSpelling = new TRbCheckBox(RbPanel9);
    chkSpelling->setGeometry(16, 48, 169, 17);
    chkSpelling->SetCaption(QStringLiteral("Check spelling"));
    chkSpelling->SetCheckColor(clGreen);
    chkSpelling->setFont(PixelFont(QStringLiteral("Arial"), 13));
    chkSpelling->SetFontColor(clBlack);
    chkSpelling->SetChecked(true);

    AddLabel(RbPanel9, QStringLiteral("Language"), 16, 80);
    cmbLanguage = new QComboBox(RbPanel9);
    cmbLanguage->setGeometry(16, 96, 169, 23);
    cmbLanguage->setFont(PixelFont(QStringLiteral("Arial"), 13));
    for (const Dictionary& dictionary : InstalledDictionaries())
        cmbLanguage->addItem(DictionaryTitle(dictionary.name), dictionary.name);
    // With no dictionaries, the placeholder has no data, so ChosenSpelling reads an empty
    // language; disabling the box keeps it from being chosen.
    if (cmbLanguage->count() == 0) {
        cmbLanguage->addItem(QStringLiteral("No dictionary installed"));
        cmbLanguage->setEnabled(false);
    }
}

void TfrmSettings::ShowSpelling(const SpellingSettings& settings)
{
    chkSpelling->SetChecked(settings.check);
    const auto dictionary = DictionaryFor(settings, InstalledDictionaries());
    // Records the dictionary picked for an unset language. Example: the settings hold no language
    // and DictionaryFor picks "en_US", so automaticLanguage_ is "en_US" and ChosenSpelling gives
    // back an empty language while that entry stays selected.
    automaticLanguage_ = settings.language.isEmpty() && dictionary ? dictionary->name : QString();
    // -1 when no dictionary fits or it is not listed; the box then keeps its current entry.
    const int index = dictionary ? cmbLanguage->findData(dictionary->name) : -1;
    if (index >= 0)
        cmbLanguage->setCurrentIndex(index);
}

SpellingSettings TfrmSettings::ChosenSpelling() const
{
    QString language = cmbLanguage->currentData().toString();
    // An untouched automatic choice stays unset, so a later default can still change it.
    if (language == automaticLanguage_)
        language.clear();
    return {chkSpelling->Checked(), language};
}

TfrmSettings::~TfrmSettings()
{
    if (frmSettings == this)
        frmSettings = nullptr;
}

QString TfrmSettings::SelectedFace() const
{
    return FontComboBox1->SelectedFace();
}

void TfrmSettings::SelectFace(const QString& face)
{
    FontComboBox1->SelectFace(face);
}

void TfrmSettings::FormCreate()
{
    const auto stored = StoredDefaultFont(frmLogin->tblPassword, frmLogin->fields);
    // Without a stored font the fields show Arial, 11 and black.
    SelectFace(stored ? stored->face : QStringLiteral("Arial"));
    SpinEdit1->setValue(stored ? stored->size : 11);
    ColorBox1->SetSelected(stored ? stored->color : clBlack);
}

void TfrmSettings::showEvent(QShowEvent* event)
{
    // Example: the main window's centre at (500, 400) minus (115, 202) puts the dialog's corner at
    // (385, 198), which centres the left column alone.
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
        // Centred as the password and font part alone was, the spelling panel to its right.
        move(main->geometry().center() - QRect(0, 0, kMainPartWidth, kHeight).center());
    QDialog::showEvent(event);
    FormActivate();
}

void TfrmSettings::FormActivate()
{
    // Sealed files keep no password: the field shows the one typed at the prompt.
    const bool sealed = journalEncryption && journalEncryption->Sealed();
    // Unbound while sealed, so what is typed does not go into the row until Save decides.
    DBEdit1->SetBound(!sealed);
    if (sealed)
        DBEdit1->setText(journalEncryption->Password());
    DBEdit1->setFocus();
}

void TfrmSettings::FontComboBox1Enter()
{
    FontComboBox1->view()->setMinimumWidth(250);
}

// Returns nullopt when Save must stop (a message has already been shown or a prompt was declined),
// PasswordPlan{} when the files stay as they are, and a plan with rewrite set, plus the derived
// key or null for plain files, when they must be rewritten.
std::optional<TfrmSettings::PasswordPlan> TfrmSettings::PlanPassword(const QString& typed)
{
    // Without an encryption object the password is only the row's field, which btnSaveClick
    // handles.
    if (!journalEncryption)
        return PasswordPlan{};
    const bool sealed = journalEncryption->Sealed();
    const QString current = sealed ? journalEncryption->Password() : FromAnsi(frmLogin->tblPasswordPassword.AsString());
    if (typed == current)
        return PasswordPlan{};
    if (typed.size() > JournalEncryption::kLongestPassword) {
        ShowError(this, QStringLiteral("A password can have at most %1 characters.").arg(JournalEncryption::kLongestPassword));
        return std::nullopt;
    }
    // Removing the seal needs the current password typed again; a null key then asks Rewrite for
    // plain files.
    if (sealed && typed.isEmpty()) {
        const std::optional<QString> confirmed = CurrentDialogs().AskPassword(
            this, QStringLiteral("Edit Password"),
            QStringLiteral("Your journal will be stored without encryption: anyone who can read its files can read "
                           "it. Enter your current password to go on."));
        if (!confirmed)
            return std::nullopt;
        if (*confirmed != current) {
            ShowInformation(this, QStringLiteral("Invalid Password."));
            return std::nullopt;
        }
        return PasswordPlan{true, nullptr};
    }
    if (sealed)
        return PasswordPlan{true, JournalEncryption::DeriveNew(typed)};
    // Clearing a plain password needs no rewrite; btnSaveClick stores the empty value.
    if (typed.isEmpty())
        return PasswordPlan{};
    const int choice = CurrentDialogs().Ask(
        this, MessageKind::Information, QStringLiteral("Edit Password"),
        QStringLiteral("Encrypt your journal with this password? Without the password nobody, not even you, can read it "
                       "again. The earlier version of this program will no longer open it."),
        {QStringLiteral("Encrypt"), QStringLiteral("Not Now")});
    // Index 0 is the first button, "Encrypt"; any other answer keeps the files plain, if the
    // password can be stored that way.
    if (choice == 0)
        return PasswordPlan{true, JournalEncryption::DeriveNew(typed)};
    if (const QString why = WhyPlainCannotKeep(typed); !why.isEmpty()) {
        ShowError(this, why);
        return std::nullopt;
    }
    return PasswordPlan{};
}

bool TfrmSettings::RewriteFiles(const PasswordPlan& plan, const QString& typed, const std::string& storedPassword)
{
    MemTable& table = frmLogin->tblPassword;
    try {
        // Rewrites the journal, the password table and the recovery data together with the plan's
        // key.
        const QString notice = journalEncryption->Rewrite({frmMain->tblJournal, table, frmMain->Recovery()}, plan.key, typed);
        if (!notice.isEmpty())
            ShowInformation(this, notice);
        return true;
    } catch (const std::exception& e) {
        // Every file is as it was: so is the row, which goes back into editing.
        table.Edit();
        frmLogin->tblPasswordPassword.SetAsString(storedPassword);
        ShowError(this, QString::fromUtf8(e.what()));
        return false;
    }
}

void TfrmSettings::btnSaveClick()
{
    try {
        MemTable& table = frmLogin->tblPassword;
        const QString typed = DBEdit1->text();
        // Planned before any field changes, so a stop leaves the row untouched.
        const std::optional<PasswordPlan> plan = PlanPassword(typed);
        if (!plan)
            return;
        const std::string storedPassword = frmLogin->tblPasswordPassword.AsString();
        // A face that cannot become ANSI is stored as an empty name.
        const auto face = ToAnsi(SelectedFace());
        frmLogin->tblPasswordFontName.SetAsString(face ? *face : std::string());
        // Commits text still being typed in the spin box, with the range correction, before its
        // value is read.
        SpinEdit1->interpretText();
        frmLogin->tblPasswordFontSize.SetAsInteger(SpinEdit1->value());
        frmLogin->tblPasswordFontColor.SetAsInteger(static_cast<std::int32_t>(ColorBox1->Selected()));
        if (plan->rewrite) {
            // A sealed file keeps nothing of its password; one plain again has none.
            DBEdit1->SetBound(false);
            frmLogin->tblPasswordPassword.SetAsString(std::string());
        } else if (journalEncryption && !journalEncryption->Sealed() &&
                   typed != FromAnsi(frmLogin->tblPasswordPassword.AsString())) {
            if (const auto password = ToAnsi(typed))
                frmLogin->tblPasswordPassword.SetAsString(*password);
        }
        // Posted before the rewrite, so Rewrite works from the row as it now stands.
        table.Post();
        if (plan->rewrite) {
            // On failure the window stays open with the row back in editing.
            if (!RewriteFiles(*plan, typed, storedPassword))
                return;
        } else {
            // A password set is on disk at once, so that a crash cannot leave the diary without it.
            table.Save();
        }
        accept();
    } catch (const std::exception& e) {
        ShowError(this, QString::fromUtf8(e.what()));
    }
}

void TfrmSettings::btnCancelClick()
{
    try {
        // Discards the row's edits; if this throws, the error is shown and the window stays open.
        frmLogin->tblPassword.Cancel();
        QDialog::reject();
    } catch (const std::exception& e) {
        ShowError(this, QString::fromUtf8(e.what()));
    }
}

void TfrmSettings::reject()
{
    // Escape leaves the window as Cancel does, so the row never stays in editing behind it.
    btnCancelClick();
}

bool TfrmSettings::eventFilter(QObject* watched, QEvent* event)
{
    // The combo box is 169 wide; a list at least 250 wide shows long face names.
    if (watched == FontComboBox1 && event->type() == QEvent::FocusIn)
        FontComboBox1Enter();
    // DBEdit1KeyDown: Enter saves like the button.
    if (watched == DBEdit1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            btnSaveClick();
            // Consumed so that the key does not also reach the edit.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quill
