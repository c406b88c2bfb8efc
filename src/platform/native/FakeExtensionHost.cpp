/*
 * Creation records the request, then looks for a refusal, then for an offered context, so refused
 * and unknown requests are recorded too. Offers are keyed by id and type together, refusals by id
 * alone.
 */
#include "platform/native/FakeExtensionHost.h"

namespace platform::native {

ExtensionHost::Created FakeExtensionHost::createContext(const std::string& EXTENSION_ID,
                                                        const std::optional<std::string>& CONTEXT_TYPE) {
    _requests.push_back(CONTEXT_TYPE ? EXTENSION_ID + "/" + *CONTEXT_TYPE : EXTENSION_ID);
    if (auto refused = _refused.find(EXTENSION_ID); refused != _refused.end())
        return {nullptr, refused->second};
    // A context that was not offered comes back null with an empty error.
    return {context(EXTENSION_ID, CONTEXT_TYPE), ""};
}

FakeExtensionContext& FakeExtensionHost::offer(const std::string& EXTENSION_ID,
                                               const std::optional<std::string>& CONTEXT_TYPE) {
    auto& slot = _offered[{EXTENSION_ID, CONTEXT_TYPE}];
    // A new key starts with an empty slot. Filling it only then makes a repeated offer return the
    // same context, with its answers and record intact.
    if (!slot) slot = std::make_shared<FakeExtensionContext>();
    return *slot;
}

void FakeExtensionHost::refuse(const std::string& EXTENSION_ID, const std::string& MESSAGE) {
    _refused[EXTENSION_ID] = MESSAGE;
}

std::shared_ptr<FakeExtensionContext>
FakeExtensionHost::context(const std::string& EXTENSION_ID, const std::optional<std::string>& CONTEXT_TYPE) {
    auto it = _offered.find({EXTENSION_ID, CONTEXT_TYPE});
    return it == _offered.end() ? nullptr : it->second;
}

} // namespace platform::native
