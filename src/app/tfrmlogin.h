#pragma once

#include "app/settingsstore.h"
#include "storage/memtable.h"
#include "ui/rbbutton.h"
#include "ui/rbpanel.h"

#include <QDialog>
#include <QLineEdit>

#include <memory>

namespace quill {

// The password prompt shown once at start. It owns the settings table.
class TfrmLogin : public QDialog {
    Q_OBJECT

public:
    explicit TfrmLogin(QWidget* parent = nullptr);
    ~TfrmLogin() override;

    MemTable tblPassword{"tblPassword"};
    SettingsFields fields{DeclareSettingsFields(tblPassword)};
    Field& tblPasswordPassword = fields.Password;
    Field& tblPasswordFontName = fields.FontName;
    Field& tblPasswordFontSize = fields.FontSize;
    Field& tblPasswordFontColor = fields.FontColor;

    TRbPanel* RbPanel8;
    QLineEdit* edtPassword;
    TRbButton* btnLogin;
    TRbButton* btnExit;

    void FormCreate();
    void FormActivate();
    void btnLoginClick();
    void btnExitClick();

    // Sealed settings wait for the password, which opens them.
    bool SettingsLocked() const { return settingsLocked_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    // The password opens the sealed files: the settings first (a wrong password opens
    // nothing), then the journal. False for a wrong password; the run ends when a file
    // cannot be read and the user chose to quit.
    bool Unlock(const QString& password);
    void Refuse();

    bool settingsLocked_ = false;
};

extern TfrmLogin* frmLogin;

} // namespace quill
