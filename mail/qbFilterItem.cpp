#include "mail/qbFilterItem.h"

#include "mail/qbFilterBase.h"
#include "mail/qbHeaderTermIndexEquals.h"
#include "mail/qbMailLog.h"
#include "mail/qbWatchedList.h"

QB_IMPLEMENT_CLASS_PUBLISHED(TKvXBTFilterItem, TXCollectionItem)
QB_IMPLEMENT_CLASS(TKvXBTFilterCollection, TXCollection)

namespace {

// A size test with a smaller limit never holds: the limit must be at least this.
constexpr int32_t kSizeGreaterMinBytes = 1024;
const char* const kAndSeparator = " && ";

}  // namespace

TKvXBTFilterItem::TKvXBTFilterItem()
    : textList_(std::make_unique<TqbWatchedStringList>(true, TDuplicates::dupIgnore, [this] {
          terms_.reset();
          if (index_) index_->Changed(this);
          if (equals_) equals_->Changed(this);
      }))
{
}

TKvXBTFilterItem::~TKvXBTFilterItem()
{
    if (index_) index_->Remove(this);
    if (equals_) equals_->Remove(this);
}

// The term index that answers the node's test: the header text's for a header test, a
// field's for a "contains" or "does not contain" test of that field; none for the others.
TqbHeaderTermIndex* TKvXBTFilterItem::termIndex() const
{
    const TqbTestShape shape = ShapeOfTest(action_);
    if (shape.On == TqbTestShape::Subject::Header) return &TqbHeaderTermIndex::Instance();
    const bool contain = shape.Kind == TqbTestKind::Contain || shape.Kind == TqbTestKind::NotContain;
    if (shape.On == TqbTestShape::Subject::Field && contain) return &TqbHeaderTermIndex::ForField(shape.Field);
    return nullptr;
}

// The "is" table of the field an "is" test compares; none for the others.
TqbFieldEqualsIndex* TKvXBTFilterItem::equalsIndex() const
{
    const TqbTestShape shape = ShapeOfTest(action_);
    if (shape.On != TqbTestShape::Subject::Field || shape.Kind != TqbTestKind::Is) return nullptr;
    return &TqbFieldEqualsIndex::ForField(shape.Field);
}

void TKvXBTFilterItem::updateHeaderIndex()
{
    TqbHeaderTermIndex* const index = termIndex();
    if (index != index_) {
        if (index_) index_->Remove(this);
        index_ = index;
        if (index_) index_->Add(this);
    }
    TqbFieldEqualsIndex* const equals = equalsIndex();
    if (equals != equals_) {
        if (equals_) equals_->Remove(this);
        equals_ = equals;
        if (equals_) equals_->Add(this);
    }
}

void TKvXBTFilterItem::Publish(TPublisher<TKvXBTFilterItem>& p)
{
    p.Integer("ActionID", &TKvXBTFilterItem::ActionID);
    p.Enum("TFAction", FilterActionInfo, [](const TKvXBTFilterItem& o) { return int64_t(o.TFAction()); },
           [](TKvXBTFilterItem& o, int64_t v) { o.SetTFAction(static_cast<TqbFilterAction>(v)); });
    p.Enum("YesAction", &TKvXBTFilterItem::YesAction, ResultActionInfo);
    p.Enum("NoAction", &TKvXBTFilterItem::NoAction, ResultActionInfo);
    p.Integer("YesNext", &TKvXBTFilterItem::YesNext);
    p.Integer("NoNext", &TKvXBTFilterItem::NoNext);
    p.Integer("Bytes", &TKvXBTFilterItem::Bytes);
    p.Integer("BodyLines", [](const TKvXBTFilterItem& o) { return int64_t(o.BodyLines()); },
              [](TKvXBTFilterItem& o, int64_t v) { o.SetBodyLines(static_cast<int32_t>(v)); });
    p.Boolean("AndTerms", &TKvXBTFilterItem::AndTerms).WithDefault(0);  // left out while false
    p.Object("TextList", [](const TKvXBTFilterItem& o) -> TPersistent* { return o.TextList(); });
}

void TKvXBTFilterItem::SetTFAction(TqbFilterAction v)
{
    if (v == action_) return;
    action_ = v;
    updateHeaderIndex();
    rulesChanged();
}

void TKvXBTFilterItem::SetBodyLines(int32_t v)
{
    if (v == bodyLines_) return;
    bodyLines_ = v;
    rulesChanged();
}

void TKvXBTFilterItem::rulesChanged() { Changed(false); }

