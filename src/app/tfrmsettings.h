#pragma once

#include "editor/spelling.h"
#include "platform/colorbox.h"
#include "platform/dbedit.h"
#include "platform/fontcombobox.h"
#include "ui/rbbutton.h"
#include "ui/rbcheckbox.h"
#include "ui/rbpanel.h"

#include <QComboBox>
#include <QDialog>
#include <QSpinBox>

#include <memory>
#include <optional>

namespace quill {

class SealKey;

// Edits the password and the default editor font of the settings row, and carries the
// "Skip empty entries" switch. The main window puts the row into editing before showing it.
class TfrmSettings : public QDialog {
    Q_OBJECT

public:
    explicit TfrmSettings(QWidget* parent = nullptr);
    ~TfrmSettings() override;

    TRbPanel* RbPanel8;
    TDBEdit* DBEdit1;
    TFontComboBox* FontComboBox1;
    QSpinBox* SpinEdit1;
    TColorBox* ColorBox1;
    TRbCheckBox* chkSkip;
    TRbButton* btnSave;
    TRbButton* btnCancel;
    // Spelling, on a panel of its own beside the others.
    TRbPanel* RbPanel9;
    TRbCheckBox* chkSpelling;
    QComboBox* cmbLanguage; // the installed dictionaries; item data: the dictionary's name

    // The face selected in the font list; empty when none is.
    QString SelectedFace() const;
    void SelectFace(const QString& face);

    // Shows the spelling settings in their controls: the dictionary they stand for selected.
    void ShowSpelling(const SpellingSettings& settings);
    // The spelling settings the controls show. A language left at the one the system's
    // locale chose stays unnamed, so that it follows the locale.
    SpellingSettings ChosenSpelling() const;

    void FormCreate();
    void FormActivate();
    void FontComboBox1Enter();
    void btnSaveClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    // What Save does with the password typed: keep it in the settings row, or rewrite the
    // files sealed under its key (or plain again, without one). Nothing when the user must
    // change something first (the window stays open then).
    struct PasswordPlan {
        bool rewrite = false;
        std::shared_ptr<const SealKey> key;
    };
    std::optional<PasswordPlan> PlanPassword(const QString& typed);
    // Rewrites the files as planned, the row already posted; false when that failed (said,
    // and the row back in editing).
    bool RewriteFiles(const PasswordPlan& plan, const QString& typed, const std::string& storedPassword);

    void BuildSpellingPanel();
    QString automaticLanguage_; // shown for settings that name no language
};

extern TfrmSettings* frmSettings;

} // namespace quill
