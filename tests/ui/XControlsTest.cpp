// The controls: group panel heights, path ellipses, tray placement and balloon shapes, the
// menu button, the progress bar, status panels and the pictures of them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/XAppUtils.h"
#include "foundation/gui/XQtColors.h"
#include "tests/support/Screens.h"
#include "ui/XColorBox.h"
#include "ui/XMenuButton.h"
#include "ui/XMiniLabel.h"
#include "ui/XPanels.h"
#include "ui/XProgressBar.h"
#include "ui/XTopForm.h"

namespace {

// A left click (press and release) at a point of the widget.
void Press(QWidget* widget, QPoint at)
{
    // The release reports Qt::NoButton as the held buttons because no button is down once it is
    // let go; both events pass the same local point and its global mapping.
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// Each step acts and then checks the height, the full height, the rolled state and that the strip
// spans the panel's width. While rolled up, a resize changes only the shown height and
// SetFullHeight changes only the stored full height; unrolling returns to the stored full height.
// A resize below the strip height is clamped up to the strip, and then the full height follows it.
TEST(GroupPanel, HeightsThroughRollingAndResizing)
{
    QWidget host;
    host.resize(300, 400);
    auto* group = new TXGroupPanel(&host);
    group->setGeometry(10, 10, 200, 120);
    group->ToolPanel()->SetCaption("Options");
    host.show();
    // The strip height is the scaled 21 px, so every rolled-up height below compares against this
    // value.
    const int strip = group->StripHeight();
    ASSERT_EQ(strip, ScalePixels(21));
    int rolled = 0;
    // Counts roll state changes to show that resizes and full height changes alone never fire
    // OnRollUpChanged.
    group->OnRollUpChanged = [&](QWidget*) { ++rolled; };

    struct Step {
        const char* what;
        std::function<void()> act;
        int height, fullHeight;
        bool rolledUp;
    };
    const std::vector<Step> steps = {
        {"start", [] {}, 120, 120, false},
        {"roll up", [&] { group->SetRollUpState(true); }, strip, 120, true},
        {"resize while rolled up", [&] { group->resize(200, 300); }, 300, 120, true},
        {"unroll", [&] { group->SetRollUpState(false); }, 120, 120, false},
        {"resize unrolled", [&] { group->resize(200, 150); }, 150, 150, false},
        {"never lower than the strip", [&] { group->resize(200, 5); }, strip, strip, false},
        {"full height while unrolled", [&] { group->SetFullHeight(90); }, 90, 90, false},
        {"roll up again", [&] { group->SetRollUpState(true); }, strip, 90, true},
        {"full height while rolled up", [&] { group->SetFullHeight(110); }, strip, 110, true},
        {"double click unrolls", [&] { group->Strip()->DoubleClick(); }, 110, 110, false},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(group->height(), s.height) << s.what;
        EXPECT_EQ(group->FullHeight(), s.fullHeight) << s.what;
        EXPECT_EQ(group->RollUpState(), s.rolledUp) << s.what;
        EXPECT_EQ(group->Strip()->width(), group->width()) << s.what;
    }
    // Four changes: roll up, unroll, roll up again, and the double click that unrolls.
    EXPECT_EQ(rolled, 4);
    // The last step leaves the panel unrolled at its full height of 110.
    EXPECT_TRUE(qbtest::SaveScreen(host, "GroupPanel", "Unrolled"));
}

TEST(GroupPanel, CheckBoxSelectionAndRollButton)
{
    QWidget host;
    host.resize(260, 200);
    auto* group = new TXGroupPanel(&host);
    group->setGeometry(10, 10, 240, 150);
    group->ToolPanel()->SetCaption("Spam filters");
    host.show();
    QCheckBox* box = group->ToolPanel()->CheckBox();
    // The check box stays hidden until SetShowCheckBox(true), and it then sits at the scaled 4 px
    // from the left.
    EXPECT_TRUE(box->isHidden());
    group->SetShowCheckBox(true);
    EXPECT_FALSE(box->isHidden());
    EXPECT_EQ(box->x(), ScalePixels(4));
    QToolButton* roll = group->ToolPanel()->RollButton();
    // geometry().right() + 1 is the button's exclusive right edge, so the gap to the panel's right
    // side must equal the button's top offset.
    EXPECT_EQ(roll->geometry().right() + 1 + roll->y(), group->width());  // right margin = its top

    int checks = 0, selects = 0, deselects = 0;
    group->OnCheckChanged = [&](QWidget*) { ++checks; };
    group->OnSelect = [&](QWidget*) { ++selects; };
    group->OnDeselect = [&](QWidget*) { ++deselects; };
    box->click();
    EXPECT_TRUE(group->Checked());
    group->SetChecked(false);
    EXPECT_FALSE(box->isChecked());
    // Two changes: the user click and the SetChecked(false) call, so setting the state from code
    // fires OnCheckChanged as well.
    EXPECT_EQ(checks, 2);

    // A click on the strip away from its buttons selects the panel. Clearing the selection from
    // code fires OnDeselect, which gives one select and one deselect.
    Press(group->Strip(), QPoint(100, 5));
    EXPECT_TRUE(group->Selected());
    group->SetSelected(false);
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(deselects, 1);

    EXPECT_TRUE(qbtest::SaveScreen(host, "GroupPanel", "CheckBox"));
    // The roll button rolls the panel up, which shrinks it to exactly the strip height.
    roll->click();
    EXPECT_TRUE(group->RollUpState());
    EXPECT_EQ(group->height(), group->StripHeight());
    EXPECT_TRUE(qbtest::SaveScreen(host, "GroupPanel", "RolledUp"));
}

TEST(MiniLabel, PathEllipsisKeepsTheFileName)
{
    TXMiniLabel label;
    label.resize(180, 20);
    const QFontMetrics fm = label.fontMetrics();
    const QString path = QStringLiteral("/home/someone/programs/a/very/long/folder/name/for/the/browser/firefox-bin");
    struct Case {
        TXTextMinimizeType type;
        int width;
    };
    // Path ellipsis keeps the leading "/home" and the trailing "/firefox-bin" and puts "..."
    // between them. End ellipsis keeps the start and drops the end. In every case the result has
    // to fit the given pixel width.
    for (const Case& c : {Case{miPathEllipsis, 180}, Case{miPathEllipsis, 120}, Case{miEndEllipsis, 180}}) {
        const QString shown = MinimizeText(path, fm, c.width, c.type);
        EXPECT_LE(fm.horizontalAdvance(shown), c.width);
        if (c.type == miPathEllipsis) {
            EXPECT_TRUE(shown.endsWith("/firefox-bin")) << shown.toStdString();
            EXPECT_TRUE(shown.startsWith("/home")) << shown.toStdString();
            EXPECT_TRUE(shown.contains("...")) << shown.toStdString();
        } else {
            EXPECT_TRUE(shown.startsWith("/home/someone")) << shown.toStdString();
            EXPECT_FALSE(shown.endsWith("firefox-bin"));
        }
    }
    // Fits: unchanged; no minimizing: unchanged; a file name too long for the width is cut.
    EXPECT_EQ(MinimizeText("/a/b", fm, 180, miPathEllipsis), "/a/b");
    // With miNoEllipsis the text comes back whole even though 50 px is far too narrow for it.
    EXPECT_EQ(MinimizeText(path, fm, 50, miNoEllipsis), path);
    // At 40 px even "/firefox-bin" no longer fits, so only the width bound is checked.
    EXPECT_LE(fm.horizontalAdvance(MinimizeText(path, fm, 40, miPathEllipsis)), 40);

    label.SetMinimizeType(miPathEllipsis);
    label.SetCaption(path.toStdString());
    // DrawnText is the caption after minimizing to the label's own width.
    EXPECT_TRUE(label.DrawnText().endsWith("/firefox-bin"));
    label.SetCaption("&");
    // A caption of a lone "&" is drawn as a single space.
    EXPECT_EQ(label.DrawnText(), " ");
    label.SetCaption("/usr/bin/thunderbird-with-a-long-name/and/more/thunderbird");
    // The saved picture shows the path ellipsis in the disabled state.
    label.setEnabled(false);
    label.show();
    EXPECT_TRUE(qbtest::SaveScreen(label, "MiniLabel", "DisabledPath"));
}

TEST(TopForm, TrayPlacementOnEveryEdge)
{
    const QRect screen(0, 0, 1024, 768);
    const QSize form(200, 100);
    struct Case {
        const char* edge;
        QRect workArea;
        QPoint expected;
    };
    const Case cases[] = {
        {"bottom", QRect(0, 0, 1024, 738), QPoint(1024 - 200 - 3, 738 - 100 - 3)},
        {"top", QRect(0, 30, 1024, 738), QPoint(1024 - 200 - 3, 33)},
        {"left", QRect(60, 0, 964, 768), QPoint(63, 768 - 100 - 3)},
        {"right", QRect(0, 0, 964, 768), QPoint(964 - 200 - 3, 768 - 100 - 3)},
    };
    // The form goes 3 px inside the work area corner next to the panel. For the bottom panel: x =
    // 1024 - 200 - 3 = 821 and y = 738 - 100 - 3 = 635. For the top panel, y = 30 + 3 = 33. For
    // the left panel, x = 60 + 3 = 63.
    for (const Case& c : cases) EXPECT_EQ(TrayPosition(screen, c.workArea, form), c.expected) << c.edge;
    // A second screen to the right keeps the same distances.
    EXPECT_EQ(TrayPosition(QRect(1024, 0, 800, 600), QRect(1024, 0, 800, 570), form), QPoint(1024 + 800 - 203, 467));
}

TEST(TopForm, PlacementBesideTheTrayIcon)
{
    const QRect screen(0, 0, 1024, 768);
    const QSize form(200, 100);
    struct Case {
        const char* where;
        QRect workArea, icon;
        QPoint expected;
    };
    const Case cases[] = {
        // Above an icon of a bottom panel, centred over it.
        {"bottom panel", QRect(0, 0, 1024, 738), QRect(800, 745, 22, 22), QPoint(710, 635)},
        // An icon shown inside the work area (a panel that leaves it whole).
        {"floating panel", QRect(0, 0, 1024, 768), QRect(800, 700, 22, 22), QPoint(710, 597)},
        // Below an icon of a top panel.
        {"top panel", QRect(0, 30, 1024, 738), QRect(500, 4, 22, 22), QPoint(410, 33)},
        // An icon in the corner: the notice stays inside the work area.
        {"right corner", QRect(0, 0, 1024, 738), QRect(1000, 745, 22, 22), QPoint(821, 635)},
        {"left corner", QRect(0, 30, 1024, 738), QRect(2, 4, 22, 22), QPoint(3, 33)},
        // A panel on the right: beside it, above the icon's height.
        {"right panel", QRect(0, 0, 964, 768), QRect(980, 700, 22, 22), QPoint(761, 597)},
    };
    // x is the icon's centre minus half the form's width, kept between the work area's left + 3
    // and its right - width - 3. For example, the bottom icon centre is 810, and 810 - 100 = 710.
    // The right corner gives 910, clamped to 821; the left corner gives -88, clamped to 3. The y
    // coordinate sits 3 px above the icon (700 - 103 = 597) but never lower than the work area
    // bottom - 103 (635) and never higher than its top + 3 (33).
    for (const Case& c : cases) EXPECT_EQ(TrayIconPosition(screen, c.workArea, c.icon, form), c.expected) << c.where;
    // A second screen below the first.
    EXPECT_EQ(TrayIconPosition(QRect(0, 768, 800, 600), QRect(0, 768, 800, 570), QRect(700, 1345, 20, 20), form),
              QPoint(597, 1235));
}

TEST(TopForm, BalloonRegionsPerQuadrant)
{
    const QSize client(200, 100);
    const QPoint anchor(500, 400);
    struct Case {
        const char* quadrant;
        QPoint form;
        QPoint position;
        QRect body;
        QPoint tip, base;
    };
    // The form's side of the anchor picks the quadrant. The arrow tip lies 16 px from the near
    // edge (or 184 = 200 - 16 from the left when the form is left of the anchor). Position puts
    // that tip on the anchor: 500 - 16 = 484, and 400 - 100 = 300 when the form is above. The body
    // gives up 17 px to the arrow, leaving a height of 83, and the arrow base sits 19 px across
    // from the tip.
    const Case cases[] = {
        {"right below", {600, 500}, {484, 400}, {0, 17, 200, 83}, {16, 0}, {35, 19}},
        {"left below", {100, 500}, {316, 400}, {0, 17, 200, 83}, {184, 0}, {165, 19}},
        {"right above", {600, 100}, {484, 300}, {0, 0, 200, 83}, {16, 100}, {35, 81}},
        {"left above", {100, 100}, {316, 300}, {0, 0, 200, 83}, {184, 100}, {165, 81}},
    };
    for (const Case& c : cases) {
        const TShapeFormRegion s = ShapeFormRegion(sftArrowBalloon, sfrSmall, client, c.form, anchor);
        ASSERT_FALSE(s.Empty) << c.quadrant;
        EXPECT_EQ(s.Position, c.position) << c.quadrant;
        EXPECT_EQ(s.Body, c.body) << c.quadrant;
        // A radius of 5 is the sfrSmall size.
        EXPECT_EQ(s.Radius, 5);
        ASSERT_EQ(s.Arrow.size(), 3);
        EXPECT_EQ(s.Arrow[1], c.tip) << c.quadrant;
        EXPECT_EQ(s.Arrow[2], c.base) << c.quadrant;
        // Once moved there the form stays in its quadrant.
        EXPECT_EQ(ShapeFormRegion(sftArrowBalloon, sfrSmall, client, *s.Position, anchor).Position, s.Position);
        const QRegion region = s.Region();
        EXPECT_TRUE(region.contains(QPoint(100, 50)));
        // The point lies in the arrow's band but on the far side from the tip, for example (190,
        // 2) when the tip is at (16, 0), so it must fall outside the region.
        EXPECT_FALSE(region.contains(QPoint(c.tip.x() == 16 ? 190 : 5, c.tip.y() == 0 ? 2 : 97))) << c.quadrant;
    }
    // A plain balloon has no arrow: the body is the whole client area, and no Position is given
    // because nothing needs moving.
    const TShapeFormRegion balloon = ShapeFormRegion(sftBalloon, sfrLarge, client, {}, anchor);
    EXPECT_EQ(balloon.Body, QRect(0, 0, 200, 100));
    EXPECT_EQ(balloon.Radius, 13);
    EXPECT_FALSE(balloon.Position);
    EXPECT_FALSE(balloon.Region().contains(QPoint(0, 0)));  // the corner is rounded off
    // The sftWindows and sftImage types produce no shaped region.
    EXPECT_TRUE(ShapeFormRegion(sftWindows, sfrSmall, client, {}, anchor).Empty);
    EXPECT_TRUE(ShapeFormRegion(sftImage, sfrSmall, client, {}, anchor).Empty);
    // Radii by size: none 0, extra small 3, small 5, medium 9, large 13.
    EXPECT_EQ(ShapeRadiusPixels(sfrNone), 0);
    EXPECT_EQ(ShapeRadiusPixels(sfrXSmall), 3);
    EXPECT_EQ(ShapeRadiusPixels(sfrMedium), 9);
}

TEST(TopForm, PopUpPlacesItselfAndTakesItsShape)
{
    QWidget form;
    form.resize(220, 90);
    auto* top = new TXTopShapeForm(&form);
    top->AutoTrayPos = true;
    top->SetShapeFormType(sftBalloon);
    top->SetShapeRadius(sfrSmall);
    int shows = 0;
    top->OnMessage = [&](TXTopForm*, QEvent* e, bool&) { shows += e->type() == QEvent::Show; };
    // Creating TXTopShapeForm on the form already sets the stay-on-top and frameless flags, before
    // the form is shown.
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    form.show();
    // OnMessage sees the parent's events, and the Show event comes exactly once.
    EXPECT_EQ(shows, 1);
    QScreen* screen = form.screen();
    const QPoint expected = TrayPosition(screen->geometry(), screen->availableGeometry(), form.frameGeometry().size());
    // With AutoTrayPos, showing the form moves it to TrayPosition for its screen, computed from
    // the frame size, and a mask is applied.
    EXPECT_EQ(form.pos(), expected);
    EXPECT_FALSE(form.mask().isEmpty());
    form.resize(240, 100);
    // A resize places the form again for its new size and rebuilds the shape to the new 240 x 100
    // body.
    EXPECT_EQ(form.pos(), TrayPosition(screen->geometry(), screen->availableGeometry(), form.frameGeometry().size()));
    EXPECT_EQ(top->CurrentShape().Body, QRect(0, 0, 240, 100));
    EXPECT_TRUE(qbtest::SaveScreen(form, "TopForm", "Balloon"));

    // A handled message keeps the event from the form.
    top->OnMessage = [](TXTopForm*, QEvent* e, bool& handled) { handled = e->type() == QEvent::MouseButtonPress; };
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The press starts unaccepted, so any acceptance comes from the filter and not from the
    // event's default state.
    press.setAccepted(false);
    QCoreApplication::sendEvent(&form, &press);
    // An unhandled event still reaches the form.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // The filter's return value is the handler's handled flag: false for the move and true for the
    // press.
    EXPECT_FALSE(top->eventFilter(&form, &move));
    EXPECT_TRUE(top->eventFilter(&form, &press));
}

TEST(MenuButton, BothModes)
{
    QWidget host;
    host.resize(220, 80);
    QMenu menu;
    menu.addAction("Test the mail program");
    menu.addAction("Test writing a mail");

    auto* forced = new TMenuButton(&host);
    forced->setText("Test");
    forced->setGeometry(10, 10, 90, 25);
    forced->SetDropDownMenu(&menu);
    forced->SetForceDropDown(true);
    auto* split = new TXMenuButton(&host);
    split->setText("Open");
    split->setGeometry(110, 10, 90, 25);
    split->SetDropDownMenu(&menu);
    host.show();
    EXPECT_TRUE(qbtest::SaveScreen(host, "MenuButton", "Modes"));

    // In forced drop-down mode there is no separate drop button; the whole button opens the menu
    // at its bottom-left corner.
    EXPECT_EQ(forced->DropButton(), nullptr);
    forced->click();
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.pos(), forced->mapToGlobal(QPoint(0, forced->height())));
    menu.hide();

    ASSERT_NE(split->DropButton(), nullptr);
    // In split mode the drop button's right edge sits 3 px in from the button's right side.
    EXPECT_EQ(split->DropButton()->geometry().right(), split->width() - 3);
    int clicks = 0;
    QObject::connect(split, &QPushButton::clicked, [&] { ++clicks; });
    split->click();
    // A click on the main part emits clicked but does not open the menu.
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(menu.isVisible());
    split->DropButton()->click();
    EXPECT_TRUE(menu.isVisible());
    // The drop button opens the menu without emitting clicked.
    EXPECT_EQ(clicks, 1);
    menu.hide();
    split->resize(140, 25);
    // A resize moves the drop button so it stays 3 px from the new right side: 140 - 3 = 137.
    EXPECT_EQ(split->DropButton()->geometry().right(), 140 - 3);
    // Switching modes removes and brings back the drop button.
    split->SetForceDropDown(true);
    EXPECT_EQ(split->DropButton(), nullptr);
    split->SetForceDropDown(false);
    EXPECT_NE(split->DropButton(), nullptr);
}

TEST(ProgressBar, MarqueeIsBusyWhileActive)
{
    TXStatusBar bar;
    bar.resize(400, 22);
    // A width of 0 makes the last panel take the rest of the bar.
    bar.AddPanel("Checking mail.example", 200);
    bar.AddPanel("", 120);
    bar.AddPanel("3 deleted", 0);
    auto* progress = new TXProgressBar;
    progress->SetRange(0, 10);
    progress->setValue(4);
    PlaceControlOnStatusPanel(*progress, bar, 1);
    EXPECT_EQ(progress->parentWidget(), &bar);
    // PlaceControlOnStatusPanel reparents the control to the bar and gives it exactly that panel's
    // rectangle.
    EXPECT_EQ(progress->geometry(), bar.PanelRect(1));
    // Panel 1 starts at 201, one pixel past the 200 px of panel 0. Panel 2 ends 2 px short of the
    // 400 px bar. Index 3 is past the three panels and gives a null rectangle.
    EXPECT_EQ(bar.PanelRect(1).left(), 201);
    EXPECT_EQ(bar.PanelRect(2).right(), 400 - 2);
    EXPECT_TRUE(bar.PanelRect(3).isNull());
    bar.show();
    EXPECT_TRUE(qbtest::SaveScreen(bar, "StatusBar", "ProgressOnPanel"));

    progress->SetMarquee(true);
    // Marquee mode alone is not busy; the bar becomes busy only when it is also active.
    EXPECT_FALSE(progress->Busy());
    EXPECT_EQ(progress->maximum(), 10);
    progress->SetActive(true);
    EXPECT_TRUE(progress->Busy());
    // While busy the maximum is 0. Deactivating it, or turning off marquee mode while active, puts
    // back the 0..10 range.
    EXPECT_EQ(progress->maximum(), 0);
    progress->SetActive(false);
    EXPECT_EQ(progress->maximum(), 10);
    progress->SetActive(true);
    progress->SetMarquee(false);
    EXPECT_FALSE(progress->Busy());
    EXPECT_EQ(progress->minimum(), 0);
    EXPECT_EQ(progress->maximum(), 10);
}

TEST(Panels, PanelColorBoxAndGroupBox)
{
    QWidget host;
    host.resize(330, 120);
    auto* panel = new TXPanel(&host);
    panel->setGeometry(5, 5, 100, 40);
    panel->SetCaption("Panel");
    auto* clear = new TXPanel(&host);
    clear->setGeometry(5, 50, 100, 40);
    clear->SetTransparent(true);
    clear->SetCaption("Transparent");
    // A transparent panel or group box does not fill its background; a normal panel does.
    EXPECT_FALSE(clear->autoFillBackground());
    EXPECT_TRUE(panel->autoFillBackground());
    auto* box = new TKvColorBevel(&host);
    box->setGeometry(110, 5, 100, 40);
    box->SetBgColor(0x0000FF);  // red
    box->SetCaption("Spam");
    int clicks = 0;
    box->OnClick = [&](QWidget*) { ++clicks; };
    auto* none = new TXColorBox(&host);
    none->setGeometry(110, 50, 100, 40);
    none->SetShape(bsFrame);
    none->SetBgColor(clNone);
    none->SetColor(clBlack);
    none->SetCaption("None");
    auto* group = new TXGroupBox("Group", &host);
    group->setGeometry(215, 5, 110, 85);
    group->SetTransparent(true);
    EXPECT_FALSE(group->autoFillBackground());
    host.show();
    Press(box, QPoint(10, 10));
    // A press and release on the colour bevel fires OnClick once.
    EXPECT_EQ(clicks, 1);
    const QImage image = host.grab().toImage();
    // The bevel's centre is (159, 24) in the host. The offset lands at (119, 12), which is inside
    // the bevel away from its caption, so the pixel shows the fill colour.
    EXPECT_EQ(image.pixelColor(box->geometry().center() + QPoint(-40, -12)), QColor(255, 0, 0));
    EXPECT_TRUE(qbtest::SaveScreen(host, "Panels", "PanelsAndColorBoxes"));
}

}  // namespace
