// skidloop-tools convert DATA_FOLDER TIMES OUT_FILE: the game-database converter of the desktop game, run on
// a data folder (data.xml, race/, dataAI.csv) and a times sheet (a local file or an https address); the
// build writes the application folder's database.db with it.
#include "Converter.h"
#include "ToolRegistry.h"
#include "platform/MainThreadQueue.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

int runConvert(const std::vector<std::string>& ARGS) {
    if (ARGS.size() != 3) {
        std::fprintf(stderr, "usage: skidloop-tools convert DATA_FOLDER TIMES OUT_FILE\n");
        return 2;
    }
    Converter::DATA_FOLDER = ARGS[0];
    Converter::TIMES_SOURCE = ARGS[1];
    const std::filesystem::path out = ARGS[2];
    Converter::SAVE_DIALOG = [out](const std::string&, const std::filesystem::path&,
                                   Converter::Chosen CHOSEN) {
        platform::MainThreadQueue::instance().post([out, CHOSEN] { CHOSEN(out); });
    };

    Converter converter;
    converter.run();
    // The same run as the game's: the sheet's answer and the dialog's come through the main-thread queue.
    while (converter.state() != Converter::State::FINISHED && converter.state() != Converter::State::STOPPED)
        if (platform::MainThreadQueue::instance().drain() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::fputs("\n", stdout);
    return converter.state() == Converter::State::FINISHED ? 0 : 1;
}

const tools::ToolRegistrar
    registrar("convert", "DATA_FOLDER TIMES OUT_FILE -> the game database (database.db)", runConvert);

} // namespace
