// TXNotebook: a page container. Its pages (TXNotebookPage) fill the client area one at a
// time; Pages is a string list of the page names through which pages are added, inserted,
// deleted, exchanged and renamed. In ButtonsMode each page has a button
// (TXNotebookPageButton): the buttons of the pages up to the current one stack at the top,
// the rest at the bottom, and the current page fills the space between.
//
// A new notebook has one page, "Default", and shows it. With no pages PageIndex is -1 and
// ActivePage empty. A form that builds its pages in one go brackets them with BeginLoad
// (clears the pages) and Loaded (shows the stored index, or -1 when it is outside).
// The notebook owns its pages and buttons (Qt children). GUI thread. Nothing throws.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/XStringList.h"
#include "ui/XImageList.h"

class TXNotebook;

class TXNotebookPage : public QFrame {
    Q_OBJECT
public:
    explicit TXNotebookPage(TXNotebook* notebook);
    int ImageIndex = -1;
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

private:
    std::string caption_;
};

class TXNotebookPageButton : public QPushButton {
    Q_OBJECT
public:
    enum TAlign { alTop, alBottom };
    TXNotebookPageButton(TXNotebook* notebook, int pageIndex);
    int PageIndex() const { return pageIndex_; }
    TXNotebook* Notebook() const { return notebook_; }
    TAlign Align() const { return align_; }

private:
    friend class TXNotebook;
    TXNotebook* notebook_;
    int pageIndex_;
    TAlign align_ = alTop;
};

// The page list as strings: Put renames, Insert adds, Delete frees, Exchange swaps.
class TXNotebookPageAccess : public TStrings {
public:
    explicit TXNotebookPageAccess(TXNotebook& notebook) : notebook_(notebook) {}
    int Count() const override;
    std::string Get(int index) const override;
    TObject* GetObject(int) const override { return nullptr; }
    void Put(int index, const std::string& s) override;
    void PutObject(int, TObject*) override {}
    void InsertObject(int index, const std::string& s, TObject* obj) override;
    void Delete(int index) override;
    void Clear() override;
    void Exchange(int index1, int index2) override;

private:
    TXNotebook& notebook_;
};

class TXNotebook : public QFrame {
    Q_OBJECT
public:
    explicit TXNotebook(QWidget* parent = nullptr);
    ~TXNotebook() override;

    TStrings& Pages() { return *access_; }
    int PageCount() const { return static_cast<int>(pages_.size()); }
    TXNotebookPage* Page(int index) const;
    int PageIndex() const { return pageIndex_; }
    void SetPageIndex(int index);
    // The name of the current page; empty when there is none.
    std::string ActivePage() const;
    // Selects the first page of that name (ignoring case); nothing when none has it.
    void SetActivePage(const std::string& name);

    bool ButtonsMode() const { return buttonsMode_; }
    void SetButtonsMode(bool on);
    // The page buttons in page order (empty unless ButtonsMode).
    const std::vector<TXNotebookPageButton*>& Buttons() const { return buttons_; }
    TImageList* Images() const { return images_; }
    void SetImages(TImageList* images);

    // Page list operations (Pages calls these).
    void AddPage(const std::string& name);
    void InsertPage(int index, const std::string& name);
    void DeletePage(int index);
    void ClearPages();
    void ExchangePages(int index1, int index2);
    void RenamePage(int index, const std::string& name);

    // Clears the pages; until Loaded, PageIndex is only stored.
    void BeginLoad();
    void Loaded();

    std::function<void(TXNotebook* sender)> OnPageChanged;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows page index (which may be the current index after a change of the list).
    void Select(int index, bool force);
    void RebuildButtons();
    void AlignButtons();
    void Arrange();

    std::vector<TXNotebookPage*> pages_;
    std::vector<TXNotebookPageButton*> buttons_;
    std::unique_ptr<TXNotebookPageAccess> access_;
    QPointer<TImageList> images_;
    QMetaObject::Connection imagesChanged_;
    TXNotebookPage* current_ = nullptr;
    int pageIndex_ = -1;
    bool buttonsMode_ = false;
    bool loading_ = false;
};
