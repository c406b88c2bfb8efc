#include "core/GPUManager.h"

#include "core/GPUStage.h"
#include "debug.h"
#include "platform/MainThreadQueue.h"
#include "platform/gpu/GPUContext.h"
#include "platform/gpu/Program.h"
#include "utils/ShaderCode.h"

#include <algorithm>

GPUManager* GPUManager::instance = nullptr;

namespace {

// Register layout: va0 = (x, y), va1 = (u, v), va2 = (alpha, variable); vc0-3 the layer's matrix rows, vc4-7
// the text colours, vc8 on the layer's own; fc0 the text constants; fs0 the atlas. Outputs are premultiplied.
struct FixedProgram {
    const char* name;
    const char* vertex;
    const char* fragment; // null: built at run time
};

// Clip position P = M (x, y, 0, 1), texture position passed on.
#define PLACE "m44 op va0 vc0\nmov v0 va1\n"
// The same with the sprite's alpha and variable passed on; one sprite's four corners share them.
#define PLACE_ALPHA PLACE "mov v1 va2\nflat v1\n"
// Position given in clip coordinates.
#define CLIP "mov op va0\nmov v0 va1\n"
#define SAMPLE_CLAMP "tex ft0 v0 fs0 <2d,clamp,linear,nomip>\n"
#define SAMPLE_REPEAT "tex ft0 v0 fs0 <2d,repeat,linear,nomip>\n"

const std::array<FixedProgram, GPUManager::PROGRAM_COUNT> PROGRAMS = {{
    {"default", PLACE, SAMPLE_CLAMP "mov oc ft0\n"},
    {"alpha", PLACE_ALPHA, SAMPLE_CLAMP "mul oc ft0 v1.x\n"},
    // Rows of the colour matrix from vc[vc8.x + k] to vc[vc8.w + k].
    {"colour list",
     PLACE_ALPHA "add vt0 vc8 va2.y\n"
                 "mov v2 vc[vt0.x]\n"
                 "mov v3 vc[vt0.y]\n"
                 "mov v4 vc[vt0.z]\n"
                 "mov v5 vc[vt0.w]\n"
                 "flat v2\nflat v3\nflat v4\nflat v5\n",
     SAMPLE_CLAMP "dp4 ft1.x v2 ft0\n"
                  "dp4 ft1.y v3 ft0\n"
                  "dp4 ft1.z v4 ft0\n"
                  "dp4 ft1.w v5 ft0\n"
                  "mul oc ft1 v1.x\n"},
    // The colour matrix in fc0-fc3.
    {"colour", PLACE_ALPHA, SAMPLE_CLAMP "m44 ft1 ft0 fc0\nmul oc ft1 v1.x\n"},
    // Sway: the fourth number of the register the variable names moves the clip y.
    {"animation",
     "m44 vt0 va0 vc0\n"
     "add vt0.y vt0.y vc[va2.y].w\n"
     "mov op vt0\n"
     "mov v0 va1\n",
     SAMPLE_CLAMP "mov oc ft0\n"},
    {"post", CLIP, SAMPLE_REPEAT "mov oc ft0\n"},
    // vc8 = (u offset, v offset, u scale, v scale).
    {"background",
     "mov op va0\n"
     "mul vt0 va1 vc8.zwzw\n"
     "add v0 vt0 vc8.xyxy\n",
     SAMPLE_REPEAT "mov oc ft0\n"},
    {"default compressed", PLACE_ALPHA, "tex oc v0 fs0 <2d,clamp,linear,nomip,dxt5>\n"},
    // The colour matrix in fc1-fc4.
    {"copy texture colour", CLIP, SAMPLE_CLAMP "m44 oc ft0 fc1\n"},
    {"flat", PLACE, SAMPLE_REPEAT "mov oc ft0\n"},
    {"debug", PLACE_ALPHA, SAMPLE_CLAMP "div oc ft0 v1.x\n"},
    // C = K x alpha with K = vc[k]; f = the fraction of K.w, the outline width.
    {"distance-field text",
     PLACE "mov vt0 vc[va2.y]\n"
           "mul v1 vt0 va2.x\n"
           "frc v2 vt0.w\n"
           "flat v1\nflat v2\n",
     nullptr},
}};

#undef PLACE
#undef PLACE_ALPHA
#undef CLIP
#undef SAMPLE_CLAMP
#undef SAMPLE_REPEAT

// fc0 = (e, w, 3, A): edge, smoothing width, 3, outline alpha. v1 = C, v2.x = f.
std::string distanceFieldFragment() {
    ShaderCode::init();
    ShaderCode::tex("ft0", "v0", "fs0", "2d", "clamp", "linear");
    ShaderCode::mov("ft1", "fc0.x");
    ShaderCode::mov("ft2", "v1");
    ShaderCode::mov("ft3", "ft0");
    ShaderCode::mov("ft3.w", "fc0.w");
    ShaderCode::smoothstep2("ft4", "ft1", "fc0.y", "ft0.w", "fc0.z", "ft5");
    // The fill register is the lerp's second source, which its target may be.
    ShaderCode::lerp("ft2", "ft3", "ft2", "ft4");
    ShaderCode::sub("ft1", "ft1", "v2.x");
    ShaderCode::smoothstep2("ft4", "ft1", "fc0.y", "ft0.w", "fc0.z", "ft5");
    ShaderCode::mul("oc", "ft2", "ft4");
    return ShaderCode::code();
}

} // namespace

