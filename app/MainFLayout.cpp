// TMainForm's controls in their designed layout, from the top: the menu, the row with
// "Check Mail Now" and the timed-check controls, the centre (the left-on-server list over
// the deleted-log panel, over the statistics panel, with a splitter above each panel), the
// status bar with WorkingGauge in its second panel; the ads panel at the top right.
#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "app/MainF.h"
#include "app/qbDateText.h"
#include "app/qbDockPanel.h"
#include "foundation/XAppUtils.h"
#include "foundation/XDateUtils.h"
#include "foundation/gui/XQtStrings.h"
#include "ui/XAdvPanel.h"
#include "ui/XImageList.h"
#include "ui/XListView.h"
#include "ui/XPanels.h"
#include "ui/XProgressBar.h"

namespace {

// The status bar's panels: progress texts, the gauge (the rest of the bar), last check, totals.
constexpr int StatusTextWidth = 240;
constexpr int StatusLastCheckWidth = 240;
constexpr int StatusTotalsWidth = 280;

QPushButton* Button(const char* caption, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    // Enter in the window starts nothing by itself.
    button->setAutoDefault(false);
    return button;
}

TXCustomListView* ReportList(QWidget* parent)
{
    auto* list = new TXCustomListView(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(false);
    list->setStyleSheet("QTreeView::item { border-right: 1px solid #d8d8d8; border-bottom: 1px solid #d8d8d8; }");
    list->SetColumnSort(true);
    list->header()->setMinimumSectionSize(10);
    return list;
}

// The designed width of a date column, widened where the locale's date and time texts are
// wider in the list's font (the widest day and time in every month).
int DateColumnWidth(const QTreeView& list, int designed)
{
    int widest = 0;
    for (int month = 1; month <= 12; ++month) {
        TDateTime day = 0, time = 0;
        if (!TryEncodeDate(2026, month, 28, day) || !TryEncodeTime(23, 58, 58, 0, time)) continue;
        widest = std::max(widest, list.fontMetrics().horizontalAdvance(Win1252ToQString(ShortDateTimeText(day + time))));
    }
    // The cell's text margins on both sides and the grid line.
    const int margins = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1) + 2;
    return std::max(designed, widest + margins);
}

// The width column's title needs to show whole, with a sort mark beside it: the text, the
// mark, and the header's margin at both ends and between the two.
int TitleWidth(const TXCustomListView& list, int column)
{
    const QHeaderView* header = list.header();
    const int margin = list.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int mark = list.iconSize().isValid() ? list.iconSize().width() : 16;
    return header->fontMetrics().horizontalAdvance(list.headerItem()->text(column)) + mark + 3 * margin;
}

// The designed widths narrowed so that every column shows within width (the list's width in
// the window of the designed size): each column gives up room in proportion to what it has
// beyond its least width (its designed minimum, or what its title needs when that is more).
void FitColumns(TXCustomListView& list, const std::vector<int>& minimum, int width)
{
    const int count = list.columnCount();
    std::vector<int> least(static_cast<size_t>(count));
    int total = 0, spare = 0;
    for (int i = 0; i < count; ++i) {
        const bool fixed = list.header()->sectionResizeMode(i) == QHeaderView::Fixed;
        const int title = fixed ? 0 : TitleWidth(list, i);
        // A title wider than its designed column widens it.
        if (title > list.columnWidth(i)) list.setColumnWidth(i, title);
        int& l = least[static_cast<size_t>(i)];
        l = fixed ? list.columnWidth(i) : std::min(list.columnWidth(i), std::max(minimum[static_cast<size_t>(i)], title));
        total += list.columnWidth(i);
        spare += list.columnWidth(i) - l;
    }
    const int excess = total - width;
    if (excess <= 0 || spare <= 0) return;
    for (int i = 0; i < count; ++i) {
        const int room = list.columnWidth(i) - least[static_cast<size_t>(i)];
        const int cut = static_cast<int>((static_cast<int64_t>(room) * std::min(excess, spare) + spare - 1) / spare);
        list.setColumnWidth(i, list.columnWidth(i) - std::min(cut, room));
    }
}

}  // namespace

