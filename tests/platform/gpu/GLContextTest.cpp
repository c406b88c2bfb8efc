#include "platform/gpu/GLContext.h"
#include "GLTestWindow.h"
#include "debug.h"
#include "model/Model.h"
#include "platform/files/AsyncFiles.h"
#include "platform/gpu/CompressedTexture.h"
#include "platform/gpu/PixelPacking.h"
#include "platform/raster/Png.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Stream 0 is the position and stream 1 goes to the fragment program as v0, matching what
// Quad::draw binds. GL fills a two-float attribute with z = 0 and w = 1, so va0 can serve directly
// as a clip position.
const char* PASS_VERTEX = "mov op va0\nmov v0 va1";

// A quad over the whole back buffer; (u0, u1) across, v 0 at the top to 1 at the bottom.
struct Quad {
    std::shared_ptr<VertexBuffer> vertices;
    std::shared_ptr<IndexBuffer> indices;

    // Corners run bottom left, top left, top right, bottom right, as x, y, u, v. Clip y = -1 is
    // the bottom edge and carries v = 1, so the first row of an uploaded image lands on row 0 of
    // the image read back.
    Quad(GPUContext& GPU, float U0 = 0, float U1 = 1) {
        vertices = GPU.createVertexBuffer(4, 4);
        vertices->uploadFromVector(std::vector<float>{-1, -1, U0, 1, -1, 1, U0, 0, 1, 1, U1, 0, 1, -1, U1, 1},
                                   0, 4);
        indices = GPU.createIndexBuffer(6);
        // The two triangles share the diagonal from corner 0 to corner 2 and wind the same way.
        indices->uploadFromVector(std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}, 0, 6);
    }
    // Binds geometry only: the program, textures and constants must already be set on the same
    // context. The offsets 0 and 2 count floats within a vertex of four.
    void draw(GPUContext& GPU) const {
        GPU.setVertexBufferAt(0, vertices, 0, VertexBufferFormat::FLOAT_2);
        GPU.setVertexBufferAt(1, vertices, 2, VertexBufferFormat::FLOAT_2);
        GPU.drawTriangles(indices, 0, 2);
    }
};

// A failed upload is recorded with the program's own error text but does not stop the test, so the
// handle comes back either way and later pixel checks may fail as well.
std::shared_ptr<Program> program(GPUContext& GPU, const char* FRAGMENT, const char* VERTEX = PASS_VERTEX) {
    auto p = GPU.createProgram();
    EXPECT_TRUE(p->upload(VERTEX, FRAGMENT)) << p->error();
    return p;
}

std::vector<std::uint8_t> pixelsOf(const RgbaImage& IMAGE) {
    return IMAGE.pixels;
}

void expectPixelsNear(const std::vector<std::uint8_t>& ACTUAL, const std::vector<std::uint8_t>& EXPECTED,
                      const std::string& WHAT) {
    // A fatal assertion leaves only this helper, not the calling test. It has to come before the
    // loop, which indexes both vectors by the size of the first.
    ASSERT_EQ(ACTUAL.size(), EXPECTED.size()) << WHAT;
    for (std::size_t i = 0; i < ACTUAL.size(); ++i)
        ASSERT_NEAR(ACTUAL[i], EXPECTED[i], 1) << WHAT << " byte " << i;
}

// A BC1 block of two 565 colours (four-colour mode when C0 > C1) and its 16 two-bit indices.
std::vector<std::uint8_t> bc1Block(std::uint16_t C0, std::uint16_t C1, std::uint32_t INDICES) {
    // Both colours and the index word are stored low byte first: 0xF800 becomes 0x00, 0xF8. The
    // lowest two bits of INDICES belong to the first pixel of the top row.
    return {static_cast<std::uint8_t>(C0),
            static_cast<std::uint8_t>(C0 >> 8),
            static_cast<std::uint8_t>(C1),
            static_cast<std::uint8_t>(C1 >> 8),
            static_cast<std::uint8_t>(INDICES),
            static_cast<std::uint8_t>(INDICES >> 8),
            static_cast<std::uint8_t>(INDICES >> 16),
            static_cast<std::uint8_t>(INDICES >> 24)};
}

// Redirects debug output into a vector for the life of the object. The installed callback holds
// this object's address, so the destructor must remove it before the vector goes.
class LogCapture {
public:
    LogCapture() {
        Model::DEBUG = true;
        setDebugOutput([this](const std::string& LINE) { lines.push_back(LINE); });
    }
    ~LogCapture() {
        resetDebug();
        Model::resetSettings();
    }
    // Both the OGL tag and the text must occur in the same line, so a matching message from
    // another part of the program does not count.
    bool has(const std::string& TEXT) const {
        for (const std::string& line : lines)
            if (line.find("OGL") != std::string::npos && line.find(TEXT) != std::string::npos) return true;
        return false;
    }
    // Public so that a test can clear it between phases and then be sure that a match comes from
    // the newer calls.
    std::vector<std::string> lines;
};

} // namespace

