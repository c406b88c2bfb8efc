#pragma once
#include "platform/native/ExtensionHost.h"
#include "platform/native/FakeExtensionContext.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::native {

// A host for tests: only the contexts a test offers can be created (each creation hands out the same
// offered context), an extension can be made to fail with a message, and a social-network extension can be
// put in.
class FakeExtensionHost : public ExtensionHost {
public:
    Created createContext(const std::string& EXTENSION_ID,
                          const std::optional<std::string>& CONTEXT_TYPE = std::nullopt) override;
    std::shared_ptr<SocialExtension> socialExtension() override { return _social; }

    FakeExtensionContext& offer(const std::string& EXTENSION_ID,
                                const std::optional<std::string>& CONTEXT_TYPE = std::nullopt);
    // Creating any context of the extension fails with MESSAGE.
    void refuse(const std::string& EXTENSION_ID, const std::string& MESSAGE);
    // The offered context, or null.
    std::shared_ptr<FakeExtensionContext>
    context(const std::string& EXTENSION_ID, const std::optional<std::string>& CONTEXT_TYPE = std::nullopt);
    void setSocialExtension(std::shared_ptr<SocialExtension> SOCIAL) { _social = std::move(SOCIAL); }

    // Every creation asked for, as "id" or "id/type", in order.
    const std::vector<std::string>& requests() const { return _requests; }

private:
    using Key = std::pair<std::string, std::optional<std::string>>;
    std::map<Key, std::shared_ptr<FakeExtensionContext>> _offered;
    std::map<std::string, std::string> _refused;
    std::shared_ptr<SocialExtension> _social;
    std::vector<std::string> _requests;
};

} // namespace platform::native
