#include "model/Model.h"

bool Model::DEBUG = false;
bool Model::DEBUG_NOTIFICATIONS = false;
bool Model::FIRST_SESSION = false;
bool Model::FPS_DISPLAY = false;
bool Model::VIBRATE = true;
bool Model::ENABLE_GAME_SERVICE = true;
bool Model::FB_ENABLED = true;
std::string Model::FB_ID;
std::string Model::FB_URL_SCHEME_SUFFIX;
std::string Model::FB_FEED_NAME;
std::string Model::FB_FEED_CAPTION;
std::string Model::FB_FEED_MESSAGE;
std::string Model::FB_FEED_DESCRIPTION;
std::string Model::FB_FEED_LINK_URL;
std::string Model::FB_FEED_IMAGE_URL;
bool Model::GPLUS_ENABLED = true;
std::string Model::GPLUS_SHARE_TEXT;
std::string Model::GPLUS_SHARE_LINK_URL;
std::string Model::ANALYTICS;
std::string Model::URL_STORE;
std::map<std::string, std::string> Model::GAME_CENTER;
std::map<std::string, std::string> Model::ACHIEVEMENTS;

void Model::resetSettings() {
    DEBUG = false;
    DEBUG_NOTIFICATIONS = false;
    FIRST_SESSION = false;
    FPS_DISPLAY = false;
    VIBRATE = true;
    ENABLE_GAME_SERVICE = true;
    FB_ENABLED = true;
    FB_ID.clear();
    FB_URL_SCHEME_SUFFIX.clear();
    FB_FEED_NAME.clear();
    FB_FEED_CAPTION.clear();
    FB_FEED_MESSAGE.clear();
    FB_FEED_DESCRIPTION.clear();
    FB_FEED_LINK_URL.clear();
    FB_FEED_IMAGE_URL.clear();
    GPLUS_ENABLED = true;
    GPLUS_SHARE_TEXT.clear();
    GPLUS_SHARE_LINK_URL.clear();
    ANALYTICS.clear();
    URL_STORE.clear();
    GAME_CENTER.clear();
    ACHIEVEMENTS.clear();
}
