#pragma once
#include <optional>
#include <string>

// What the game's own native extension reported, as the bridge hands it to its listeners.
class SkidLoopLibEvent {
public:
    static inline const std::string PAUSE = "sllib_pause";
    static inline const std::string RESUME = "sllib_resume";
    static inline const std::string LOST_ACTIVITY = "sllib_lost_activity";
    static inline const std::string FB_LOGIN = "sllib_fb_login";
    static inline const std::string FB_LOGOUT = "sllib_fb_logout";
    static inline const std::string ALERT = "sllib_alert";

    explicit SkidLoopLibEvent(std::string TYPE, std::optional<std::string> DATA = std::nullopt)
        : type(std::move(TYPE)), data(std::move(DATA)) {}

    std::string type;
    // The report's level as received; none for the events that carry nothing.
    std::optional<std::string> data;
};
