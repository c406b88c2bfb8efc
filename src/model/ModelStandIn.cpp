// STAND-IN until the game model lands: the two look-ups the records make of the model. The model's own issue
// replaces this file with the real loading and the user database.
#include "debug.h"
#include "model/Model.h"
#include "model/PackData.h"

PackData* Model::getPack(int ID) const {
    for (const auto& pack : packs)
        if (pack->id == ID) return pack.get();
    return nullptr;
}

void Model::setFirstRace(TrackData* /*TRACK*/, std::function<void()> CALLBACK) {
    debug("Model.setFirstRace(): not stored yet");
    if (CALLBACK) CALLBACK();
}
