/*
 * Implements the message item's lazy storage: header lines, fetched texts and folded copies.
 * Header lines read from a file stay one packed block until MHeader first splits them. Folded
 * copies live in a TFoldCache made on demand; each setter, and the header list's change callback,
 * drops only the copies derived from what changed. A load must hold a TLoadScope while it creates
 * items and call FinishLoad once their stored fields are read. The mark options track a complex
 * filter through free notifications.
 */
#include "mail/qbMailLog.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/Win1252.h"
#include "net/MailDate.h"
#include "mail/qbFilterBase.h"

QB_IMPLEMENT_CLASS(TqbMarkFilterOptions, TPersistent)
QB_IMPLEMENT_CLASS_PUBLISHED(TqbMailLogItem, TXCollectionItem)
QB_IMPLEMENT_CLASS(TqbMailLogCollection, TXCollection)

// ---------------------------------------------------------------------------------------------
// TqbMarkFilterOptions

TqbMarkFilterOptions::~TqbMarkFilterOptions() { SetComplexFilter(nullptr); }

// Leaving the old filter's listeners before joining the new one means a freed filter never calls
// back into these options. The same pointer returns early, so the options are never registered
// twice.
void TqbMarkFilterOptions::SetComplexFilter(TKvXSkinTCustomFilterBase* filter)
{
    if (filter == complexFilter_) return;
    if (complexFilter_) complexFilter_->RemoveFreeListener(this);
    complexFilter_ = filter;
    if (complexFilter_) complexFilter_->AddFreeListener(this);
}

void TqbMarkFilterOptions::ComponentFreed(TComponent* component)
{
    // The filter is being freed, so only the pointer is dropped; no RemoveFreeListener is called
    // on it.
    if (component == complexFilter_) complexFilter_ = nullptr;
}

void TqbMarkFilterOptions::Clear()
{
    AnyChecked = AsSpam = MarkedAsSpam = AlwaysDelete = UseComplex = false;
    NameAction = MailAction = SubjectAction = faNone;
    NameTerm.clear();
    MailTerm.clear();
    SubjectTerm.clear();
    SetComplexFilter(nullptr);
}

void TqbMarkFilterOptions::UpdateAnyChecked()
{
    AnyChecked = NameAction != faNone || MailAction != faNone || SubjectAction != faNone;
}

// ---------------------------------------------------------------------------------------------
// TqbMailLogItem

namespace {
// Counts live TLoadScope objects on this thread; nested scopes add up. Being thread_local, items
// made on another thread are not affected.
thread_local int loadScopes = 0;
// The date of an item made by a load until its stored text is read; no stored date is NaN.
const TDateTime kDateToRead = std::numeric_limits<TDateTime>::quiet_NaN();
}

TqbMailLogItem::TqbMailLogItem()
{
    // During a load, NaN marks the date as not yet read, so FinishLoad can tell a missing stored
    // date from a stored 0.
    MDate = loadScopes > 0 ? kDateToRead : NowDateTime();
}

TqbMailLogItem::TLoadScope::TLoadScope() { ++loadScopes; }

TqbMailLogItem::TLoadScope::~TLoadScope() { --loadScopes; }

void TqbMailLogItem::FinishLoad()
{
    // Still NaN: the stored text held no date.
    if (std::isnan(MDate)) MDate = NowDateTime();
}

TqbMailLogItem::~TqbMailLogItem() = default;

