/*
 * Checks the device table, the lookup in it, the quality names and the tablet test. A lookup with
 * arguments uses the model and size given, while one without them asks two replaceable static
 * sources. Those sources are shared state, so the test resets them before and after use.
 */
#include "utils/DeviceIdentifier.h"

#include <gtest/gtest.h>

#include <optional>

TEST(DeviceIdentifier, TableRowsAndLookups) {
    const auto& rows = DeviceIdentifier::devices();
    ASSERT_EQ(rows.size(), 32u);
    EXPECT_EQ(rows[2].toString(), "[Device name:'Nexus 7 2013' rate:3]");
    EXPECT_EQ(rows[2].rootId, "nexus 7");
    EXPECT_EQ(rows[2].width, 1920);
    EXPECT_EQ(rows[31].rootId, "iphone7");
    // Row 2 alone carries a width, which separates the two Nexus 7 models: 1920 finds the 2013
    // one, 1280 the 2012 one.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (i != 2) {
            EXPECT_EQ(rows[i].width, -1) << i;
        }
    for (const auto& row : rows)
        EXPECT_EQ(row.height, -1) << row.name;

    struct Case {
        std::string model;
        std::int32_t width;
        std::optional<std::string> name;
    };
    // Letter case is ignored, but a longer model name is no match: "Nexus 5X" finds nothing
    // although "NEXUS 5" does.
    const std::vector<Case> cases = {
        {"NEXUS 5", 1920, "Nexus 5"},
        {"Nexus 5X", 1920, std::nullopt},
        {"Nexus 7", 1920, "Nexus 7 2013"},
        {"NEXUS 7", 1280, "Nexus 7 2012"},
        {"iPhone7", 1334, "iPhone 6"},
        {"iphone1", 480, "iPhone"},
        {"ipad2", 1024, "iPad2"},
        {"GT-I9295", 1920, "Samsung Galaxy S4 Active"},
        {"sm-g900f", 1920, "Samsung Galaxy S5"},
        {"", 1920, std::nullopt},
    };
    for (const auto& c : cases) {
        const Device* found = DeviceIdentifier::getDevice(c.model, c.width, 1080);
        ASSERT_EQ(found != nullptr, c.name.has_value()) << c.model;
        if (found) {
            EXPECT_EQ(found->name, *c.name) << c.model;
        }
    }

    // Without a device-properties service (the desktop) nothing matches.
    DeviceIdentifier::reset();
    EXPECT_EQ(DeviceIdentifier::getDevice(), nullptr);
    DeviceIdentifier::MODEL_SOURCE = [] { return std::string("Nexus 7"); };
    DeviceIdentifier::NATIVE_SIZE_SOURCE = [] { return std::pair<std::int32_t, std::int32_t>{1920, 1200}; };
    ASSERT_NE(DeviceIdentifier::getDevice(), nullptr);
    EXPECT_EQ(DeviceIdentifier::getDevice()->rate, DeviceIdentifier::BEST);
    DeviceIdentifier::reset();
}

TEST(DeviceIdentifier, QualityNamesAndTablets) {
    const std::vector<std::pair<std::int32_t, std::string>> names = {
        {0, "LOW (20fps)"},   {1, "MID (30fps)"}, {2, "HIGH (60fps)"}, {3, "BEST (60fps)"},
        {4, "SUPER (60fps)"}, {5, "UNKNOWN"},     {-1, "UNKNOWN"},
    };
    for (const auto& [level, name] : names)
        EXPECT_EQ(DeviceIdentifier::getQualityString(level), name);

    // The longer side decides nothing by its position: 1320 / 240 is exactly 5.5 either way round.
    // At 241 it falls to about 5.48 and the answer flips. A density of 0 gives false.
    EXPECT_TRUE(DeviceIdentifier::isTablet(1320, 800, 240));
    EXPECT_TRUE(DeviceIdentifier::isTablet(800, 1320, 240));
    EXPECT_FALSE(DeviceIdentifier::isTablet(1320, 800, 241));
    EXPECT_FALSE(DeviceIdentifier::isTablet(1920, 1080, 0));
}
