/*
 * Paints a styled push button by blending three cached gradient bitmaps (resting, hover, pressed)
 * by the hot and press levels that the base control's fade timer moves, then drawing the border,
 * caption, glyph and focus rectangle over them. Mouse clicks, the space key, and the Enter and
 * Escape keys that a per-window dispatcher routes here all end in Click, which sets the enclosing
 * dialog's result, latches or raises a grouped button and may close the dialog. Buttons under one
 * parent that share a positive group index act as a radio group through SetDown, ReleaseGroup and
 * CanGoUp. Resizing or changing colours rebuilds the cached bitmaps.
 */
#include "ui/rbbutton.h"

#include "ui/shapes.h"
#include "ui/styledtext.h"

#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

namespace quill {

namespace {

// Offers the Enter, Return and Escape keys that no control of a window took to the
// window's styled buttons, the focused one first.
class DialogKeyDispatcher : public QObject {
public:
    // Parented to the window, so it is deleted with it; the object name set here is what Ensure
    // looks for.
    explicit DialogKeyDispatcher(QWidget* window)
        : QObject(window), window_(window)
    {
        setObjectName(QStringLiteral("quill-dialog-keys"));
        window->installEventFilter(this);
    }

    static void Ensure(QWidget* window)
    {
        // Only direct children are searched, by that name, so each window gets at most one
        // dispatcher however many buttons call this; a null window gets none.
        if (window && !window->findChild<DialogKeyDispatcher*>(QStringLiteral("quill-dialog-keys"), Qt::FindDirectChildrenOnly))
            new DialogKeyDispatcher(window);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Events of other objects and keys other than Enter, Return and Escape pass on untouched.
        if (watched != window_ || event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && key->key() != Qt::Key_Escape)
            return false;
        // findChildren also reaches buttons inside nested windows; the window check below skips
        // those, so a key is offered only to buttons of this window.
        QList<TRbButton*> buttons = window_->findChildren<TRbButton*>();
        // The focused button goes first, so Enter clicks it rather than a default button; when the
        // focus is on another kind of widget, removeOne fails and the order stays.
        if (auto* focused = qobject_cast<TRbButton*>(window_->focusWidget()); focused && buttons.removeOne(focused))
            buttons.prepend(focused);
        for (TRbButton* button : buttons) {
            if (button->window() == window_ && button->DialogKey(*key)) {
                // Accepting and returning true stops the key at the first button that clicks, so
                // one key press never clicks two buttons.
                key->accept();
                return true;
            }
        }
        return false;
    }

private:
    QWidget* window_;
};

} // namespace

// Builds the pictures at the starting 75 by 25 size and hooks the dispatcher of whatever window
// the button has now; changeEvent and showEvent hook it again later.
TRbButton::TRbButton(QWidget* parent)
    : TRbCustomControl(parent), colors_(this)
{
    resize(75, 25);
    BuildPictures();
    WatchDialogKeys();
}

void TRbButton::SetGlyph(const QImage& glyph)
{
    // A picture with an alpha channel keeps it; others use the bottom-left pixel's colour.
    if (glyph.isNull())
        glyph_ = QImage();
    else
        glyph_ = glyph.convertToFormat(glyph.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB888);
    update();
}

void TRbButton::SetLayout(TButtonLayout layout)
{
    if (layout == layout_)
        return;
    layout_ = layout;
    update();
}

void TRbButton::SetColors(const TRbControlColors& colors)
{
    colors_.Assign(colors);
    ColorsChanged();
}

void TRbButton::SetShowFocusRect(bool value)
{
    if (value == showFocusRect_)
        return;
    showFocusRect_ = value;
    update();
}

void TRbButton::SetHotTrack(bool value)
{
    if (value == hotTrack_)
        return;
    hotTrack_ = value;
    update();
}

void TRbButton::SetDefault(bool value)
{
    if (value == default_)
        return;
    default_ = value;
    // Every styled control of the window is told, the same way a focus move is, so each repaints;
    // an unparented button has no window to tell.
    if (parentWidget())
        NotifyFocusChanged(window());
}

void TRbButton::SetGradientType(TGradientType type)
{
    if (type == gradientType_)
        return;
    gradientType_ = type;
    ColorsChanged();
}

void TRbButton::SetDown(bool value)
{
    // Only buttons with a positive group index can latch; for the rest this does nothing, which is
    // why Click can call it for every button.
    if (groupIndex_ <= 0)
        return;
    // Raising is refused when it would leave the group with none down, unless allowAllUp_ permits
    // that.
    if (!value && !CanGoUp())
        return;
    // down_ is set before ReleaseGroup so that, as the siblings are raised, their CanGoUp finds
    // this button down and lets them go up even without allowAllUp_.
    down_ = value;
    if (value) {
        ReleaseGroup();
        SetHot(true);
        SetPressed(true);
        SetFadeStep(&TRbButton::FadeInStep);
    } else {
        SetPressed(false);
        SetFadeStep(&TRbButton::FadeOutStep);
    }
    StartFadeTimer();
}

void TRbButton::ReleaseGroup()
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    // Only siblings under the same parent with the same index are raised; buttons with that index
    // under other parents form another group.
    for (QObject* child : parent->children()) {
        auto* button = qobject_cast<TRbButton*>(child);
        if (button && button != this && button->groupIndex_ == groupIndex_)
            button->SetDown(false);
    }
}