void TqbMailLogItem::Publish(TPublisher<TqbMailLogItem>& p)
{
    p.String("Account", &TqbMailLogItem::Account, &TqbMailLogItem::SetAccount);
    p.Float("LogDate", &TqbMailLogItem::LogDate);
    p.Float("MDate", &TqbMailLogItem::MDate);
    p.String("MSender", &TqbMailLogItem::MSender, &TqbMailLogItem::SetMSender);
    p.String("MSubject", &TqbMailLogItem::MSubject, &TqbMailLogItem::SetMSubject);
    p.String("MFrom", &TqbMailLogItem::MFrom, &TqbMailLogItem::SetMFrom);
    p.String("Email", &TqbMailLogItem::Email, &TqbMailLogItem::SetEmail);
    p.String("MTo", &TqbMailLogItem::MTo, &TqbMailLogItem::SetMTo);
    p.String("MReplyTo", &TqbMailLogItem::MReplyTo, &TqbMailLogItem::SetMReplyTo);
    p.String("MReturnPath", &TqbMailLogItem::MReturnPath, &TqbMailLogItem::SetMReturnPath);
    p.String("MsgID", &TqbMailLogItem::MsgID);
    p.Integer("MBytes", &TqbMailLogItem::MBytes);
    p.String("Filter", &TqbMailLogItem::Filter);
    p.Enum("FilterAction", &TqbMailLogItem::FilterAction, FilterActionInfo);
    p.String("FilterTerm", &TqbMailLogItem::FilterTerm);
    p.Boolean("AutoReply", &TqbMailLogItem::AutoReply);
    p.Integer("RFltID", &TqbMailLogItem::RFltID);
    // The message log keeps the header lines in an entry of their own and clears Flag.
    p.Object("MHeader", [](const TqbMailLogItem& o) -> TPersistent* { return o.MHeader(); })
        .StoredIf([](const TqbMailLogItem& o) { return o.Flag; });
}

void TqbMailLogItem::headerChanged() const
{
    // No cache yet, so there is nothing derived from the lines to drop.
    if (!cache_) return;
    cache_->HeaderText.reset();
    cache_->Header.reset();
    cache_->HeaderAnswers.Version = 0;
}

std::string_view TqbMailLogItem::TPackedText::View() const
{
    // An empty text is kept as no block at all.
    if (!block_) return {};
    size_t size = 0;
    // The block is a size_t length followed by the bytes, with no terminator; on a 64-bit build
    // "ab" takes 8+2=10 bytes. memcpy reads the length without an aligned load.
    std::memcpy(&size, block_.get(), sizeof size);
    return {block_.get() + sizeof size, size};
}

void TqbMailLogItem::TPackedText::Assign(std::string_view text)
{
    if (text.empty()) {
        block_.reset();
        return;
    }
    const size_t size = text.size();
    // No zeroing is needed: every byte is written below.
    auto block = std::make_unique_for_overwrite<char[]>(sizeof size + size);
    std::memcpy(block.get(), &size, sizeof size);
    std::memcpy(block.get() + sizeof size, text.data(), size);
    block_ = std::move(block);
}

void TqbMailLogItem::SetStoredHeaderLines(std::string_view text)
{
    if (header_ && header_->Count() > 0) header_->Clear();
    // An empty text needs no block: the emptied list holds the lines then.
    storedHeader_.Assign(text);
    headerChanged();
}

void TqbMailLogItem::makeHeader() const
{
    // Each edit of the list calls headerChanged, so folded header copies never outlive a change of
    // the lines.
    if (!header_)
        header_ = std::make_unique<TqbWatchedStringList>(false, TDuplicates::dupAccept, [this] { headerChanged(); });
    if (storedHeader_.Empty()) return;
    // Taken out first: the list tells the item about its change while it is being set.
    const std::string text(storedHeader_.View());
    // The view is copied before Clear, which frees the block it points into.
    storedHeader_.Clear();
    header_->SetText(text);
}

void TqbMailLogItem::setField(TqbTestField f, const std::string& v)
{
    const auto i = static_cast<size_t>(f);
    // Only this field's folded copy and index answers are dropped; the other fields keep theirs.
    fields_[i] = v;
    if (!cache_) return;
    cache_->Fields[i].reset();
    cache_->FieldAnswers[i].Version = 0;
}

const std::string TqbMailLogItem::kNoText;

TqbMailLogItem::TFetched& TqbMailLogItem::fetched()
{
    if (!fetched_) fetched_ = std::make_unique<TFetched>();
    return *fetched_;
}

void TqbMailLogItem::SetMessageText(std::string v)
{
    // An empty text on an item without fetched texts makes no block, so a loaded item stays small.
    // Once made, the block is kept.
    if (fetched_ || !v.empty()) fetched().Message = std::move(v);
    if (cache_) cache_->Message.reset();
}

void TqbMailLogItem::SetPartialText(std::string v)
{
    if (fetched_ || !v.empty()) fetched().Partial = std::move(v);
    if (cache_) cache_->Partial.reset();
}

