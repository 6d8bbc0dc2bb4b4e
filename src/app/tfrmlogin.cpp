/*
 * The frameless password dialog shown at start, which owns the settings table. When the settings
 * are plain, the table is opened at construction and a login compares the typed text with the
 * stored password. An empty table lets any password in, and a table that failed to open lets none
 * in. When the settings are sealed, Unlock derives a key from the password and opens the settings
 * with it; if only the journal is sealed, it opens a throwaway journal table instead. It then
 * passes the key to journalEncryption and to frmMain's journal. A pass calls
 * frmMain->SetLoginPassed(true) and accepts; Exit, Escape and any failed open reject.
 */
#include "app/tfrmlogin.h"

#include "app/safekeeping.h"

#include "app/appstyle.h"
#include "app/encryption.h"
#include "app/journalstore.h"
#include "app/tfrmmain.h"
#include "app/tfrmsettings.h"
#include "platform/datadir.h"
#include "platform/ansi.h"
#include "platform/dialogs.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace quill {

// The destructor clears this only while it still points at the instance being destroyed.
TfrmLogin* frmLogin = nullptr;

TfrmLogin::TfrmLogin(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("Login Window"));
    setFixedSize(250, 138);

    RbPanel8 = new TRbPanel(this);
    RbPanel8->setGeometry(0, 0, 250, 138);
    ApplyDialogPanelLook(*RbPanel8, QStringLiteral("Enter Password"));

    edtPassword = new QLineEdit(RbPanel8);
    edtPassword->setGeometry(25, 45, 202, 30);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; color: black; }"));
    edtPassword->setFont(PixelFont(QStringLiteral("MS Sans Serif"), 19, true));
    // Lets eventFilter turn Enter in the field into a login.
    edtPassword->installEventFilter(this);

    btnLogin = MakeButton(RbPanel8, QRect(24, 90, 75, 25), QStringLiteral("Login"), QStringLiteral(":/buttons/login"));
    connect(btnLogin, &TRbButton::OnClick, this, &TfrmLogin::btnLoginClick);

    btnExit = MakeButton(RbPanel8, QRect(152, 90, 75, 25), QStringLiteral("Exit"), QStringLiteral(":/buttons/exit"));
    connect(btnExit, &TRbButton::OnClick, this, &TfrmLogin::btnExitClick);

    setTabOrder(btnLogin, btnExit);
    setTabOrder(btnExit, edtPassword);

    // Runs inside the constructor, so the settings table is open, or known to have failed, before
    // the dialog is first shown.
    FormCreate();
}

TfrmLogin::~TfrmLogin()
{
    if (frmLogin == this)
        frmLogin = nullptr;
}

void TfrmLogin::FormCreate()
{
    // Sealed settings are opened by the password that unlocks them.
    settingsLocked_ = journalEncryption && journalEncryption->Sealed();
    if (!settingsLocked_)
        OpenOrRestoreBackup(tblPassword, [this] { OpenSettingsTable(tblPassword); }, this);
}

void TfrmLogin::showEvent(QShowEvent* event)
{
    // Centred on the screen rather than on the main window, which is not yet visible while the
    // prompt runs.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
    FormActivate();
}

void TfrmLogin::FormActivate()
{
    // Each showing clears the pass, so only an accept in this showing lets the main window go on.
    if (frmMain)
        frmMain->SetLoginPassed(false);
    edtPassword->setFocus();
}

void TfrmLogin::btnLoginClick()
{
    try {
        if (settingsLocked_) {
            if (!Unlock(edtPassword->text()))
                return;
        } else {
            // Settings that could not be read never let anyone in.
            if (!tblPassword.Active()) {
                ShowError(this, QStringLiteral("The settings could not be read, so the password cannot be checked."));
                return;
            }
            // An empty settings table passes any password, the empty one included. Otherwise the
            // stored ANSI text, after FromAnsi, must equal the typed text exactly.
            if (!tblPassword.IsEmpty() && FromAnsi(tblPasswordPassword.AsString()) != edtPassword->text()) {
                Refuse();
                return;
            }
        }
        if (frmMain)
            frmMain->SetLoginPassed(true);
        accept();
    } catch (const std::exception& e) {
        ShowError(this, QString::fromUtf8(e.what()));
    }
}

void TfrmLogin::Refuse()
{
    ShowInformation(this, QStringLiteral("Invalid Password."));
    edtPassword->setFocus();
    edtPassword->selectAll(); // the next try replaces it
}

bool TfrmLogin::Unlock(const QString& password)
{
    // A null key counts as a wrong password.
    const std::shared_ptr<const SealKey> key = journalEncryption->DeriveFor(password);
    // A file this key does not open is taken for a wrong password: the settings when they
    // are sealed, else the journal. Whether it is damaged instead, only a right password
    // tells; the derivation takes as long either way.
    auto opens = [&](MemTable& table, const std::function<void()>& open) {
        table.SetSealKey(key);
        try {
            open();
            return true;
        } catch (const SealError& e) {
            table.Close();
            return e.kind() != SealError::Kind::WrongKey;
        } catch (const std::exception&) {
            table.Close();
            return true; // damaged: said below, where its backups are offered
        }
    };
    // Checked first, because it decides whether the journal must also be tried with the key.
    const bool settingsSealed = IsSealedFile((DataDirectory() + QStringLiteral("Settings.cds")).toStdString());
    if (!key || !opens(tblPassword, [this] { OpenSettingsTable(tblPassword); })) {
        Refuse();
        return false;
    }
    if (!settingsSealed && frmMain) {
        // Plain settings beside a sealed journal: the journal's key decides.
        MemTable probe("tblJournal");
        DeclareJournalFields(probe);
        if (!opens(probe, [&probe] { quill::OpenJournal(probe); })) {
            Refuse();
            return false;
        }
        probe.Close();
    }
    // Reached only when the key opened the settings (sealed) or the journal probe (plain
    // settings), or when the failure was something other than a wrong key.
    settingsLocked_ = false;
    journalEncryption->Unlocked(password, key);
    // The settings are still closed only when the first open failed as damaged; now backups can be
    // offered with the key already set.
    if (!tblPassword.Active() && !OpenOrRestoreBackup(tblPassword, [this] { OpenSettingsTable(tblPassword); }, this)) {
        // Leaves without a pass, so the main window's FormShow closes the run.
        reject();
        return false;
    }
    if (frmMain && !frmMain->OpenJournalTable(key)) {
        reject();
        return false;
    }
    if (frmSettings)
        frmSettings->FormCreate(); // the default font is known now
    return true;
}

void TfrmLogin::btnExitClick()
{
    // Calls the base class directly, because reject is overridden to come here.
    QDialog::reject();
}

void TfrmLogin::reject()
{
    // Escape and closing the dialog both end like Exit.
    btnExitClick();
}

bool TfrmLogin::eventFilter(QObject* watched, QEvent* event)
{
    // edtPasswordKeyDown: Enter logs in like the button.
    if (watched == edtPassword && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Consumes the key, so the line edit never sees the Enter.
            btnLoginClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quill