void TMainForm::CreateControls()
{
    resize(ScalePixels(DesignedFormWidth), ScalePixels(DesignedFormHeight));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The menus are the window's own menu bar, drawn by the application's style as every Qt
    // program's on the desktop; its titles follow the menus' titles by themselves.
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setNativeMenuBar(false);
    outer->setMenuBar(MainMenu1);

    // The row of the checking run's controls.
    auto* row = new QWidget(this);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(ScalePixels(6), ScalePixels(4), ScalePixels(6), ScalePixels(4));
    CheckMailBtn = Button("Check Mail Now", row);
    AutoCleanChk = new QCheckBox("Check mail every", row);
    MinUpDown = new QSpinBox(row);
    MinUpDown->setRange(1, 1440);
    MinUpDown->setValue(30);
    MinUpDown->setMaximumWidth(ScalePixels(64));
    MinutesLabel = new QLabel("minutes", row);
    rowLayout->addWidget(CheckMailBtn);
    rowLayout->addSpacing(ScalePixels(12));
    rowLayout->addWidget(AutoCleanChk);
    rowLayout->addWidget(MinUpDown);
    rowLayout->addWidget(MinutesLabel);
    rowLayout->addStretch(1);
    outer->addWidget(row);

    CenterPanel = new TDockPanel(this);
    outer->addWidget(CenterPanel, 1);

    MsgPanel = new TDockPanel(CenterPanel);
    ManualArea = new QWidget(MsgPanel);
    auto* manual = new QVBoxLayout(ManualArea);
    manual->setContentsMargins(0, 0, 0, 0);
    manual->setSpacing(0);
    ManualCaption = new QLabel("List of Messages Left on Server", ManualArea);
    ManualCaption->setStyleSheet("QLabel { background: #5a7db4; color: white; font-weight: bold; padding: 3px 6px; }");
    manual->addWidget(ManualCaption);
    auto* tools = new QWidget(ManualArea);
    auto* toolsLayout = new QHBoxLayout(tools);
    toolsLayout->setContentsMargins(ScalePixels(4), ScalePixels(2), ScalePixels(4), ScalePixels(2));
    MarkAllBtn = Button("Mark All", tools);
    UnmarkAllBtn = Button("Unmark All", tools);
    DeleteMarkedBtn = Button("Delete Marked", tools);
    LaunchMailerBtn = Button("Delete Marked && Run E-Mail Program", tools);
    QuickLearnChk = new QCheckBox("Quick learn", tools);
    for (QWidget* w : std::initializer_list<QWidget*>{MarkAllBtn, UnmarkAllBtn, DeleteMarkedBtn, LaunchMailerBtn})
        toolsLayout->addWidget(w);
    toolsLayout->addStretch(1);
    toolsLayout->addWidget(QuickLearnChk);
    manual->addWidget(tools);
    ManualLog = ReportList(ManualArea);
    ManualLog->SetCheckBoxes(true);
    manual->addWidget(ManualLog, 1);

    // Both panels are designed 60 high (raised with the lists' columns below).
    DeletedPanel = new TXGroupPanel(MsgPanel);
    DeletedPanel->resize(DeletedPanel->width(), ScalePixels(60));
    DeletedPanel->ToolPanel()->SetCaption("Deleted Messages Log");
    LogList = ReportList(DeletedPanel);
    FillBelowStrip(DeletedPanel, LogList);
    Split1 = new TDockSplitter(DeletedPanel, MsgPanel);
    MsgPanel->SetClient(ManualArea);
    MsgPanel->DockBottom(DeletedPanel);
    MsgPanel->DockBottom(Split1);

    AccountPanel = new TXGroupPanel(CenterPanel);
    AccountPanel->resize(AccountPanel->width(), ScalePixels(60));
    AccountPanel->ToolPanel()->SetCaption("Statistics");
    AccountLog = ReportList(AccountPanel);
    FillBelowStrip(AccountPanel, AccountLog);
    Split2 = new TDockSplitter(AccountPanel, CenterPanel);
    CenterPanel->SetClient(MsgPanel);
    CenterPanel->DockBottom(AccountPanel);
    CenterPanel->DockBottom(Split2);

    StatusBar = new TXStatusBar(this);
    StatusBar->AddPanel("", StatusTextWidth);
    StatusBar->AddPanel("", 100);
    StatusBar->AddPanel("", StatusLastCheckWidth);
    StatusBar->AddPanel("", StatusTotalsWidth);
    outer->addWidget(StatusBar);
    StatusBar->installEventFilter(this);

    WorkingGauge = new TXProgressBar(this);
    WorkingGauge->SetRange(0, 1000);
    WorkingGauge->setTextVisible(false);

    // The ads panel lies over the right end of the row below the menu (set up by the ads
    // part); the row is as high as the panel.
    AdvPanel = new TXAdvPanel(this);
    AdvPanel->hide();
}

