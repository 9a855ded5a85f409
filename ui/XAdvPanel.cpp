/*
 * An ad panel shows the current ad of one named collection of a TXAdv manager through an image
 * view form it owns, rotating ads on a repeating timer held back by a bit set of pause reasons.
 * TXAdvPanel picks an ad with SelectNextAd or SelectNextUpdateAd, copies it into currentAd_,
 * stamps FirstShow on both the copy and the stored ad, and reparents the view into itself.
 * TXImgAdvForm decodes the ad's JPEG and reports clicks back through Panel. Hovering the view
 * pauses rotation and switches to the large picture when the ad has a BPosRect, and leaving or
 * hiding the view returns it to normal size.
 */
#include "ui/XAdvPanel.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <climits>

#include "foundation/XShellUtils.h"
#include "foundation/XStrUtils.h"
#include "foundation/gui/XAppUtilsGui.h"
#include "foundation/gui/XQtColors.h"
#include "foundation/gui/XQtStrings.h"
#include "ui/XGraphicClasses.h"

// A replaceable hook; Image1Click opens ad links only through it.
std::function<bool(const std::string& url)> OpenAdLink = [](const std::string& url) {
    return OpenURL(url, std::string(), true);
};

int RotationInterval(uint32_t showSec)
{
    // 0 gives one minute. For example, 30 gives 30000 ms, and 3000000 gives 3e9, which is above
    // INT_MAX and so is capped at 2147483647.
    if (showSec == 0) return 60000;
    const uint64_t ms = uint64_t{showSec} * 1000;
    return ms > uint64_t(INT_MAX) ? INT_MAX : static_cast<int>(ms);
}

// ---- TXAdImage ----

TXAdImage::TXAdImage(QWidget* parent) : QWidget(parent) { setObjectName("Image1"); }

void TXAdImage::SetPicture(const QImage& image)
{
    image_ = image;
    update();
}

void TXAdImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!image_.isNull()) p.drawImage(rect(), image_);
}

void TXAdImage::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
}

void TXAdImage::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs a left press and a left release inside the image; a release outside only
    // clears the press.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click && OnClick) OnClick();
}

// ---- TXAdvForm ----

TXAdvForm::TXAdvForm(QWidget* parent) : TXForm(parent)
{
    setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    move(0, 0);
}

TXAdvForm::~TXAdvForm() = default;

void TXAdvForm::LoadAd(bool) {}

void TXAdvForm::ShowNormal()
{
    if (Panel) Panel->SetLargeMode(false, 0, 0);
    LoadAd(false);
}

void TXAdvForm::ShowLarge()
{
    if (!Panel) return;
    // There is no large picture without a non-empty BPosRect, whose width and height become the
    // panel's large size.
    const TRect r = StrToRect(Panel->CurrentAd().BPosRect);
    if (RectIsEmpty(r)) return;
    Panel->SetLargeMode(true, RectWidth(r), RectHeight(r));
    LoadAd(true);
}

void TXAdvForm::LeaveLarge()
{
    if (Panel && Panel->LargeMode()) ShowNormal();
}

void TXAdvForm::showEvent(QShowEvent* event)
{
    TXForm::showEvent(event);
    ShowNormal();
}

void TXAdvForm::hideEvent(QHideEvent* event)
{
    // Large mode ends before the ad stops, which also drops the mouse pause bit.
    LeaveLarge();
    StopAd();
    TXForm::hideEvent(event);
}

void TXAdvForm::resizeEvent(QResizeEvent* event)
{
    TXForm::resizeEvent(event);
    Resized();
}

void TXAdvForm::enterEvent(QEnterEvent* event)
{
    TXForm::enterEvent(event);
    if (!Panel) return;
    // Hovering holds rotation under AdvPauseMouse until leaveEvent resumes it.
    Panel->Pause(AdvPauseMouse);
    ShowLarge();
}

void TXAdvForm::leaveEvent(QEvent* event)
{
    TXForm::leaveEvent(event);
    if (!Panel) return;
    LeaveLarge();
    Panel->Resume(AdvPauseMouse);
}

// ---- TXImgAdvForm ----

TXImgAdvForm::TXImgAdvForm(QWidget* parent) : TXAdvForm(parent), Image1(new TXAdImage(this))
{
    Image1->OnClick = [this] { Image1Click(); };
}