// Each format samples back (nearest, texel centres) as its premultiplied, quantised pattern.
TEST(GLContext, TextureFormatsRoundTripAPattern) {
    GLTestWindow window(4, 4);
    ASSERT_TRUE(window.context());
    GPUContext& gpu = *window.context();
    Quad quad(gpu);
    auto sampler = program(gpu, "tex oc v0 fs0 <2d,clamp,nearest>");
    std::vector<std::uint8_t> straight;
    // Alpha is 17, 34, 51, 255 in the first row and reaches 17 * 15 = 255 at i = 14; i = 15 takes
    // the other branch, so nothing overflows a byte. Many colours exceed their alpha, which makes
    // a skipped premultiplication visible.
    for (int i = 0; i < 16; ++i) {
        std::uint8_t a = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : 17 * (i + 1));
        straight.insert(straight.end(),
                        {static_cast<std::uint8_t>(17 * (15 - i)), static_cast<std::uint8_t>(34 * (i % 8)),
                         static_cast<std::uint8_t>(i * 16), a});
    }
    const std::vector<std::uint8_t> premultiplied = premultiplyRgba(straight);
    // Rounds each channel to the nearest level its bits can hold, then widens it back to 0..255.
    // With 5 bits, 128 becomes (128 * 31 + 127) / 255 = 16, which reads back as 16 * 255 / 31 =
    // 131. A width of 0 means the format has no such channel, so 255 is expected.
    auto quantised = [&](int BITS_R, int BITS_G, int BITS_B, int BITS_A) {
        std::vector<std::uint8_t> out(premultiplied);
        const int bits[4] = {BITS_R, BITS_G, BITS_B, BITS_A};
        for (std::size_t i = 0; i < out.size(); ++i) {
            // For a width of 0 this is 0, which is why the line below tests the width before it
            // divides.
            int max = (1 << bits[i % 4]) - 1;
            out[i] =
                bits[i % 4] == 0 ? 255 : static_cast<std::uint8_t>(((out[i] * max + 127) / 255) * 255 / max);
        }
        return out;
    };
    // Each row: colour 0 (red), colour 1 (blue), then 2/3 and 1/3 of the way from red to blue.
    std::vector<std::uint8_t> bc1 = bc1Block(0xF800, 0x001F, 0xE4E4E4E4);
    // Each index byte 0xE4 is 11 10 01 00 in binary, so the pixels of a row pick colours 0, 1, 2,
    // 3 from left to right. That gives red values of 255, 0, 170 and 85, with blue as the
    // complement.
    std::vector<std::uint8_t> bc1Expected;
    for (int y = 0; y < 4; ++y)
        for (std::uint8_t r : {255, 0, 170, 85})
            bc1Expected.insert(bc1Expected.end(), {r, 0, static_cast<std::uint8_t>(255 - r), 255});

    // The lambdas capture the pattern vectors by reference, so the table must not outlive them.
    // Pixel uploads start from straight alpha, while the uncompressed container is built from
    // bytes that are already premultiplied; both must read back the same.
    struct Case {
        TextureFormat format;
        std::function<void(Texture&)> upload;
        std::vector<std::uint8_t> expected;
    } cases[] = {
        {TextureFormat::BGRA, [&](Texture& T) { T.uploadFromPixels(straight); }, premultiplied},
        {TextureFormat::BGRA_PACKED_4444, [&](Texture& T) { T.uploadFromPixels(straight); },
         quantised(4, 4, 4, 4)},
        {TextureFormat::BGR_PACKED_565, [&](Texture& T) { T.uploadFromPixels(straight); },
         quantised(5, 6, 5, 0)},
        {TextureFormat::BGRA,
         [&](Texture& T) {
             // The two 2s are base-two logarithms of the size, so this is 4 x 4. Passing false
             // asks for the upload to finish within the call, which the uploaded() check below
             // depends on.
             EXPECT_TRUE(T.uploadCompressed(CompressedTexture::build(1, 2, 2, premultiplied), false));
         },
         premultiplied},
        {TextureFormat::COMPRESSED,
         [&](Texture& T) { EXPECT_TRUE(T.uploadCompressed(CompressedTexture::build(2, 2, 2, bc1), false)); },
         bc1Expected},
    };
    // Texture and back buffer are both 4 x 4, so each pixel centre falls on a texel centre and
    // nearest sampling returns every texel once, in upload order.
    for (const Case& c : cases) {
        auto texture = gpu.createTexture(4, 4, c.format);
        c.upload(*texture);
        ASSERT_TRUE(texture->uploaded());
        gpu.clear(0, 0, 0, 0);
        gpu.setProgram(sampler);
        gpu.setTextureAt(0, texture);
        quad.draw(gpu);
        expectPixelsNear(pixelsOf(gpu.readBackBuffer()), c.expected,
                         std::string(textureFormatName(c.format)));
    }
}

