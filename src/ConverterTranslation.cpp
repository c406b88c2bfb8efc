/*
 * Fetches a translation spreadsheet as CSV, turns it into one JSON object per language and
 * replaces the translation file with the result. Control runs from run() through load() to FETCH,
 * whose answer enters onLoaded(), which parses with sheetToLanguages() and writes only if no error
 * was counted. The parser is a pure step that reports through its log callback and error counter,
 * while onLoaded() does the file work. The statics SOURCE, EMBED_FOLDER and FETCH are read when a
 * run starts, so they must be set before run().
 */
#include "ConverterTranslation.h"

#include "ConsoleOverlay.h"
#include "ContentFolder.h"
#include "platform/MainThreadQueue.h"
#include "translations/Translation.h"
#include "utils/URLLoad.h"
#include "utils/UtilsString.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

// Either a path that ContentFolder::locate resolves, or an https host to which load() adds
// ENDPOINT.
std::string ConverterTranslation::SOURCE = "content/translations.csv";
const std::string ConverterTranslation::ENDPOINT = "/skidloop/translations.php";
std::string ConverterTranslation::EMBED_FOLDER;

namespace {

// Changes ASCII letters only: the bytes of a multi-byte UTF-8 character fall outside a-z and pass
// through intact, whatever the locale.
std::string upper(std::string TEXT) {
    for (char& c : TEXT)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return TEXT;
}

std::string lower(std::string TEXT) {
    for (char& c : TEXT)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return TEXT;
}

bool isWebAddress(const std::string& TEXT) {
    return lower(TEXT).starts_with("https://");
}

// Local sheets are read here; the answer still comes back later, through the main-thread queue, as a
// download's would. Only https leaves the machine: the sheet becomes a file the game ships.
void defaultFetch(const std::string& URL, ConverterTranslation::Done DONE) {
    // DONE and DATA are captured by value because the posted closure runs after defaultFetch has
    // returned and its locals are gone.
    auto answer = [DONE](bool SUCCESS, std::string DATA) {
        platform::MainThreadQueue::instance().post([DONE, SUCCESS, DATA] { DONE(SUCCESS, DATA); });
    };
    if (isWebAddress(URL)) {
        URLLoad::load(URL, [DONE](URLLoad* LOAD) { DONE(LOAD->success(), LOAD->data); });
        return;
    }
    // Must follow the https test, since what still carries a scheme here is one to refuse, not a
    // file name.
    if (platform::URLRequest::hasScheme(URL)) {
        std::fprintf(stderr, "ConverterTranslation: only https or a local file, refused %s\n", URL.c_str());
        answer(false, "");
        return;
    }
    // Binary mode hands the parser the file's bytes without line-end translation.
    std::ifstream in(URL, std::ios::binary);
    if (!in.is_open()) {
        std::fprintf(stderr, "ConverterTranslation: cannot read %s\n", URL.c_str());
        answer(false, "");
        return;
    }
    std::stringstream data;
    data << in.rdbuf();
    answer(true, data.str());
}

} // namespace

ConverterTranslation::Fetch ConverterTranslation::FETCH = defaultFetch;

// The flag's value is never read; what counts is its lifetime, which ends with this object and so
// tells a late answer that nobody is left to receive it.
ConverterTranslation::ConverterTranslation() : _alive(std::make_shared<bool>(true)) {}

ConverterTranslation::~ConverterTranslation() = default;

void ConverterTranslation::append(const std::string& TEXT) {
    txt += TEXT;
    std::fputs(TEXT.c_str(), stdout);
    std::fflush(stdout);
}

void ConverterTranslation::drawConsole(platform::Bitmap& TARGET) const {
    ConsoleOverlay::draw(txt, TARGET);
}

void ConverterTranslation::run() {
    _running = true;
    append("ConverterTranslation initialized\n");
    // With no embed folder the output is the game's own translation file; otherwise it is
    // "translation.json" inside that folder.
    _file = EMBED_FOLDER.empty() ? Translation::FILE_PATH
                                 : (std::filesystem::path(EMBED_FOLDER) / "translation.json").string();
    load();
}

void ConverterTranslation::load() {
    std::string address = isWebAddress(SOURCE) ? SOURCE : ContentFolder::locate(SOURCE).string();
    if (isWebAddress(SOURCE)) {
        // ENDPOINT brings its own leading slash, so a host written with one or several trailing
        // slashes still yields a single one.
        while (!address.empty() && address.back() == '/')
            address.pop_back();
        address += ENDPOINT;
    }
    append("# loading spreadsheet - " + address + "\n");
    if (isWebAddress(SOURCE)) {
        // The millisecond stamp makes each request's address differ, so a cache does not answer
        // with an older sheet. It is added after the console line, which shows the plain address,
        // and only for the web, as a local path would no longer name the file.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
        address += "?cache=" + std::to_string(ms);
    }
    // A weak pointer, because a strong one held by the callback would keep the flag alive and let
    // the answer reach a destroyed object.
    std::weak_ptr<bool> alive = _alive;
    FETCH(address, [this, alive](bool SUCCESS, const std::string& DATA) {
        if (alive.lock()) onLoaded(SUCCESS, DATA);
    });
}