void TXImgAdvForm::LoadAd(bool large)
{
    if (!Panel) return;
    TXAdItem& ad = Panel->CurrentAd();
    // A hand cursor is shown only when the ad has a link to open.
    Image1->setCursor(ad.JpegLink.empty() ? QCursor(Qt::ArrowCursor) : ScreenCursor(crHandPoint));
    Resized();
    // The hint is shown as plain text, whatever markup it holds.
    Image1->setToolTip(ad.Hint.empty() ? QString() : "<qt>" + Win1252ToQString(ad.Hint).toHtmlEscaped() + "</qt>");
    const TMemoryStream& bytes = large ? ad.BJpegData : ad.JpegData;
    // A normal ad without picture data shows an empty image.
    if (!large && bytes.DataString().empty()) {
        Image1->SetPicture(QImage());
        return;
    }
    std::string reason;
    const std::string& data = bytes.DataString();
    Image1->SetPicture(JpegToImage(reinterpret_cast<const uint8_t*>(data.data()), data.size(), reason));
}

void TXImgAdvForm::Resized() { Image1->setGeometry(rect()); }

void TXImgAdvForm::Image1Click()
{
    if (!Panel) return;
    const std::string link = Panel->CurrentAd().JpegLink;
    // A feed value: only web addresses are opened, never a file or a program.
    if (!link.empty() && IsWebAddress(link) && OpenAdLink) OpenAdLink(link);
    if (Panel) Panel->AdClicked();
}

// ---- TXAdvPanel ----

TXAdvPanel::TXAdvPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("AdvPanel");
    currentAd_.Reset();
    timer_.setSingleShot(false);
    timer_.setInterval(60000);
    connect(&timer_, &QTimer::timeout, this, [this] { NextAd(); });
    // The view starts with no parent and hidden. ShowAd reparents it into the panel, and HideAd
    // takes it out again.
    imageView_ = TXForm::Create<TXImgAdvForm>(nullptr);
    imageView_->Panel = this;
    imageView_->hide();
    Relayout();
}

TXAdvPanel::~TXAdvPanel()
{
    timer_.stop();
    if (adv_) adv_->UnregisterPanel(this);
    if (imageView_) {
        // Panel goes to nullptr first, so the hide below finds no panel to call back into.
        imageView_->Panel = nullptr;
        imageView_->hide();
        imageView_->setParent(nullptr);
        // Without FreeForm the view belongs to the application; here nothing else keeps it.
        delete imageView_;
        imageView_ = nullptr;
    }
}

void TXAdvPanel::SetAdv(TXAdv* adv)
{
    if (adv == adv_) return;
    if (adv_) adv_->UnregisterPanel(this);
    adv_ = adv;
    if (adv_) adv_->RegisterPanel(this);
}

void TXAdvPanel::AdvGone()
{
    // The manager is dropped without UnregisterPanel, and rotation stops.
    adv_ = nullptr;
    timer_.stop();
}

void TXAdvPanel::SetAdvAutoSize(bool value)
{
    if (value == autoSize_) return;
    autoSize_ = value;
    Relayout();
}

void TXAdvPanel::SetAdvWidth(int value)
{
    advWidth_ = value;
    Relayout();
}

void TXAdvPanel::SetAdvHeight(int value)
{
    advHeight_ = value;
    Relayout();
}

void TXAdvPanel::SetBorderWidth(int value)
{
    // Negative widths count as 0.
    borderWidth_ = std::max(0, value);
    Relayout();
}

void TXAdvPanel::SetBorderColor(TColor value)
{
    if (value == borderColor_) return;
    borderColor_ = value;
    update();
}

void TXAdvPanel::SetColor(TColor value)
{
    color_ = value;
    update();
}

TXAdItem* TXAdvPanel::StoredCurrentAd() const
{
    TXAdCollection* c = adv_ ? FindCollection(*adv_, CollectionName) : nullptr;
    // currentAd_ is a copy, so the stored ad is found again by name. The result is nullptr when
    // the collection or the name is missing.
    return c && !currentAd_.Name.empty() ? c->FindAd(currentAd_.Name) : nullptr;
}

void TXAdvPanel::RotateAd(bool preferUpdates)
{
    timer_.stop();
    // OnNextAd sees the outgoing ad, if one was shown, before the next one is selected.
    if (!currentAd_.Name.empty() && OnNextAd) OnNextAd(this, &currentAd_);
    TXAdCollection* c = adv_ ? FindCollection(*adv_, CollectionName) : nullptr;
    if (!c) return;
    // Nothing is copied back onto the stored ad: ShowAd and AdClicked write FirstShow there
    // at once, and a reload may have replaced the stored ad with newer data.
    ShowAd(preferUpdates ? SelectNextUpdateAd(*c) : SelectNextAd(*c));
    // The new ad's ShowSec sets the period, and the timer runs only with AutoRotate set and no
    // pause bit.
    timer_.setInterval(RotationInterval(currentAd_.ShowSec));
    if (AutoRotate && pauseSet_ == 0) timer_.start();
}

