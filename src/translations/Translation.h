#pragma once
// Every text the game shows, by name, with its English default; setLanguage replaces them from the
// application's translation.json. Static only: there is one table for the whole process.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The text entries and their built-in English defaults ("\n" is a line feed). One list feeds the
// declarations, the definitions and the by-name table, so a name can never miss its lookup.
#define SKIDLOOP_TRANSLATION_TEXTS(X)                                                                        \
    X(MAIN_PLAY, "play")                                                                                     \
    X(PACKS_SIGN_IN, "sign in")                                                                              \
    X(PACKS_GET_MORE_TROPHIES, "get # more\ntrophies")                                                       \
    X(PACKS_LOCKED, "locked")                                                                                \
    X(PACKS_COMPLETED, "completed")                                                                          \
    X(TRACKS_COMPLETE_TRACKS, "complete\nall tracks")                                                        \
    X(TRACKS_PACK_TIME, "pack\ntime")                                                                        \
    X(GAME_START_SELECTED_CHALLENGE, "selected challenge")                                                   \
    X(GAME_START_MY_TIME, "my time:")                                                                        \
    X(GAME_TARGET_COMPLETE, "win selected challenge to complete track")                                      \
    X(GAME_TARGET_1, "finish first to\nget 1 trophy")                                                        \
    X(GAME_TARGET_2, "finish first to\nget 2 trophies")                                                      \
    X(GAME_TARGET_3, "finish first to\nget 3 trophies")                                                      \
    X(GAME_TARGET_4, "beat your\npersonal record")                                                           \
    X(GAME_LAST_LAP, "last lap")                                                                             \
    X(GAME_PRESS_TO_RESUME, "press to\nresume\nrace")                                                        \
    X(GAME_NO_DRAG, "no need to drag\nyour finger")                                                          \
    X(GAME_TUTORIAL, "tutorial")                                                                             \
    X(GAME_SOUND_0, "mute")                                                                                  \
    X(GAME_SOUND_1, "sound effects only")                                                                    \
    X(GAME_SOUND_2, "music & sound effects")                                                                 \
    X(GAME_TUT0_TITLE, "how to play")                                                                        \
    X(GAME_TUT0_TEXT1, "press anywhere to accelerate")                                                       \
    X(GAME_TUT0_TEXT2, "release to\nbrake")                                                                  \
    X(GAME_END_EPIC, "epic")                                                                                 \
    X(GAME_END_NICE, "nice")                                                                                 \
    X(GAME_END_FINE, "fine")                                                                                 \
    X(GAME_END_OOPS, "oops")                                                                                 \
    X(GAME_END_EQUAL_PB, "equaled\npersonal record")                                                         \
    X(GAME_END_NEW_PB, "new personal\nrecord")                                                               \
    X(GAME_END_AGAIN_1, "race again to\nget 1 trophy")                                                       \
    X(GAME_END_AGAIN_2, "race again to\nget 2 trophies")                                                     \
    X(GAME_END_AGAIN_3, "race again to\nget 3 trophies")                                                     \
    X(GAME_END_COMPLETED, "track completed")                                                                 \
    X(GAME_END_LOSE, "no record\ntry again")                                                                 \
    X(GAME_END_TRACK_UNLOCKED, "new track unlocked")                                                         \
    X(GAME_END_PACK_UNLOCKED, "# unlocked")                                                                  \
    X(GAME_END_SHARE, "share")                                                                               \
    X(HELP_PUBLISHED, "published by")                                                                        \
    X(HELP_DEVELOPED, "developed by")                                                                        \
    X(HELP_POWERED, "powered by")                                                                            \
    X(ERROR_INTERNET_TITLE, "Cannot connect to Internet")                                                    \
    X(ERROR_INTERNET_MESSAGE, "The internet connection\nseems to be offline")                                \
    X(ERROR_INTERNET_OK, "OK")                                                                               \
    X(NOTIFY_TITLE, "Skid Loop")                                                                             \
    X(NOTIFY_NEXT, "Next")                                                                                   \
    X(NOTIFY_TEXT0, "Your cars are warmed up. Time for a race!")                                             \
    X(NOTIFY_TEXT1, "New records are waiting to be set!")                                                    \
    X(NOTIFY_TEXT2, "Can you beat your best time today?")                                                    \
    X(GAME_ESP_ON, "esp on")                                                                                 \
    X(GAME_ESP_OFF, "esp off")                                                                               \
    X(GAME_TUT1_TITLE, "taking curves")                                                                      \
    X(GAME_TUT1_TEXT1, "brake before\nthe curves")                                                           \
    X(GAME_TUT1_TEXT2, "too fast and\nyou fly off")                                                          \
    X(GAME_END_COLLECT, "collect trophies\nto unlock packs")                                                 \
    X(GAME_END_LOSE_1, "so close\ntry again for 1 trophy")                                                   \
    X(GAME_END_LOSE_2, "so close\ntry again for 2 trophies")                                                 \
    X(GAME_END_LOSE_3, "so close\ntry again for 3 trophies")                                                 \
    X(PACK0, "green\nmeadows")                                                                               \
    X(PACK1, "desert\ncanyon")                                                                               \
    X(PACK2, "frozen\npeaks")                                                                                \
    X(PACK3, "twilight\ncity")                                                                               \
    X(PACK4, "sunny\nharbour")                                                                               \
    X(PACK5, "volcano\nnight")                                                                               \
    X(PACK6, "steel\ndocks")                                                                                 \
    X(PACK7, "autumn\nwoods")                                                                                \
    X(PACK8, "moon\nbase")                                                                                   \
    X(PACK9, "toy\nroom")                                                                                    \
    X(PACK99, "neon\nstation")

