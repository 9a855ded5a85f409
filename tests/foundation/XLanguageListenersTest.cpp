#include "foundation/XLanguageListeners.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every test leaves the registry as it found it: empty and not suspended.
class XLanguageListenersTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        ResumeLanguageNotify(false);
        while (ListenerList().Count() > 0)
            RemoveLanguageListener(static_cast<TXProcedureObject*>(ListenerList().Items(0)));
    }
    std::string calls;
};

TEST_F(XLanguageListenersTest, RegistrationCallsAtOnceUnlessSuspended)
{
    TXProcedureObject* a = AddLanguageProc([this] { calls += "a"; });
    EXPECT_EQ(calls, "a");
    SuspendLanguageNotify();
    TObject target;
    TXMethodObject* b = AddLanguageMethod([this] { calls += "b"; }, &target);
    EXPECT_EQ(b->Target, &target);
    NotifyLanguageChanged();
    EXPECT_EQ(calls, "a");
    ResumeLanguageNotify(false);
    EXPECT_EQ(calls, "a");
    ResumeLanguageNotify(true);
    EXPECT_EQ(calls, "aab");
    RemoveLanguageListener(a);
    NotifyLanguageChanged();
    EXPECT_EQ(calls, "aabb");
    EXPECT_EQ(ListenerList().Count(), 1);
    RemoveLanguageListener(nullptr);
}

TEST_F(XLanguageListenersTest, AMethodWinsOverAProcedure)
{
    TXMethodObject* m = AddLanguageMethod([this] { calls += "m"; });
    m->Procedure = [this] { calls += "p"; };
    NotifyLanguageChanged();
    EXPECT_EQ(calls, "mm");
    m->Method = nullptr;
    NotifyLanguageChanged();
    EXPECT_EQ(calls, "mmp");
}

TEST_F(XLanguageListenersTest, ListenersMayRemoveThemselvesAndOthersDuringNotification)
{
    SuspendLanguageNotify();
    TXProcedureObject *first = nullptr, *third = nullptr, *late = nullptr;
    first = AddLanguageProc([&] {
        calls += "1";
        RemoveLanguageListener(first);  // itself
    });
    AddLanguageProc([&] {
        calls += "2";
        RemoveLanguageListener(third);  // one whose turn has not come
        third = nullptr;
        late = AddLanguageProc([&] { calls += "L"; });  // registered during the round
    });
    third = AddLanguageProc([&] { calls += "3"; });
    AddLanguageProc([&] { calls += "4"; });
    ResumeLanguageNotify(true);
    // The late listener was called once on registration (not suspended any more), and not
    // again by the round that was running.
    EXPECT_EQ(calls, "12L4");
    EXPECT_EQ(ListenerList().Count(), 3);  // second, fourth, late
    calls.clear();
    NotifyLanguageChanged();
    EXPECT_EQ(calls, "2L4L");  // the second registers another late listener, called at once
    RemoveLanguageListener(late);
    RemoveLanguageListener(late);  // twice: the second call finds nothing to free
}

}  // namespace