// Pictures taller than one band of the upload (64 rows) arrive whole in every format and by either call:
// the copy, the packing and the premultiplying go band by band, the last band short, and handed-over pixels
// are premultiplied in place.
TEST(GLContext, TallTexturesArriveWholeBandByBand) {
    constexpr int W = 4, H = 150;
    GLTestWindow window(W, H);
    ASSERT_TRUE(window.context());
    GPUContext& gpu = *window.context();
    Quad quad(gpu);
    auto sampler = program(gpu, "tex oc v0 fs0 <2d,clamp,nearest>");
    std::vector<std::uint8_t> straight;
    for (int i = 0; i < W * H; ++i)
        straight.insert(straight.end(),
                        {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 13 + 5),
                         static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i % 5 ? i * 3 : 255)});
    const std::vector<std::uint8_t> premultiplied = premultiplyRgba(straight);
    // Each channel to BITS bits and back, 0 bits for a channel the format lacks (read as 255).
    auto quantised = [&](std::array<int, 4> BITS) {
        std::vector<std::uint8_t> out(premultiplied);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const int bits = BITS[i % 4], max = (1 << bits) - 1;
            out[i] = bits == 0 ? 255 : static_cast<std::uint8_t>(((out[i] * max + 127) / 255) * 255 / max);
        }
        return out;
    };
    struct Case {
        std::string what;
        TextureFormat format;
        std::function<void(Texture&)> upload;
        std::vector<std::uint8_t> expected;
    } cases[] = {
        {"straight", TextureFormat::BGRA, [&](Texture& T) { T.uploadFromPixels(straight); }, premultiplied},
        {"premultiplied", TextureFormat::BGRA,
         [&](Texture& T) { T.uploadFromPixels(premultiplied, 0, true); }, premultiplied},
        {"handed over", TextureFormat::BGRA, [&](Texture& T) { T.adoptPixels(straight); }, premultiplied},
        {"straight", TextureFormat::BGRA_PACKED_4444, [&](Texture& T) { T.uploadFromPixels(straight); },
         quantised({4, 4, 4, 4})},
        {"handed over", TextureFormat::BGRA_PACKED_4444, [&](Texture& T) { T.adoptPixels(straight); },
         quantised({4, 4, 4, 4})},
        {"straight", TextureFormat::BGR_PACKED_565, [&](Texture& T) { T.uploadFromPixels(straight); },
         quantised({5, 6, 5, 0})},
    };
    for (const Case& c : cases) {
        const std::string what = c.what + " " + std::string(textureFormatName(c.format));
        auto texture = gpu.createTexture(W, H, c.format);
        c.upload(*texture);
        ASSERT_TRUE(texture->uploaded()) << what;
        gpu.clear(0, 0, 0, 0);
        gpu.setProgram(sampler);
        gpu.setTextureAt(0, texture);
        quad.draw(gpu);
        expectPixelsNear(pixelsOf(gpu.readBackBuffer()), c.expected, what);
    }
    // Pixels of the wrong size are refused as the copying upload refuses them.
    LogCapture log;
    auto texture = gpu.createTexture(W, H, TextureFormat::BGRA);
    texture->adoptPixels(std::vector<std::uint8_t>(16, 0));
    EXPECT_FALSE(texture->uploaded());
    EXPECT_TRUE(log.has("Texture.adoptPixels: 16 bytes for a 4 x 150 texture, which needs 2400"));
}