GPUManager::GPUManager(GPUStage& STAGE) : _stage(&STAGE) {
    if (instance) instance->destroy();
    instance = this;
    buildPrograms();
}

GPUManager::~GPUManager() {
    destroy();
}

void GPUManager::buildPrograms() {
    const std::shared_ptr<platform::GPUContext>& context = _stage->gpuContext;
    if (!context) {
        debug("GPUManager: the stage has no GPU context; no program is built");
        return;
    }
    for (unsigned id = 0; id < PROGRAM_COUNT; ++id) {
        const FixedProgram& text = PROGRAMS[id];
        const std::string fragment = text.fragment ? std::string(text.fragment) : distanceFieldFragment();
        std::shared_ptr<platform::Program> program = context->createProgram();
        if (!program->upload(text.vertex, fragment)) {
            const std::string why = program->error().empty() ? "the GPU context is lost" : program->error();
            debug("GPUManager: program " + std::to_string(id) + " (" + text.name + ") failed: " + why);
        }
        // Kept even when it failed: the context refuses to draw with it, and says so.
        _programs[id] = std::move(program);
    }
}

std::shared_ptr<platform::Program> GPUManager::getProgram(unsigned ID) const {
    if (ID >= PROGRAM_COUNT) {
        debug("GPUManager.getProgram(): no program " + std::to_string(ID));
        return nullptr;
    }
    return _programs[ID];
}

void GPUManager::addFont(std::shared_ptr<GPUFont> FONT) {
    if (!FONT) {
        debug("GPUManager.addFont(): no font given");
        return;
    }
    _fonts[FONT->id] = std::move(FONT);
}

std::shared_ptr<GPUFont> GPUManager::getFont(const std::string& FONT_ID) const {
    auto found = _fonts.find(FONT_ID);
    return found == _fonts.end() ? nullptr : found->second;
}

void GPUManager::clearFonts() {
    // Moved out first: a font's dispose must not see a half-emptied registry.
    auto fonts = std::move(_fonts);
    _fonts.clear();
    for (auto& [id, font] : fonts)
        font->dispose();
}

std::shared_ptr<GPUAtlas> GPUManager::getAtlas(const std::string& ID) const {
    for (const auto& atlas : _atlases)
        if (atlas->id() == ID) return atlas;
    return nullptr;
}

void GPUManager::registerAtlas(const std::shared_ptr<GPUAtlas>& ATLAS) {
    for (auto& atlas : _atlases) {
        if (atlas->id() == ATLAS->id()) {
            atlas = ATLAS;
            return;
        }
    }
    _atlases.push_back(ATLAS);
}

void GPUManager::unregisterAtlas(const GPUAtlas* ATLAS) {
    std::erase_if(_atlases, [ATLAS](const std::shared_ptr<GPUAtlas>& A) { return A.get() == ATLAS; });
}

void GPUManager::addAtlas(std::shared_ptr<GPUAtlas> ATLAS) {
    if (!ATLAS) {
        debug("GPUManager.addAtlas(): no atlas given");
        return;
    }
    registerAtlas(ATLAS);
}

void GPUManager::removeAtlas(const std::string& ID) {
    std::shared_ptr<GPUAtlas> atlas = getAtlas(ID);
    if (!atlas) return;
    const bool waitedFor = atlas == _atlasLoading;
    if (waitedFor) stopChain();
    unregisterAtlas(atlas.get());
    atlas->dispose();
    // The chain was waiting for that atlas: it would never report now, so the chain goes on with the next.
    if (waitedFor) loadNext();
}

void GPUManager::setAtlases(Atlases& ATLASES) {
    // Places filled by a registered atlas are not matched again.
    std::vector<bool> reused(ATLASES.size(), false);
    const Atlases registered = _atlases;
    for (const std::shared_ptr<GPUAtlas>& atlas : registered) {
        bool found = false;
        for (std::size_t i = 0; i < ATLASES.size() && !found; ++i) {
            if (reused[i] || !ATLASES[i]) continue;
            // The registered atlas itself in the list: kept as it is, never disposed.
            if (ATLASES[i] == atlas) {
                found = reused[i] = true;
            } else if (atlas->isEqual(*ATLASES[i])) {
                ATLASES[i]->dispose();
                ATLASES[i] = atlas;
                found = reused[i] = true;
            }
        }
        if (found) {
            unregisterAtlas(atlas.get());
        } else if (atlas->protect) {
            unregisterAtlas(atlas.get());
            ATLASES.push_back(atlas);
            reused.push_back(true);
        }
    }
    clearAtlases();
    for (const std::shared_ptr<GPUAtlas>& atlas : ATLASES)
        if (atlas) registerAtlas(atlas);
}

