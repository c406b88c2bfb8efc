/*
 * Draws the converters' console text into a bitmap and keeps that bitmap as a picture on the GPU
 * stage. The static draw() lays the text out and works on any bitmap, while attach() fixes the
 * size and scale that picture() then uses. show() redraws and uploads when the text differs from
 * the stored one, so attach() has to come first.
 */
#include "ConsoleOverlay.h"

#include "Engine.h"
#include "core/GPUText.h"
#include "platform/raster/TextField.h"

#include <algorithm>
#include <cmath>

namespace {

platform::TextField fieldOf(const std::string& TEXT, double SIZE, double WIDTH, double HEIGHT) {
    platform::TextField field;
    field.format = platform::TextFormat("Segoe UI", SIZE, ConsoleOverlay::COLOR);
    field.wordWrap = true;
    field.setSize(WIDTH, HEIGHT);
    field.setTextUtf8(TEXT);
    return field;
}

} // namespace

ConsoleOverlay::~ConsoleOverlay() {
    detach();
}

void ConsoleOverlay::draw(const std::string& TEXT, platform::Bitmap& TARGET, double SCALE) {
    if (TEXT.empty()) return;
    const double scale = SCALE > 0 ? SCALE : 1;
    const double pad = std::round(PADDING * scale), size = FONT_SIZE * scale;
    const double width = std::max(1.0, TARGET.width() - 2 * pad),
                 height = std::max(1.0, TARGET.height() - 2 * pad);
    // The last lines that fit: the fewest leading lines dropped (the line starts are few, the search short).
    std::vector<std::size_t> starts{0};
    // A newline at the very end opens no further line: "a\nb\n" gives the starts 0 and 2.
    for (std::size_t i = 0; i + 1 < TEXT.size(); ++i)
        if (TEXT[i] == '\n') starts.push_back(i + 1);
    // Lays out the text from one line start to its end, as wrapping makes the height unknown until
    // then.
    auto fits = [&](std::size_t FIRST) {
        return fieldOf(TEXT.substr(starts[FIRST]), size, width, height).textHeight() +
                   2 * platform::TextField::GUTTER <=
               height;
    };
    // In the search low is a start that does not fit and high the best candidate so far. With five
    // starts where the fourth is the first to fit, low goes 0, 2 and high 4, 3, and the text
    // starts at index 3.
    std::size_t low = 0, high = starts.size() - 1;
    if (!fits(low)) {
        // fits(high) may fail too (one wrapped line taller than the panel): it is then cut at the bottom.
        while (low + 1 < high) {
            const std::size_t middle = (low + high) / 2;
            (fits(middle) ? high : low) = middle;
        }
        low = high;
    }
    const platform::TextField field = fieldOf(TEXT.substr(starts[low]), size, width, height);
    const int panelWidth = static_cast<int>(std::ceil(std::min<double>(
                  TARGET.width(), field.textWidth() + 2 * platform::TextField::GUTTER + 2 * pad))),
              panelHeight = static_cast<int>(std::ceil(std::min<double>(
                  TARGET.height(), field.textHeight() + 2 * platform::TextField::GUTTER + 2 * pad)));
    TARGET.fillRect({0, 0, panelWidth, panelHeight}, PANEL);
    TARGET.draw(field, platform::AffineMatrix(1, 0, 0, 1, pad, pad));
}

platform::Bitmap ConsoleOverlay::picture() const {
    platform::Bitmap picture(_width, _height, true, 0x00000000);
    draw(_text, picture, _scale);
    return picture;
}

void ConsoleOverlay::attach(GPUStage& STAGE, int WIDTH, int HEIGHT) {
    detach();
    _width = std::max(1, WIDTH);
    _height = std::max(1, HEIGHT);
    // The HUD's small texts are GPUText::SIZE_13 stage units, each SCALE_STAGE native pixels.
    _scale = GPUText::SIZE_13 * Engine::SCALE_STAGE / FONT_SIZE;
    // picture() draws the stored text, so a console attached again shows what it held before.
    _picture.attach(STAGE, "console", picture());
}

void ConsoleOverlay::detach() {
    _picture.detach();
}

void ConsoleOverlay::show(const std::string& TEXT, const std::shared_ptr<GPULayer>& UNDER) {
    // While detached the text is not stored either, so the next show() after attach() still sees
    // it as new.
    if (!attached()) return;
    // Pages add their layers later.
    _picture.keepOnTop(UNDER);
    if (TEXT == _text) return;
    _text = TEXT;
    _picture.upload(picture());
}
