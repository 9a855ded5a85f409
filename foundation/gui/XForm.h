// TXForm: the base of every form of Quellbox. It uses the shared message font, re-reads its
// texts from the language in RefreshLanguage whenever the language changes, and reports the
// title-bar buttons (close, minimize, maximize) that the window system sends, so a form can
// refuse them.
//
// RefreshLanguage is a virtual, so it is first called once the derived form is complete:
// create forms with TXForm::Create<T>(...), which calls AfterConstruction (a form made with
// new registers itself before it is first shown). Notification suspended at that moment:
// the first call comes with the next notification. The listener is removed in the
// destructor, so nothing reaches a destroyed form. GUI thread only.
#pragma once

#include <QDialog>

#include <functional>
#include <utility>

class TXMethodObject;

class TXForm : public QDialog {
    Q_OBJECT
public:
    // (sender, handled): set handled to keep the window system's default from happening.
    using THandledEvent = std::function<void(TXForm* sender, bool& handled)>;

    explicit TXForm(QWidget* parent = nullptr);
    ~TXForm() override;

    template <class T, class... A>
    static T* Create(A&&... args)
    {
        T* form = new T(std::forward<A>(args)...);
        form->AfterConstruction();
        return form;
    }
    // Registers the language listener, which calls RefreshLanguage now unless notification is
    // suspended. Later calls do nothing.
    void AfterConstruction();

    // Sets the form's texts from the language; empty here.
    virtual void RefreshLanguage() {}

    // Shows the form modally, between the application's OnModalBegin and OnModalEnd.
    int exec() override;

    // The close box (or the window menu's Close, or Alt+F4) of the window system; a close
    // the program itself asks for does not call it.
    THandledEvent OnCloseBtn;
    // The window system minimizes or maximizes the form; handled undoes it.
    THandledEvent OnMinimizeBtn;
    THandledEvent OnMaximizeBtn;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TXMethodObject* listener_ = nullptr;
    bool undoing_ = false;
};
