// The walks of a filter's rule graph over one message: TqbMailLogItem::MatchFilter and
// TqbMailLogItem::MatchHeaders (declared in qbMailLog.h).
#include "mail/qbFilterBase.h"
#include "mail/qbMailLog.h"

// From the entry node (ActionID 0) along the next links until a node answers raLeave or
// raDelete. A next link that names no node leaves. A graph whose links lead back to a node
// already visited would never end: no walk evaluates more nodes than the filter holds, and
// one that would is cut off as a leave. With headersOnly the walk stops with raNext before a
// body test. action and term hold what the last evaluation recorded.
TqbResultAction TqbMailLogItem::walk(TKvXSkinTFilterBase& filter, bool headersOnly, TqbFilterAction& action,
                                     std::string& term)
{
    TKvXBTFilterItem* node = filter.FindRule(0);
    if (!node) return headersOnly ? raNext : raLeave;
    const int maxSteps = filter.Data()->Count();
    for (int steps = 0;; ++steps) {
        if (headersOnly && IsBodyTest(node->TFAction())) return raNext;
        if (steps == maxSteps) return raLeave;  // the links form a cycle
        const TqbResultAction outcome = node->EvaluateRule(*this, action, term);
        if (outcome == raDelete) return raDelete;
        if (outcome != raNext) return raLeave;
        node = filter.FindRule(node->NextRule);
        if (!node) return raLeave;
    }
}

bool TqbMailLogItem::MatchFilter(TKvXSkinTFilterBase* filter, bool recordOnLeave)
{
    FilterAction = faNone;
    if (!filter || filter->Data()->Count() == 0) return false;
    TqbFilterAction action = faNone;
    std::string term;
    const TqbResultAction outcome = walk(*filter, false, action, term);
    if (outcome != raDelete && !recordOnLeave) return false;
    FilterAction = action;
    FilterTerm = std::move(term);
    return outcome == raDelete;
}

TqbResultAction TqbMailLogItem::MatchHeaders(TKvXSkinTFilterBase* filter)
{
    FilterAction = faNone;
    if (!filter || filter->Data()->Count() == 0) return raNext;
    TqbFilterAction action = faNone;
    std::string term;
    const TqbResultAction outcome = walk(*filter, true, action, term);
    if (outcome == raDelete) {
        FilterAction = action;
        FilterTerm = std::move(term);
    }
    return outcome;
}