void TMainForm::CreateMenus()
{
    FileMenu = MainMenu1->addMenu("&File");
    FileMenu->addAction(actMinimizeToTray);
    FileMenu->addSeparator();
    FileMenu->addAction(actDeleteLog);
    FileMenu->addAction(actResetCounters);
    FileMenu->addAction(actExportLog);
    ImportMenu = FileMenu->addMenu("Import");
    ImportMenu->addAction(actImport4x);
    ImportMenu->addAction(actImport5x);
    FileMenu->addAction(actUSBCopy);
    FileMenu->addSeparator();
    FileMenu->addAction(actExit);

    SpamFiltersMenu = MainMenu1->addMenu("Spam Filters");
    SpamFiltersMenu->addAction(actPrebuiltFilters);
    SpamFiltersMenu->addAction(actSimpleCustomFilters);
    SpamFiltersMenu->addAction(actAdvancedCustomFilters);

    FriendlyMenu = MainMenu1->addMenu("Friendly Content");
    FriendlyMenu->addAction(actFriendlyCustomFilters);
    FriendlyMenu->addAction(actFriendlyPassword);

    OptionsMenu = MainMenu1->addMenu("Options");
    OptionsMenu->addAction(actConfigure);
    OptionsMenu->addAction(actInternetSettings);
    OptionsMenu->addAction(actAutoReply);
    OptionsMenu->addAction(actLogs);
    OptionsMenu->addAction(actTrayOptions);
    OptionsMenu->addAction(actSoundOptions);
    OptionsMenu->addAction(actChangeWorkingFolder);
    OptionsMenu->addSeparator();
    RunAtStartupMenu = OptionsMenu->addMenu("Run at Startup");
    RunAtStartupMenu->addAction(actAutoRun);
    RunAtStartupMenu->addAction(actRunTray);
    RunAtStartupMenu->addAction(actRunOpen);
    OptionsMenu->addAction(actStartupCheckMail);
    OptionsMenu->addAction(actHangUpWhenFinished);
    OptionsMenu->addAction(actEnableManualAutoConnect);
    OptionsMenu->addSeparator();
    Languages1 = OptionsMenu->addMenu("Languages");

    HelpMenu = MainMenu1->addMenu("&Help");
    HelpMenu->addAction(actHelp);
    HelpMenu->addAction(actOnlineHelp);
    CheckUpdatesMenu = HelpMenu->addMenu("Check for Updates");
    CheckUpdatesMenu->addAction(actCheckUpdatesDaily);
    CheckUpdatesMenu->addAction(actCheckUpdatesWeekly);
    CheckUpdatesMenu->addAction(actCheckUpdatesMonthly);
    HelpMenu->addAction(actViewLastUpdate);
    HelpMenu->addSeparator();
    HelpMenu->addAction(actAbout);

    ManualMenu = new QMenu(this);
    ManualMenu->addAction(actMarkForDeletion);
    ManualMenu->addAction(actViewMessageSource);
    ManualMenu->addAction(actManualViewHeader);
    ManualMenu->addSeparator();
    ManualMenu->addAction(actMarkSpam);
    ManualMenu->addAction(actMarkFriendly);
    ManualMenu->addAction(actRemoveFilteredTerm);
    LogMenu = new QMenu(this);
    LogMenu->addAction(actLogViewHeader);
    LogMenu->addSeparator();
    LogMenu->addAction(actMarkDeletedSpam);
    LogMenu->addAction(actMarkDeletedFriendly);
    LogMenu->addAction(actRemoveDeletedFilteredTerm);
    LogMenu->addSeparator();
    LogMenu->addAction(actSendMail);
}

