// Progress reporting for long operations: one TXProgress component (shown by a window as a
// bar and a caption) and a tree of nested TXProgressItem ranges. An operation receives an
// optional item, subdivides it (a percentage of its own work, or its next single step) and
// sets positions on its own scale; every position is mapped onto one absolute scale of
// 0..1000 and reported to the component. The Progress* free functions accept a nil item, so
// any operation can run without progress.
//
// Ownership: the component owns the root item; each item owns its open child. An item
// pointer stays valid until its parent is done or freed, or the component starts anew or
// finishes. Thread: GUI thread only, no locks. Failure: none is reported; exceptions thrown
// by event handlers are caught and dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/XComponent.h"
#include "foundation/XTypes.h"

class TXProgress;

using TXProgressChangedEvent = std::function<void(TObject* sender, int32_t position)>;
using TXProgressStyleChangedEvent = std::function<void(TObject* sender, int32_t style)>;

// One nested range of the progress bar.
class TXProgressItem : public TObject {
    QB_DECLARE_CLASS(TXProgressItem)
public:
    // A free-standing item (no owner, reports nowhere) or the child of parent.
    TXProgressItem() = default;
    TXProgressItem(TXProgress* owner, TXProgressItem* parent);
    ~TXProgressItem() override;

    uint32_t Position() const { return position_; }
    uint32_t Max() const { return max_; }
    uint32_t Start() const { return start_; }
    uint32_t Range() const { return range_; }
    uint32_t EndInParent() const { return endInParent_; }
    TXProgressItem* Parent() const { return parent_; }
    TXProgressItem* Child() const { return child_.get(); }
    TXProgress* Owner() const { return owner_; }

    // Position := min(p, Max); reports Start + round(Range * Position / Max) to the owner.
    void SetPosition(uint32_t p);
    // Ignored for 0 and for the current Max; clamps Position without a report.
    void SetMax(uint32_t m);
    // Ignored for 0; otherwise SetMax(t), and SetPosition(t) when t is below Position.
    void SetTotal(uint32_t t);
    void StepIt();
    // SetPosition(round(Max * percent / 100)).
    void SetPercent(uint8_t percent);
    // Grows (or shrinks) Max by delta keeping the fraction done. Max never drops below 1.
    void AddToMax(int32_t delta);
    // Opens a child covering percent percent of this item's scale from the current position
    // (or exactly one unit for BeginStep) and makes it the owner's current item. An open
    // child is first ended with Done and reused. The child's end is clamped to Max.
    TXProgressItem* BeginRange(uint8_t percent);
    TXProgressItem* BeginStep();
    // Moves this item to its end, moves the parent to EndInParent (the root sets the owner's
    // position to 1000 without an event), frees the child and makes the parent current.
    void Done();

    // Used by TXProgress to set up its root item.
    void InitRoot(uint32_t start, uint32_t range);

private:
    TXProgressItem* OpenChild(bool step, uint8_t percent);
    void Report();

    uint32_t position_ = 0;
    uint32_t max_ = 100;
    uint32_t start_ = 0;
    uint32_t range_ = 0;
    uint32_t endInParent_ = 0;
    TXProgressItem* parent_ = nullptr;
    std::unique_ptr<TXProgressItem> child_;
    TXProgress* owner_ = nullptr;
};

// The progress of the running operation as one position on 0..1000 and a caption.
class TXProgress : public TComponent {
    QB_DECLARE_CLASS(TXProgress)
public:
    TXProgress() = default;
    explicit TXProgress(TComponent* owner) : TComponent(owner) {}
    ~TXProgress() override;

    const std::string& Caption() const { return caption_; }
    int32_t Position() const { return position_; }
    int32_t Style() const { return style_; }
    bool Active() const { return active_; }
    TXProgressItem* RootItem() const { return root_.get(); }
    TXProgressItem* CurrentItem() const { return current_; }

    // Begins an operation: a new root item (0..1000), the caption, the style event and a
    // report of position 0. Returns the root item.
    TXProgressItem* Start(const std::string& caption);
    // Ends the operation: frees the item tree and fires OnFinish.
    void Finish();
    // Accepted only when position is 0 or above the last one; fires OnPositionChanged.
    void SetPosition(int32_t position);
    void SetCaption(const std::string& text);
    void SetStyle(int32_t style);

    TNotifyEvent OnStart;     // never fired
    TNotifyEvent OnFinish;
    TNotifyEvent OnCanceled;  // never fired
    TXProgressChangedEvent OnPositionChanged;
    TXStringEvent OnCaptionChanged;
    TXProgressStyleChangedEvent OnStyleChanged;

private:
    friend class TXProgressItem;
    template <class F>
    void Fire(const F& handler, auto... args);

    std::string caption_;
    int32_t position_ = 0;
    int32_t style_ = 0;
    bool active_ = false;
    std::unique_ptr<TXProgressItem> root_;
    TXProgressItem* current_ = nullptr;
};

// Nil-safe forms of the item operations: each does nothing for a nil item, and the two that
// open a child return nil for a nil item.
TXProgressItem* ProgressBeginRange(TXProgressItem* item, uint8_t percent);
TXProgressItem* ProgressBeginStep(TXProgressItem* item);
void ProgressSetTotal(TXProgressItem* item, uint32_t total);
void ProgressSetPosition(TXProgressItem* item, uint32_t position);
void ProgressAddToMax(TXProgressItem* item, int32_t delta);
void ProgressStepIt(TXProgressItem* item);
void ProgressSetPercent(TXProgressItem* item, uint8_t percent);
void ProgressDone(TXProgressItem* item);
