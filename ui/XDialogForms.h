// Forms of the dialog components whose controls are made in code: TDFR, the base (a fixed
// dialog frame centred on the screen, with InitForm, DoneForm and ResizeForm hooks and
// simple anchors for its controls), and TNFR, the empty OK/Cancel form. A click on OK or
// Cancel (or Esc) ends the form 150 ms later with mrOk or mrCancel; the close box ends it at
// once with mrCancel.
//
// Make them with TDFR::Create<T>(...), which runs FormCreate (and so InitForm) once the form
// is complete. The form owns its controls and timers (Qt children). GUI thread only.
#pragma once

#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/gui/XForm.h"

class TDFR : public TXForm {
    Q_OBJECT
public:
    explicit TDFR(QWidget* parent = nullptr);
    ~TDFR() override;

    template <class T, class... A>
    static T* Create(A&&... args)
    {
        T* form = new T(std::forward<A>(args)...);
        form->FormCreate();
        form->AfterConstruction();
        return form;
    }

    // Dialog frame, no caption, InitForm; Initializing is true meanwhile.
    void FormCreate();
    bool Initializing() const { return initializing_; }
    // Fired after ResizeForm.
    std::function<void(TXForm* sender)> OnResize;

    // Sets the object name, made unique among the parent's children: value, value1, ...
    void SetName(const std::string& value);

    // Which edges of the form a control keeps its distance to when the form is resized.
    enum TAnchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
    // Records the control's present distances to the form's edges.
    void SetAnchors(QWidget* control, unsigned anchors);

protected:
    virtual void InitForm() {}
    virtual void DoneForm() {}
    virtual void ResizeForm() {}
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct TAnchored {
        QWidget* Control;
        unsigned Anchors;
        int Right;   // distance of the right edge to the form's
        int Bottom;  // distance of the bottom edge to the form's
    };
    void ApplyAnchors();

    std::vector<TAnchored> anchored_;
    bool initializing_ = false;
    bool centred_ = false;
};

class TNFR : public TDFR {
    Q_OBJECT
public:
    explicit TNFR(QWidget* parent = nullptr) : TDFR(parent) {}

    QTimer* OKTimer = nullptr;
    QTimer* CancelTimer = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // Makes OKButton the default button (the login prompt calls it when the password edit
    // takes the focus).
    void MakeOKDefault();

public slots:
    void reject() override;

protected:
    void InitForm() override;
    void keyPressEvent(QKeyEvent* event) override;
};
