// settings_fixture.h — each test in a fresh current directory with known
// settings in memory, as the game writes its files beside itself.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "board.h"
#include "mouse.h"

class SettingsDirTest : public ::testing::Test {
protected:
    std::filesystem::path dir, home;
    void SetUp() override
    {
        home = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "pimbly-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        std::filesystem::current_path(dir);
        mousexspeed = 49, mouseyspeed = 50;
        boardsize = 4, steps = 7;
    }
    void TearDown() override
    {
        std::filesystem::current_path(home);
        std::error_code ec;
        // A test may have taken the write bit away.
        std::filesystem::permissions(dir, std::filesystem::perms::all, ec);
        std::filesystem::remove_all(dir, ec);
    }
    // The names in `where`, sorted.
    std::vector<std::string> Names(const std::filesystem::path &where = ".") const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(where))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};
