// The tab lists of a document's paragraphs, one of each value: the RTF writer tells the
// paragraph properties apart by the identity of their tab lists, so lists of one value made
// apart (the reader makes a list for each paragraph whose stops it sets) must become one.
// The cost stays within the stops of the lists times a logarithm, whatever their values: no
// choice of stops makes lists collide (see shared/KvRtfTabLists.cpp).
// Pure; any thread; std::bad_alloc when the system has no room.
#pragma once

#include <cstdint>
#include <vector>

#include "shared/KvRtf.h"

struct TRtfTabLists {
    // The tab lists, one of each value, in the order the paragraphs first hold them, each the
    // very list of the first paragraph that holds it; the first is no list (no stops set).
    std::vector<TRtfShared<std::vector<TRtfTab>>> Lists;
    // Of each paragraph: its list in Lists.
    std::vector<uint32_t> Of;
};

TRtfTabLists InternRtfTabLists(const TRtfParagraphs& paragraphs);