// The track name lists, eleven names each, item i naming the track whose id mod 100 is i.
#define SKIDLOOP_TRANSLATION_LISTS(X)                                                                        \
    X(TRACKS0, "first lap", "barn loop", "hay bales", "clover bend", "windmill run", "duck pond",            \
      "tractor trail", "sheep crossing", "orchard hill", "scarecrow curve", "harvest sprint")                \
    X(TRACKS1, "dusty start", "cactus corner", "red rocks", "dry creek", "mesa loop", "rattlesnake pass",    \
      "sandstone arch", "mirage mile", "vulture ridge", "canyon drop", "sunset gulch")                       \
    X(TRACKS2, "fresh powder", "icicle bend", "frosty loop", "snowman hill", "glacier run", "polar circuit", \
      "blizzard pass", "frozen lake", "avalanche alley", "igloo corner", "northern lights")                  \
    X(TRACKS3, "main street", "rush hour", "lamplight lane", "bridge loop", "rooftop run", "taxi rank",      \
      "old town", "tunnel vision", "skyline drive", "last tram", "city circuit")                             \
    X(TRACKS4, "sandy start", "lighthouse loop", "seagull bay", "long pier", "surf point", "boathouse bend", \
      "coral reef", "palm beach", "turning tide", "shipwreck cove", "harbour lights")                        \
    X(TRACKS5, "hot start", "ember road", "lava flow", "ash cloud", "magma bend", "crater rim",              \
      "obsidian loop", "fire pit", "smoke signal", "molten mile", "eruption")                                \
    X(TRACKS6, "loading bay", "crane corner", "container maze", "rivet run", "forklift loop", "dry dock",    \
      "girder bend", "cargo rush", "harbour wall", "night shift", "heavy lift")                              \
    X(TRACKS7, "falling leaves", "acorn alley", "mushroom ring", "old oak", "fox den", "misty hollow",       \
      "pine needles", "chestnut bend", "owl woods", "golden glade", "forest finale")                         \
    X(TRACKS8, "lift off", "crater hop", "low gravity", "dark side", "moon dust", "rover trail",             \
      "earthrise", "sea of calm", "star dock", "orbit loop", "eclipse")                                      \
    X(TRACKS9, "rug rally", "block tower", "teddy turn", "crayon curve", "puzzle piece", "marble run",       \
      "toy box", "under the bed", "train set", "robot alley", "bedtime")                                     \
    X(TRACKS99, "docking bay", "laser loop", "warp tunnel", "neon ring", "zero g", "reactor core",           \
      "airlock", "hyperdrive", "star gate", "pulse bend", "galaxy grand prix")

