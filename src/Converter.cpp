/*
 * Builds the game's SQLite database from the XML export, the times sheet, the race layouts and the
 * driver data. The run is a chain of callbacks guarded by the state: run() asks for a file,
 * onLocation() fetches the sheet, onTimesLoaded() calls write(). There the tables are filled in
 * one transaction in a temporary file, which replaces the chosen one at the end. Hard errors go
 * through stop(), which drops the temporary file, while doubtful data is counted by warn() and the
 * run goes on.
 */
#include "Converter.h"

#include "ConsoleOverlay.h"
#include "ContentFolder.h"
#include "logic/LayoutJson.h"
#include "platform/Folders.h"
#include "platform/MainThreadQueue.h"
#include "platform/Platform.h"
#include "platform/net/URLRequest.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/TextField.h"
#include "utils/URLLoad.h"
#include "utils/UtilsString.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <system_error>

using platform::SQLPositional;
using platform::SQLValue;

std::string Converter::TIMES_SOURCE = "content/times.csv";
const std::string Converter::TIMES_ENDPOINT = "/skidloop/times.php";
std::string Converter::DATA_FOLDER = "content";

namespace {

// The game database's format; the game reads exactly these tables.
const char* const SCHEMA[] = {
    "CREATE TABLE IF NOT EXISTS main.roads ( ID INTEGER PRIMARY KEY, URL_IMAGE TEXT, URL_XML TEXT, PACK_REF "
    "INTEGER )",
    "CREATE TABLE IF NOT EXISTS main.cars ( ID INTEGER PRIMARY KEY, NAME TEXT, SCALE INTEGER, URL_IMAGE "
    "TEXT, "
    "URL_XML TEXT, SOUND TEXT, SOUND_PARAMS TEXT, COLORS TEXT, PACK_REF INTEGER)",
    "CREATE TABLE IF NOT EXISTS main.packs( ID INTEGER PRIMARY KEY, NAME TEXT, PREMIUM TEXT, GAMECENTER "
    "TEXT, "
    "URL_IMAGE TEXT, URL_XML TEXT, SELECTOR_TEX TEXT, LOCKED INTEGER, BONUS INTEGER, COMING_SOON INTEGER, "
    "SOCIAL INTEGER, SORT INTEGER, PACK_ROOT TEXT, PACK_URL TEXT );",
    "CREATE TABLE IF NOT EXISTS main.tracks ( ID INTEGER PRIMARY KEY, NAME TEXT, GAMECENTER TEXT, TYPE TEXT, "
    "LAPS INTEGER, PACK_ID INTEGER, ATLAS_PACK_ID INTEGER, SELECTOR_TEX TEXT, CAR_ID INTEGER, ROAD_ID "
    "INTEGER, URL_BACK TEXT, DATA TEXT, SOUND TEXT, PACK_REF INTEGER );",
    "CREATE INDEX IF NOT EXISTS main.trackPack ON tracks(PACK_ID);",
    "CREATE TABLE IF NOT EXISTS main.ghosts ( TRACK_ID INTEGER, TROPHIES INTEGER, TIME INTEGER, LAPTIMES "
    "TEXT, DATA TEXT )",
    "CREATE UNIQUE INDEX IF NOT EXISTS main.ghostIndex ON ghosts(TRACK_ID,TROPHIES);",
};

// The parameters are bound by position, so the column order here and the value list at the exec()
// call have to change together. The same holds for the other statements.
const char* const INSERT_CAR =
    "INSERT INTO main.cars (ID, NAME, SCALE, URL_IMAGE, URL_XML, SOUND, SOUND_PARAMS, "
    "COLORS, PACK_REF) VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char* const INSERT_ROAD =
    "INSERT INTO main.roads (ID,  URL_IMAGE, URL_XML, PACK_REF) VALUES ( ?, ?, ?, ? )";
const char* const INSERT_PACK =
    "INSERT INTO main.packs (ID, NAME, PREMIUM, GAMECENTER, URL_IMAGE, URL_XML, SELECTOR_TEX, LOCKED, BONUS, "
    "COMING_SOON, SOCIAL, SORT, PACK_ROOT, PACK_URL) VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? )";
// DATA is not named and stays NULL until the driver data fills it through UPDATE_GHOST.
const char* const INSERT_GHOST =
    "INSERT INTO main.ghosts (TRACK_ID, TROPHIES, TIME, LAPTIMES) VALUES ( ?, ?, ?, ? )";
// PACK_REF is not among the columns, so it stays NULL for tracks.
const char* const INSERT_TRACK =
    "INSERT INTO main.tracks (ID, NAME, GAMECENTER, PACK_ID, ATLAS_PACK_ID, TYPE, SELECTOR_TEX, CAR_ID, "
    "ROAD_ID, "
    "LAPS, URL_BACK, SOUND, DATA) VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? )";
const char* const UPDATE_GHOST = "UPDATE main.ghosts SET LAPTIMES=?, DATA=? WHERE TRACK_ID=? AND TROPHIES=?";

// The two ramp pieces draw a second sprite, placed by a companion library entry.
const char* const RAMP_PIECES[] = {"$17", "$18"};

// Changes the ASCII letters alone, whatever the locale, so UTF-8 bytes pass through untouched.
std::string lower(std::string TEXT) {
    for (char& c : TEXT)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return TEXT;
}

std::string upper(std::string TEXT) {
    for (char& c : TEXT)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return TEXT;
}

bool isWebAddress(const std::string& TEXT) {
    return lower(TEXT).starts_with("https://");
}

// Empty fields are kept and the result has at least one entry: "a,,b" gives three, and an empty
// text gives one empty field. The field count can therefore be used to check a line.
std::vector<std::string> split(const std::string& TEXT, char SEPARATOR) {
    std::vector<std::string> out(1);
    for (char c : TEXT) {
        if (c == SEPARATOR)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

std::string join(const std::vector<std::int64_t>& VALUES) {
    std::string out;
    for (std::size_t i = 0; i < VALUES.size(); ++i)
        out += (i ? "," : "") + std::to_string(VALUES[i]);
    return out;
}

// A whole number in 32 bits, white space around it allowed; nothing else is.
std::optional<int> wholeNumber(const std::string& TEXT) {
    // " 42 " gives 42. A text such as "12a" stops the parser before the end, a number beyond 32
    // bits sets the error, and a leading plus sign is not taken; each of these gives none.
    const std::string trimmed = UtilsString::trimWhitespaces(TEXT);
    int value = 0;
    const char* end = trimmed.data() + trimmed.size();
    auto [ptr, error] = std::from_chars(trimmed.data(), end, value);
    if (trimmed.empty() || error != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Takes 7 and "7" alike, since the driver data may write numbers as texts. A fraction, even 7.0, a
// boolean or a missing key gives none.
std::optional<int> jsonWholeNumber(const nlohmann::json& OBJECT, const char* KEY) {
    auto it = OBJECT.find(KEY);
    if (it == OBJECT.end()) return std::nullopt;
    if (it->is_string()) return wholeNumber(it->get<std::string>());
    if (it->is_number_integer()) {
        const auto value = it->get<std::int64_t>();
        if (value >= INT32_MIN && value <= INT32_MAX) return static_cast<int>(value);
    }
    return std::nullopt;
}

// Opened as binary so that the bytes arrive unchanged. An empty file gives an empty text, not
// none, and the callers have to check for that themselves.
std::optional<std::string> readFile(const std::filesystem::path& FILE) {
    std::ifstream in(FILE, std::ios::binary);
    if (!in.is_open()) return std::nullopt;
    std::stringstream data;
    data << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return data.str();
}

// An attribute's text, or NULL when the element lacks it.
SQLValue textOrNull(const pugi::xml_attribute& ATTRIBUTE) {
    return ATTRIBUTE ? SQLValue(std::string(ATTRIBUTE.value())) : SQLValue();
}

// A missing child gives an empty text, not NULL, unlike textOrNull() for attributes.
std::string childText(const pugi::xml_node& NODE, const char* NAME) {
    return NODE.child(NAME).text().get();
}

// Local sheets are read here; the answer still comes back later, through the main-thread queue, as a
// download's would. Only https leaves the machine: the sheet becomes a file the game ships.
void defaultFetch(const std::string& ADDRESS, Converter::Done DONE) {
    auto answer = [DONE](bool SUCCESS, std::string DATA) {
        platform::MainThreadQueue::instance().post([DONE, SUCCESS, DATA] { DONE(SUCCESS, DATA); });
    };
    // Tested before the general scheme check below, which would otherwise refuse https too.
    if (isWebAddress(ADDRESS)) {
        URLLoad::load(ADDRESS, [DONE](URLLoad* LOAD) { DONE(LOAD->success(), LOAD->data); });
        return;
    }
    // Catches addresses such as http or ftp, which would otherwise be tried as names of local
    // files.
    if (platform::URLRequest::hasScheme(ADDRESS)) {
        std::fprintf(stderr, "Converter: only https or a local file, refused %s\n", ADDRESS.c_str());
        answer(false, "");
        return;
    }
    auto data = readFile(ADDRESS);
    if (!data) std::fprintf(stderr, "Converter: cannot read %s\n", ADDRESS.c_str());
    answer(data.has_value(), data.value_or(""));
}

// The desktop build has no dialog: the choice is the proposal.
void desktopSaveDialog(const std::string&, const std::filesystem::path& PROPOSED, Converter::Chosen CHOSEN) {
    platform::MainThreadQueue::instance().post([PROPOSED, CHOSEN] { CHOSEN(PROPOSED); });
}

} // namespace

// Both hooks are static and replaceable, so they hold for every converter until resetSettings()
// puts the defaults back.
Converter::Fetch Converter::FETCH = defaultFetch;
Converter::SaveDialog Converter::SAVE_DIALOG = desktopSaveDialog;

// Repeats the initial values given above; a default changed in one place has to be changed in the
// other.
void Converter::resetSettings() {
    TIMES_SOURCE = "content/times.csv";
    DATA_FOLDER = "content";
    FETCH = defaultFetch;
    SAVE_DIALOG = desktopSaveDialog;
}

// The token lives as long as the converter. Callbacks hold a weak pointer to it and do nothing
// once it is gone, as their captured this would then point to a destroyed object.
Converter::Converter() : _alive(std::make_shared<bool>(true)) {}

// A converter destroyed in the middle of a run leaves no partial database behind.
Converter::~Converter() {
    discardTemporary();
}

// The text goes to the console and to standard output, flushed at once so that progress shows even
// when a line has no newline yet.
void Converter::append(const std::string& TEXT) {
    txt += TEXT;
    std::fputs(TEXT.c_str(), stdout);
    std::fflush(stdout);
}

void Converter::drawConsole(platform::Bitmap& TARGET) const {
    ConsoleOverlay::draw(txt, TARGET);
}

// Counts a problem that does not end the run. The database is still written, so the count is what
// tells a run with doubts from one without.
void Converter::warn(const std::string& TEXT) {
    ++_warnings;
    append("warning: " + TEXT + "\n");
}

// Ends the run for good: it reports the reason, removes the temporary database and sets STOPPED.
// The caller still has to return at once, because the connection is gone afterwards.
void Converter::stop(const std::string& REASON) {
    append("*** " + REASON + " ***\n");
    discardTemporary();
    _state = State::STOPPED;
}

// Closes the connection before deleting, so that the file is no longer in use and its open
// transaction is given up. It may be called repeatedly, as both the connection and the path are
// cleared. After a successful run the path is empty and nothing is deleted.
void Converter::discardTemporary() {
    if (_db) {
        _db->close();
        _db.reset();
    }
    if (_temporary.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(_temporary, ignored);
    std::filesystem::remove(_temporary.string() + "-journal", ignored);
    _temporary.clear();
}

void Converter::run() {
    // A converter runs once: nothing here leads back to IDLE, so a second call is ignored whether
    // the first run ended well or not.
    if (_state != State::IDLE) return;
    // Set before the dialog opens, so that an answer given at once finds the state it expects.
    _state = State::CHOOSING;
    append("Converter initialized\n");
    const platform::Platform* platform = platform::Platform::instance();
    const std::filesystem::path desktop =
        platform ? platform->folders().desktop
                 : platform::Folders::desktopDefaults(platform::Folders::executableFolder()).desktop;
    // The dialog may answer after the converter has been destroyed.
    std::weak_ptr<bool> alive = _alive;
    SAVE_DIALOG("Save database", desktop / "database.db",
                [this, alive](std::optional<std::filesystem::path> FILE) {
                    if (alive.lock()) onLocation(std::move(FILE));
                });
}

// A local source is looked up through ContentFolder. For a web source the trailing slashes are cut
// and the endpoint is added unless the address already ends with it, so a site's root and the full
// address lead to the same place.
std::string Converter::timesAddress() const {
    if (!isWebAddress(TIMES_SOURCE)) return ContentFolder::locate(TIMES_SOURCE).string();
    std::string address = TIMES_SOURCE;
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    if (!address.ends_with(TIMES_ENDPOINT)) address += TIMES_ENDPOINT;
    return address;
}

void Converter::onLocation(std::optional<std::filesystem::path> FILE) {
    // IDLE is accepted too, so a caller that already knows the file can start here without run().
    // Any later state means a repeated answer, which is dropped.
    if (_state != State::CHOOSING && _state != State::IDLE) return;
    // A cancelled choice ends the run without a message.
    if (!FILE || FILE->empty()) {
        _state = State::STOPPED;
        return;
    }
    _file = *FILE;
    // Has to come before FETCH: onTimesLoaded() ignores an answer in any other state, and a
    // replaced FETCH may answer before it returns.
    _state = State::LOADING;
    const std::string address = timesAddress();
    append("# loading times - " + address + "\n");
    std::weak_ptr<bool> alive = _alive;
    FETCH(address, [this, alive](bool SUCCESS, const std::string& DATA) {
        if (alive.lock()) onTimesLoaded(SUCCESS, DATA);
    });
}

void Converter::onTimesLoaded(bool SUCCESS, const std::string& DATA) {
    // A second answer to the same fetch finds another state and is ignored.
    if (_state != State::LOADING) return;
    if (!SUCCESS) {
        // No temporary file exists yet, so the state is set directly without stop().
        append("*** FAILED TO LOAD TIMES ***\n");
        _state = State::STOPPED;
        return;
    }
    append("times loaded\n");
    _state = State::WRITING;
    // On failure write() has already reported the reason and set STOPPED, so nothing is added
    // here.
    if (!write(DATA)) return;
    _state = State::FINISHED;
    append("# FINISHED");
}

// Runs one statement and waits for its answer, turning the connection's callback into a return
// value. A null result means the run has been stopped, with CONTEXT naming the record at fault, so
// each caller has to give up on it.
std::shared_ptr<const platform::SQLResult>
Converter::exec(const std::string& TEXT, platform::SQLParameters PARAMS, const std::string& CONTEXT) {
    if (!_db) return nullptr;
    // The callback refers to this local promise, which is sound because the function does not
    // return before the answer is in.
    std::promise<std::pair<std::shared_ptr<const platform::SQLResult>, std::optional<platform::SQLError>>>
        done;
    auto answer = done.get_future();
    _db->execute(
        TEXT, PARAMS,
        [&done](std::shared_ptr<const platform::SQLResult> RESULT, std::optional<platform::SQLError> ERROR) {
            done.set_value({std::move(RESULT), std::move(ERROR)});
        });
    // Works because write() gives the connection a function that runs its tasks on the spot. One
    // that queued the answer for this waiting thread would block here forever.
    auto [result, error] = answer.get();
    if (error || !result) {
        stop((CONTEXT.empty() ? "" : CONTEXT + ": ") +
             "statement failed: " + (error ? error->toString() : std::string("no result")) + " - " + TEXT);
        return nullptr;
    }
    return result;
}

// Creates the tables, reads and checks the sources, fills the tables and moves the file into
// place. Each failing step has called stop() by the time false is returned.
bool Converter::write(const std::string& SHEET) {
    append("# create database\n");
    // Written beside the chosen file and renamed over it once complete: a failed run keeps the old file.
    _temporary = _file.string() + ".part";
    std::error_code ignored;
    // Remains of an interrupted run are removed first. SQLite could take an old journal beside the
    // new file for one to roll back, so it goes too.
    std::filesystem::remove(_temporary, ignored);
    std::filesystem::remove(_temporary.string() + "-journal", ignored);
    if (_file.has_parent_path()) std::filesystem::create_directories(_file.parent_path(), ignored);

    // Each statement finishes before the next one starts: the connection's answers are awaited here.
    _db = std::make_unique<platform::SQLConnection>([](std::function<void()> TASK) { TASK(); });
    std::promise<std::optional<platform::SQLError>> opened;
    auto openAnswer = opened.get_future();
    const std::string refusal = _db->openAsync(
        _temporary, "create", std::nullopt,
        [&opened](std::optional<platform::SQLError> ERROR) { opened.set_value(std::move(ERROR)); });
    // A refusal is given as the return value, so it is checked before the wait below and the run
    // ends without waiting for an answer.
    if (!refusal.empty()) {
        stop("cannot create " + _temporary.string() + ": " + refusal);
        return false;
    }
    if (auto error = openAnswer.get()) {
        stop("cannot create " + _temporary.string() + ": " + error->toString());
        return false;
    }
    for (const char* statement : SCHEMA)
        if (!exec(statement)) return false;
    // One transaction: nothing is half-visible, and the run does not wait on the disk for every row.
    if (!exec("BEGIN")) return false;

    const std::filesystem::path exportFile = ContentFolder::locate(DATA_FOLDER) / "data.xml";
    append("# load data - " + exportFile.string() + "\n");
    const auto text = readFile(exportFile);
    if (!text) {
        stop("CANNOT READ " + exportFile.string());
        return false;
    }
    pugi::xml_document document;
    // The encoding is fixed to UTF-8, so pugixml does not guess it from the first bytes.
    const pugi::xml_parse_result parsed =
        document.load_buffer(text->data(), text->size(), pugi::parse_default, pugi::encoding_utf8);
    // A file can parse and still hold no root element, which the second test catches.
    if (!parsed || !document.document_element()) {
        stop("MALFORMED EXPORT " + exportFile.string() + ": " + parsed.description() + " at byte " +
             std::to_string(parsed.offset));
        return false;
    }

    // readSheet() is static and knows no converter, so its warnings are recognised by their prefix
    // and counted here. Lines it merely reports as skipped or replaced are logged without being
    // counted.
    const auto sheet = readSheet(SHEET, [this](const std::string& LINE) {
        if (LINE.starts_with("warning: ")) ++_warnings;
        append(LINE + "\n");
    });
    // An empty or foreign sheet, or an export without tracks, would replace a good database with an empty
    // one.
    if (sheet.empty()) {
        stop("THE TIMES SHEET HOLDS NO TRACK LINE: " + timesAddress());
        return false;
    }
    // Counted before a row is written, so an export with nothing in it stops with its own message.
    std::size_t packs = 0, tracks = 0;
    for (const auto& pack : document.document_element().child("packs").children("pack")) {
        ++packs;
        for ([[maybe_unused]] const auto& track : pack.child("tracks").children("track"))
            ++tracks;
    }
    if (packs == 0 || tracks == 0) {
        stop("THE EXPORT HOLDS NO " + std::string(packs == 0 ? "PACK" : "TRACK") + ": " +
             exportFile.string());
        return false;
    }
    // The order matters: the driver data updates ghost rows that writeExport() inserts, and would
    // find none if it ran first.
    if (!writeExport(document.document_element(), sheet)) return false;
    if (!importDriverData(sheet)) return false;
    if (!exec("COMMIT")) return false;

    // The database is closed before the rename, so that SQLite has finished with the file under
    // its old name.
    _db->close();
    _db.reset();
    std::error_code error;
    std::filesystem::rename(_temporary, _file, error);
    // stop() still deletes the temporary file here, as its path has not been cleared yet.
    if (error) {
        stop("CANNOT WRITE " + _file.string() + ": " + error.message());
        return false;
    }
    // The file now has its final name, so there is nothing left for the destructor to discard.
    _temporary.clear();
    return true;
}

// Writes cars, roads, and then each pack followed by its tracks, in the order of the export. Bad
// numbers, refused file names and unreadable race files stop the run; references to unknown ids
// and gaps in the sheet only warn.
bool Converter::writeExport(const pugi::xml_node& ROOT, const std::map<int, SheetLine>& SHEET) {
    // Ids first, so that a reference to a pack listed later is known.
    std::set<int> carIds, roadIds, packIds, trackIds;
    // An id that is no whole number is passed over silently here, as the loops below stop the run
    // when they reach it.
    for (const auto& car : ROOT.child("cars").children("car"))
        if (auto id = wholeNumber(car.attribute("id").value())) carIds.insert(*id);
    for (const auto& road : ROOT.child("roads").children("road"))
        if (auto id = wholeNumber(road.attribute("id").value())) roadIds.insert(*id);
    for (const auto& pack : ROOT.child("packs").children("pack"))
        if (auto id = wholeNumber(pack.attribute("id").value())) packIds.insert(*id);

    // A required whole number; a missing or malformed one stops the run.
    auto required = [this](const pugi::xml_node& NODE, const char* NAME, const std::string& WHAT) {
        // A missing attribute reads as an empty text in pugixml, so it fails as a malformed one
        // does.
        auto value = wholeNumber(NODE.attribute(NAME).value());
        if (!value)
            stop(WHAT + ": \"" + NAME + "\" is not a whole number (\"" + NODE.attribute(NAME).value() +
                 "\")");
        return value;
    };
    // An optional whole number; FALLBACK when absent, none (and the run stopped) when malformed.
    auto optional = [this](const pugi::xml_node& NODE, const char* NAME, const std::string& WHAT,
                           SQLValue FALLBACK) -> std::optional<SQLValue> {
        const pugi::xml_attribute attribute = NODE.attribute(NAME);
        // The two levels differ: an empty optional means the run was stopped, while a NULL value
        // inside it is a valid result for an absent attribute.
        if (!attribute) return FALLBACK;
        auto value = wholeNumber(attribute.value());
        if (!value) {
            stop(WHAT + ": \"" + NAME + "\" is not a whole number (\"" + attribute.value() + "\")");
            return std::nullopt;
        }
        return SQLValue(*value);
    };
    // A file name the game joins to a folder: one that would leave it is refused here, as the game would.
    auto safeName = [this](const pugi::xml_attribute& ATTRIBUTE, const char* LABEL, const std::string& WHAT) {
        const std::string name = ATTRIBUTE.value();
        // An empty name passes, and so does a missing attribute, which reads as empty. A null
        // reason from refusal() means the name is accepted.
        const char* why = name.empty() ? nullptr : platform::Folders::refusal(name);
        if (why) stop(WHAT + ": REFUSED " + LABEL + " FILE NAME \"" + name + "\" (" + why + ")");
        return !why;
    };
    // The second name is not tested when the first is refused, so stop() is called once.
    auto safeAtlas = [&](const pugi::xml_node& ATLAS, const std::string& WHAT) {
        return safeName(ATLAS.attribute("image"), "ATLAS IMAGE", WHAT) &&
               safeName(ATLAS.attribute("xml"), "ATLAS XML", WHAT);
    };
    auto checkPackRef = [&](const SQLValue& REF, const std::string& WHAT) {
        // NULL means that no pack is named and gives no warning. An unknown pack is still written
        // to the row as it stands.
        if (!REF.isNull() && !packIds.count(static_cast<int>(REF.asInt())))
            warn(WHAT + " names the unknown pack " + std::to_string(REF.asInt()));
    };

    int index = 0;
    for (const auto& car : ROOT.child("cars").children("car")) {
        // The position is given beside the id because the id itself may be missing or malformed,
        // as in "car  (car 3 of the export)".
        const std::string what = "car " + std::string(car.attribute("id").value()) + " (car " +
                                 std::to_string(++index) + " of the export)";
        auto id = required(car, "id", what);
        if (!id) return false;
        auto scale = required(car, "scale", what);
        if (!scale) return false;
        auto packRef = optional(car, "packRef", what, SQLValue());
        if (!packRef) return false;
        checkPackRef(*packRef, what);
        const pugi::xml_node atlas = car.child("atlas");
        const pugi::xml_node sound = car.child("sound");
        if (!safeAtlas(atlas, what)) return false;
        // Missing texts become empty strings in this row, while a missing packRef becomes NULL.
        // The sound parameters are stored in capitals, whatever the export uses.
        if (!exec(INSERT_CAR,
                  SQLPositional{*id, childText(car, "name"), *scale,
                                std::string(atlas.attribute("image").value()),
                                std::string(atlas.attribute("xml").value()), std::string(sound.text().get()),
                                upper(sound.attribute("params").value()), childText(car, "color"), *packRef},
                  what))
            return false;
    }

    index = 0;
    for (const auto& road : ROOT.child("roads").children("road")) {
        const std::string what = "road " + std::string(road.attribute("id").value()) + " (road " +
                                 std::to_string(++index) + " of the export)";
        auto id = required(road, "id", what);
        if (!id) return false;
        auto packRef = optional(road, "packRef", what, SQLValue());
        if (!packRef) return false;
        checkPackRef(*packRef, what);
        const pugi::xml_node atlas = road.child("atlas");
        if (!safeAtlas(atlas, what)) return false;
        if (!exec(INSERT_ROAD,
                  SQLPositional{*id, std::string(atlas.attribute("image").value()),
                                std::string(atlas.attribute("xml").value()), *packRef},
                  what))
            return false;
    }

    index = 0;
    for (const auto& pack : ROOT.child("packs").children("pack")) {
        const std::string what = "pack " + std::string(pack.attribute("id").value()) + " (pack " +
                                 std::to_string(++index) + " of the export)";
        auto id = required(pack, "id", what);
        if (!id) return false;
        // A pack without these attributes gets bonus 0 and order 99, so a sort by rising SORT puts
        // it after those with lower numbers.
        auto bonus = optional(pack, "bonus", what, SQLValue(0));
        if (!bonus) return false;
        auto order = optional(pack, "order", what, SQLValue(99));
        if (!order) return false;
        // The attribute has to be there but may be empty, as safeName() lets an empty name pass.
        if (!pack.attribute("packRoot")) {
            stop(what + " has no \"packRoot\"");
            return false;
        }
        const pugi::xml_node atlas = pack.child("atlas");
        if (!safeName(pack.attribute("packRoot"), "PACK ROOT", what) || !safeAtlas(atlas, what)) return false;
        const auto flag = [&](const char* NAME) {
            // The exact text "true" alone sets a flag; "1", "TRUE" or a missing attribute gives 0.
            return std::string(pack.attribute(NAME).value()) == "true" ? 1 : 0;
        };
        // LOCKED is written as 0 for each pack, whatever the export says.
        if (!exec(INSERT_PACK,
                  SQLPositional{*id, childText(pack, "name"), textOrNull(pack.attribute("premium")),
                                textOrNull(pack.attribute("gamecenter")),
                                textOrNull(atlas.attribute("image")), textOrNull(atlas.attribute("xml")),
                                childText(pack, "selectorTexture"), 0, *bonus, flag("coming"), flag("social"),
                                *order, std::string(pack.attribute("packRoot").value()),
                                textOrNull(pack.attribute("packUrl"))},
                  what))
            return false;

        // Tracks are written inside their pack's loop, which gives them PACK_ID and the default
        // for their atlas pack.
        for (const auto& track : pack.child("tracks").children("track")) {
            const std::string trackWhat =
                "track " + std::string(track.attribute("id").value()) + " of " + what;
            auto trackId = required(track, "id", trackWhat);
            if (!trackId) return false;
            auto carId = required(track, "carId", trackWhat);
            if (!carId) return false;
            auto roadId = required(track, "roadId", trackWhat);
            if (!roadId) return false;
            // A track that names no atlas pack uses the pack it is listed in.
            auto atlasPackId = optional(track, "atlasPackId", trackWhat, SQLValue(*id));
            if (!atlasPackId) return false;
            // Collected for the check at the end, which looks for sheet lines without a track.
            trackIds.insert(*trackId);
            if (!carIds.count(*carId)) warn(trackWhat + " names the unknown car " + std::to_string(*carId));
            if (!roadIds.count(*roadId))
                warn(trackWhat + " names the unknown road " + std::to_string(*roadId));
            checkPackRef(*atlasPackId, trackWhat + " (its atlas pack)");

            // Stays 0 without a sheet line. The track is still written but gets no ghost rows, so
            // driver data for it will find nothing to update.
            int laps = 0;
            if (auto line = SHEET.find(*trackId); line != SHEET.end()) {
                laps = line->second.laps;
                for (int k = 1; k <= 3; ++k) {
                    // times[0] is the target for one trophy and times[2] the one for three, so k
                    // is both the trophy count and the index plus one. The row also gets the
                    // target split into running lap times.
                    const int time = line->second.times[static_cast<std::size_t>(k - 1)];
                    if (!exec(INSERT_GHOST, SQLPositional{*trackId, k, time, join(lapTargets(laps, time))},
                              trackWhat))
                        return false;
                }
            } else {
                warn(trackWhat + " has no line in the times sheet: it gets 0 laps and no targets");
            }

            if (!safeName(track.attribute("sound"), "SOUND", trackWhat) ||
                !safeName(track.attribute("background"), "BACKGROUND", trackWhat))
                return false;
            const std::string file = track.attribute("data").value();
            append("load race data - " + file + "\n");
            // Tested before the name is joined to the race folder and opened. An empty name is
            // refused here, as a track needs its layout.
            if (!safeRaceFileName(file)) {
                stop(trackWhat + ": REFUSED RACE FILE NAME \"" + file + "\"");
                return false;
            }
            const std::filesystem::path raceFile = ContentFolder::locate(DATA_FOLDER) / "race" / file;
            std::string reason;
            const auto layoutText = readLayoutFile(raceFile, &reason);
            if (!layoutText) {
                // The heading depends on the exact reason text that readLayoutFile() gives, so a
                // change of that wording has to be made here as well. Any other reason is reported
                // as a malformed file.
                stop((reason == "it cannot be read" ? "CANNOT READ " : "MALFORMED RACE FILE ") +
                     raceFile.string() + (reason == "it cannot be read" ? "" : ": " + reason));
                return false;
            }
            // The ordered type keeps the keys in the order of the file, so the layout is written
            // back without being sorted.
            auto layout = parseLayout<nlohmann::ordered_json>(*layoutText, &reason);
            if (layout.is_discarded()) {
                stop("MALFORMED RACE FILE " + raceFile.string() + ": " + reason);
                return false;
            }
            auto rekeyed = rekeyLayout(std::move(layout), &reason);
            if (!rekeyed) {
                stop("MALFORMED RACE FILE " + raceFile.string() + ": " + reason);
                return false;
            }
            // The values follow INSERT_TRACK, whose order differs from that of the table: the pack
            // ids come before the type. The layout is stored as compact JSON text.
            if (!exec(INSERT_TRACK,
                      SQLPositional{*trackId, std::string(track.attribute("name").value()),
                                    textOrNull(track.attribute("gamecenter")), *id, *atlasPackId,
                                    std::string(track.attribute("type").value()),
                                    textOrNull(track.attribute("selectorTexture")), *carId, *roadId, laps,
                                    std::string(track.attribute("background").value()),
                                    textOrNull(track.attribute("sound")), rekeyed->dump()},
                      trackWhat))
                return false;
        }
    }

    // Sheet lines for tracks missing from the export are reported but write nothing, as targets
    // are inserted from the track loop.
    for (const auto& [trackId, line] : SHEET)
        if (!trackIds.count(trackId))
            warn("the times sheet has a line for track " + std::to_string(trackId) +
                 ", which the export does not have");
    return true;
}

// Reads the driver data, one JSON object a line in spite of the file's ending, and puts each into
// the ghost row of its track and trophy count. Needs the rows of writeExport() and works inside
// the same transaction.
bool Converter::importDriverData(const std::map<int, SheetLine>& SHEET) {
    const std::filesystem::path file = ContentFolder::locate(DATA_FOLDER) / "dataAI.csv";
    append("# load data - " + file.string() + "\n");
    const auto text = readFile(file);
    if (!text) {
        stop("CANNOT READ " + file.string());
        return false;
    }
    const auto lines = split(UtilsString::fixNewLines(*text), '\n');
    int dataLines = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        // Line numbers in messages count blank lines and comments too, so they match what an
        // editor shows.
        const std::string line = UtilsString::trimWhitespaces(lines[n]);
        if (line.empty() || line.front() == '#') continue;
        // Counts lines that are neither blank nor comments, even those skipped below, for the test
        // for an empty file at the end.
        ++dataLines;
        const std::string where = "dataAI.csv line " + std::to_string(n + 1);
        // The text is checked before it is parsed, and a refusal is reported with its reason,
        // which the parser's own failure below does not give.
        if (const std::string why = layoutTextRefusal(line); !why.empty()) {
            stop("MALFORMED " + where + ": " + why);
            return false;
        }
        // With exceptions turned off, a syntax error gives a discarded value instead of throwing.
        const auto object = nlohmann::json::parse(line, nullptr, false);
        if (object.is_discarded()) {
            stop("MALFORMED " + where);
            return false;
        }
        // Valid JSON of another kind, such as a list, is skipped with a warning, while broken JSON
        // stops the run.
        if (!object.is_object()) {
            warn(where + " is not an object, skipped");
            continue;
        }
        const auto trackId = jsonWholeNumber(object, "trackId");
        const auto target = jsonWholeNumber(object, "trophyTarget");
        const auto lapTimes = object.find("lapTimes");
        if (!trackId || !target || lapTimes == object.end() || !lapTimes->is_string()) {
            stop("MALFORMED " + where +
                 ": it needs whole numbers trackId and trophyTarget and a lapTimes text");
            return false;
        }
        const std::string times = lapTimes->get<std::string>();
        // LAPTIMES replaces the evenly spread times computed from the sheet, and DATA receives the
        // whole trimmed line as it was read.
        auto result = exec(UPDATE_GHOST, SQLPositional{times, line, *trackId, *target}, where);
        if (!result) return false;
        // No row matches when the track has no sheet line or the target is not 1, 2 or 3, the
        // counts that writeExport() inserts.
        if (result->rowsAffected == 0) {
            warn(where + ": track " + std::to_string(*trackId) + " has no target for " +
                 std::to_string(*target) + " trophies, nothing changed");
            continue;
        }
        // The checks from here on come after the update and only warn, so the row keeps the new
        // values. An empty lapTimes gives one empty entry and is reported as not whole.
        const auto entries = split(times, ',');
        bool whole = true;
        for (const auto& entry : entries)
            whole = whole && wholeNumber(entry).has_value();
        if (!whole) warn(where + ": lapTimes \"" + times + "\" is not a list of whole numbers");
        // Compares the number of lap times with the laps in the sheet: two entries for a track of
        // three laps give a warning.
        if (auto sheet = SHEET.find(*trackId);
            sheet != SHEET.end() && static_cast<int>(entries.size()) != sheet->second.laps)
            warn(where + ": " + std::to_string(entries.size()) + " lap times for track " +
                 std::to_string(*trackId) + ", which has " + std::to_string(sheet->second.laps) + " laps");
    }
    // A broken download leaves an empty file: shipping it would race every track against an untuned driver.
    if (dataLines == 0) {
        stop("THE DRIVER DATA HOLDS NO LINE: " + file.string());
        return false;
    }
    return true;
}

// Turns the sheet's text into one entry per track, sorted by id. Bad lines are left out and
// reported to LOG, which may be empty; the caller decides what an empty result means.
std::map<int, Converter::SheetLine> Converter::readSheet(const std::string& TEXT, const Log& LOG) {
    std::map<int, SheetLine> out;
    const auto lines = split(UtilsString::fixNewLines(TEXT), '\n');
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        if (UtilsString::trimWhitespaces(line).empty()) continue;
        const std::string where = "times line " + std::to_string(n + 1);
        const auto fields = split(line, ',');
        std::vector<int> numbers;
        // Fields that are negative or no number are dropped, so the count falls short of five and
        // the line is skipped below. The line "7,3,900,800,700" gives track 7 with 3 laps and its
        // three times.
        for (const auto& field : fields)
            if (auto number = wholeNumber(field); number && *number >= 0) numbers.push_back(*number);
        if (fields.size() != 5 || numbers.size() != 5) {
            if (LOG) LOG(where + " skipped, not five whole numbers: " + line);
            continue;
        }
        // Limits the laps before they set the length of the lists made by lapTargets().
        if (numbers[1] < 1 || numbers[1] > MAX_LAPS) {
            if (LOG) LOG(where + " skipped, a race has 1 to " + std::to_string(MAX_LAPS) + " laps: " + line);
            continue;
        }
        const SheetLine sheetLine{numbers[0], numbers[1], {numbers[2], numbers[3], numbers[4]}};
        // More trophies need a faster time, so each time has to be below the one before, and equal
        // ones warn too. The line is kept all the same.
        if (LOG && !(sheetLine.times[0] > sheetLine.times[1] && sheetLine.times[1] > sheetLine.times[2]))
            LOG("warning: " + where + ": the times do not fall from one trophy to three: " + line);
        if (LOG && out.count(sheetLine.trackId))
            LOG(where + " replaces the earlier line of track " + std::to_string(sheetLine.trackId));
        // The last line of a track wins.
        out[sheetLine.trackId] = sheetLine;
    }
    return out;
}

// Spreads a target time evenly over the laps, as the running time at the end of each. For 3 laps
// and a time of 100 the results are 203 / 6 = 33, 403 / 6 = 67 and 603 / 6 = 100. The last entry
// equals TIME, and 0 laps give an empty list without a division.
std::vector<std::int64_t> Converter::lapTargets(int LAPS, int TIME) {
    std::vector<std::int64_t> out;
    // l * TIME / LAPS rounded with halves up, in whole numbers: floor((2 * l * TIME + LAPS) / (2 * LAPS)).
    const std::int64_t laps = LAPS;
    for (std::int64_t l = 1; l <= laps; ++l) {
        // Computed in 64 bits, as twice the laps times the time could exceed an int.
        const std::int64_t twice = 2 * l * TIME + laps;
        const std::int64_t divisor = 2 * laps;
        std::int64_t value = twice / divisor;
        // C++ division rounds towards zero, so a negative quotient with a remainder is lowered by
        // one to get the floor. For 3 laps and a time of -4, lap 1 gives -5 / 6 = 0 and is
        // corrected to -1.
        if (twice % divisor != 0 && twice < 0) --value;
        out.push_back(value);
    }
    return out;
}

// Turns the layout's library from a list into an object keyed by each element's id, so that a
// piece can be found by name. The rest of the layout stays as it was. On failure the result is
// empty and ERROR, when given, holds the reason.
std::optional<nlohmann::ordered_json> Converter::rekeyLayout(nlohmann::ordered_json LAYOUT,
                                                             std::string* ERROR) {
    auto fail = [ERROR](const std::string& REASON) -> std::optional<nlohmann::ordered_json> {
        if (ERROR) *ERROR = REASON;
        return std::nullopt;
    };
    if (!LAYOUT.is_object()) return fail("the layout is not an object");
    auto library = LAYOUT.find("library");
    if (library == LAYOUT.end() || !library->is_array()) return fail("its library is not a list");
    nlohmann::ordered_json keyed = nlohmann::ordered_json::object();
    for (const auto& element : *library) {
        // The tests run from left to right, so "id" is read only from an object that has it.
        if (!element.is_object() || !element.contains("id") || !element["id"].is_string())
            return fail("a library element has no id text");
        const std::string id = element["id"].get<std::string>();
        // The element keeps its own id inside as well. When an id is repeated, the later element
        // replaces the earlier one.
        keyed[id] = element;
        for (const char* ramp : RAMP_PIECES) {
            if (id != ramp) continue;
            // A piece "$17" at x 10 and y 20 also gets an entry "$17_fix" holding that id and the
            // same x and y. A coordinate the piece lacks is left out of the companion too.
            nlohmann::ordered_json fix = {{"id", id + "_fix"}};
            if (element.contains("x")) fix["x"] = element["x"];
            if (element.contains("y")) fix["y"] = element["y"];
            keyed[id + "_fix"] = std::move(fix);
        }
    }
    *library = std::move(keyed);
    return LAYOUT;
}

// Accepts a single name without folders. The pair ".." is refused anywhere, so "a..b" fails as
// well, and a zero byte is refused because system calls would end the name there.
bool Converter::safeRaceFileName(const std::string& NAME) {
    return !NAME.empty() && NAME.find('/') == std::string::npos && NAME.find('\\') == std::string::npos &&
           NAME.find("..") == std::string::npos && NAME.find('\0') == std::string::npos;
}