void TMainForm::CreateColumns()
{
    struct TColumn {
        const char* Caption;
        int Width;
        int Minimum;
    };
    // The Account and "Filtered by" columns are wider than designed (80, and 150 or 130) and
    // keep that width when the columns are fitted: account names and the names of the
    // built-in filters ("Spam Words in Subjects") are commonly longer.
    static const TColumn manual[] = {{"", 20, 20},           {"Date", 100, 100},         {"From", 155, 50},
                                     {"E-Mail", 155, 100},   {"Subject", 230, 100},      {"Size", 80, 70},
                                     {"Account", 110, 110},  {"Filtered by", 170, 170},   {"Term", 150, 50}};
    static const TColumn deleted[] = {{"", 20, 10},          {"Date", 100, 100},         {"From", 155, 50},
                                      {"E-Mail", 155, 100},  {"Subject", 230, 100},      {"Size", 80, 70},
                                      {"Account", 110, 110}, {"Filtered by", 170, 170},   {"Term", 150, 50},
                                      {"Reply", 40, 30}};
    static const TColumn accounts[] = {{"", 20, 10},
                                       {"Date", 100, 100},
                                       {"Account", 155, 50},
                                       {"Left on server", 170, 100},
                                       {"Messages deleted", 170, 100},
                                       {"Quellboxed so far ", 170, 50}};
    auto add = [](TXCustomListView* list, const auto& columns) {
        std::vector<int> minimum;
        for (const TColumn& c : columns) {
            list->AddColumn(c.Caption, ScalePixels(c.Width));
            minimum.push_back(ScalePixels(c.Minimum));
        }
        return minimum;
    };
    const std::vector<int> manualMinimum = add(ManualLog, manual);
    const std::vector<int> deletedMinimum = add(LogList, deleted);
    const std::vector<int> accountMinimum = add(AccountLog, accounts);
    // Column 1 of each list shows dates with their times.
    for (TXCustomListView* list : {ManualLog, LogList, AccountLog})
        list->setColumnWidth(1, DateColumnWidth(*list, list->columnWidth(1)));
    // The first column holds only the check box, the sort mark or the mode square.
    for (TXCustomListView* list : {ManualLog, LogList, AccountLog}) list->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    ManualLog->SetSmallImages(SortImages);
    LogList->SetSmallImages(SortImages);
    AccountLog->SetSmallImages(ModeImages);
    // Every column within the list at the window's designed width (the date columns keep
    // their dates whole); the user's stored widths replace these.
    for (TXCustomListView* list : {ManualLog, LogList, AccountLog}) {
        const int width = ScalePixels(DesignedFormWidth) - 2 * list->frameWidth() -
                          list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list) - ScalePixels(4);
        std::vector<int> minimum = list == ManualLog ? manualMinimum : list == LogList ? deletedMinimum : accountMinimum;
        minimum[1] = list->columnWidth(1);
        FitColumns(*list, minimum, width);
        // A wider window gives its room to the columns whose texts are cut, the rest to the
        // last column.
        list->SetLastColumnFills(true);
        list->SetRoomToCutColumns(true);
    }
    // A long account name beside short statistics ("Failed", nothing deleted), or in the
    // deleted log beside a short term and no reply, also takes the room those columns do not
    // use.
    for (TXCustomListView* list : {LogList, AccountLog}) list->SetRoomFromRoomyColumns(true);
    // The panels' designed height, raised to what shows the column titles and a whole row.
    DeletedPanel->resize(DeletedPanel->width(), std::max(ScalePixels(60), DeletedPanelLeastHeight()));
    AccountPanel->resize(AccountPanel->width(), std::max(ScalePixels(60), AccountPanelLeastHeight()));
    UpdateMinimumSize();
}

void TMainForm::PlaceGauge()
{
    // The gauge's panel takes what the three fixed panels leave.
    const int rest = StatusBar->width() - StatusTextWidth - StatusLastCheckWidth - StatusTotalsWidth;
    StatusBar->Panel(1).Width = rest > 0 ? rest : 0;
    PlaceControlOnStatusPanel(*WorkingGauge, *StatusBar, 1);
    StatusBar->update();
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    TXForm::resizeEvent(event);
    AdvPanelResize();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == StatusBar && event->type() == QEvent::Resize) PlaceGauge();
    // The ads panel follows the row below the menu and the end of the timed-check controls.
    const bool moved = event->type() == QEvent::Move || event->type() == QEvent::Resize;
    if (moved && (watched == CheckMailBtn->parentWidget() || watched == MinutesLabel)) AdvPanelResize();
    return TXForm::eventFilter(watched, event);
}