void ConverterTranslation::onLoaded(bool SUCCESS, const std::string& DATA) {
    // Cleared before any check, so every early return below also ends the run.
    _running = false;
    if (!SUCCESS) {
        append("*** FAILED TO LOAD TRANSLATIONS ***\n");
        return;
    }
    append("translations loaded\n");
    _errors = 0;
    const nlohmann::ordered_json languages = sheetToLanguages(
        DATA, [this](const std::string& LINE) { append(LINE + "\n"); }, &_errors);
    // A sheet that lost texts (a broken download, an error page) must not replace the file the game reads.
    if (_errors > 0) {
        append("*** THE SHEET IS BROKEN, " + _file + " IS KEPT ***\n");
        return;
    }
    // Indent -1 writes compact JSON, and the replace handler swaps invalid UTF-8 for U+FFFD where
    // the default would throw.
    const std::string text = languages.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);

    // Written beside and renamed over, so a failed write never leaves half a file for the game to read.
    const std::filesystem::path target(_file);
    // Same folder as the target, so the rename stays within one file system.
    const std::filesystem::path temporary = target.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes the buffer, so the test below also sees a write that fails only at the
        // end, such as on a full disk; a failed open shows there too.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            append("*** FAILED TO WRITE " + _file + " ***\n");
            return;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        append("*** FAILED TO WRITE " + _file + " ***\n");
        return;
    }
    _completed = true;
    append("COMPLETED\n");
}

// The first ID row names the languages, and object i takes its texts from column i + 1 of the rows
// below. "ID,en,de" followed by "play,Play,Los" gives en PLAY = "Play" and de PLAY = "Los".
nlohmann::ordered_json ConverterTranslation::sheetToLanguages(const std::string& CSV, const Log& LOG,
                                                              int* ERRORS) {
    int errors = 0;
    // Errors are counted even without a LOG, and they alone make onLoaded() keep the old file;
    // warnings are just reported.
    auto problem = [&](const std::string& LINE, bool ERROR) {
        if (ERROR) ++errors;
        if (LOG) LOG((ERROR ? "error: " : "warning: ") + LINE);
    };

    // Every quote flips quoting, so an odd count means one was never closed and the rest of the sheet ran
    // into a single cell.
    if (std::count(CSV.begin(), CSV.end(), '"') % 2 != 0)
        problem("a quote is never closed; the sheet's last rows are lost in one cell", true);

    nlohmann::ordered_json languages = nlohmann::ordered_json::array();
    bool haveIds = false;
    std::map<std::string, std::size_t> seenRows;
    const auto rows = UtilsString::CSVtoArray(CSV);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto& row = rows[r];
        const std::string line = "line " + std::to_string(r + 1);
        if (row.empty() || row[0].empty()) continue;
        const std::string key = upper(row[0]);

        if (key == "ID") {
            if (haveIds) {
                problem(line + ": a second ID row, ignored", true);
                continue;
            }
            haveIds = true;
            // Stops at the first empty heading, which keeps objects and columns in step:
            // "ID,en,,de" yields en alone.
            for (std::size_t c = 1; c < row.size() && !row[c].empty(); ++c) {
                const std::string code = lower(row[c]);
                if (std::find(Translation::LANGUAGES.begin(), Translation::LANGUAGES.end(), code) ==
                        Translation::LANGUAGES.end() &&
                    code != "mx")
                    problem(line + ": column " + std::to_string(c + 1) + " has the unknown language \"" +
                                row[c] + "\"; the game never asks for it",
                            false);
                // An unknown language is still added, spelled as in the sheet. The font and brake
                // values are defaults that the two settings rows may overwrite.
                languages.push_back({{"language", row[c]},
                                     {"font", "fontLatin"},
                                     {"brake_on_whitespaces_only", true},
                                     {"translations", nlohmann::ordered_json::object()}});
            }
            continue;
        }
        if (!haveIds) continue;

        if (seenRows.count(key))
            problem(line + ": " + key + " repeats line " + std::to_string(seenRows[key] + 1) +
                        ", the later wins",
                    false);
        seenRows[key] = r;

        std::string missing, empty;
        for (std::size_t i = 0; i < languages.size(); ++i) {
            auto& object = languages[i];
            const std::string code = object["language"].get<std::string>();
            // With three languages, a row of three cells (key and two texts) ends at i = 2, since
            // 2 + 1 >= 3, and the third language is listed as missing.
            if (i + 1 >= row.size()) {
                missing += " " + code;
                continue;
            }
            const std::string& cell = row[i + 1];
            if (key == "ID_FONT") {
                object["font"] = cell;
            } else if (key == "BRAKE_ON_WHITESPACES_ONLY") {
                object["brake_on_whitespaces_only"] = lower(cell) == "true";
            } else {
                // Trimmed before the test, so a cell of nothing but whitespace counts as empty.
                std::string text = UtilsString::trimWhitespaces(cell);
                // An empty cell is a text nobody wrote: leaving it out keeps the earlier language's text (in
                // the end the English one) instead of blanking it on screen.
                if (text.empty()) {
                    empty += " " + code;
                    continue;
                }
                object["translations"][key] = std::move(text);
            }
        }
        if (!missing.empty()) problem(line + ": " + key + " has no cell for" + missing, false);
        if (!empty.empty()) problem(line + ": " + key + " is empty for" + empty + ", left out", false);
    }
    if (!haveIds) problem("the sheet has no ID row, so no language", true);
    const bool anyText = std::any_of(languages.begin(), languages.end(),
                                     [](const auto& L) { return !L["translations"].empty(); });
    if (haveIds && !anyText) problem("the sheet holds no text", true);
    // Adds to the caller's counter instead of setting it, so the caller must zero it first.
    if (ERRORS) *ERRORS += errors;
    return languages;
}