// A packed atlas's picture file, decoded row by row straight into its texture's words, draws exactly as the
// whole decode handed to the texture did (premultiplied and packed there band by band): with alpha (4444)
// and without (565), taller than one band and of an odd width, and an interlaced file, whose passes need
// the whole picture first.
TEST(GLContext, PicturesDecodedIntoPackedWordsDrawAsTheWholeDecode) {
    constexpr int W = 7, H = 150;
    Bitmap alpha(W, H, true, 0), solid(W, H, false);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::uint32_t colour =
                (x * 37u + y * 11u) % 256 << 16 | (y * 5u) % 256 << 8 | (x * y) % 256;
            alpha.setPixel32(x, y, ((x * 41u + y * 3u) % 256) << 24 | colour);
            solid.setPixel32(x, y, 0xFF000000u | colour);
        }
    std::ifstream file(std::string(SKIDLOOP_FIXTURES) + "/raster/interlaced.png", std::ios::binary);
    const std::vector<std::uint8_t> interlaced((std::istreambuf_iterator<char>(file)),
                                               std::istreambuf_iterator<char>());
    const struct Case {
        std::string what;
        std::vector<std::uint8_t> png;
        TextureFormat format;
    } cases[] = {
        {"with alpha", Png::encode(alpha), TextureFormat::BGRA_PACKED_4444},
        {"opaque", Png::encode(solid), TextureFormat::BGR_PACKED_565},
        {"interlaced", interlaced, TextureFormat::BGRA_PACKED_4444},
    };
    GLTestWindow window(W, H);
    ASSERT_TRUE(window.context());
    GPUContext& gpu = *window.context();
    Quad quad(gpu);
    auto sampler = program(gpu, "tex oc v0 fs0 <2d,clamp,nearest>");
    auto drawn = [&](const std::shared_ptr<Texture>& TEXTURE) {
        gpu.clear(0, 0, 0, 0);
        gpu.setProgram(sampler);
        gpu.setTextureAt(0, TEXTURE);
        quad.draw(gpu);
        return pixelsOf(gpu.readBackBuffer());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<PackedPicture> packed = AsyncFiles::decodePackedNow(c.png);
        const std::shared_ptr<Bitmap> whole = AsyncFiles::decodeNow(c.png);
        ASSERT_TRUE(packed && whole);
        ASSERT_EQ(packed->width, W);
        ASSERT_EQ(packed->height, H);
        EXPECT_EQ(packed->format, c.format);
        auto before = gpu.createTexture(W, H, c.format);
        before->adoptPixels(whole->takePixels(), !whole->transparent());
        auto after = gpu.createTexture(W, H, c.format);
        after->adoptPacked(std::move(packed->words));
        ASSERT_TRUE(after->uploaded());
        const std::vector<std::uint8_t> expected = drawn(before);
        EXPECT_EQ(drawn(after), expected);
    }
    // A file cut short after some of its rows gives nothing, as the whole decode does.
    std::vector<std::uint8_t> cut = cases[0].png;
    cut.resize(cut.size() / 2);
    EXPECT_EQ(AsyncFiles::decodePackedNow(cut), nullptr);
    // Words of the wrong count, or for a texture that is not packed, are refused.
    LogCapture log;
    auto wrongSize = gpu.createTexture(W, H, TextureFormat::BGRA_PACKED_4444);
    wrongSize->adoptPacked(std::vector<std::uint16_t>(W, 0));
    EXPECT_FALSE(wrongSize->uploaded());
    EXPECT_TRUE(log.has("Texture.adoptPacked: 7 words for a 7 x 150 texture, which needs 1050"));
    auto notPacked = gpu.createTexture(W, H, TextureFormat::BGRA);
    notPacked->adoptPacked(std::vector<std::uint16_t>(W * H, 0));
    EXPECT_FALSE(notPacked->uploaded());
    EXPECT_TRUE(log.has("Texture.adoptPacked: a bgra texture takes no packed words"));
}

// The sampler state comes from the program's tex options: clamp holds the edge texel, repeat wraps, linear
// blends neighbours.
TEST(GLContext, TexOptionsBecomeSamplerState) {
    GLTestWindow window(4, 1);
    ASSERT_TRUE(window.context());
    GPUContext& gpu = *window.context();
    auto texture = gpu.createTexture(2, 1, TextureFormat::BGRA);
    texture->uploadFromPixels(std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255});
    Quad wide(gpu, -0.5f, 1.5f); // pixel centres at u = -0.25, 0.25, 0.75, 1.25
    Quad plain(gpu);             // u = 0.125 ... 0.875
    const std::uint8_t R[] = {255, 0, 0, 255}, G[] = {0, 255, 0, 255};
    struct Case {
        const char* fragment;
        const Quad* quad;
        std::vector<const std::uint8_t*> expected;
    } cases[] = {
        {"tex oc v0 fs0 <2d,clamp,nearest>", &wide, {R, R, G, G}},
        {"tex oc v0 fs0 <2d,repeat,nearest>", &wide, {G, R, G, R}},
        {"tex oc v0 fs0 <wrap,nearest>", &wide, {G, R, G, R}},
    };
    // With two texels, u below 0.5 is red and above it green. Repeat turns -0.25 into 0.75 and
    // 1.25 into 0.25, hence green, red, green, red. The third row expects the same when 2d is left
    // out and wrap stands in for repeat.
    for (const Case& c : cases) {
        gpu.setProgram(program(gpu, c.fragment));
        gpu.setTextureAt(0, texture);
        gpu.clear();
        c.quad->draw(gpu);
        RgbaImage image = gpu.readBackBuffer();
        for (int x = 0; x < 4; ++x)
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_EQ(image.at(x, 0)[ch], c.expected[x][ch]) << c.fragment << " pixel " << x;
    }
    gpu.setProgram(program(gpu, "tex oc v0 fs0 <2d,clamp,linear>"));
    gpu.setTextureAt(0, texture);
    plain.draw(gpu);
    RgbaImage image = gpu.readBackBuffer();
    // Texel centres lie at u = 0.25 and 0.75, so the green share is (0.375 - 0.25) / 0.5 = 0.25.
    // That makes red about 191 and green about 64.
    EXPECT_NEAR(image.at(1, 0)[0], 255 * 0.75,
                1.5); // u = 0.375: a quarter of the way from red's centre to green's
    EXPECT_NEAR(image.at(1, 0)[1], 255 * 0.25, 1.5);
    EXPECT_EQ(image.at(0, 0)[0], 255); // at the clamped edge
}