void TXAdvPanel::Pause(int reason)
{
    timer_.stop();
    // Each reason from 0 to 7 is one bit of pauseSet_; any other value only stops the timer.
    if (reason >= 0 && reason <= 7) pauseSet_ |= uint8_t(1u << reason);
}

void TXAdvPanel::Resume(int reason)
{
    if (reason >= 0 && reason <= 7) pauseSet_ &= uint8_t(~(1u << reason));
    // Rotation restarts only when the last pause bit is gone, AutoRotate is set and a manager is
    // present.
    if (pauseSet_ == 0 && AutoRotate && adv_) timer_.start();
    else timer_.stop();
}

void TXAdvPanel::ShowAd(TXAdItem* ad)
{
    show();
    if (ad) currentAd_.Assign(ad);
    else currentAd_.Reset();
    imageView_->hide();
    if (!ad) return;
    const uint32_t t = currentAd_.AdType;
    // Types 2, 3, 5, 6, 8 and 9 are stamped with AdsNow on their first showing only, and types 7
    // and 10 on every showing. The stamp goes on both the copy and the stored ad.
    const bool once = t == 2 || t == 3 || t == 5 || t == 6 || t == 8 || t == 9;
    if ((once && currentAd_.FirstShow == 0) || t == 7 || t == 10) {
        currentAd_.FirstShow = AdsNow();
        ad->FirstShow = currentAd_.FirstShow;
    }
    imageView_->hide();
    // Reparented as a plain frameless child, so Relayout places it inside the border.
    imageView_->setParent(this, Qt::Widget | Qt::FramelessWindowHint);
    Relayout();
    imageView_->show();
}

void TXAdvPanel::HideAd(bool hidePanel)
{
    currentAd_.Reset();
    if (hidePanel) hide();
    if (imageView_) {
        imageView_->hide();
        imageView_->setParent(nullptr);
    }
}

void TXAdvPanel::AdClicked()
{
    if (currentAd_.Name.empty()) return;
    if (OnAdClicked) OnAdClicked(this, &currentAd_);
    const uint32_t t = currentAd_.AdType;
    // Types 2, 5 and 8 are retired by a click, with FirstShow set to -1 on both the copy and the
    // stored ad.
    if (t == 2 || t == 5 || t == 8) {
        currentAd_.FirstShow = -1.0;
        if (TXAdItem* stored = StoredCurrentAd()) stored->FirstShow = -1.0;
    }
}

void TXAdvPanel::SetLargeMode(bool on, int width, int height)
{
    // Nothing happens when the mode is unchanged and, in large mode, so is the size.
    if (on == largeMode_ && (!on || (width == largeWidth_ && height == largeHeight_))) return;
    largeMode_ = on;
    if (on) {
        largeWidth_ = width;
        largeHeight_ = height;
    } else {
        // Ending large mode also drops the mouse pause bit, so the bit is not left set when large
        // mode ends without a leaveEvent, as on a hide. The timer is not restarted here.
        pauseSet_ &= uint8_t(~(1u << AdvPauseMouse));
    }
    Relayout();
}

void TXAdvPanel::Relayout()
{
    // The resize below can deliver a resizeEvent that calls Relayout again; this flag makes that
    // inner call return.
    if (layingOut_) return;
    layingOut_ = true;
    const int w = largeMode_ ? largeWidth_ : advWidth_;
    const int h = largeMode_ ? largeHeight_ : advHeight_;
    if (autoSize_) resize(w + 2 * borderWidth_, h + 2 * borderWidth_);
    if (imageView_ && imageView_->parentWidget() == this) {
        int x = borderWidth_, y = borderWidth_;
        // Without auto size the ad is centred. A 300 by 100 panel with a 240 by 65 ad puts it at
        // 30, 17, and a panel smaller than the ad clamps the position to 0.
        if (!autoSize_) {
            x = std::max(0, (width() - w) / 2);
            y = std::max(0, (height() - h) / 2);
        }
        imageView_->setGeometry(x, y, w, h);
    }
    layingOut_ = false;
    update();
}

void TXAdvPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The border colour fills everything, then the inner colour fills all but borderWidth_ on each
    // side; with a width of 0 the border never shows.
    p.fillRect(rect(), ColorToQColor(borderColor_));
    p.fillRect(rect().adjusted(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_), ColorToQColor(color_));
}

void TXAdvPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Relayout();
    if (OnResize) OnResize(this);
}
