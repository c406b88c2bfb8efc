#pragma once
// Developer tool of the desktop build (key F2, and `skidloop-tools translations`): turns the translation
// sheet, a CSV export with one column per language, into translation.json, the file Translation reads.
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace platform {
class Bitmap;
}

class ConverterTranslation {
public:
    using Done = std::function<void(bool SUCCESS, const std::string& DATA)>;
    // Fetches an address and answers later, never inside the call.
    using Fetch = std::function<void(const std::string& URL, Done DONE)>;
    using Log = std::function<void(const std::string& LINE)>;

    // Where the sheet comes from: a local CSV file, or the developer's web host as an https address, whose
    // sheet endpoint is HOST + ENDPOINT. A relative file is found as ContentFolder::locate finds it.
    static std::string SOURCE;
    static const std::string ENDPOINT;
    // The folder the file is written to; empty: beside the game's own translation file.
    static std::string EMBED_FOLDER;
    // Test hook; the default reads local files, asks URLLoad for https and refuses every other scheme.
    static Fetch FETCH;

    ConverterTranslation();
    ~ConverterTranslation();
    ConverterTranslation(const ConverterTranslation&) = delete;
    ConverterTranslation& operator=(const ConverterTranslation&) = delete;

    // The log console's text; every line also goes to standard output.
    std::string txt;
    // The console as the window shows it, drawn as the database converter's is.
    void drawConsole(platform::Bitmap& TARGET) const;
    // Between run() and the sheet's outcome: the console shows.
    bool running() const { return _running; }

    // Opens the console, fixes the output file and starts loading the sheet.
    void run();
    // The download's outcome: builds and writes the file, unless the sheet lost texts. The command line enters
    // here with the sheet.
    void onLoaded(bool SUCCESS, const std::string& DATA);
    // True once the file was written; problems the sheet had are counted, and one that loses texts writes
    // nothing.
    bool completed() const { return _completed; }
    int errors() const { return _errors; }
    const std::string& file() const { return _file; }
    void setFile(const std::string& FILE) { _file = FILE; }

    // The sheet as the file's language list. LOG gets one line per problem; ERRORS counts the ones that lose
    // texts (a broken quote, a second "ID" row), not the ones the reader covers with the English text.
    static nlohmann::ordered_json sheetToLanguages(const std::string& CSV, const Log& LOG,
                                                   int* ERRORS = nullptr);

private:
    void append(const std::string& TEXT);
    void load();

    std::string _file;
    bool _completed = false;
    bool _running = false;
    int _errors = 0;
    std::shared_ptr<bool> _alive;
};
