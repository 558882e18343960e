// An Outcome as a test's assertion: success, or the failure with its text.
#ifndef DRAVIN_TESTS_OUTCOME_ASSERT_H
#define DRAVIN_TESTS_OUTCOME_ASSERT_H

#include <gtest/gtest.h>

#include "outcome.h"

inline ::testing::AssertionResult succeeded(const dravin::Outcome &o)
{
    if (o.ok())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "status " << static_cast<int>(o.status) << ": " << o.text;
}

#endif
