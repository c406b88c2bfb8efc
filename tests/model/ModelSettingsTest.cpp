/*
 * Checks that resetSettings restores the model's static settings. The test first moves a few away
 * from their defaults, in both directions for the switches, so a reset that did nothing would
 * fail. The settings are shared by the whole test program, and the reset also clears the values
 * set here.
 */
#include "model/Model.h"

#include <gtest/gtest.h>

// Before the start-up writes them, the switches that allow services are on and everything else is off or
// empty.
TEST(ModelSettings, DefaultsAndReset) {
    Model::DEBUG = true;
    Model::VIBRATE = false;
    Model::GAME_CENTER["1"] = "LB_1";
    Model::FB_FEED_NAME = "Epic Win";
    Model::resetSettings();
    // These arrays copy the values, so they must be filled after the reset. The texts below are
    // held by pointer instead.
    const bool on[] = {Model::VIBRATE, Model::ENABLE_GAME_SERVICE, Model::FB_ENABLED, Model::GPLUS_ENABLED};
    const bool off[] = {Model::DEBUG, Model::DEBUG_NOTIFICATIONS, Model::FIRST_SESSION, Model::FPS_DISPLAY};
    for (bool b : on)
        EXPECT_TRUE(b);
    for (bool b : off)
        EXPECT_FALSE(b);
    const std::string* texts[] = {&Model::FB_ID,
                                  &Model::FB_URL_SCHEME_SUFFIX,
                                  &Model::FB_FEED_NAME,
                                  &Model::FB_FEED_CAPTION,
                                  &Model::FB_FEED_MESSAGE,
                                  &Model::FB_FEED_DESCRIPTION,
                                  &Model::FB_FEED_LINK_URL,
                                  &Model::FB_FEED_IMAGE_URL,
                                  &Model::GPLUS_SHARE_TEXT,
                                  &Model::GPLUS_SHARE_LINK_URL,
                                  &Model::ANALYTICS,
                                  &Model::URL_STORE};
    for (const std::string* t : texts)
        EXPECT_EQ(*t, "");
    EXPECT_TRUE(Model::GAME_CENTER.empty());
    EXPECT_TRUE(Model::ACHIEVEMENTS.empty());
}
