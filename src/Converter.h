#pragma once
// Developer tool of the desktop build (key F1, and `skidloop-tools convert`): writes the game database
// "database.db" from the level editor's export "data.xml", the race layouts it names (folder "race"), the
// target-times sheet and the computer driver's tuned data "dataAI.csv".
//
// The engine wires the key: on KEY_CODE it keeps a new Converter alive and calls run(). The console is the
// txt field, mirrored to standard output.
#include "platform/sql/SQLConnection.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Bitmap;
}

class Converter {
public:
    // F1.
    static constexpr int KEY_CODE = 112;

    using Done = std::function<void(bool SUCCESS, const std::string& DATA)>;
    // Fetches an address and answers later, never inside the call.
    using Fetch = std::function<void(const std::string& ADDRESS, Done DONE)>;
    using Chosen = std::function<void(std::optional<std::filesystem::path> FILE)>;
    // Asks where to save, proposing a file; answers later with the choice, or none when cancelled.
    using SaveDialog =
        std::function<void(const std::string& TITLE, const std::filesystem::path& PROPOSED, Chosen CHOSEN)>;
    using Log = std::function<void(const std::string& LINE)>;

    // Where the sheet comes from: a local CSV file, or the developer's web host as an https address, whose
    // sheet endpoint is HOST + TIMES_ENDPOINT.
    static std::string TIMES_SOURCE;
    static const std::string TIMES_ENDPOINT;
    // The folder holding data.xml, race/ and dataAI.csv. A relative sheet or folder is found as
    // ContentFolder::locate finds it.
    static std::string DATA_FOLDER;
    // Test hooks. The default fetch reads local files, asks URLLoad for https and refuses every other
    // scheme; the default dialog of the desktop build chooses "database.db" in the desktop folder.
    static Fetch FETCH;
    static SaveDialog SAVE_DIALOG;
    static void resetSettings();

    // One line of the sheet: the track, its laps and the race times earning one, two and three trophies.
    // More laps than any track could want: a typo, not a race (and the lap targets' memory).
    static constexpr int MAX_LAPS = 99;
    struct SheetLine {
        int trackId = 0;
        int laps = 0;
        std::array<int, 3> times{};
    };

    enum class State { IDLE, CHOOSING, LOADING, WRITING, FINISHED, STOPPED };

    Converter();
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // The console's text.
    std::string txt;
    // The console as the window shows it: a field of TARGET's size, the text from the top in "Segoe UI"
    // 12 px, colour 0x101010, drawn over what TARGET holds.
    void drawConsole(platform::Bitmap& TARGET) const;
    // Between run() and the end of the run: the console shows.
    bool running() const {
        return _state == State::CHOOSING || _state == State::LOADING || _state == State::WRITING;
    }

    // Starts the tool; everything else follows the save dialog and the sheet's download.
    void run();
    // The dialog's answer: none ends the run silently, a file starts loading the sheet.
    void onLocation(std::optional<std::filesystem::path> FILE);
    // The download's outcome: writes the database.
    void onTimesLoaded(bool SUCCESS, const std::string& DATA);

    State state() const { return _state; }
    const std::filesystem::path& file() const { return _file; }
    int warnings() const { return _warnings; }

    // The sheet's usable lines by track id (a later line for a track replaces the earlier one). A line
    // counts only when it is five whole numbers, the laps above 0; LOG gets the lines dropped.
    static std::map<int, SheetLine> readSheet(const std::string& TEXT, const Log& LOG = nullptr);
    // Cumulative lap targets: lap l of LAPS has l * TIME / LAPS, rounded with halves up.
    static std::vector<std::int64_t> lapTargets(int LAPS, int TIME);
    // The layout with its library array turned into an object keyed by element id, with the "_fix"
    // companions of the two ramp pieces; none (and the reason in ERROR) for a layout without such a library.
    static std::optional<nlohmann::ordered_json> rekeyLayout(nlohmann::ordered_json LAYOUT,
                                                             std::string* ERROR);
    // A race file name names a file of the race folder itself: no folders, no way up.
    static bool safeRaceFileName(const std::string& NAME);

private:
    void append(const std::string& TEXT);
    void warn(const std::string& TEXT);
    void stop(const std::string& REASON);
    std::string timesAddress() const;
    bool write(const std::string& SHEET);
    bool writeExport(const pugi::xml_node& ROOT, const std::map<int, SheetLine>& SHEET);
    bool importDriverData(const std::map<int, SheetLine>& SHEET);
    // Runs one statement and waits for it; a failure stops the run, naming CONTEXT.
    std::shared_ptr<const platform::SQLResult>
    exec(const std::string& TEXT, platform::SQLParameters PARAMS = {}, const std::string& CONTEXT = "");
    void discardTemporary();

    State _state = State::IDLE;
    std::filesystem::path _file;
    std::filesystem::path _temporary;
    std::unique_ptr<platform::SQLConnection> _db;
    int _warnings = 0;
    std::shared_ptr<bool> _alive;
};
