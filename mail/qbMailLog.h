// One message as the system sees it on the server, in an account's lists and in the message
// log (TqbMailLogItem), the collection of them (TqbMailLogCollection), and the choices of the
// mark-message dialog kept per message (TqbMarkFilterOptions).
//
// The item also judges itself by a filter: MatchHeaders (header tests only, before any text
// is fetched) and MatchFilter (the full walk of the filter's rule graph). The texts the tests
// read are folded (upper-cased through the one Windows-1252 table) once per change of the
// message and kept until the next change, so a message judged by many filters and terms is
// folded once. That is why the fields the tests read have setters: a setter drops the folded
// copy; MHeader tells the item about its changes by itself.
//
// Ownership: an item owns MHeader and MarkOptions; a collection owns its items. GUI thread
// only (the folded copies are filled lazily, also from const calls). Nothing here fails.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/XClasses.h"
#include "foundation/XStringList.h"
#include "foundation/XTypes.h"
#include "mail/qbFilterTypes.h"
#include "mail/qbHeaderTermIndex.h"
#include "mail/qbWatchedList.h"

class TKvXSkinTFilterBase;
class TKvXSkinTCustomFilterBase;

// The mark-message dialog's choices for one message. ComplexFilter is a plain reference; it
// is cleared by itself when that filter is destroyed.
class TqbMarkFilterOptions : public TPersistent, private TFreeListener {
    QB_DECLARE_CLASS(TqbMarkFilterOptions)
public:
    TqbMarkFilterOptions() { Clear(); }
    ~TqbMarkFilterOptions() override;

    bool AnyChecked = false;
    bool AsSpam = false;        // the dialog ran to mark spam
    bool MarkedAsSpam = false;  // the user's last decision on the message was spam
    bool AlwaysDelete = false;
    bool UseComplex = false;    // add the terms to a complex filter
    TqbFilterAction NameAction = faNone;
    TqbFilterAction MailAction = faNone;
    TqbFilterAction SubjectAction = faNone;
    std::string NameTerm;
    std::string MailTerm;
    std::string SubjectTerm;

    TKvXSkinTCustomFilterBase* ComplexFilter() const { return complexFilter_; }
    void SetComplexFilter(TKvXSkinTCustomFilterBase* filter);

    // Every field false, faNone, empty or none.
    void Clear();
    // AnyChecked := any of the three actions is not faNone.
    void UpdateAnyChecked();

private:
    void ComponentFreed(TComponent* component) override;
    TKvXSkinTCustomFilterBase* complexFilter_ = nullptr;
};

class TqbMailLogItem : public TXCollectionItem {
    QB_DECLARE_CLASS(TqbMailLogItem)
public:
    TqbMailLogItem();
    ~TqbMailLogItem() override;

    // While one lives on this thread, new items are made for a load: their MDate is read from
    // the stored text, and FinishLoad gives one whose text had none the creation time, as any
    // new item gets (a load skips the clock for every item that has its date).
    class TLoadScope {
    public:
        TLoadScope();
        ~TLoadScope();
        TLoadScope(const TLoadScope&) = delete;
        TLoadScope& operator=(const TLoadScope&) = delete;
    };
    void FinishLoad();

    // --- Published, in Publish's order (after the inherited Name) ---
    // The members are declared so that they leave no gaps between them (a loaded log holds
    // many items): the small ones together, the first in the room the base class leaves.
    int32_t MBytes = 0;  // size in octets as the server lists it
    // The account the message was found in (the inherited Text slot).
    const std::string& Account() const { return Text; }
    void SetAccount(const std::string& v) { Text = v; }
    TDateTime LogDate = 0;  // when logged; 0 until then
    TDateTime MDate = 0;    // the message's date; creation time when it has none
    const std::string& MSender() const { return fields_[0]; }
    void SetMSender(const std::string& v) { setField(TqbTestField::Sender, v); }
    const std::string& MSubject() const { return fields_[3]; }
    void SetMSubject(const std::string& v) { setField(TqbTestField::Subject, v); }
    const std::string& MFrom() const { return fields_[1]; }
    void SetMFrom(const std::string& v) { setField(TqbTestField::From, v); }
    const std::string& Email() const { return fields_[2]; }
    void SetEmail(const std::string& v) { setField(TqbTestField::Mail, v); }
    const std::string& MTo() const { return fields_[4]; }
    void SetMTo(const std::string& v) { setField(TqbTestField::To, v); }
    const std::string& MReplyTo() const { return fields_[5]; }
    void SetMReplyTo(const std::string& v) { setField(TqbTestField::ReplyTo, v); }
    const std::string& MReturnPath() const { return fields_[6]; }
    void SetMReturnPath(const std::string& v) { setField(TqbTestField::ReturnPath, v); }
    std::string MsgID;
    std::string Filter;           // the filter that decided, or a reason text
    std::string FilterTerm;       // the term that acted
    int32_t RFltID = 0;           // FilterID of the deciding word-list filter; 0 otherwise
    TqbFilterAction FilterAction = faNone;
    bool AutoReply = false;
    // Stored only while Flag is true.
    TStringList* MHeader() const
    {
        if (!header_ || !storedHeader_.Empty()) makeHeader();
        return header_.get();
    }
    // The header lines as a file keeps them (one text with its line breaks) take the place of
    // MHeader's lines. The text is split into them on their first use: most messages of a
    // loaded log are never looked at line by line.
    void SetStoredHeaderLines(std::string_view text);