// Constant registers belong to the context: set once, they reach every program, before and after switches,
// and a change shows in whichever program draws next.
TEST(GLContext, ConstantsSurviveProgramSwitches) {
    GLTestWindow window(2, 2);
    ASSERT_TRUE(window.context());
    GPUContext& gpu = *window.context();
    Quad quad(gpu);
    // Set before any program exists, so the values must be kept by the context and handed to
    // programs created later.
    gpu.setProgramConstantsFromVector(ProgramType::FRAGMENT, 0, std::vector<float>{0.2f, 0.4f, 0.6f, 0.8f});
    // A matrix fills four registers from 4 up, one row each. vc5 is (0, 0.3, 0, 0) and vc7 is (0,
    // 0, 0, 0.7), so their sum shows 0.3 in green and 0.7 in alpha.
    gpu.setProgramConstantsFromMatrix(ProgramType::VERTEX, 4,
                                      {0.1f, 0, 0, 0, 0, 0.3f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.7f});
    auto fromFragment = program(gpu, "mov oc fc0");
    auto fromVertex = program(gpu, "mov oc v0", "mov op va0\nadd v0 vc5 vc7");
    // The bytes are copied out as ints, so the result does not depend on the local image and a
    // failure prints numbers instead of characters.
    auto pixel = [&](const std::shared_ptr<Program>& P) {
        gpu.setProgram(P);
        gpu.clear();
        quad.draw(gpu);
        RgbaImage image = gpu.readBackBuffer();
        return std::vector<int>(image.at(1, 1), image.at(1, 1) + 4);
    };
    EXPECT_EQ(pixel(fromFragment), (std::vector<int>{51, 102, 153, 204}));
    EXPECT_EQ(pixel(fromVertex), (std::vector<int>{0, 76, 0, 179})); // rows 1 and 3 of the matrix
    // The program set last is fromVertex, which does not read fc0. The new value must still reach
    // fromFragment when that one is next drawn, while fromVertex keeps its result.
    gpu.setProgramConstantsFromVector(ProgramType::FRAGMENT, 0, std::vector<float>{1, 0, 0, 1});
    EXPECT_EQ(pixel(fromVertex), (std::vector<int>{0, 76, 0, 179}));
    EXPECT_EQ(pixel(fromFragment), (std::vector<int>{255, 0, 0, 255}));
}

// A part rewritten after the whole was drawn leaves the rest as it was, whether the first upload was whole
// or a part.
TEST(GLContext, PartialVertexUploadsKeepTheRest) {
    GLTestWindow window(2, 1);
    ASSERT_TRUE(window.context());
    GPUContext& gpu = *window.context();
    auto indices = gpu.createIndexBuffer(12);
    indices->uploadFromVector(std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}, 0, 12);
    // Two quads, the left and the right pixel; each vertex: x, y, then the colour's red and green.
    auto quad = [](float X0, float X1, float R, float G) {
        return std::vector<float>{X0, -1, R, G, X0, 1, R, G, X1, 1, R, G, X1, -1, R, G};
    };
    // Both quads start red, at four floats per vertex: vertices 0 to 3 are the left pixel and 4 to
    // 7 the right one, as in the index list.
    std::vector<float> both = quad(-1, 0, 1, 0);
    const std::vector<float> right = quad(0, 1, 1, 0);
    both.insert(both.end(), right.begin(), right.end());
    auto colours = program(gpu, "mov oc v0", "mov op va0\nmov v0 va1");
    auto draw = [&](const std::shared_ptr<VertexBuffer>& VERTICES) {
        gpu.setProgram(colours);
        gpu.setVertexBufferAt(0, VERTICES, 0, VertexBufferFormat::FLOAT_2);
        gpu.setVertexBufferAt(1, VERTICES, 2, VertexBufferFormat::FLOAT_2);
        // The blue clear has no red or green, so a pixel that its quad failed to cover reads 0, 0
        // and matches neither colour.
        gpu.clear(0, 0, 1, 1);
        gpu.drawTriangles(indices, 0, 4);
        RgbaImage image = gpu.readBackBuffer();
        return std::vector<int>{image.at(0, 0)[0], image.at(0, 0)[1], image.at(1, 0)[0], image.at(1, 0)[1]};
    };
    for (bool wholeFirst : {true, false}) {
        auto vertices = gpu.createVertexBuffer(8, 4);
        if (wholeFirst) {
            vertices->uploadFromVector(both, 0, 8);
        } else {
            // 16 floats are 4 vertices. The second call passes start vertex 4 with a span that
            // begins at its own data, so the start applies to the buffer and not to the source.
            vertices->uploadFromVector(std::span<const float>(both).first(16), 0, 4);
            vertices->uploadFromVector(std::span<const float>(both).subspan(16), 4, 4);
        }
        EXPECT_EQ(draw(vertices), (std::vector<int>{255, 0, 255, 0})) << wholeFirst;
        // The right quad turns green, the left stays red.
        vertices->uploadFromVector(quad(0, 1, 0, 1), 4, 4);
        EXPECT_EQ(draw(vertices), (std::vector<int>{255, 0, 0, 255})) << wholeFirst;
        // Rewriting the front half must leave the back half green, which shows that an upload at
        // vertex 0 does not discard what follows it.
        vertices->uploadFromVector(quad(-1, 0, 0, 1), 0, 4);
        EXPECT_EQ(draw(vertices), (std::vector<int>{0, 255, 0, 255})) << wholeFirst;
    }
}

