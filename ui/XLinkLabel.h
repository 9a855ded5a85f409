// TXLinkLabel: a label that opens its Link when clicked: an address with "@" in the mail
// program (SendMail), any other in the browser (OpenURL), failures shown to the user. It is
// drawn in the shared link font, in the hot link font while the mouse is over it. GUI thread.
#pragma once

#include <QLabel>

#include <functional>
#include <string>

class TXLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit TXLinkLabel(QWidget* parent = nullptr);

    std::string Link;
    void SetCaption(const std::string& caption);
    // Takes the link font again (after the shared fonts changed).
    void Loaded();
    bool Hot() const { return hot_; }
    // Opens Link as a click does, then OnClick.
    void Click();
    std::function<void(TXLinkLabel* sender)> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void SetLinkFont(bool hot);
    bool hot_ = false;
};