bool TRbButton::CanGoUp() const
{
    if (allowAllUp_)
        return true;
    QWidget* parent = parentWidget();
    if (groupIndex_ <= 0 || !parent)
        return false;
    // Example: in a group of three where only this one is down and allowAllUp_ is false, no other
    // is down, so this returns false and a second click leaves the button down.
    for (QObject* child : parent->children()) {
        auto* button = qobject_cast<TRbButton*>(child);
        if (button && button != this && button->groupIndex_ == groupIndex_ && button->down_)
            return true;
    }
    return false;
}

void TRbButton::Click()
{
    // Held by QPointer because an OnClick handler may delete the dialog; the pointer then reads
    // null and the code below leaves it alone.
    QPointer<QDialog> dialog = parentWidget() ? qobject_cast<QDialog*>(window()) : nullptr;
    // Set before OnClick, so a handler can read the result or replace it, for example with mrNone
    // to keep the dialog open.
    if (dialog)
        dialog->setResult(modalResult_);
    // A grouped button that is up is asked down (true); one that is down is asked up (false),
    // which CanGoUp may refuse; an ungrouped one ignores the call.
    SetDown(groupIndex_ > 0 && !down_);
    Q_EMIT OnClick();
    // Like a modal result set by hand, a result other than 0 ends the dialog after the
    // click has been handled.
    if (dialog && dialog->isVisible() && dialog->result() != mrNone)
        dialog->done(dialog->result());
}

bool TRbButton::DialogKey(const QKeyEvent& event)
{
    // Hidden, disabled and unfocusable buttons decline, so the dispatcher offers the key to the
    // next button in its list.
    if (!isVisible() || !isEnabled() || focusPolicy() == Qt::NoFocus)
        return false;
    const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    // Enter counts with any modifiers, Escape only bare; Enter clicks the focused button or a
    // default one, Escape a cancel button.
    const bool escape = event.key() == Qt::Key_Escape && event.modifiers() == Qt::NoModifier;
    if ((enter && (hasFocus() || default_)) || (escape && cancel_)) {
        Click();
        return true;
    }
    return false;
}

void TRbButton::BuildPictures()
{
    const QRect all(0, 0, width(), height());
    // Bitmaps are reallocated only when the size changed, but all three gradients are repainted
    // every time, since the colours may have changed at the same size.
    for (QImage* picture : {&defaultPicture_, &overPicture_, &clickedPicture_})
        if (picture->size() != size())
            *picture = NewBitmap(width(), height());
    PaintGradient(defaultPicture_, all, colors_.DefaultFrom(), nullptr, gradientType_, colors_.DefaultTo());
    PaintGradient(overPicture_, all, colors_.OverFrom(), nullptr, gradientType_, colors_.OverTo());
    PaintGradient(clickedPicture_, all, colors_.ClickedFrom(), nullptr, gradientType_, colors_.ClickedTo());
}

void TRbButton::ColorsChanged()
{
    BuildPictures();
    update();
}

void TRbButton::Resized()
{
    // A new size needs new bitmaps, which ColorsChanged builds.
    ColorsChanged();
}

void TRbButton::FocusChanged()
{
    update();
}

void TRbButton::MouseEntered()
{
    TRbCustomControl::MouseEntered();
    SetHot(true);
    StartFade(&TRbButton::FadeInStep);
}

void TRbButton::MouseLeft()
{
    TRbCustomControl::MouseLeft();
    // A latched-down button keeps its hover look after the pointer leaves.
    if (down_)
        return;
    SetHot(false);
    StartFade(&TRbButton::FadeOutStep);
}

void TRbButton::LeftButtonDown()
{
    TRbCustomControl::LeftButtonDown();
    SetHot(true);
    SetPressed(true);
    StartFade(&TRbButton::FadeInStep);
}

void TRbButton::LeftButtonUp()
{
    // A latched button stays pressed on release; when the pointer is still over it the fade moves
    // to the hover look, otherwise the last step chosen runs on.
    if (Pressed() && !down_)
        SetPressed(false);
    if (Hot())
        SetFadeStep(&TRbButton::FadeInStep);
    StartFadeTimer();
}

void TRbButton::keyPressEvent(QKeyEvent* event)
{
    // Space without modifiers clicks; the event still reaches the base class.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier)
        Click();
    TRbCustomControl::keyPressEvent(event);
}

