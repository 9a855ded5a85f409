/*
 * Maps nested steps of work onto a progress display of positions 0..1000. Start makes a root item
 * over that range. BeginRange and BeginStep open a child that covers a slice of its parent's
 * range. Each item turns its position/max into start + range·position/max and passes that to
 * TXProgress::SetPosition, which fires the handler only when the value grows. Done fills an item
 * and moves its parent to the child's end. Only one child per item is open at a time, and current_
 * follows the innermost open item.
 */
#include "foundation/XProgress.h"

#include <algorithm>
#include <cmath>
#include <limits>

QB_IMPLEMENT_CLASS(TXProgressItem, TObject)
QB_IMPLEMENT_CLASS(TXProgress, TComponent)

namespace {

// round(num * mul / div) to the nearest integer, ties to even; div is never 0.
uint32_t RoundMulDiv(uint64_t num, uint64_t mul, uint64_t div)
{
    // Done in double so num*mul cannot overflow 64 bits.
    const double q = static_cast<double>(num) * static_cast<double>(mul) / static_cast<double>(div);
    const double r = std::nearbyint(q);
    if (r >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(r);
}

}  // namespace

// ---- TXProgressItem ----

TXProgressItem::TXProgressItem(TXProgress* owner, TXProgressItem* parent) : parent_(parent), owner_(owner) {}

TXProgressItem::~TXProgressItem() = default;

void TXProgressItem::InitRoot(uint32_t start, uint32_t range)
{
    start_ = start;
    range_ = range;
}

void TXProgressItem::Report()
{
    if (!owner_) return;
    // Example: start 0, range 1000, position 3, max 7 gives round(3000/7) = 429.
    const uint64_t pos = uint64_t(start_) + RoundMulDiv(range_, position_, max_);
    owner_->SetPosition(static_cast<int32_t>(std::min<uint64_t>(pos, std::numeric_limits<int32_t>::max())));
}

void TXProgressItem::SetPosition(uint32_t p)
{
    position_ = std::min(p, max_);
    Report();
}

void TXProgressItem::SetMax(uint32_t m)
{
    if (m != 0 && m != max_) max_ = m;
    position_ = std::min(position_, max_);
}

void TXProgressItem::SetTotal(uint32_t t)
{
    if (t == 0) return;
    // Compared before SetMax clamps, so a shrinking total reports the clamped position.
    const bool below = t < position_;
    SetMax(t);
    // Example: position 5, max 10, total 3: SetMax clamps position to 3 without reporting, and
    // this call then reports it.
    if (below) SetPosition(t);
}

void TXProgressItem::StepIt()
{
    // Saturates rather than wrapping to 0, and SetPosition clamps to max anyway.
    SetPosition(position_ == std::numeric_limits<uint32_t>::max() ? position_ : position_ + 1);
}

void TXProgressItem::SetPercent(uint8_t percent) { SetPosition(RoundMulDiv(max_, percent, 100)); }

void TXProgressItem::AddToMax(int32_t delta)
{
    if (delta == 0) return;
    const uint32_t oldMax = max_;
    const uint32_t oldPos = position_;
    // Max stays within 1..2^32-1, so no later mapping divides by zero.
    const int64_t wanted = int64_t(oldMax) + delta;
    max_ = static_cast<uint32_t>(std::clamp<int64_t>(wanted, 1, std::numeric_limits<uint32_t>::max()));
    // Keeps the same fraction: max 10, position 5, delta +10 gives max 20, position round(5·20/10)
    // = 10.
    SetPosition(RoundMulDiv(oldPos, max_, oldMax));
}

TXProgressItem* TXProgressItem::OpenChild(bool step, uint8_t percent)
{
    if (child_) {
        child_->Done();  // moves this item to the old child's end
    } else {
        child_ = std::make_unique<TXProgressItem>(owner_, this);
    }
    // Example: start 0, range 1000, max 10, position 4, BeginRange(30): end = 4 + round(30·10/100)
    // = 7. The child starts at 400 with range 300, and its Done moves this item to 7.
    const uint64_t wanted = uint64_t(position_) + (step ? 1 : RoundMulDiv(percent, max_, 100));
    const uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(wanted, max_));  // never past Max
    TXProgressItem& c = *child_;
    c.endInParent_ = end;
    c.start_ = start_ + RoundMulDiv(range_, position_, max_);
    c.range_ = RoundMulDiv(range_, end - position_, max_);
    if (owner_) owner_->current_ = &c;
    return &c;
}