class Translation {
public:
    Translation() = delete;

    static constexpr std::size_t TRACK_NAMES = 11;
    using TrackNames = std::array<std::string, TRACK_NAMES>;

    // Goes into the cached text atlases' names, so a new text set never reuses old pictures.
    static int32_t VERSION;
    // Lower-case code of the current language.
    static std::string language;
    // false lets the text layout break an over-long line between any two characters.
    static bool BRAKE_ON_WHITELINES_ONLY;
    // Set from the file; nothing else reads them.
    static bool RIGHT_TO_LEFT;
    static bool SWAP_PERCENT;
    // Names of the embedded display fonts; FONT never leaves FONT_LATIN (the file's "font" is carried only).
    static std::string FONT_LATIN;
    static std::string FONT;
    // Where setLanguage reads the file; start-up points it into the application folder.
    static std::string FILE_PATH;

    // The codes the game accepts from the device, also the order setLanguageNext cycles through.
    static const std::vector<std::string> LANGUAGES;

#define SKIDLOOP_TRANSLATION_DECLARE(NAME, ...) static std::string NAME;
    SKIDLOOP_TRANSLATION_TEXTS(SKIDLOOP_TRANSLATION_DECLARE)
#undef SKIDLOOP_TRANSLATION_DECLARE
#define SKIDLOOP_TRANSLATION_DECLARE(NAME, ...) static TrackNames NAME;
    SKIDLOOP_TRANSLATION_LISTS(SKIDLOOP_TRANSLATION_DECLARE)
#undef SKIDLOOP_TRANSLATION_DECLARE

    // Applies every object of the file whose "language" matches ID (any case); a file that is missing or
    // broken is logged and leaves the texts as they are. language takes the lower-cased ID in any case.
    static void setLanguage(const std::string& ID);
    // en -> de -> es -> ... -> pt -> en; any other current code goes to en.
    static void setLanguageNext();
    // The code the game starts in: "en" on the desktop, else the first preferred language's first two
    // letters when the game supports them, else "en".
    static std::string chooseLanguage(const std::vector<std::string>& PREFERRED, bool DESKTOP);

    // Resolves the first plural choice "$[one|two|other]" and then the first "#" with VAL.
    static std::string insertNumber(const std::string& STRING, int32_t VAL);
    // "$N" -> line feed, "$R" -> carriage return, then the root Unicode lower-casing when asked.
    static std::string sanitize(const std::string& STR, bool FORCE_LOWERCASE);
    // Distinct characters (line ends left out) of the base set ("0123456789+-:." unless ADDITIONAL is
    // given) joined with the texts the glyph font FONT shows on PAGE; PAGE "all" takes every text.
    static std::u16string getCharacters(const std::string& PAGE, const std::string& FONT,
                                        const std::u16string* ADDITIONAL = nullptr);

    // Entry lookups by name (case-sensitive); nullptr when there is no such entry.
    static std::string* getText(std::string_view NAME);
    static TrackNames* getList(std::string_view NAME);
    // A pack's display name ("PACK" + id) and a track's ("TRACKS" + pack id, item id mod 100); "" when
    // the game has no such name.
    static std::string getPackName(int32_t PACK_ID);
    static std::string getTrackName(int32_t PACK_ID, int32_t TRACK_ID);
    // Every entry name, texts first, in table order (checks of the shipped sheet walk them).
    static std::vector<std::string> getTextNames();
    static std::vector<std::string> getListNames();

    // Test hook: every entry, flag and setting back to its built-in value.
    static void reset();
};
