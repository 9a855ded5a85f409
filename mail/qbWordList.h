// A term list as a file of its own (TKvXSkinTWordList): a settings object whose one setting is
// the list of words, saved and loaded as object text (the ".qwl" files of the term list
// import and export). The list keeps the order it was given (it is not sorted).
//
// Ownership: the object owns WordList. GUI thread only. Loading and saving report through
// the settings-object operations of the base class.
#pragma once

#include <memory>

#include "foundation/XIni.h"
#include "foundation/XStringList.h"

class TKvXSkinTWordList : public TXIni {
    QB_DECLARE_CLASS(TKvXSkinTWordList)
public:
    TKvXSkinTWordList() : TKvXSkinTWordList(nullptr) {}
    explicit TKvXSkinTWordList(TComponent* owner);
    ~TKvXSkinTWordList() override;

    // --- Published, after the inherited DocType and DocVer ---
    TStringList* WordList() const { return wordList_.get(); }

    static void Publish(TPublisher<TKvXSkinTWordList>& p);

private:
    std::unique_ptr<TStringList> wordList_;
};
