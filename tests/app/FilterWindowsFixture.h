// What the tests of the filter windows set up first: a temporary root, the built-in English as
// the current language, and a filter base of the test's own that saves to "Filters.ini" below
// the root. A derived fixture makes its windows after SetUpFilters and frees them before
// TearDownFilters; the filter base lives as long as the fixture.
#pragma once

#include <gtest/gtest.h>

#include "TempRoot.h"
#include "foundation/XComponent.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageWizard.h"
#include "mail/qbFilters.h"

class FilterWindowsFixture : public ::testing::Test {
protected:
    void SetUpFilters()
    {
        ASSERT_TRUE(wizard.AddLanguageStream(BuiltinEnglishStream()));
        ASSERT_TRUE(wizard.SwitchLanguage(0));
        filters = CreateFilters(&owner);
        FiltersFileName = root.Path() + "Filters.ini";
    }
    void TearDownFilters()
    {
        FiltersModified = false;
        Lg.Clear();
    }

    qbtest::TempRoot root;
    TXLgWizard wizard{LgQuellboxAppID, LgQuellboxAppVer};
    TComponent owner;
    TqbFilters* filters = nullptr;
};
