// A string list that tells its owner about every change of its lines (also inside
// BeginUpdate/EndUpdate), so the owner can drop what it derived from them. The public
// OnChange event stays free for other listeners. Owned by the object that watches it; GUI
// thread only.
#pragma once

#include <functional>
#include <utility>

#include "foundation/XStringList.h"

class TqbWatchedStringList : public TStringList {
public:
    TqbWatchedStringList(bool sorted, TDuplicates duplicates, std::function<void()> changed)
        : TStringList(sorted, duplicates, false), changed_(std::move(changed))
    {
    }

protected:
    void Changed() override
    {
        if (changed_) changed_();
        TStringList::Changed();
    }

private:
    std::function<void()> changed_;
};