// Parts rewritten frame after frame, more frames than the buffer has storages, each drawn: every draw shows
// the newest of every part, also when the part is written after the streams were set.
TEST(GLContext, PartialVertexUploadsAcrossFramesShowTheNewestOfEveryPart) {
    GLTestWindow window(3, 1);
    ASSERT_TRUE(window.context());
    GPUContext& gpu = *window.context();
    auto indices = gpu.createIndexBuffer(18);
    std::vector<std::uint32_t> quads;
    for (std::uint32_t q = 0; q < 3; ++q)
        for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u})
            quads.push_back(4 * q + k);
    indices->uploadFromVector(quads, 0, 18);
    // Quad Q covers pixel Q; each vertex: x, y, then the colour's red and green.
    auto quad = [](int Q, float R, float G) {
        const float x0 = -1 + Q * 2.0f / 3, x1 = x0 + 2.0f / 3;
        return std::vector<float>{x0, -1, R, G, x0, 1, R, G, x1, 1, R, G, x1, -1, R, G};
    };
    auto colours = program(gpu, "mov oc v0", "mov op va0\nmov v0 va1");
    auto vertices = gpu.createVertexBuffer(12, 4);
    std::vector<float> all;
    for (int q = 0; q < 3; ++q) {
        const std::vector<float> v = quad(q, 0, 0);
        all.insert(all.end(), v.begin(), v.end());
    }
    vertices->uploadFromVector(all, 0, 12);
    std::array<int, 3> red{};
    for (int frame = 0; frame < 8; ++frame) {
        gpu.setProgram(colours);
        gpu.setVertexBufferAt(0, vertices, 0, VertexBufferFormat::FLOAT_2);
        gpu.setVertexBufferAt(1, vertices, 2, VertexBufferFormat::FLOAT_2);
        // One quad a frame takes a new red, another one every other frame; odd frames write after the set.
        const int q = frame % 3;
        red[static_cast<std::size_t>(q)] = 10 * (frame + 1);
        vertices->uploadFromVector(quad(q, red[static_cast<std::size_t>(q)] / 255.0f, 1), 4 * q, 4);
        if (frame % 2) {
            const int other = (q + 2) % 3;
            red[static_cast<std::size_t>(other)] = 10 * (frame + 1) + 5;
            vertices->uploadFromVector(quad(other, red[static_cast<std::size_t>(other)] / 255.0f, 1),
                                       4 * other, 4);
        }
        gpu.clear(0, 0, 1, 1);
        gpu.drawTriangles(indices, 0, 6);
        const RgbaImage image = gpu.readBackBuffer();
        for (int p = 0; p < 3; ++p) {
            EXPECT_NEAR(image.at(p, 0)[0], red[static_cast<std::size_t>(p)], 1)
                << "frame " << frame << " pixel " << p;
            // Green 255 once written, 0 before.
            EXPECT_EQ(image.at(p, 0)[1], red[static_cast<std::size_t>(p)] ? 255 : 0) << "frame " << frame;
        }
        gpu.present();
    }
}

