#pragma once
// The renderer's resource manager, one per GPU context: the twelve shader programs, the atlases the current
// page uses (plus the protected ones that outlive page changes) and the fonts it registered. The engine makes
// a new manager whenever the context is created again; the new one destroys the old one with its atlases.
//
// A page hands over every atlas it needs with setAtlases (atlases loaded from the same files are reused,
// protected ones stay, the rest are disposed), then loadAtlases reads and uploads the missing ones one at a
// time and calls back. An atlas whose load fails is disposed and left out of the registry (its page decides
// whether it can go on without it, from failures()), and the chain goes on with the next one. Layers select
// programs by number through the stage.
#include "core/GPUAtlas.h"
#include "core/GPUFont.h"
#include "utils/Signal.h"

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class GPUStage;

namespace platform {
class Program;
}

class GPUManager {
public:
    static constexpr unsigned PROG_DEFAULT = 0;
    static constexpr unsigned PROG_ALPHA = 1;
    static constexpr unsigned PROG_COLOR_LIST = 2;
    static constexpr unsigned PROG_COLOR = 3;
    static constexpr unsigned PROG_ANIMATION = 4;
    static constexpr unsigned PROG_POST = 5;
    static constexpr unsigned PROG_BACKGROUND = 6;
    static constexpr unsigned PROG_DEFAULT_COMPRESSED = 7;
    static constexpr unsigned PROG_COPY_TEX_COLOR = 8;
    static constexpr unsigned PROG_FLAT = 9;
    static constexpr unsigned PROG_DEBUG = 10;
    static constexpr unsigned PROG_FONT_DF = 11;
    static constexpr unsigned PROGRAM_COUNT = 12;

    using Atlases = std::vector<std::shared_ptr<GPUAtlas>>;
    // An atlas of the last loadAtlases that did not load: its id, the file at fault and the log line.
    struct Failure {
        std::string atlas;
        std::filesystem::path file;
        std::string why;
    };

    // The current manager; null before the first and after destroy(). Not owning: the engine owns it.
    static GPUManager* instance;

    // Destroys the current instance, becomes it, and builds the twelve programs on STAGE's context. A
    // program that fails is logged with its number; the manager works on without it.
    explicit GPUManager(GPUStage& STAGE);
    ~GPUManager();
    GPUManager(const GPUManager&) = delete;
    GPUManager& operator=(const GPUManager&) = delete;

    // Null (logged) for an id above 11, and null for every id once destroyed.
    std::shared_ptr<platform::Program> getProgram(unsigned ID) const;

    // Registers FONT under its id, replacing a font of that id.
    void addFont(std::shared_ptr<GPUFont> FONT);
    std::shared_ptr<GPUFont> getFont(const std::string& FONT_ID) const;
    // Disposes every registered font and empties the registry.
    void clearFonts();

    std::shared_ptr<GPUAtlas> getAtlas(const std::string& ID) const;
    // Registers ATLAS under its id, replacing (not disposing) one of that id.
    void addAtlas(std::shared_ptr<GPUAtlas> ATLAS);
    // Disposes and unregisters the atlas of that id, if any.
    void removeAtlas(const std::string& ID);
    // Makes ATLASES the registry. A registered atlas from the same files as one in the list takes that one's
    // place in the list (the list's own is disposed); a protected one the list lacks is appended to it;
    // every other registered atlas is disposed. Stops a running loadAtlases without calling it back.
    void setAtlases(Atlases& ATLASES);
    // Loads and uploads every registered atlas that is not loaded, one at a time in registration order, then
    // dispatches signalAtlasesLoaded with true, or false when one failed; CALLBACK, when given, is called
    // once then.
    void loadAtlases(std::function<void(bool)> CALLBACK = nullptr);
    // The atlases the last loadAtlases left out because they failed.
    const std::vector<Failure>& failures() const { return _failures; }
    // The failure of the atlas of that id in the last loadAtlases, or null.
    const Failure* failure(const std::string& ID) const;
    // Loads one registered atlas; CALLBACK gets its signalLoaded once.
    void loadAtlas(const std::string& ID, std::function<void(bool)> CALLBACK = nullptr);
    // Stops loading and disposes every atlas that is not protected.
    void clearAtlases();
    // Disposes every atlas, protected ones too, drops the programs and the fonts (without disposing them).
    void destroy();

    // In registration order.
    const Atlases& atlases() const { return _atlases; }

    Signal<bool> signalAtlasesLoaded;

private:
    void buildPrograms();
    void registerAtlas(const std::shared_ptr<GPUAtlas>& ATLAS);
    void unregisterAtlas(const GPUAtlas* ATLAS);
    // Forgets the atlas the chain waits for and ignores whatever the chain still has under way.
    void stopChain();
    void loadNext();
    void onAtlasLoaded();
    void onAtlasFailed(const std::string& WHY);

    GPUStage* _stage = nullptr;
    std::array<std::shared_ptr<platform::Program>, PROGRAM_COUNT> _programs{};
    Atlases _atlases;
    std::map<std::string, std::shared_ptr<GPUFont>> _fonts;
    std::shared_ptr<GPUAtlas> _atlasLoading;
    Signal<bool>::Listener _loadedListener;
    Signal<std::string>::Listener _failedListener;
    std::vector<Failure> _failures;
    // Bumped whenever a chain is stopped or restarted: completions of an older chain do nothing.
    unsigned _chain = 0;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
