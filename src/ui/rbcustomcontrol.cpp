/*
 * Base of the styled controls: turns Qt's mouse, enter and leave, focus, resize and change events
 * into virtual hooks and signals, and runs the fade timer that moves hotLevel_ and pressLevel_, by
 * which subclasses blend their pictures. A subclass chooses a step with SetFadeStep and starts the
 * timer; timerEvent calls that step each tick until the step stops it. The background colour can
 * follow the parent: ApplyColor pushes a change down to styled children, while parent and palette
 * changes pull it from a plain parent. Every focus change touching the control's window reaches it
 * through the application's focusChanged signal.
 */
#include "ui/rbcustomcontrol.h"

#include "ui/rbstylemanager.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QTimerEvent>

namespace quill {

// Milliseconds between fade steps; a hover fade takes ten ticks, about 200 ms at fsMedium and 400
// ms at fsSlow. An unknown value gets 20.
int FadeInterval(TFadeSpeed speed)
{
    switch (speed) {
    case fsSlow: return 40;
    case fsMedium: return 20;
    case fsFast: return 12;
    case fsVeryFast: return 8;
    }
    return 20;
}

TRbCustomControl::TRbCustomControl(QWidget* parent)
    : QWidget(parent)
{
    // Subclasses paint a full image over the whole widget, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Tracking delivers moves with no button held, for OnMouseMove.
    setMouseTracking(true);
    if (parent)
        color_ = ParentsColor();
    // Fires on every focus change in the application; only those leaving or entering a widget of
    // this control's window pass on. window() is read each time, so a reparented control follows
    // its new window.
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        QWidget* own = window();
        if ((old && old->window() == own) || (now && now->window() == own))
            FocusChangedEvent();
    });
}

TRbCustomControl::~TRbCustomControl()
{
    // The focus leaves while QWidget tears down; this part of the control is gone by then.
    disconnect(focusConnection_);
    StopFadeTimer();
    if (styleManager_)
        styleManager_->UnlinkControl(this);
}

void TRbCustomControl::SetCaption(const QString& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    TextChanged();
}

void TRbCustomControl::SetTextShadow(bool value)
{
    if (value == textShadow_)
        return;
    textShadow_ = value;
    update();
}

void TRbCustomControl::SetShowCaption(bool value)
{
    if (value == showCaption_)
        return;
    showCaption_ = value;
    update();
}

void TRbCustomControl::SetColor(TColor color)
{
    // A colour set by hand stops following the parent.
    parentColor_ = false;
    ApplyColor(color);
}

void TRbCustomControl::SetParentColor(bool value)
{
    // Turning it off keeps the colour the control has now.
    parentColor_ = value;
    if (value)
        ApplyColor(ParentsColor());
}

TColor TRbCustomControl::FontColor() const
{
    if (fontColor_)
        return *fontColor_;
    // An unset colour comes from the nearest styled parent, recursively; the first plain parent
    // ends the chain with clWindowText.
    if (const auto* styledParent = qobject_cast<const TRbCustomControl*>(parentWidget()))
        return styledParent->FontColor();
    return clWindowText;
}

void TRbCustomControl::SetFontColor(TColor color)
{
    if (fontColor_ == color)
        return;
    fontColor_ = color;
    update();
}

void TRbCustomControl::SetTabStop(bool value)
{
    // Without a tab stop the control still takes focus by click.
    setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
}

void TRbCustomControl::SetRbStyleManager(TRbStyleManager* manager)
{
    if (manager == styleManager_)
        return;
    // The old manager is unlinked before the new one links, so a control is never linked to two.
    if (styleManager_)
        styleManager_->UnlinkControl(this);
    if (manager)
        manager->LinkControl(this);
    styleManager_ = manager;
}

QString TRbCustomControl::About() const
{
    return QStringLiteral("Quillmere styled controls");
}

void TRbCustomControl::focusInEvent(QFocusEvent* event)
{
    // Coming back with its window keeps how the focus came.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
                         event->reason() == Qt::ShortcutFocusReason;
    QWidget::focusInEvent(event);
}

void TRbCustomControl::NotifyFocusChanged(QWidget* window)
{
    if (!window)
        return;
    // Controls in windows nested inside this one are skipped.
    for (TRbCustomControl* control : window->findChildren<TRbCustomControl*>())
        if (control->window() == window)
            control->FocusChanged();
}

void TRbCustomControl::EnabledChanged()
{
    update();
}

void TRbCustomControl::LeftButtonDown()
{
    // The focus comes with the mouse reason, which focusInEvent records as not from the keyboard.
    if (!hasFocus() && focusPolicy() != Qt::NoFocus && isEnabled() && isVisible())
        setFocus(Qt::MouseFocusReason);
}

void TRbCustomControl::MouseEntered()
{
    Q_EMIT OnMouseEnter();
}

void TRbCustomControl::MouseLeft()
{
    Q_EMIT OnMouseLeave();
}

void TRbCustomControl::TextChanged()
{
    update();
}

