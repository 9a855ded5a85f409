/*
 * TXForm sets the shared message font and registers its language listener once, either from Create
 * or on the first Polish event. exec brackets the modal loop with the application's ModalBegin and
 * ModalEnd. Handlers can refuse a close, minimize or maximize that the window system starts.
 */
#include "foundation/gui/XForm.h"

#include <QCloseEvent>
#include <QWindowStateChangeEvent>

#include "foundation/XLanguageListeners.h"
#include "foundation/gui/XAppUtilsGui.h"
#include "foundation/gui/XApplication.h"

TXForm::TXForm(QWidget* parent) : QDialog(parent) { setFont(XDefaultQFont()); }

TXForm::~TXForm() { RemoveLanguageListener(listener_); }

void TXForm::AfterConstruction()
{
    // A non-null listener_ means the form is registered, so repeated calls do nothing.
    if (listener_) return;
    listener_ = AddLanguageMethod([this] { RefreshLanguage(); });
}

int TXForm::exec()
{
    TXApplication* app = TXApplication::Instance();
    if (app) app->ModalBegin();
    const int result = QDialog::exec();
    if (app) app->ModalEnd();
    return result;
}

bool TXForm::event(QEvent* event)
{
    // Polish arrives before a widget is first shown, which covers forms made with plain new.
    if (event->type() == QEvent::Polish && !listener_) AfterConstruction();
    return QDialog::event(event);
}

void TXForm::closeEvent(QCloseEvent* event)
{
    // Only closes sent by the window system are spontaneous; the program's own close() skips the
    // handler.
    if (event->spontaneous() && OnCloseBtn) {
        bool handled = false;
        OnCloseBtn(this, handled);
        if (handled) {
            event->ignore();
            return;
        }
    }
    QDialog::closeEvent(event);
}

void TXForm::changeEvent(QEvent* event)
{
    // undoing_ keeps the state change caused by restoring the old state from being handled again.
    if (event->type() == QEvent::WindowStateChange && event->spontaneous() && !undoing_) {
        const Qt::WindowStates old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        const Qt::WindowStates now = windowState();
        const THandledEvent* handler = nullptr;
        // Only a change into minimized or maximized is reported, not a change out of it.
        if ((now & Qt::WindowMinimized) && !(old & Qt::WindowMinimized))
            handler = &OnMinimizeBtn;
        else if ((now & Qt::WindowMaximized) && !(old & Qt::WindowMaximized))
            handler = &OnMaximizeBtn;
        if (handler && *handler) {
            bool handled = false;
            (*handler)(this, handled);
            if (handled) {
                undoing_ = true;
                // A refused change is undone by putting back the state from before it.
                setWindowState(old);
                undoing_ = false;
            }
        }
    }
    QDialog::changeEvent(event);
}
