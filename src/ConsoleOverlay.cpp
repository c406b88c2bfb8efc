/*
 * Turns a console text into a bitmap and keeps it on a GPU stage; attach() uploads the first
 * picture and show() renders a new one when the text differs.
 */
#include "ConsoleOverlay.h"

#include "platform/raster/TextField.h"

#include <algorithm>

ConsoleOverlay::~ConsoleOverlay() {
    detach();
}

void ConsoleOverlay::draw(const std::string& TEXT, platform::Bitmap& TARGET) {
    platform::TextField field;
    field.format = platform::TextFormat("Segoe UI", FONT_SIZE, COLOR);
    field.wordWrap = true;
    field.setSize(TARGET.width(), TARGET.height());
    field.setTextUtf8(TEXT);
    TARGET.draw(field);
}

platform::Bitmap ConsoleOverlay::picture() const {
    platform::Bitmap picture(_width, _height, true, 0x00000000);
    draw(_text, picture);
    return picture;
}

void ConsoleOverlay::attach(GPUStage& STAGE, int WIDTH, int HEIGHT) {
    detach();
    // A zero or negative size becomes one pixel.
    _width = std::max(1, WIDTH);
    _height = std::max(1, HEIGHT);
    _picture.attach(STAGE, "console", picture());
}

void ConsoleOverlay::detach() {
    _picture.detach();
}

void ConsoleOverlay::show(const std::string& TEXT, const std::shared_ptr<GPULayer>& UNDER) {
    if (!attached()) return;
    // Pages add their layers later.
    _picture.keepOnTop(UNDER);
    // Checked after keepOnTop(), because the layer order must be kept even when the text stays the
    // same.
    if (TEXT == _text) return;
    _text = TEXT;
    _picture.upload(picture());
}