void TKvXBTFilterItem::Assign(const TPersistent* source)
{
    auto* src = dynamic_cast<const TKvXBTFilterItem*>(source);
    if (!src) {
        TXCollectionItem::Assign(source);
        return;
    }
    if (src == this) return;
    ActionID = src->ActionID;
    SetTFAction(src->action_);
    YesAction = src->YesAction;
    NoAction = src->NoAction;
    YesNext = src->YesNext;
    NoNext = src->NoNext;
    Bytes = src->Bytes;
    SetBodyLines(src->bodyLines_);
    AndTerms = src->AndTerms;
    textList_->SetText(src->textList_->Text());
    TXCollectionItem::Assign(source);
}

const TqbTermMatcher& TKvXBTFilterItem::Terms() const
{
    if (!terms_) {
        terms_ = std::make_unique<TqbTermMatcher>(textList_->ToVector());
    }
    return *terms_;
}

bool TKvXBTFilterItem::containTest(std::string_view folded, std::string& term) const
{
    const TqbTermMatcher& terms = Terms();
    if (!AndTerms) {
        const int at = terms.FirstContained(folded);
        if (at < 0) return false;
        term = terms.Term(at);
        return true;
    }
    if (!terms.AllContained(folded)) return false;
    allTerms(term);
    return true;
}

// The same answers as containTest, from the index the node is in.
bool TKvXBTFilterItem::indexTest(TqbHeaderTermIndex& index, const TqbMailLogItem& item, std::string& term) const
{
    if (AndTerms) {
        if (!index.AllContained(*this, item)) return false;
        allTerms(term);
        return true;
    }
    const int at = index.FirstContained(*this, item);
    if (at < 0) return false;
    term = (*textList_)[at];
    return true;
}

// Every term, each followed by the separator: what an all-terms test records.
void TKvXBTFilterItem::allTerms(std::string& term) const
{
    for (int i = 0; i < textList_->Count(); ++i) term += (*textList_)[i] + kAndSeparator;
}

TqbResultAction TKvXBTFilterItem::EvaluateRule(const TqbMailLogItem& item, TqbFilterAction& action,
                                               std::string& term)
{
    using S = TqbTestShape::Subject;
    NextRule = -1;
    action = action_;
    term.clear();
    bool matched = false;
    const TqbTestShape shape = ShapeOfTest(action_);
    switch (shape.On) {
    case S::None:
        break;
    case S::Size:
        if (shape.Kind == TqbTestKind::SizeLess) matched = item.MBytes < Bytes;
        if (shape.Kind == TqbTestKind::SizeIs) matched = item.MBytes == Bytes;
        if (shape.Kind == TqbTestKind::SizeGreater) matched = Bytes >= kSizeGreaterMinBytes && item.MBytes > Bytes;
        break;
    case S::Header:
        // One scan of the header answers every header test (TqbHeaderTermIndex).
        matched = indexTest(TqbHeaderTermIndex::Instance(), item, term);
        break;
    case S::Body: {
        // The first BodyLines lines when that many were fetched, else the whole message;
        // searched from the last character of the header text on.
        const bool partial = bodyLines_ > 0 && !item.PartialText().empty() && bodyLines_ <= item.LinesFetched;
        const std::string& raw = partial ? item.PartialText() : item.MessageText();
        if (raw.empty() && item.TextFetchFailed) return raLeave;  // no text is not an empty body
        std::string_view text = partial ? item.FoldedPartialText() : item.FoldedMessageText();
        const size_t headerLength = item.HeaderText().size();
        const size_t start = headerLength > 0 ? headerLength - 1 : 0;
        text = start < text.size() ? text.substr(start) : std::string_view();
        matched = containTest(text, term);
        break;
    }
    case S::Field: {
        const std::string_view field = item.FoldedField(shape.Field);
        if (shape.Kind == TqbTestKind::Empty) {
            matched = field.empty();
        } else if (shape.Kind == TqbTestKind::Is) {
            // One look-up of the field answers every "is" test of it (TqbFieldEqualsIndex).
            const int at = equals_ ? equals_->FirstEqual(*this, field) : Terms().FirstEqual(field);
            matched = at >= 0;
            if (matched) term = (*textList_)[at];
        } else if (!index_) {
            matched = containTest(field, term);
        } else {
            // One scan of the field answers every test of it (TqbHeaderTermIndex).
            matched = indexTest(*index_, item, term);
        }
        break;
    }
    }
    if (shape.Kind == TqbTestKind::NotContain) matched = !matched;
    NextRule = matched ? YesNext : NoNext;
    return matched ? YesAction : NoAction;
}

void TKvXBTFilterCollection::Update(TCollectionItem*)
{
    if (auto* filter = dynamic_cast<TKvXSkinTFilterBase*>(GetOwner())) filter->UpdateBodyNeed();
}
