// The track grid drawn by the real engine on llvmpipe at every asset scale, for a fresh player and for one
// with a record on every track; the pictures go to the previews folder.
#include "TracksFixture.h"

#include "core/GPUFont.h"
#include "core/GPUManager.h"
#include "platform/gpu/GPUSurface.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/Png.h"

#include <filesystem>

namespace {

class PageTracksGLTest : public tracks_test::TracksFixture {
protected:
    // The next frame the engine shows, as drawn.
    platform::Bitmap shot() {
        platform::GPUSurface* surface = platform::GPUSurface::of(*platformHost);
        std::optional<platform::RgbaImage> image;
        surface->context()->beforePresent = [&image](platform::GPUContext& CONTEXT) {
            image = CONTEXT.readBackBuffer();
        };
        runtime->stepFrame();
        surface->context()->beforePresent = nullptr;
        if (!image) return platform::Bitmap(1, 1);
        return platform::Bitmap::fromPixels(image->width, image->height, image->pixels, false);
    }
    void save(const platform::Bitmap& SHOT, const std::string& NAME) {
        const std::filesystem::path previews = std::filesystem::path(SKIDLOOP_BINARY_DIR) / "previews";
        std::filesystem::create_directories(previews);
        EXPECT_TRUE(platform::Png::writeFile((previews / NAME).string(), SHOT));
    }
    // Native pixel colour at a point of the grid's own coordinates.
    std::array<int, 3> at(const platform::Bitmap& SHOT, double X, double Y) const {
        const std::uint32_t c = SHOT.getPixel32(static_cast<int>(X * Engine::SCALE_STAGE),
                                                static_cast<int>(Y * Engine::SCALE_STAGE));
        return {static_cast<int>((c >> 16) & 255), static_cast<int>((c >> 8) & 255),
                static_cast<int>(c & 255)};
    }

    // A pack name whose bytes are not UTF-8 (a damaged text) heads the grid with a mark where each
    // undecodable byte was.
    void undecodable(const std::string& SCALE, int W, int H) {
        std::string* name = Translation::getText("PACK0");
        ASSERT_NE(name, nullptr);
        *name = "Fl\xC3ipped \xFF\xFE"
                "byte";
        start(W, H, true);
        settle();
        const platform::Bitmap picture = shot();
        ASSERT_EQ(picture.width(), W);
        save(picture, "tracks-" + SCALE + "-undecodable.png");
        ASSERT_NE(header()->title(), nullptr);
        // As many glyphs as the same name with a question mark for each undecodable byte.
        std::shared_ptr<GPUFont> font = GPUManager::instance->getFont("fontDF");
        ASSERT_NE(font, nullptr);
        GPUText* marked = font->getText(W, H, std::string("fl?ipped ??byte"), GPUText::SIZE_26);
        EXPECT_EQ(header()->title()->sprites.size(), marked->sprites.size());
        EXPECT_GE(marked->sprites.size(), 14U);
        marked->destroy();
    }

    void previews(const std::string& SCALE, int W, int H) {
        start(W, H, true);
        settle();
        const platform::Bitmap fresh = shot();
        ASSERT_EQ(fresh.width(), W);
        save(fresh, "tracks-" + SCALE + "-fresh.png");
        // An open plate is dark, a locked one light; both sit inside the screen.
        const double S = Engine::SCALE;
        const LayerTracks::Tile& first = grid()->tiles()[0];
        const LayerTracks::Tile& locked = grid()->tiles()[10];
        const auto dark = at(fresh, first.x + 4 * S, first.plate->y() + 24 * S);
        const auto light = at(fresh, locked.x + 4 * S, locked.plate->y() + 24 * S);
        EXPECT_LT(dark[0] + dark[1] + dark[2], 300);
        EXPECT_GT(light[0] + light[1] + light[2], 450);
        EXPECT_LE((locked.x + 130 * S) * Engine::SCALE_STAGE, W);
        EXPECT_LE((locked.y + 130 * S) * Engine::SCALE_STAGE, H);

        std::vector<tracks_test::Record> records;
        for (int i = 0; i < 11; ++i) {
            std::vector<int> laps(model().getTrack(i)->laps);
            for (std::size_t k = 0; k < laps.size(); ++k)
                laps[k] = 17000 * static_cast<int>(k + 1) + 137 * i;
            records.push_back({i, 1 + (i * 7) % 3, laps});
        }
        writeRecords(records);
        model().lastTrackPlayed = model().getTrack(5);
        open(0);
        const platform::Bitmap won = shot();
        save(won, "tracks-" + SCALE + "-records.png");
        EXPECT_FALSE(LayerTracksUI::timeText(*model().getPack(0)).empty());
        ASSERT_NE(grid()->tiles()[5].play, nullptr);
    }
};

TEST_F(PageTracksGLTest, PreviewsAtHalfScale) {
    previews("0x", 568, 320);
}

TEST_F(PageTracksGLTest, PreviewsAtScaleOne) {
    previews("1x", 1136, 640);
}

TEST_F(PageTracksGLTest, PreviewsAtDoubleScale) {
    previews("2x", 2272, 1280);
}

TEST_F(PageTracksGLTest, AnUndecodablePackNameAtHalfScale) {
    undecodable("0x", 568, 320);
}

TEST_F(PageTracksGLTest, AnUndecodablePackNameAtScaleOne) {
    undecodable("1x", 1136, 640);
}

TEST_F(PageTracksGLTest, AnUndecodablePackNameAtDoubleScale) {
    undecodable("2x", 2272, 1280);
}

} // namespace
