// Text checks with readable failures, without needing gmock:
//   EXPECT_TRUE(testsupport::ContainsText(error, "no such file"));
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

inline ::testing::AssertionResult ContainsText(const std::string& text, const std::string& part)
{
    if (text.find(part) != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected to find \"" << part << "\" in:\n" << text;
}

} // namespace testsupport
