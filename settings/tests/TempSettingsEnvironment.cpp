// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into a test program, keeps the whole run away from the user's
// settings: $XDG_CONFIG_HOME points at a temporary directory from before the
// first test until after the last.
#include <gtest/gtest.h>

#include <memory>

#include "settings/tests/TempSettingsDir.h"

namespace
{

class TempSettingsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { fDir = std::make_unique<TempSettingsDir>(); }
    void TearDown() override { fDir.reset(); }

private:
    std::unique_ptr<TempSettingsDir> fDir;
};

[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new TempSettingsEnvironment);

} // namespace