    // --- Run-time fields, not stored ---
    bool Marked = false;
    bool Deleted = false;
    // The whole message as fetched (RETR, or a TOP that returned it all).
    const std::string& MessageText() const { return fetched_ ? fetched_->Message : kNoText; }
    void SetMessageText(std::string v);
    // The text of a TOP with LinesFetched body lines that was shorter than the message.
    const std::string& PartialText() const { return fetched_ ? fetched_->Partial : kNoText; }
    void SetPartialText(std::string v);
    int32_t Position = 0;
    int32_t RowIndex = 0;
    int32_t LinesFetched = 0;
    bool Friend = false;
    TqbDeleteReason DeleteReason = drNone;
    // The message text was needed but could not be fetched. Set by the checking run; a body
    // test then leaves the message alone instead of searching an empty text.
    bool TextFetchFailed = false;

    // The options, created on first use and owned by the item.
    TqbMarkFilterOptions* MarkOptions();
    bool HasMarkOptions() const { return markOptions_ != nullptr; }

    // Copies everything but MarkOptions from another TqbMailLogItem; a copy of an item whose
    // LogDate is 0 takes MDate as its LogDate.
    void Assign(const TPersistent* source) override;

    // The header-only walk: raNext when undecided (no rules, no entry node, or a body test
    // reached); raDelete records FilterAction and FilterTerm.
    TqbResultAction MatchHeaders(TKvXSkinTFilterBase* filter);
    // The full walk: true when the filter claims the message (FilterAction and FilterTerm
    // recorded); on a leave they are recorded only when recordOnLeave.
    bool MatchFilter(TKvXSkinTFilterBase* filter, bool recordOnLeave);

    // What the tests read, folded. Valid until the next change of the message.
    std::string_view FoldedField(TqbTestField field) const;
    // The header lines, each followed by CR LF, and its folded form.
    const std::string& HeaderText() const;
    std::string_view FoldedHeaderText() const;
    std::string_view FoldedMessageText() const;
    std::string_view FoldedPartialText() const;
    // What the last scan of the header for the header term index found (see there).
    TqbHeaderAnswers& HeaderAnswers() const { return cache().HeaderAnswers; }
    // The same for one field and its field's index.
    TqbHeaderAnswers& FieldAnswers(TqbTestField field) const { return cache().FieldAnswers[static_cast<size_t>(field)]; }

    static void Publish(TPublisher<TqbMailLogItem>& p);

private:
    void setField(TqbTestField f, const std::string& v);
    void headerChanged() const;
    void makeHeader() const;
    TqbResultAction walk(TKvXSkinTFilterBase& filter, bool headersOnly, TqbFilterAction& action, std::string& term);

    std::array<std::string, qbTestFieldCount> fields_;
    // Made on first use: most messages of a loaded log are never looked at line by line.
    mutable std::unique_ptr<TqbWatchedStringList> header_;
    // A text kept in one block after its length: the room of a pointer in the item.
    class TPackedText {
    public:
        bool Empty() const { return !block_; }
        std::string_view View() const;
        void Assign(std::string_view text);
        void Clear() { block_.reset(); }

    private:
        std::unique_ptr<char[]> block_;
    };
    // While it is not empty, MHeader's lines are this text, not yet split.
    mutable TPackedText storedHeader_;
    // The texts fetched from the server, made with the first: a message of a loaded log has
    // none, and is smaller without room for them.
    struct TFetched {
        std::string Message;
        std::string Partial;
    };
    std::unique_ptr<TFetched> fetched_;
    static const std::string kNoText;
    TFetched& fetched();
    std::unique_ptr<TqbMarkFilterOptions> markOptions_;

    // Folded copies and the answers of the term indexes, filled on first use after a change.
    // Made only for a message that is judged or searched: most messages of a loaded log
    // never are, and a log of many messages stays small.
    struct TFoldCache {
        std::array<std::optional<std::string>, qbTestFieldCount> Fields;
        std::optional<std::string> HeaderText;
        std::optional<std::string> Header;
        std::optional<std::string> Message;
        std::optional<std::string> Partial;
        TqbHeaderAnswers HeaderAnswers;
        std::array<TqbHeaderAnswers, qbTestFieldCount> FieldAnswers;
    };
    TFoldCache& cache() const;
    mutable std::unique_ptr<TFoldCache> cache_;
};

class TqbMailLogCollection : public TXCollection {
    QB_DECLARE_CLASS(TqbMailLogCollection)
public:
    TqbMailLogCollection() : TXCollection(nullptr, TqbMailLogItem::StaticClass()) {}
    explicit TqbMailLogCollection(TPersistent* owner) : TXCollection(owner, TqbMailLogItem::StaticClass()) {}
    TqbMailLogItem* GetItem(int index) const { return ItemsAs<TqbMailLogItem>(index); }
    TqbMailLogItem* Add() { return static_cast<TqbMailLogItem*>(TCollection::Add()); }
};