void GPUManager::stopChain() {
    ++_chain;
    if (_atlasLoading && _loadedListener) _atlasLoading->signalLoaded.remove(_loadedListener);
    if (_atlasLoading && _failedListener) _atlasLoading->signalFailed.remove(_failedListener);
    _loadedListener = {};
    _failedListener = {};
    _atlasLoading.reset();
}

void GPUManager::loadAtlases(std::function<void(bool)> CALLBACK) {
    if (CALLBACK) signalAtlasesLoaded.addOnce(std::move(CALLBACK));
    stopChain();
    _failures.clear();
    loadNext();
}

const GPUManager::Failure* GPUManager::failure(const std::string& ID) const {
    for (const Failure& failed : _failures)
        if (failed.atlas == ID) return &failed;
    return nullptr;
}

void GPUManager::loadNext() {
    // A snapshot: a load that completes at once runs the chain on inside this walk.
    const Atlases registered = _atlases;
    for (const std::shared_ptr<GPUAtlas>& atlas : registered) {
        if (atlas->loaded()) continue;
        const unsigned chain = _chain;
        std::weak_ptr<int> alive = _alive;
        _loadedListener = atlas->signalLoaded.addOnce([this, alive, chain] {
            if (alive.expired() || chain != _chain) return;
            onAtlasLoaded();
        });
        _failedListener = atlas->signalFailed.addOnce([this, alive, chain](const std::string& WHY) {
            // Later: the atlas is still inside its own report (or inside load() below).
            platform::MainThreadQueue::instance().post([this, alive, chain, WHY] {
                if (alive.expired() || chain != _chain) return;
                onAtlasFailed(WHY);
            });
        });
        _atlasLoading = atlas;
        atlas->load();
        return;
    }
    _atlasLoading.reset();
    signalAtlasesLoaded.dispatch(_failures.empty());
}

void GPUManager::onAtlasFailed(const std::string& WHY) {
    std::shared_ptr<GPUAtlas> atlas = _atlasLoading;
    if (!atlas) return;
    stopChain();
    _failures.push_back({atlas->id(),
                         atlas->failedFile().value_or(atlas->fileImage().value_or(std::filesystem::path())),
                         WHY});
    unregisterAtlas(atlas.get());
    atlas->dispose();
    loadNext();
}

void GPUManager::onAtlasLoaded() {
    std::shared_ptr<GPUAtlas> atlas = _atlasLoading;
    _loadedListener = {};
    if (!atlas) return;
    // A kept atlas must not gather one listener per page that reuses it.
    if (_failedListener) atlas->signalFailed.remove(_failedListener);
    _failedListener = {};
    if (!_stage || !_stage->gpuContext) {
        debug("GPUManager: no GPU context to upload atlas " + atlas->id() + " to");
        loadNext();
        return;
    }
    const unsigned chain = _chain;
    std::weak_ptr<int> alive = _alive;
    atlas->uploadTexture(*_stage->gpuContext, [this, alive, chain](bool) {
        if (alive.expired() || chain != _chain) return;
        loadNext();
    });
}

void GPUManager::loadAtlas(const std::string& ID, std::function<void(bool)> CALLBACK) {
    std::shared_ptr<GPUAtlas> atlas = getAtlas(ID);
    if (!atlas) {
        debug("Cannot load atlas " + ID);
        return;
    }
    if (CALLBACK) atlas->signalLoaded.addOnce(std::move(CALLBACK));
    atlas->load();
}

void GPUManager::clearAtlases() {
    signalAtlasesLoaded.removeAll();
    stopChain();
    const Atlases registered = _atlases;
    for (const std::shared_ptr<GPUAtlas>& atlas : registered) {
        if (atlas->protect) continue;
        unregisterAtlas(atlas.get());
        atlas->dispose();
    }
}

void GPUManager::destroy() {
    if (instance == this) instance = nullptr;
    signalAtlasesLoaded.removeAll();
    stopChain();
    _alive = std::make_shared<int>(0);
    Atlases registered = std::move(_atlases);
    _atlases.clear();
    for (const std::shared_ptr<GPUAtlas>& atlas : registered)
        atlas->dispose();
    _fonts.clear();
    _programs = {};
    _stage = nullptr;
}