TXProgressItem* TXProgressItem::BeginRange(uint8_t percent) { return OpenChild(false, percent); }

TXProgressItem* TXProgressItem::BeginStep() { return OpenChild(true, 0); }

void TXProgressItem::Done()
{
    SetPosition(max_);
    if (parent_) {
        parent_->SetPosition(endInParent_);
    } else if (owner_) {
        // The root's end is written directly, so later positions below 1000 are ignored by
        // TXProgress::SetPosition.
        owner_->position_ = 1000;
    }
    child_.reset();
    // Closing an item makes its parent current again, and the root's parent_ is null.
    if (owner_) owner_->current_ = parent_;
}

// ---- TXProgress ----

TXProgress::~TXProgress() = default;

template <class F>
void TXProgress::Fire(const F& handler, auto... args)
{
    if (!handler) return;
    try {
        handler(this, args...);
    } catch (...) {
        // A failing display must not break the operation it shows, whatever it throws.
    }
}

TXProgressItem* TXProgress::Start(const std::string& caption)
{
    // current_ points into the old tree, so it is cleared before that tree is destroyed.
    current_ = nullptr;
    root_.reset();
    active_ = true;
    root_ = std::make_unique<TXProgressItem>(this, nullptr);
    root_->InitRoot(0, 1000);
    current_ = root_.get();
    // Cleared so SetCaption fires even when the new caption equals the old one.
    caption_.clear();
    SetCaption(caption);
    Fire(OnStyleChanged, style_);
    SetPosition(0);
    return root_.get();
}

void TXProgress::Finish()
{
    active_ = false;
    current_ = nullptr;
    root_.reset();
    Fire(OnFinish);
}

void TXProgress::SetPosition(int32_t position)
{
    // Positions only grow. 0 is always accepted, so Start can restart a finished display.
    if (position != 0 && position <= position_) return;
    position_ = position;
    Fire(OnPositionChanged, position);
}

void TXProgress::SetCaption(const std::string& text)
{
    if (text == caption_) return;
    caption_ = text;
    Fire(OnCaptionChanged, text);
}

void TXProgress::SetStyle(int32_t style)
{
    style_ = style;
    Fire(OnStyleChanged, style);
}

// ---- Nil-safe helpers ----

TXProgressItem* ProgressBeginRange(TXProgressItem* item, uint8_t percent)
{
    // These helpers let code run with or without a progress item. Given nullptr, the Begin forms
    // return nullptr, so the null propagates to nested steps.
    return item ? item->BeginRange(percent) : nullptr;
}

TXProgressItem* ProgressBeginStep(TXProgressItem* item) { return item ? item->BeginStep() : nullptr; }

void ProgressSetTotal(TXProgressItem* item, uint32_t total)
{
    if (item) item->SetTotal(total);
}

void ProgressSetPosition(TXProgressItem* item, uint32_t position)
{
    if (item) item->SetPosition(position);
}

void ProgressAddToMax(TXProgressItem* item, int32_t delta)
{
    if (item) item->AddToMax(delta);
}

void ProgressStepIt(TXProgressItem* item)
{
    if (item) item->StepIt();
}

void ProgressSetPercent(TXProgressItem* item, uint8_t percent)
{
    if (item) item->SetPercent(percent);
}

void ProgressDone(TXProgressItem* item)
{
    if (item) item->Done();
}