// T is the caption's rectangle and c whether a caption is drawn. Example: blGlyphLeft with T from
// 20 to 75, text 30 wide, spacing_ 4 and a 16-pixel glyph: the centred text starts at (95 - 30) /
// 2 = 32, so the glyph starts at 32 - 4 - 16 = 12 and ends 4 pixels before the text; on a
// 25-pixel-high button it sits at y = (25 - 16) / 2 = 4.
QPoint TRbButton::GlyphPosition(const QRect& T, QSize glyph, QSize text, bool c) const
{
    const int left = T.x();
    const int right = T.x() + T.width();
    const int top = T.y();
    const int bottom = T.y() + T.height();
    const int gw = glyph.width();
    const int gh = glyph.height();
    const int tw = text.width();
    const int th = text.height();
    switch (layout_) {
    case blGlyphLeft:
        return {c ? (left + right - tw) / 2 - spacing_ - gw : (left + right - spacing_) / 2 - gw, (height() - gh) / 2};
    case blGlyphRight:
        return {c ? (left + right + tw) / 2 + spacing_ : (left + right) / 2 + spacing_, (height() - gh) / 2};
    case blGlyphTop:
        return {(width() - gw) / 2, c ? (top + bottom - th) / 2 - spacing_ - gh : (top + bottom) / 2 - spacing_ - gh};
    case blGlyphBottom:
        return {(width() - gw) / 2, c ? (top + bottom + th) / 2 + spacing_ : (top + bottom) / 2 + spacing_};
    }
    // Reached only for a layout value outside the four cases; the glyph then goes to the top-left
    // corner.
    return {};
}

QImage TRbButton::RenderImage()
{
    // Pictures of another size would be copied wrongly, so they are rebuilt first.
    if (defaultPicture_.size() != size())
        BuildPictures();
    QImage working = NewBitmap(width(), height());
    FillBitmap(working, working.rect(), Color());
    QRect R = working.rect();

    // The resting gradient one pixel right and down, mixed with the hover one by HotLevel.
    CopyWithOverlay(working, defaultPicture_, overPicture_, 1, R, HotLevel());
    // The pressed gradient is mixed into the image itself; with a gradient border it stays 3
    // pixels inside the edges so the border gradient still shows.
    if (PressLevel() > 0) {
        const QRect inner = gradientBorder_ ? R.adjusted(3, 3, -3, -3) : R;
        CopyWithOverlay(working, working, clickedPicture_, 1, inner, PressLevel());
    }
    // The outermost pixel ring goes back to the background colour first, then the rounded border
    // is drawn over it, so the corners outside the rounding show the background.
    DrawRoundRect(working, R, 0, 1, Color(), std::nullopt);
    DrawRoundRect(working, working.rect(), 5, 1, colors_.BorderColor(), std::nullopt);

    // The text rectangle gives up the glyph's size plus spacing_ on the glyph's side, so caption
    // and glyph share the button.
    QRect T = R;
    if (!glyph_.isNull()) {
        switch (layout_) {
        case blGlyphLeft: T.setLeft(T.left() + glyph_.width() + spacing_); break;
        case blGlyphRight: T.setLeft(T.left() - glyph_.width() - spacing_); break;
        case blGlyphTop: T.setTop(T.top() + glyph_.height() + spacing_); break;
        case blGlyphBottom: T.setTop(T.top() - glyph_.height() - spacing_); break;
        }
    }
    const unsigned flags = TextFormatFlags(TextAlignment::Center, false);
    const TColor fontColor = hotTrack_ && Hot() ? colors_.HotTrack() : FontColor();
    {
        // The painter ends with this block, before the glyph is drawn straight into the same
        // image.
        QPainter painter(&working);
        if (ShowCaption())
            DrawShadowedText(painter, Caption(), font(), fontColor, isEnabled(), T, flags, TextShadow(),
                             colors_.TextShadow());
    }
    if (!glyph_.isNull()) {
        TransparentBitmap G(glyph_);
        if (!isEnabled())
            G.Tint(0x00404040);
        // With no caption shown, GlyphPosition places the glyph as if there were no text beside
        // it.
        const bool captionShown = !Caption().isEmpty() && ShowCaption();
        const QFontMetrics metrics(font(), &working);
        const QSize text(metrics.horizontalAdvance(Caption()), metrics.height());
        const QPoint at = GlyphPosition(T, QSize(G.Width(), G.Height()), text, captionShown);
        G.Draw(working, at.x(), at.y());
    }
    // Shown on every focus when showFocusRect_ is set, otherwise only when the focus came by
    // keyboard.
    if (hasFocus() && (showFocusRect_ || KeyboardFocus()))
        DrawFocusRect(working, R.adjusted(2, 2, -2, -2));
    return working;
}

void TRbButton::changeEvent(QEvent* event)
{
    // A new parent can mean a new window, whose dispatcher must exist for Enter and Escape to
    // reach this button.
    if (event->type() == QEvent::ParentChange)
        WatchDialogKeys();
    TRbCustomControl::changeEvent(event);
}

void TRbButton::showEvent(QShowEvent* event)
{
    // Checked again on showing because an ancestor may have been moved to another window, which
    // sends this button no ParentChange.
    WatchDialogKeys();
    TRbCustomControl::showEvent(event);
}

void TRbButton::WatchDialogKeys()
{
    DialogKeyDispatcher::Ensure(window());
}

void TRbButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, RenderImage());
}

} // namespace quill