// A loss turns every old handle into a logged no-op, even against the new context; the new context and its
// handles draw; disposing old handles stays safe.
TEST(GLContext, LossThenRecreationLeavesOldHandlesHarmless) {
    // Declared before the window so that it is destroyed after it; anything logged while the
    // window closes still has a live vector to go to.
    LogCapture log;
    GLTestWindow window(2, 2);
    ASSERT_TRUE(window.context());
    int created = 0;
    // Connected once the first context exists, so the count of 1 expected below stands for the
    // replacement alone.
    window.surface->signalContextCreated.add([&] { ++created; });
    // This reference keeps the lost context object alive, so that calls on it can still be made
    // and checked.
    std::shared_ptr<GPUContext> old = window.context();
    Quad oldQuad(*old);
    auto oldProgram = program(*old, "mov oc fc0");
    auto oldTexture = old->createTexture(1, 1, TextureFormat::BGRA);

    window.surface->loseContext();
    EXPECT_TRUE(old->lost());
    // Each call here must return normally. Those with a result report the refusal through it:
    // upload gives false and the read-back image has no pixels.
    old->clear();
    oldQuad.draw(*old);
    oldQuad.vertices->uploadFromVector(std::vector<float>(16, 0), 0, 4);
    oldTexture->uploadFromPixels(std::vector<std::uint8_t>(4, 0));
    EXPECT_FALSE(oldProgram->upload(PASS_VERTEX, "mov oc fc0"));
    EXPECT_TRUE(old->readBackBuffer().pixels.empty());
    EXPECT_TRUE(log.has("drawTriangles ignored: the context was lost (generation 1)"));
    EXPECT_TRUE(log.has("Texture.uploadFromPixels ignored: the handle belongs to a lost context"));

    // The replacement context is announced from the queue, so window.context() is read again only
    // after draining.
    window.queue.drain();
    ASSERT_EQ(created, 1);
    std::shared_ptr<GPUContext> fresh = window.context();
    ASSERT_NE(fresh, old);
    EXPECT_EQ(fresh->generation(), 2u);
    EXPECT_FALSE(fresh->lost());
    fresh->configureBackBuffer(2, 2);
    // Emptied so that the checks below can match only messages caused by handing old handles to
    // the new context.
    log.lines.clear();
    fresh->setProgram(oldProgram);
    fresh->setTextureAt(0, oldTexture);
    fresh->drawTriangles(oldQuad.indices, 0, 2);
    EXPECT_TRUE(
        log.has("setProgram ignored: the handle belongs to another context (generation 1, this is 2)"));
    EXPECT_TRUE(log.has("drawTriangles ignored: the handle belongs to another context"));

    Quad quad(*fresh);
    // Constants are set again on the new context before drawing; the green pixel shows that its
    // own handles work after the refused calls.
    fresh->setProgramConstantsFromVector(ProgramType::FRAGMENT, 0, std::vector<float>{0, 1, 0, 1});
    fresh->setProgram(program(*fresh, "mov oc fc0"));
    fresh->clear();
    quad.draw(*fresh);
    RgbaImage image = fresh->readBackBuffer();
    EXPECT_EQ(std::vector<int>(image.at(0, 0), image.at(0, 0) + 4), (std::vector<int>{0, 255, 0, 255}));
    log.lines.clear();
    // Covers both ways for a handle to go, an explicit dispose and dropping the reference. Neither
    // may log anything, even though the owning context is already lost.
    oldQuad.vertices->dispose();
    oldTexture.reset();
    oldProgram.reset();
    EXPECT_TRUE(log.lines.empty());
}

