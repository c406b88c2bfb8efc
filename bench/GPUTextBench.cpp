// Text layout cost: a 200-character paragraph laid out (wrapping and shrinking), and a race clock of seven
// glyphs swapped in place every frame.
#include "core/GPUFont.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Builds a font in memory, with no files and no GPU texture, so the benchmarks time layout alone.
std::unique_ptr<GPUFont> benchFont() {
    std::string xml =
        "<font><info face=\"Bench\" size=\"32\" padding=\"0,0,0,0\"/><common lineHeight=\"40\"/><chars>";
    for (int c = 32; c < 127; ++c) {
        // Widths run from 14 to 20, which fits the 24-wide cells, 16 to a row. 'A' (65) lies at x
        // 24, y 80, is 16 wide and advances by 18; the space has no area but still advances by 2.
        int w = c == 32 ? 0 : 14 + c % 7;
        xml += "<char id=\"" + std::to_string(c) + "\" x=\"" + std::to_string((c - 32) % 16 * 24) +
               "\" y=\"" + std::to_string((c - 32) / 16 * 40) + "\" width=\"" + std::to_string(w) +
               "\" height=\"" + std::to_string(c == 32 ? 0 : 30) +
               "\" xoffset=\"1\" yoffset=\"4\" xadvance=\"" + std::to_string(w + 2) + "\"/>";
    }
    xml += "</chars></font>";
    auto doc = std::make_shared<pugi::xml_document>();
    doc->load_string(xml.c_str());
    auto sheet = std::make_shared<GPUTexture>(nullptr, std::string("bench"), Utils::Rect{0, 0, 384, 240},
                                              Utils::Rect{0, 0, 384, 240});
    return std::make_unique<GPUFont>("bench", doc, sheet);
}

void BM_LayoutText200(benchmark::State& state) {
    auto font = benchFont();
    std::u16string text;
    const std::u16string words[] = {u"Hold ", u"to ", u"accelerate, ", u"release ", u"to ", u"brake. "};
    for (std::size_t i = 0; text.size() < 200; ++i)
        text += words[i % 6];
    // The loop stops at the first word that reaches 200 characters, and the cut makes the length
    // exact.
    text.resize(200);
    for (auto _ : state) {
        GPUText* laid = font->getText(600, 200, text, 26, "center", "center");
        benchmark::DoNotOptimize(laid->textWidth);
        // Each pass lays out a new text and destroys it, so the time includes making and releasing
        // it.
        laid->destroy();
    }
}
BENCHMARK(BM_LayoutText200);

void BM_UpdateTimeText(benchmark::State& state) {
    auto font = benchFont();
    GPUText* clock = font->getText(200, 40, u"00:00.0", 26, "right", "top", false, 0, 0, 1);
    int frame = 0;
    std::u16string time = u"00:00.0";
    for (auto _ : state) {
        // Six frames make a tenth of a second at 60 frames a second, so five calls out of six set
        // the text already shown. Frame 750 gives 125 tenths and "00:12.5".
        int tenths = frame++ / 6;
        time[6] = static_cast<char16_t>(u'0' + tenths % 10);
        time[4] = static_cast<char16_t>(u'0' + tenths / 10 % 10);
        // The tens of seconds wrap at 6 and the minutes stay 00, so the text keeps its seven
        // characters however long the run.
        time[3] = static_cast<char16_t>(u'0' + tenths / 100 % 6);
        clock->setText(time);
        benchmark::DoNotOptimize(clock->sprites.data());
    }
    clock->destroy();
}
BENCHMARK(BM_UpdateTimeText);

} // namespace
