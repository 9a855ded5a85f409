/*
 * Builds the dialog forms whose controls are made in code. Create constructs the form, then
 * FormCreate sets the frame and runs the virtual InitForm on the finished object. While
 * initializing_ is set, resizes move anchored controls but skip ResizeForm and OnResize. Each
 * resize places anchored controls from the edge distances SetAnchors recorded, and the first show
 * centres the form on the primary screen. TNFR adds OK and Cancel buttons whose clicks start
 * timers that end the form 150 ms later.
 */
#include "ui/XDialogForms.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "foundation/XMessageDialog.h"
#include "foundation/gui/XQtStrings.h"

// ---- TDFR ----

TDFR::TDFR(QWidget* parent) : TXForm(parent)
{
    resize(160, 62);
}

TDFR::~TDFR() { DoneForm(); }

void TDFR::FormCreate()
{
    initializing_ = true;
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    setWindowTitle(QString());
    InitForm();
    initializing_ = false;
}

void TDFR::SetName(const std::string& value)
{
    const QString base = Win1252ToQString(value);
    const QObject* parent = this->parent();
    auto taken = [&](const QString& name) {
        if (!parent) return false;
        for (const QObject* child : parent->children())
            if (child != this && child->objectName().compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    QString name = base;
    // The name check ignores case. For example, if "Edit" is taken the form tries "Edit1", "Edit2"
    // and so on, and gives up after 99999 tries.
    for (int i = 1; taken(name) && i < 100000; ++i) name = base + QString::number(i);
    setObjectName(name);
}

void TDFR::SetAnchors(QWidget* control, unsigned anchors)
{
    const QRect g = control->geometry();
    for (TAnchored& a : anchored_)
        if (a.Control == control) {
            // Only the right and bottom distances are stored; left and top are read from the
            // geometry at each resize. A form 300 wide with a control whose right() is 279 stores
            // 20.
            a = {control, anchors, width() - g.right() - 1, height() - g.bottom() - 1};
            return;
        }
    // Each control has one entry, so anchoring it again replaces the old distances.
    anchored_.push_back({control, anchors, width() - g.right() - 1, height() - g.bottom() - 1});
}

void TDFR::ApplyAnchors()
{
    for (const TAnchored& a : anchored_) {
        QRect g = a.Control->geometry();
        if (a.Anchors & akRight) {
            // Continuing the example, a form widened to 400 gives 380.
            const int right = width() - a.Right;  // one past the right edge
            if (a.Anchors & akLeft)
                g.setWidth(std::max(0, right - g.left()));
            else
                g.moveLeft(right - g.width());
        }
        if (a.Anchors & akBottom) {
            const int bottom = height() - a.Bottom;
            if (a.Anchors & akTop)
                g.setHeight(std::max(0, bottom - g.top()));
            else
                g.moveTop(bottom - g.height());
        }
        a.Control->setGeometry(g);
    }
}

void TDFR::resizeEvent(QResizeEvent* event)
{
    TXForm::resizeEvent(event);
    ApplyAnchors();
    // Anchors apply even during initialization, but the hooks wait until InitForm has finished.
    if (initializing_) return;
    ResizeForm();
    if (OnResize) OnResize(this);
}

void TDFR::showEvent(QShowEvent* event)
{
    // The form is centred only on its first show; later shows keep its position.
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
    TXForm::showEvent(event);
}

// ---- TNFR ----

void TNFR::InitForm()
{
    TDFR::InitForm();
    auto makeTimer = [this](int32_t result) {
        auto* timer = new QTimer(this);
        timer->setInterval(150);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this, timer, result] {
            // QTimer repeats by default, so it is stopped before the form ends.
            timer->stop();
            done(result);
        });
        return timer;
    };
    OKTimer = makeTimer(mrOk);
    CancelTimer = makeTimer(mrCancel);
    OKButton = new QPushButton(this);
    OKButton->setAutoDefault(false);
    // Repeated clicks restart the running timer rather than ending the form twice.
    connect(OKButton, &QPushButton::clicked, OKTimer, qOverload<>(&QTimer::start));
    CancelButton = new QPushButton(this);
    CancelButton->setAutoDefault(false);
    connect(CancelButton, &QPushButton::clicked, CancelTimer, qOverload<>(&QTimer::start));
}

void TNFR::MakeOKDefault()
{
    if (OKButton) OKButton->setDefault(true);
}

// The close box ends the form at once with mrCancel, not through the timer.
void TNFR::reject() { done(mrCancel); }

void TNFR::keyPressEvent(QKeyEvent* event)
{
    // Esc presses the Cancel button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && CancelButton &&
        CancelButton->isEnabled()) {
        CancelButton->click();
        return;
    }
    TDFR::keyPressEvent(event);
}
