#pragma once
// The base of every page. The opener constructs it, the engine sets stage and calls init; the page
// dispatches signalComplete once it has loaded, from then on the engine draws it and calls step every
// frame, until the next page replaces it and destroy() runs.
#include "core/GPUStage.h"
#include "platform/KeyEvent.h"
#include "utils/Signal.h"

#include <any>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class PageBase {
public:
    explicit PageBase(std::string ID);
    virtual ~PageBase() = default;
    PageBase(const PageBase&) = delete;
    PageBase& operator=(const PageBase&) = delete;

    // ON_COMPLETE is called once when the page dispatches signalComplete.
    virtual void init(std::function<void()> ON_COMPLETE = nullptr);
    virtual void step() {}
    // The back key, when the native side did not take it.
    virtual void backButtonPressed(const platform::KeyEvent& /*EVENT*/) {}
    virtual void destroy();
    // Of the race page only (the others ignore them): the native side paused the game, the application left
    // the foreground, and the desktop keys 1 to 4 that end a running race with that many trophies (4: the
    // player's record times).
    virtual void pause() {}
    virtual void deactivate() {}
    virtual void endRace(int /*TROPHIES*/) {}

    // "main", "packs", "tracks", "game" or "preload".
    std::string id;
    // No other page of the process has it: tells a rebuilt page from the one it replaced, which a release
    // build may have put at the same address.
    const std::uint64_t serial;
    GPUStage* stage = nullptr;
    // What a rebuild after a context loss needs: the pack id (int) for "tracks", the track (TrackData*) for
    // "game".
    std::any constructorData;
    // Rebuilt after a loss of the GPU context.
    bool recreated = false;
    bool _inited = false;
    Signal<> signalComplete;
    GPUStage::Matrix4 cameraMatrix = GPUStage::identity4();

    bool destroyed() const { return _destroyed; }

    // A file of the application folder; the name unchanged without a platform or when it would leave the
    // folder.
    static std::filesystem::path applicationFile(const std::string& RELATIVE);

protected:
    // After the resource manager's loadAtlases: true when the page can be built. A failed atlas named in
    // OPTIONAL is logged and the page goes on without it; any other leaves the page to the engine
    // (Engine::pageFileFailed with FALLBACK), and false.
    bool atlasesUsable(const std::vector<std::string>& OPTIONAL,
                       std::function<std::shared_ptr<PageBase>()> FALLBACK);

    bool _destroyed = false;
};
