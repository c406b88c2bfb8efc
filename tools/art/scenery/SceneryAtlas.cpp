/*
 * Turns the scenery entries of the library into atlas folders on disk. writeAll lists one job per
 * pack and scale, and a small pool of threads takes jobs from a shared counter. For each job
 * pictures() renders the still image and the numbered frames through picture(), which sizes a
 * canvas from the entry and hands it to SceneryPainter, and an AtlasWriter then writes the result.
 * The threads share the job list read-only and keep their own picture lists, so the lock guards
 * just the first error.
 */
#include "art/scenery/SceneryAtlas.h"

#include "art/Canvas.h"
#include "art/scenery/SceneryPainter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>

namespace art {

namespace {

// A missing key and a value that is not a number both give FALLBACK, so "w": "160" counts as
// absent.
int number(const nlohmann::json& J, const char* KEY, int FALLBACK) {
    auto it = J.find(KEY);
    return it != J.end() && it->is_number() ? it->get<int>() : FALLBACK;
}

} // namespace

std::vector<int> SceneryAtlas::packs(const nlohmann::json& LIBRARY) {
    // The set drops duplicates and sorts, which gives the ascending list.
    std::set<int> out;
    if (LIBRARY.contains("scenery") && LIBRARY["scenery"].is_object())
        for (const auto& [id, e] : LIBRARY["scenery"].items())
            if (number(e, "pack", -1) >= 0) out.insert(number(e, "pack", -1));
    return {out.begin(), out.end()};
}

platform::Bitmap SceneryAtlas::picture(const std::string& ID, const nlohmann::json& ENTRY, double SCALE,
                                       int FRAME) {
    if (!SceneryPainter::has(ID)) return {};
    const int w = number(ENTRY, "w", 160), h = number(ENTRY, "h", 80);
    Canvas canvas(static_cast<int>(std::lround(w * SCALE)), static_cast<int>(std::lround(h * SCALE)));
    // Scaling the context lets the painter keep drawing in design pixels at each output size.
    cairo_scale(canvas.cr(), SCALE, SCALE);
    // The layouts place the cell's left vertex at (x, y) of the frame; the painter works from its centre.
    const double gx = number(ENTRY, "x", 0) + 80, gy = number(ENTRY, "y", 40);
    const int frames = std::max(1, number(ENTRY, "frames", 0));
    SceneryPainter::paint(canvas.cr(), ID, gx, gy, FRAME < 0 ? 0 : FRAME, frames);
    return canvas.toBitmap();
}

bool SceneryAtlas::pictures(const nlohmann::json& LIBRARY, int PACK, double SCALE, std::vector<Picture>& OUT,
                            std::string& ERROR) {
    std::string missing;
    // LIBRARY must hold "scenery" here; writeAll is covered because packs() gives no jobs without
    // it.
    for (const auto& [id, e] : LIBRARY["scenery"].items()) {
        if (number(e, "pack", -1) != PACK) continue;
        if (!SceneryPainter::has(id)) {
            missing += (missing.empty() ? "" : ", ") + id;
            continue;
        }
        OUT.push_back({id, picture(id, e, SCALE), true});
        const int frames = number(e, "frames", 0);
        for (int f = 0; f < frames; ++f)
            OUT.push_back({id + "_" + std::to_string(f), picture(id, e, SCALE, f), true});
    }
    if (!missing.empty()) {
        ERROR = "scenery of pack " + std::to_string(PACK) + ": no drawing for " + missing;
        return false;
    }
    return true;
}

bool SceneryAtlas::writeAll(const nlohmann::json& LIBRARY, const std::filesystem::path& OUT_DIR,
                            std::string& ERROR) {
    struct Job {
        int pack;
        Scale scale;
    };
    std::vector<Job> jobs;
    for (int pack : packs(LIBRARY))
        for (const Scale& s : SCALES)
            jobs.push_back({pack, s});
    // The big scale first, so the longest jobs do not end up last on one thread.
    std::stable_sort(jobs.begin(), jobs.end(),
                     [](const Job& A, const Job& B) { return A.scale.factor > B.scale.factor; });
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::string firstError;
    auto work = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            const Job& job = jobs[i];
            std::vector<Picture> list;
            std::string error;
            bool ok = pictures(LIBRARY, job.pack, job.scale.factor, list, error);
            if (ok) {
                AtlasWriter writer(ATLAS_NAME);
                for (Picture& p : list)
                    writer.add(std::move(p));
                ok = writer.write(OUT_DIR / "packs" / ("p" + std::to_string(job.pack)) / job.scale.folder,
                                  error);
            }
            if (!ok) {
                std::lock_guard<std::mutex> guard(lock);
                // First in time, not in job order; other jobs carry on after a failure.
                if (firstError.empty()) firstError = error;
            }
        }
    };
    // hardware_concurrency may return 0, which becomes 1; 16 cores are cut to 4.
    const unsigned threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    // The calling thread works too, so the loop above starts one thread fewer.
    work();
    for (std::thread& t : pool)
        t.join();
    ERROR = firstError;
    return firstError.empty();
}

} // namespace art