// Pressed while hot, the press level jumps to 100 in one tick and the next tick stops the timer.
// Otherwise the press level drops by 100 and the hover level climbs by 10: from 0 it reaches 100
// on the tenth tick, which also stops the timer.
void TRbCustomControl::FadeInStep()
{
    if (hot_ && pressed_) {
        if (pressLevel_ >= 100) {
            pressLevel_ = 100;
            update();
            StopFadeTimer();
            return;
        }
        pressLevel_ += 100;
    } else {
        if (pressLevel_ > 0)
            pressLevel_ -= 100;
        if (hotLevel_ >= 100)
            hotLevel_ = 100;
        else
            hotLevel_ += 10;
        if (pressLevel_ <= 0 && hotLevel_ >= 100) {
            update();
            StopFadeTimer();
            return;
        }
    }
    update();
}

// The press level drops 100 at once, the hover level 10 a tick; the tick that finds both spent
// sets them to 0 and stops, so from a hover of 100 it takes eleven ticks.
void TRbCustomControl::FadeOutStep()
{
    if (pressLevel_ > 0)
        pressLevel_ -= 100;
    if (hotLevel_ > 0 || pressLevel_ > 0) {
        hotLevel_ -= 10;
    } else {
        hotLevel_ = 0;
        pressLevel_ = 0;
        StopFadeTimer();
    }
    update();
}

void TRbCustomControl::Click()
{
    Q_EMIT OnClick();
}

void TRbCustomControl::ColorChanged()
{
    update();
}

void TRbCustomControl::StartFadeTimer()
{
    // Only one fade timer runs, and a restart picks up a changed fadeSpeed_.
    StopFadeTimer();
    fadeTimerInterval_ = FadeInterval(fadeSpeed_);
    fadeTimerId_ = startTimer(fadeTimerInterval_, Qt::PreciseTimer);
}

void TRbCustomControl::StopFadeTimer()
{
    // An id of 0 means no timer is running.
    if (fadeTimerId_ != 0)
        killTimer(fadeTimerId_);
    fadeTimerId_ = 0;
}

void TRbCustomControl::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::EnabledChange:
        EnabledChanged();
        break;
    // A new parent may have another colour.
    case QEvent::ParentChange:
        ParentColorChangedEvent();
        break;
    case QEvent::PaletteChange:
        // A styled parent reports its colour itself; other parents through their palette.
        if (!qobject_cast<TRbCustomControl*>(parentWidget()))
            ParentColorChangedEvent();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void TRbCustomControl::enterEvent(QEnterEvent* event)
{
    MouseEntered();
    QWidget::enterEvent(event);
}

void TRbCustomControl::leaveEvent(QEvent* event)
{
    MouseLeft();
    QWidget::leaveEvent(event);
}

void TRbCustomControl::mouseMoveEvent(QMouseEvent* event)
{
    MouseMoved();
    const QPoint pos = event->position().toPoint();
    Q_EMIT OnMouseMove(event->modifiers(), pos.x(), pos.y());
}

void TRbCustomControl::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // clicked_ ties a later release to a left press made on this control.
    if (event->button() == Qt::LeftButton)
        clicked_ = true;
    Q_EMIT OnMouseDown(event->button(), event->modifiers(), pos.x(), pos.y());
    if (event->button() == Qt::LeftButton)
        LeftButtonDown();
}

void TRbCustomControl::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && clicked_) {
        clicked_ = false;
        // A release outside the control cancels the click. Click runs before OnMouseUp and
        // LeftButtonUp.
        if (rect().contains(pos))
            Click();
    }
    Q_EMIT OnMouseUp(event->button(), event->modifiers(), pos.x(), pos.y());
    if (event->button() == Qt::LeftButton)
        LeftButtonUp();
}

void TRbCustomControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click is handled as a second press, so the release after it clicks again.
    mousePressEvent(event);
}

void TRbCustomControl::resizeEvent(QResizeEvent* event)
{
    Resized();
    QWidget::resizeEvent(event);
}

void TRbCustomControl::timerEvent(QTimerEvent* event)
{
    // Ticks of other timers, and ticks while no step is set, go only to QWidget.
    if (event->timerId() == fadeTimerId_ && fadeStep_) {
        // A failed step only costs one frame of the animation.
        try {
            (this->*fadeStep_)();
        } catch (...) {
        }
    }
    QWidget::timerEvent(event);
}

void TRbCustomControl::ParentColorChangedEvent()
{
    ParentColorChanged();
    // The hook runs whether or not the colour follows the parent.
    if (parentColor_)
        ApplyColor(ParentsColor());
}

TColor TRbCustomControl::ParentsColor() const
{
    const QWidget* parent = parentWidget();
    if (const auto* styledParent = qobject_cast<const TRbCustomControl*>(parent))
        return styledParent->Color();
    // A plain parent's palette counts only when it was set explicitly; otherwise clBtnFace is
    // used.
    if (parent && parent->testAttribute(Qt::WA_SetPalette))
        return FromQColor(parent->palette().color(QPalette::Window));
    return clBtnFace;
}

void TRbCustomControl::ApplyColor(TColor color)
{
    // An equal colour stops here, which also ends the walk down to children.
    if (color == color_)
        return;
    color_ = color;
    ColorChanged();
    // Only direct children are told; each that follows its parent applies the colour and tells its
    // own children, so the change walks down the tree.
    for (QObject* child : children())
        if (auto* control = qobject_cast<TRbCustomControl*>(child))
            control->ParentColorChangedEvent();
}

void TRbCustomControl::FocusChangedEvent()
{
    FocusChanged();
}

} // namespace quill
