#pragma once
#include <optional>
#include <string>

// What the games-service context reported, as the bridge hands it to its listeners. The type texts are part
// of the protocol and spelt "googe_game_" on both sides.
class GoogleGameEvent {
public:
    static inline const std::string SIGN_IN_COMPLETED = "googe_game_sign_in_completed";
    static inline const std::string SIGN_IN_FAILED = "googe_game_sign_in_failed";
    static inline const std::string LEADERBOARD_RANK = "googe_game_leaderboard_rank";

    explicit GoogleGameEvent(std::string TYPE, std::optional<std::string> DATA = std::nullopt)
        : type(std::move(TYPE)), data(std::move(DATA)) {}

    std::string type;
    // The report's level in lower case; none for a completed sign-in.
    std::optional<std::string> data;
};
