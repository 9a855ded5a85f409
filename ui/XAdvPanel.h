// The ads panel and its views. TXAdvPanel is the framed panel of the main window that shows
// one ad at a time from a collection of its TXAdv, rotates to the next eligible ad on a timer,
// shows an ad's large form while the mouse is over it, pauses rotation for up to eight
// independent reasons (0 online update, 1 mouse over the ad) and reports clicks. The ad is
// drawn by a borderless view form embedded as a child: TXImgAdvForm (a JPEG picture). No
// Flash view exists on this system, so FlashView stays nil and every ad shows its picture.
//
// Placing it: the main window makes the panel, sets CollectionName ("ads"), AutoRotate, the
// normal size (SetAdvWidth/SetAdvHeight 240 x 65), BorderWidth 1, BorderColor black and
// Color white, then SetAdv(its TXAdv), and calls NextAd after every ads load. OnResize lets it
// keep the panel at its right edge when the large view changes the panel's size.
//
// A click on a picture opens the ad's link only when it is an http or https address, through
// OpenAdLink (replaceable). The panel does not own its TXAdv; it owns its timer and views.
// GUI thread; nothing fails.
#pragma once

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/XGraphics.h"
#include "foundation/gui/XForm.h"
#include "ui/XAdItem.h"

class TXAdvPanel;
class TXAdImage;

using TXAdClickEvent = std::function<void(TXAdvPanel* sender, TXAdItem* ad)>;

// Opens an ad's link in the browser (errors shown); tests put a recorder in its place.
extern std::function<bool(const std::string& url)> OpenAdLink;

// The base of the ad views: borderless, white, placed at 0,0.
class TXAdvForm : public TXForm {
    Q_OBJECT
public:
    explicit TXAdvForm(QWidget* parent = nullptr);
    ~TXAdvForm() override;

    TXAdvPanel* Panel = nullptr;

    virtual void LoadAd(bool large);
    // Large mode off, then the normal media.
    virtual void ShowNormal();
    virtual void StopAd() {}
    // The large view when the ad has one.
    virtual void ShowLarge();
    // Back to the normal view when the panel is in large mode.
    virtual void LeaveLarge();
    virtual void Resized() {}

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

class TXImgAdvForm : public TXAdvForm {
    Q_OBJECT
public:
    explicit TXImgAdvForm(QWidget* parent = nullptr);

    TXAdImage* Image1 = nullptr;

    void LoadAd(bool large) override;
    void Resized() override;
    // Opens the link (web addresses only), then the panel's AdClicked.
    void Image1Click();
};

// The picture of an image view: drawn to fill the widget; a click reports through OnClick.
class TXAdImage : public QWidget {
    Q_OBJECT
public:
    explicit TXAdImage(QWidget* parent = nullptr);
    void SetPicture(const QImage& image);
    const QImage& Picture() const { return image_; }
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage image_;
    bool pressed_ = false;
};

class TXAdvPanel : public QWidget, public IXAdvPanelLink {
    Q_OBJECT
public:
    explicit TXAdvPanel(QWidget* parent = nullptr);
    ~TXAdvPanel() override;

    bool FreeForm = false;
    bool AutoRotate = false;
    std::string CollectionName;
    TXAdClickEvent OnAdClicked;
    TXAdClickEvent OnNextAd;
    std::function<void(TXAdvPanel* sender)> OnResize;

    TXAdv* Adv() const { return adv_; }
    void SetAdv(TXAdv* adv);
    bool AdvAutoSize() const { return autoSize_; }
    void SetAdvAutoSize(bool value);
    int AdvWidth() const { return advWidth_; }
    int AdvHeight() const { return advHeight_; }
    void SetAdvWidth(int value);
    void SetAdvHeight(int value);
    int LargeWidth() const { return largeWidth_; }
    int LargeHeight() const { return largeHeight_; }
    bool LargeMode() const { return largeMode_; }
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int value);
    TColor BorderColor() const { return borderColor_; }
    void SetBorderColor(TColor value);
    TColor Color() const { return color_; }
    void SetColor(TColor value);

    TXAdItem& CurrentAd() { return currentAd_; }
    TXImgAdvForm* ImageView() const { return imageView_; }
    TXAdvForm* FlashView() const { return nullptr; }
    QTimer& RotationTimer() { return timer_; }
    uint8_t PauseSet() const { return pauseSet_; }

    void NextAd() { RotateAd(false); }
    void NextUpdateAd() { RotateAd(true); }
    void Pause(int reason) override;
    void Resume(int reason) override;
    void ShowAd(TXAdItem* ad);
    void HideAd(bool hidePanel);
    void AdClicked();
    void SetLargeMode(bool on, int width, int height);

    std::string AdvCollectionName() const override { return CollectionName; }
    void AdvGone() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void RotateAd(bool preferUpdates);
    void Relayout();
    // The stored ad of the current ad's name, in the shown collection; nil when none.
    TXAdItem* StoredCurrentAd() const;

    TXAdv* adv_ = nullptr;
    TXAdItem currentAd_;
    TXImgAdvForm* imageView_ = nullptr;
    QTimer timer_;
    uint8_t pauseSet_ = 0;
    bool autoSize_ = true;
    bool largeMode_ = false;
    bool layingOut_ = false;
    int advWidth_ = 100, advHeight_ = 50;
    int largeWidth_ = 0, largeHeight_ = 0;
    int borderWidth_ = 0;
    TColor borderColor_ = 0x000000;
    TColor color_ = 0xFFFFFF;
};

// The interval of the rotation timer for an ad's ShowSec: 60 s for 0, else the seconds in
// milliseconds, at most the timer's maximum.
int RotationInterval(uint32_t showSec);
