/*
 * Registers TKvXSkinTWordList as a published class, creates its owned empty list on construction
 * and publishes that list as WordList.
 */
#include "mail/qbWordList.h"

QB_IMPLEMENT_CLASS_PUBLISHED(TKvXSkinTWordList, TXIni)

TKvXSkinTWordList::TKvXSkinTWordList(TComponent* owner) : TXIni(owner), wordList_(std::make_unique<TStringList>()) {}

TKvXSkinTWordList::~TKvXSkinTWordList() = default;

void TKvXSkinTWordList::Publish(TPublisher<TKvXSkinTWordList>& p)
{
    p.Object("WordList", [](const TKvXSkinTWordList& o) -> TPersistent* { return o.WordList(); });
}