// "baseline" is OpenGL ES 3.0: the same assembly runs there as #version 300 es.
TEST(GLContext, BaselineProfileRunsTheSamePrograms) {
    GLTestWindow window(2, 2, {"baseline"});
    ASSERT_TRUE(window.context());
    GPUContext& gpu = *window.context();
    EXPECT_EQ(gpu.profile(), "baseline");
    EXPECT_EQ(static_cast<GLContext&>(gpu).dialect(), GLSLDialect::ES_300);
    auto texture = gpu.createTexture(1, 1, TextureFormat::BGRA_PACKED_4444);
    // 136 is 8 * 17, a value four bits hold exactly. White premultiplied by alpha 136 is 136 in
    // each channel, so quantising loses nothing and the comparison can be exact.
    texture->uploadFromPixels(std::vector<std::uint8_t>{255, 255, 255, 136});
    Quad quad(gpu);
    // An identity matrix in vc0 to vc3 lets the vertex program use m44 without moving the quad.
    gpu.setProgramConstantsFromVector(ProgramType::VERTEX, 0,
                                      std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    gpu.setProgram(
        program(gpu, "tex ft0 v0 fs0 <2d,clamp,linear>\nmov oc ft0", "m44 op va0 vc0\nmov v0 va1"));
    gpu.setTextureAt(0, texture);
    gpu.clear();
    quad.draw(gpu);
    RgbaImage image = gpu.readBackBuffer();
    EXPECT_EQ(std::vector<int>(image.at(1, 1), image.at(1, 1) + 4), (std::vector<int>{136, 136, 136, 136}));
}

// An asynchronous compressed upload never completes inside the call; its ready signal comes through the
// queue, after which the texture draws.
TEST(GLContext, CompressedUploadCompletesThroughTheQueue) {
    GLTestWindow window(4, 4);
    ASSERT_TRUE(window.context());
    GPUContext& gpu = *window.context();
    auto texture = gpu.createTexture(4, 4, TextureFormat::COMPRESSED_ALPHA);
    // The first two bytes are the alpha endpoints 255 and 0, and the six index bytes of zero
    // select the first for all 16 pixels. The colour block follows, making 16 bytes.
    std::vector<std::uint8_t> block = {255, 0, 0, 0, 0, 0, 0, 0};   // alpha 255 everywhere (index 0)
    std::vector<std::uint8_t> colour = bc1Block(0x07E0, 0x0000, 0); // green
    block.insert(block.end(), colour.begin(), colour.end());
    std::vector<std::uint8_t> container = CompressedTexture::build(5, 2, 2, block);
    int ready = 0;
    texture->signalTextureReady.add([&] { ++ready; });
    // True means only that the container was accepted; the data becomes usable once the ready
    // signal has fired.
    ASSERT_TRUE(texture->uploadCompressed(container));
    // The caller's bytes go away at once, so the pending decode must not rely on them.
    container.clear();
    EXPECT_EQ(ready, 0);
    EXPECT_FALSE(texture->uploaded());
    // The limit turns a signal that does not come into a failed assertion instead of an endless
    // loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ready && std::chrono::steady_clock::now() < deadline) {
        window.queue.drain();
        if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(ready, 1);
    EXPECT_TRUE(texture->uploaded());
    Quad quad(gpu);
    gpu.setProgram(program(gpu, "tex oc v0 fs0 <2d,clamp,nearest>"));
    gpu.setTextureAt(0, texture);
    gpu.clear();
    quad.draw(gpu);
    RgbaImage image = gpu.readBackBuffer();
    EXPECT_EQ(std::vector<int>(image.at(2, 3), image.at(2, 3) + 4), (std::vector<int>{0, 255, 0, 255}));
}

// A texture that goes before its decode finishes is simply skipped; so is a bad container, at once.
TEST(GLContext, CompressedUploadOfAGoneTextureOrBadBytes) {
    LogCapture log;
    GLTestWindow window(4, 4);
    ASSERT_TRUE(window.context());
    GPUContext& gpu = *window.context();
    auto texture = gpu.createTexture(4, 4, TextureFormat::COMPRESSED);
    // 8 x 4 pixels are two BC1 blocks of 8 bytes, so the payload has the right length and only the
    // size mismatch is left to refuse.
    EXPECT_FALSE(texture->uploadCompressed(CompressedTexture::build(2, 3, 2, std::vector<std::uint8_t>(16))));
    EXPECT_TRUE(log.has("a compressed container of 8 x 4 does not fit a compressed texture of 4 x 4"));
    // Here the size fits and the format does not, so this reaches the other reason for refusal.
    EXPECT_FALSE(texture->uploadCompressed(CompressedTexture::build(4, 2, 2, std::vector<std::uint8_t>(16))));
    EXPECT_TRUE(log.has("a compressedAlpha container of 4 x 4 does not fit a compressed texture"));
    ASSERT_TRUE(texture->uploadCompressed(CompressedTexture::build(2, 2, 2, bc1Block(0xFFFF, 0, 0))));
    // Released after the upload was accepted and before the first drain, so the completion step
    // finds its texture gone.
    texture.reset();
    // Gives the decode at least 40 ms to finish and post its result, draining as it goes. Nothing
    // may crash or stay queued.
    for (int i = 0; i < 20; ++i) {
        window.queue.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(window.queue.empty());
}

// With error checking on, a GL error is logged with the tag and the call's name.
TEST(GLContext, ErrorCheckingLogsGLErrors) {
    LogCapture log;
    GLTestWindow window(2, 2);
    ASSERT_TRUE(window.context());
    GPUContext& gpu = *window.context();
    gpu.setErrorChecking(true);
    gpu.setCulling(TriangleFace::FRONT_AND_BACK);
    gpu.setCulling(TriangleFace::NONE);
    // Valid state changes must stay silent even while each call is being checked.
    EXPECT_TRUE(log.lines.empty());
    gpu.configureBackBuffer(4096, 4096); // larger than the window: GL takes it, we warn
    EXPECT_TRUE(log.has("configureBackBuffer: 4096 x 4096 is larger than the window's 2 x 2"));
}