TqbMarkFilterOptions* TqbMailLogItem::MarkOptions()
{
    if (!markOptions_) markOptions_ = std::make_unique<TqbMarkFilterOptions>();
    return markOptions_.get();
}

void TqbMailLogItem::Assign(const TPersistent* source)
{
    auto* src = dynamic_cast<const TqbMailLogItem*>(source);
    if (!src) {
        TXCollectionItem::Assign(source);
        return;
    }
    // Self-assignment would clear the header lines while reading them.
    if (src == this) return;
    MDate = src->MDate;
    LogDate = src->LogDate;
    // Example: a source with LogDate 0 and MDate X gives this item LogDate X.
    if (LogDate == 0) LogDate = MDate;
    // Goes through setField so this item's folded copies of the fields are dropped.
    for (int f = 0; f < qbTestFieldCount; ++f) setField(static_cast<TqbTestField>(f), src->fields_[static_cast<size_t>(f)]);
    MsgID = src->MsgID;
    MBytes = src->MBytes;
    Filter = src->Filter;
    FilterAction = src->FilterAction;
    FilterTerm = src->FilterTerm;
    AutoReply = src->AutoReply;
    MHeader()->SetText(src->MHeader()->Text());
    Marked = src->Marked;
    Deleted = src->Deleted;
    Friend = src->Friend;
    SetMessageText(src->MessageText());
    SetPartialText(src->PartialText());
    Position = src->Position;
    RowIndex = src->RowIndex;
    LinesFetched = src->LinesFetched;
    DeleteReason = src->DeleteReason;
    TextFetchFailed = src->TextFetchFailed;
    RFltID = src->RFltID;
    TXCollectionItem::Assign(source);
}

namespace {

// The folded form of raw, made on first use and kept in cache until the owner drops it.
std::string_view foldOnce(std::optional<std::string>& cache, std::string_view raw)
{
    // Folds only on the first call; the setters and headerChanged reset the optional to force a
    // new fold.
    if (!cache) cache = AnsiUpperCase(raw);
    return *cache;
}

}  // namespace

TqbMailLogItem::TFoldCache& TqbMailLogItem::cache() const
{
    // Made lazily, also from const calls, which is why cache_ is mutable.
    if (!cache_) cache_ = std::make_unique<TFoldCache>();
    return *cache_;
}

std::string_view TqbMailLogItem::FoldedField(TqbTestField field) const
{
    const auto i = static_cast<size_t>(field);
    return foldOnce(cache().Fields[i], fields_[i]);
}

const std::string& TqbMailLogItem::HeaderText() const
{
    std::optional<std::string>& text = cache().HeaderText;
    // The unfolded join of the lines, kept until the header changes.
    if (!text) text = MHeader()->Text();
    return *text;
}

// Folded straight from the lines when their text was not asked for: one pass over the bytes
// into one string of the right size, instead of joining them first and folding the join.
std::string_view TqbMailLogItem::FoldedHeaderText() const
{
    const TStringList& lines = *MHeader();  // first: splitting stored lines drops the cache
    TFoldCache& c = cache();
    if (c.Header) return *c.Header;
    // When the plain text already exists, its copy is folded instead of the lines.
    if (c.HeaderText) return foldOnce(c.Header, *c.HeaderText);
    const int count = lines.Count();
    size_t size = 0;
    // Each line plus CR LF: lines "a" and "bc" give 3+4=7 bytes.
    for (int i = 0; i < count; ++i) size += lines[i].size() + 2;
    std::string& folded = c.Header.emplace(size, '\0');
    // Each byte is replaced by its entry in the upper-case table, one byte for one. The length
    // therefore stays as counted above, and the writes fill folded exactly.
    const unsigned char* up = win1252::UpperTable();
    auto* out = reinterpret_cast<unsigned char*>(folded.data());
    for (int i = 0; i < count; ++i) {
        for (const char ch : lines[i]) *out++ = up[static_cast<unsigned char>(ch)];
        *out++ = '\r';
        *out++ = '\n';
    }
    return folded;
}
// The fetched texts are folded on first use; SetMessageText and SetPartialText drop the copies.
std::string_view TqbMailLogItem::FoldedMessageText() const { return foldOnce(cache().Message, MessageText()); }
std::string_view TqbMailLogItem::FoldedPartialText() const { return foldOnce(cache().Partial, PartialText()); }
