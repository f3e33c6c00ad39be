/*
 * Captures the GL contract state now, compares it with the earlier capture, and fails with a
 * description of every change.
 */
#include "ContractCheck.h"

namespace testsupport {

::testing::AssertionResult ContractKept(const ffglhost::ContractState& before, const char* afterWhat)
{
    const std::vector<std::string> changes = ffglhost::ContractState::Capture().ChangesFrom(before);
    if (changes.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "GL state changed by " << afterWhat << ":\n"
                                         << ffglhost::DescribeStateChanges(changes);
}

} // namespace testsupport
